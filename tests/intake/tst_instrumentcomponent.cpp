// Instrument connections: records cut from a byte stream wherever the reads split it, the
// connection settings, the instrument submenu's entries, and the three connections over real
// loopback links (a pseudo-terminal pair for the serial line, a local TCP socket, a file).

#include "TPty.h"

#include "core/utErrors.h"
#include "core/utDM.h"
#include "intake/utGBText.h"
#include "intake/utInstrumentComponent.h"
#include "intake/utMachineMakers.h"

#include <QFile>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Three records in the same form, written through the GB encoder before they are fed in. R1 holds
// a full-width mark, which takes more than one byte once encoded.
const QString R1 = QStringLiteral("2060101             113’00");
const QString R2 = QStringLiteral("2060102             01172.5");
const QString R3 = QStringLiteral("2060103             02 50.5");

QByteArray Bytes(const QString &text)
{
    return ToGBBytes(text);
}

// Everything the component delivers until it has count records (or five seconds have passed).
QStringList Records(TInstrumentComponent &component, int count)
{
    QStringList records;
    QDeadlineTimer deadline(5000);
    while (records.size() < count && !deadline.hasExpired()) {
        QTest::qWait(5);
        while (component.HasData())
            records.append(component.Poll());
    }
    return records;
}
} // namespace

class TInstrumentComponentTest : public QObject {
    Q_OBJECT

private slots:
    void splitter_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("rest");
        // Each row feeds the reads in order, then compares every record returned with the text
        // left for Flush. CR, LF and CRLF each end a record.
        QTest::newRow("one line") << QList<QByteArray>{Bytes(R1) + "\r\n"} << QStringList{R1} << "";
        QTest::newRow("several in one read") << QList<QByteArray>{Bytes(R1) + "\r\n" + Bytes(R2) + "\n" + Bytes(R3) + "\r"}
                                             << QStringList{R1, R2, R3} << "";
        QTest::newRow("split across reads") << QList<QByteArray>{Bytes(R1).left(5), Bytes(R1).mid(5, 10), Bytes(R1).mid(15) + "\r"}
                                            << QStringList{R1} << "";
        // A CR at the end of one read and an LF at the start of the next make one line end, not an
        // extra empty record.
        QTest::newRow("CR LF split across reads") << QList<QByteArray>{Bytes(R1) + "\r", "\n" + Bytes(R2) + "\r", "\n"}
                                                  << QStringList{R1, R2} << "";
        // Cutting the encoded bytes at 23 still yields R1 unchanged, so bytes held back from one
        // read are decoded together with the next.
        QTest::newRow("full-width mark split across reads") << QList<QByteArray>{Bytes(R1).left(23), Bytes(R1).mid(23) + "\n"}
                                                            << QStringList{R1} << "";
        // Lines holding only spaces count as blank and yield no record.
        QTest::newRow("blank lines dropped") << QList<QByteArray>{"\r\n  \r\n" + Bytes(R1) + "\n\n"} << QStringList{R1} << "";
        QTest::newRow("rest without line end") << QList<QByteArray>{Bytes(R1) + "\n" + Bytes(R2)} << QStringList{R1} << R2;
        // The "yy" that ends the 5000-byte line belongs to it and is dropped with it. The
        // following R1 survives.
        QTest::newRow("over-long line dropped") << QList<QByteArray>{QByteArray(5000, 'x'), "yy\n" + Bytes(R1) + "\n"}
                                                << QStringList{R1} << "";
        // An unterminated rest over the limit is not returned by Flush either.
        QTest::newRow("over-long rest dropped") << QList<QByteArray>{QByteArray(5000, 'x')} << QStringList{} << "";
    }
    void splitter()
    {
        QFETCH(QList<QByteArray>, reads);
        TLineSplitter splitter;
        QStringList records;
        for (const QByteArray &read : reads)
            records += splitter.Feed(read);
        QTEST(records, "records");
        QTEST(splitter.Flush(), "rest");
        // A second Flush returns empty, so Flush clears what it returned.
        QCOMPARE(splitter.Flush(), QString());
    }

    void linesTooLongReported_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<bool>>("tooLong");   // of each line, the rest last
        // Two reads of 3000 bytes add up to one 6000-byte line, so the limit counts across reads
        // and the line is flagged once.
        QTest::newRow("over-long line between records")
            << QList<QByteArray>{Bytes(R1) + "\n" + QByteArray(3000, 'x'), QByteArray(3000, 'x') + "\n" + Bytes(R2) + "\n"}
            << QList<bool>{false, true, false};
        // An over-long line of blanks is reported as too long rather than dropped like a short
        // blank line.
        QTest::newRow("over-long line of blanks") << QList<QByteArray>{QByteArray(5000, ' ') + "\r\n"} << QList<bool>{true};
        QTest::newRow("over-long rest") << QList<QByteArray>{Bytes(R1) + "\r" + QByteArray(4097, 'x')}
                                        << QList<bool>{false, true};
        // 4096 bytes is still accepted and 4097 is too long, so the limit is 4096 bytes inclusive.
        QTest::newRow("longest record") << QList<QByteArray>{QByteArray(4096, 'x') + "\n"} << QList<bool>{false};
    }
    void linesTooLongReported()
    {
        QFETCH(QList<QByteArray>, reads);
        TLineSplitter splitter;
        QVector<TRecordLine> lines;
        for (const QByteArray &read : reads)
            lines += splitter.FeedLines(read);
        const TRecordLine rest = splitter.FlushLine();
        // The rest counts as a line only when it has text or was over-long, matching how the
        // expected lists end.
        if (rest.TooLong || !rest.Text.isEmpty())
            lines.append(rest);
        QList<bool> tooLong;
        for (const TRecordLine &line : lines)
            tooLong.append(line.TooLong);
        QTEST(tooLong, "tooLong");
    }

    void recordFileRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("records.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The blank line is dropped, while the over-long line keeps its place as a TooLong entry,
        // so three lines come back in file order.
        file.write(Bytes(R1) + "\r\n" + QByteArray(5000, 'x') + "\r\n\r\n" + Bytes(R2));
        file.close();
        const QVector<TRecordLine> lines = TRecordFile::Read(path);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0).Text, R1);
        QVERIFY(lines.at(1).TooLong);
        QCOMPARE(lines.at(2).Text, R2);

        // One byte over the limit is refused before the file is split.
        QVERIFY(file.open(QIODevice::WriteOnly));
        // QFile::resize grows the truncated file to MaxSize + 1 bytes. Read must throw EFileError
        // rather than return lines.
        QVERIFY(file.resize(TRecordFile::MaxSize + 1));
        file.close();
        try {
            TRecordFile::Read(path);
            QFAIL("an oversized record file was read");
        } catch (const EFileError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("超过 16 MB")), qPrintable(e.Message()));
        }
    }

    void settingsKeptPerProduct()
    {
        QTemporaryDir dir;
        // A directory with nothing saved yields the defaults: serial line, 9600 baud, TCP port
        // 4001.
        const TLinkSettings defaults = TLinkSettings::Load(dir.path(), QStringLiteral("A"));
        QCOMPARE(int(defaults.Kind), int(TLinkKind::Serial));
        QCOMPARE(defaults.BaudRate, 9600);
        QCOMPARE(defaults.TcpPort, quint16(4001));

        TLinkSettings s;
        s.Kind = TLinkKind::Tcp;
        s.PortName = QStringLiteral("/dev/ttyUSB1");
        s.BaudRate = 19200;
        s.Parity = QSerialPort::EvenParity;
        s.DataBits = QSerialPort::Data7;
        s.StopBits = QSerialPort::TwoStop;
        s.TcpPort = 5123;
        s.AllowedHosts = QStringLiteral("192.168.1.20, 192.168.1.21");
        // A non-ASCII path checks that the round trip keeps text other than ASCII.
        s.ReplayFile = QStringLiteral("/tmp/测试.txt");
        s.ReplayInterval = 50;
        s.Save(dir.path(), QStringLiteral("A"));
        const TLinkSettings r = TLinkSettings::Load(dir.path(), QStringLiteral("A"));
        QCOMPARE(int(r.Kind), int(s.Kind));
        QCOMPARE(r.PortName, s.PortName);
        QCOMPARE(r.BaudRate, s.BaudRate);
        QCOMPARE(r.Parity, s.Parity);
        QCOMPARE(r.DataBits, s.DataBits);
        QCOMPARE(r.StopBits, s.StopBits);
        QCOMPARE(r.TcpPort, s.TcpPort);
        QCOMPARE(r.AllowedHosts, s.AllowedHosts);
        QCOMPARE(r.ReplayFile, s.ReplayFile);
        QCOMPARE(r.ReplayInterval, s.ReplayInterval);
        // Settings are keyed by the second argument: saving under "A" leaves "B" at the default
        // serial kind.
        QCOMPARE(int(TLinkSettings::Load(dir.path(), QStringLiteral("B")).Kind), int(TLinkKind::Serial));
    }

    void makersInMenuOrder()
    {
        // The list has 19 entries in menu order. The first has tag 2, and only tags 12, 13, 19 and
        // 20 have a window, listed in that order.
        QCOMPARE(MachineMakers().size(), 19);
        QCOMPARE(MachineMakers().first().Tag, 2);
        QCOMPARE(MachineMakers().last().Caption, QStringLiteral("河北金誉佳文体科技有限公司"));
        QVector<int> withWindow;
        for (const TMachineMaker &maker : MachineMakers())
            if (maker.HasWindow)
                withWindow.append(maker.Tag);
        QCOMPARE(withWindow, (QVector<int>{12, 13, 19, 20}));
    }

    void entryVisibility_data()
    {
        QTest::addColumn<bool>("instrumentBuild");
        QTest::addColumn<QString>("buildCode");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<QVector<int>>("entries");
        // The menu shows only with the instrument build and a build code other than
        // GeneralBuildCode. An entry shows only for the maker whose tag the code names, and only
        // if that maker has a window, so "00002" shows the menu with no entries.
        QTest::newRow("delivered") << false << GeneralBuildCode << false << QVector<int>{};
        QTest::newRow("maker code without instrument build") << false << "00013" << false << QVector<int>{};
        QTest::newRow("instrument build, general code") << true << GeneralBuildCode << false << QVector<int>{};
        QTest::newRow("build 13") << true << "00013" << true << QVector<int>{13};
        QTest::newRow("build 19") << true << "00019" << true << QVector<int>{19};
        QTest::newRow("build 12") << true << "00012" << true << QVector<int>{12};
        QTest::newRow("build 20") << true << "00020" << true << QVector<int>{20};
        QTest::newRow("maker without window") << true << "00002" << true << QVector<int>{};
    }
    void entryVisibility()
    {
        QFETCH(bool, instrumentBuild);
        QFETCH(QString, buildCode);
        QTEST(InstrumentMenuVisible(instrumentBuild, buildCode), "menu");
        QVector<int> shown;
        for (const TMachineMaker &maker : MachineMakers())
            if (InstrumentEntryVisible(maker.Tag, instrumentBuild, buildCode))
                shown.append(maker.Tag);
        QTEST(shown, "entries");
    }

    void replayDeliversEveryRecordOnce()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("records.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The blank line yields nothing, and the last line without an end is still delivered,
        // giving three records.
        file.write(Bytes(R1) + "\r\n\r\n" + Bytes(R2) + "\r\n" + Bytes(R3));   // the last line without its end
        file.close();
        TLinkSettings s;
        s.Kind = TLinkKind::Replay;
        s.ReplayFile = file.fileName();
        const auto component = CreateInstrumentComponent(s);
        QSignalSpy collected(component.get(), &TInstrumentComponent::CollectedData);
        QSignalSpy state(component.get(), &TInstrumentComponent::StateChanged);
        component->Start();
        QVERIFY(component->Running());
        QCOMPARE(Records(*component, 3), (QStringList{R1, R2, R3}));
        // CollectedData fires once per record, and once the file is done the state message reports
        // the replay as finished.
        QCOMPARE(collected.count(), 3);
        QTRY_VERIFY(state.last().at(0).toString().contains(QStringLiteral("回放完毕")));
        // Poll on an empty queue returns an empty string.
        QCOMPARE(component->Poll(), QString());
        component->Stop();
        QVERIFY(!component->Running());
        // Started again, the file is replayed again.
        component->Start();
        QCOMPARE(Records(*component, 3).size(), 3);
    }

    void replayOfMissingFileFails()
    {
        TLinkSettings s;
        s.Kind = TLinkKind::Replay;
        s.ReplayFile = QStringLiteral("/nonexistent/records.txt");
        const auto component = CreateInstrumentComponent(s);
        // Start throws EFileError for an unreadable replay file and leaves the component stopped.
        QVERIFY_THROWS_EXCEPTION(EFileError, component->Start());
        QVERIFY(!component->Running());
    }

    void tcpCollectsRecordsSplitAcrossWrites()
    {
        TLinkSettings s;
        s.Kind = TLinkKind::Tcp;
        // Port 0 lets the system choose a free port, which ListeningPort then reports for the
        // client to connect to.
        s.TcpPort = 0;
        TTcpComponent component(s);
        QSignalSpy state(&component, &TInstrumentComponent::StateChanged);
        component.Start();
        QVERIFY(component.Running());
        QVERIFY(component.ListeningPort() != 0);

        QTcpSocket instrument;
        instrument.connectToHost(QHostAddress::LocalHost, component.ListeningPort());
        QVERIFY(instrument.waitForConnected(5000));
        const QByteArray stream = Bytes(R1) + "\r\n" + Bytes(R2) + "\r\n";
        // Writing 7 bytes at a time, with a wait after each, spreads the records over many reads
        // on the listening side.
        for (int at = 0; at < stream.size(); at += 7) {
            instrument.write(stream.mid(at, 7));
            QVERIFY(instrument.waitForBytesWritten(5000));
            QTest::qWait(1);
        }
        QCOMPARE(Records(component, 2), (QStringList{R1, R2}));
        // A record the instrument ends with its connection instead of a line end counts too.
        instrument.write(Bytes(R3));
        instrument.disconnectFromHost();
        QCOMPARE(Records(component, 1), QStringList{R3});
        QTRY_VERIFY(state.last().at(0).toString().contains(QStringLiteral("断开")));
        // After the instrument disconnects, the state reports it, yet the component keeps
        // listening, so the next connection on the same port is accepted.
        QVERIFY(component.Running());

        // The instrument connects again to the same listener.
        QTcpSocket again;
        again.connectToHost(QHostAddress::LocalHost, component.ListeningPort());
        QVERIFY(again.waitForConnected(5000));
        again.write(Bytes(R1) + "\n" + Bytes(R2) + "\n" + Bytes(R3) + "\n");
        QCOMPARE(Records(component, 3), (QStringList{R1, R2, R3}));
        component.Stop();
        QVERIFY(!component.Running());
    }

    void tcpRefusesUnlistedInstruments()
    {
        // Uses the last non-loopback IPv4 address found. With default settings a connection from
        // it is refused, while the loopback connections above are accepted.
        QHostAddress own;
        for (const QHostAddress &address : QNetworkInterface::allAddresses())
            if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
                own = address;
        if (own.isNull())
            QSKIP("this computer has no address besides loopback");
        TLinkSettings s;
        s.Kind = TLinkKind::Tcp;
        s.TcpPort = 0;
        TTcpComponent component(s);
        QSignalSpy state(&component, &TInstrumentComponent::StateChanged);
        component.Start();
        QTcpSocket stranger;
        stranger.connectToHost(own, component.ListeningPort());
        // The TCP connect itself succeeds, so the refusal happens after accepting. It shows up as
        // a state message with no data queued.
        QVERIFY(stranger.waitForConnected(5000));
        stranger.write(Bytes(R1) + "\n");
        // The spy is checked for emptiness first because last() needs at least one recorded
        // signal.
        QTRY_VERIFY(!state.isEmpty() && state.last().at(0).toString().contains(QStringLiteral("已拒绝")));
        QVERIFY(!component.HasData());
    }

    void tcpPortInUseFails()
    {
        TLinkSettings s;
        s.Kind = TLinkKind::Tcp;
        s.TcpPort = 0;
        TTcpComponent first(s);
        first.Start();
        s.TcpPort = first.ListeningPort();
        TTcpComponent second(s);
        // Listening on a port the first component already holds makes Start throw EFileError.
        QVERIFY_THROWS_EXCEPTION(EFileError, second.Start());
    }

    void serialCollectsRecordsSplitAcrossWrites()
    {
        TPty pty;
        QVERIFY(!pty.SlaveName.isEmpty());
        TLinkSettings s;
        s.Kind = TLinkKind::Serial;
        s.PortName = pty.SlaveName;
        s.BaudRate = 19200;
        const auto component = CreateInstrumentComponent(s);
        component->Start();
        QVERIFY(component->Running());
        // Only the baud rate is set, and the description reads "19200,N,8,1", so the other serial
        // settings default to no parity, 8 data bits and 1 stop bit.
        QVERIFY(component->Description().contains(QStringLiteral("19200,N,8,1")));
        const QByteArray stream = Bytes(R1) + "\r\n" + Bytes(R2) + "\r\n" + Bytes(R3) + "\r\n";
        // Chunks of 10, 30 and the rest, with waits in between, cut the records at different
        // points than the TCP test.
        QVERIFY(pty.Write(stream.left(10)));
        QTest::qWait(20);
        QVERIFY(pty.Write(stream.mid(10, 30)));
        QTest::qWait(20);
        QVERIFY(pty.Write(stream.mid(40)));
        QCOMPARE(Records(*component, 3), (QStringList{R1, R2, R3}));
    }

    void serialDropIsReportedAndCanStartAgain()
    {
        auto pty = std::make_unique<TPty>();
        TLinkSettings s;
        s.PortName = pty->SlaveName;
        TSerialComponent component(s);
        QSignalSpy lost(&component, &TInstrumentComponent::ConnectionLost);
        component.Start();
        // The first 9 bytes of R2 stay pending when the master side closes. They are not
        // delivered, as HasData is false after the loss.
        QVERIFY(pty->Write(Bytes(R1) + "\n" + Bytes(R2).left(9)));
        QCOMPARE(Records(component, 1), QStringList{R1});
        pty->CloseMaster();
        // Losing the line fires ConnectionLost once and stops the component.
        QTRY_COMPARE(lost.count(), 1);
        QVERIFY(!component.Running());
        QVERIFY(!component.HasData());

        pty = std::make_unique<TPty>();
        TLinkSettings t = s;
        t.PortName = pty->SlaveName;
        // A new component on a fresh terminal pair with otherwise copied settings collects again.
        TSerialComponent restarted(t);
        restarted.Start();
        QVERIFY(pty->Write(Bytes(R2) + "\n"));
        QCOMPARE(Records(restarted, 1), QStringList{R2});
    }

    void serialWithoutPortFails()
    {
        TLinkSettings s;
        // Both an empty port name and a port that does not exist make Start throw EFileError.
        QVERIFY_THROWS_EXCEPTION(EFileError, TSerialComponent(s).Start());
        s.PortName = QStringLiteral("/dev/nonexistent-port");
        QVERIFY_THROWS_EXCEPTION(EFileError, TSerialComponent(s).Start());
    }
};

QTEST_GUILESS_MAIN(TInstrumentComponentTest)
#include "tst_instrumentcomponent.moc"
