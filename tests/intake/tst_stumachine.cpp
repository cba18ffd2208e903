// The instrument collection windows: captions and controls, the OK question and save, the
// instrument submenu, and records fed through a replayed file and through real loopback
// connections (a pseudo-terminal pair for the serial line, a local TCP socket), split across
// writes, collected once each and saved.

#include "TMachineFixture.h"
#include "TPty.h"
#include "support/TTestHome.h"

#include "core/utSQLDB.h"
#include "intake/utInstrumentComponent.h"
#include "intake/utStuMachineImport.h"
#include "intake/ui/utInstrumentMenu.h"
#include "intake/ui/utInstrumentSettings.h"
#include "intake/ui/utStuMachine12.h"
#include "intake/ui/utStuMachine13.h"
#include "intake/ui/utStuMachine19.h"
#include "intake/ui/utStuMachine20.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <memory>

using namespace MachineFixture;

namespace {
// Tests the instrument collection windows by driving real widgets: they are built on a shared
// TTestHome whose Dm database and Dialogs recorder every test reads, with init resetting both
// before each test. Records reach a window by CollectRecord, by the test button, or through a live
// link: a replayed file, a pseudo-terminal pair or a local TCP socket. Link settings are saved
// under a window's ProductID before btnBegin is clicked, except in the TCP case. Saved results are
// checked with ValueOf and ValueCount. R1's value 3’40 is later read back as 220 (3×60+40), and
// Bad is the record that collects as failed.
const QString R1 = Record(QStringLiteral("2060101"), QStringLiteral("11"), QStringLiteral("3’40"));
const QString R2 = Record(QStringLiteral("2060101"), QStringLiteral("01"), QStringLiteral("172.5"));
const QString R3 = Record(QStringLiteral("2060102"), QStringLiteral("02"), QStringLiteral("050.5"));
const QString Bad = Record(QStringLiteral("9999999"), QStringLiteral("01"), QStringLiteral("170"));

// Encodes each record with ToGBBytes and ends it with CRLF, so an empty list yields an empty
// array.
QByteArray Lines(const QStringList &records)
{
    QByteArray bytes;
    for (const QString &record : records)
        bytes += ToGBBytes(record) + "\r\n";
    return bytes;
}

// The values of R1, R2 and R3 are stored.
void VerifySaved(TDM &session)
{
    QCOMPARE(ValueOf(session, 1, 11).toDouble(), 220.0);
    QCOMPARE(ValueOf(session, 1, 1).toDouble(), 172.5);
    QCOMPARE(ValueOf(session, 2, 2).toDouble(), 50.5);
    QCOMPARE(ValueCount(session), 3);
}

// Reads the display text of one column, in list order, for comparison with whole expected lists.
QStringList Column(const TfmStuMachineBase &window, int column)
{
    QStringList cells;
    for (int row = 0; row < window.List()->rowCount(); ++row)
        cells.append(window.List()->index(row, column).data().toString());
    return cells;
}

// A TCP port that nothing listens on at the moment.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

class TStuMachineTest : public QObject {
    Q_OBJECT

private slots:
    // One home for the whole run; tests share its database and dialog recorder, so init must
    // restore their state.
    void initTestCase() { FHome = std::make_unique<TTestHome>(); }
    // Runs before every test so earlier rows and recorded dialogs do not leak into the next test's
    // checks.
    void init()
    {
        ResetStudents(FHome->Dm);
        FHome->Dialogs.Reset();
    }
    void cleanupTestCase() { FHome.reset(); }

    // Window 19 expects maker code "13", the same as window 13, and only windows 13 and 19 expect
    // the lblSteps note. Window 20 is the only one with two tabs.
    void windows_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<bool>("note");
        QTest::newRow("12") << 12 << "恒康佳业--学生数据采集" << "12" << QStringList{"采集结果"} << false;
        QTest::newRow("13") << 13 << "北京体适能体育科技有限公司--学生数据采集" << "13" << QStringList{"采集结果"} << true;
        QTest::newRow("19") << 19 << "北京思博优体育科技有限公司--学生数据采集" << "13" << QStringList{"采集结果"} << true;
        QTest::newRow("20") << 20 << "河北金誉佳文体科技有限公司-学生数据采集" << "20" << QStringList{"采集界面", "采集结果列表"} << false;
    }
    // Every tag other than 12, 13 and 19 builds window 20. ProductID must be an upper-case
    // hyphenated GUID (8-4-4-4-12), and only the four listed columns of the list may be visible.
    void windows()
    {
        QFETCH(int, tag);
        std::unique_ptr<TfmStuMachineBase> window;
        switch (tag) {
        case 12: window = std::make_unique<TfmStuMachine12>(FHome->Dm); break;
        case 13: window = std::make_unique<TfmStuMachine13>(FHome->Dm); break;
        case 19: window = std::make_unique<TfmStuMachine19>(FHome->Dm); break;
        default: window = std::make_unique<TfmStuMachine20>(FHome->Dm); break;
        }
        window->show();
        QTEST(window->windowTitle(), "caption");
        QTEST(window->MakerCode(), "maker");
        QStringList pages;
        for (int page = 0; page < window->Pages->count(); ++page)
            pages.append(window->Pages->tabText(page));
        QTEST(pages, "pages");
        QCOMPARE(window->Pages->currentIndex(), 0);
        QCOMPARE(window->btnOK->text(), QStringLiteral("确定"));
        QCOMPARE(window->btnTransferSettings->text(), QStringLiteral("传输设置"));
        const QRegularExpression guid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        QVERIFY(guid.match(window->ProductID()).hasMatch());
        QStringList shown;
        for (int column = 0; column < window->List()->columnCount(); ++column)
            if (!window->ReceivedList->isColumnHidden(column))
                shown.append(window->List()->headerData(column, Qt::Horizontal).toString());
        QCOMPARE(shown, (QStringList{"学号", "项目名称", "成绩", "描述"}));
        auto *label = window->findChild<QLabel *>(QStringLiteral("lblSteps"));
        QTEST(label != nullptr, "note");
        if (label)
            QCOMPARE(label->text(), QStringLiteral("1. 开始采集后，系统将采集到的数据显示在[采集结果]中。\n2. 要保存采集到的正确的成绩，请点确定。"));
    }

    // 13 and 19 share a maker code yet must keep distinct product IDs, because link settings are
    // stored per ProductID.
    void productIdentifiersDiffer()
    {
        TfmStuMachine13 w13(FHome->Dm);
        TfmStuMachine19 w19(FHome->Dm);
        TfmStuMachine12 w12(FHome->Dm);
        QVERIFY(w13.ProductID() != w19.ProductID());
        QVERIFY(w12.ProductID() != w13.ProductID());
    }

    // With no rows, OK only shows a hint; no question is asked, the window stays open and the
    // result stays Rejected.
    void okOnEmptyListSavesNothing()
    {
        TfmStuMachine13 window(FHome->Dm);
        window.show();
        QTest::mouseClick(window.btnOK, Qt::LeftButton);
        QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("请先进行数据采集。")});
        QVERIFY(FHome->Dialogs.Questions.isEmpty());
        QVERIFY(window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Rejected));
    }

    // Button1 is hidden, but click() still fires it; it adds one successful row with value 180.
    void testButtonCollectsAndOkSaves()
    {
        TfmStuMachine13 window(FHome->Dm);
        window.show();
        QVERIFY(!window.Button1->isVisible());
        window.Button1->click();
        QCOMPARE(Column(window, TMachineCollection::cText), QStringList{MachineText::Success});
        QCOMPARE(Column(window, TMachineCollection::cObjectValue), QStringList{QStringLiteral("180")});

        // The first queued answer declines the save question, so nothing is stored and the window
        // stays. On the second click the queue is empty, and the Saved hint shows that the
        // question was answered yes.
        FHome->Dialogs.Answers.enqueue(false);
        QTest::mouseClick(window.btnOK, Qt::LeftButton);
        QCOMPARE(FHome->Dialogs.Questions, QStringList{QStringLiteral("数据采集失败的行将不保存，是否确定保存？")});
        QVERIFY(window.isVisible());
        QCOMPARE(ValueCount(FHome->Dm), 0);

        QTest::mouseClick(window.btnOK, Qt::LeftButton);
        QCOMPARE(FHome->Dialogs.Hints, QStringList{MachineText::Saved});
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(ValueOf(FHome->Dm, 1, 11).toDouble(), 180.0);
    }

    // A list holding only failed rows still asks, saves and accepts, but stores nothing, since
    // failed rows are skipped.
    void onlyFailedRowsAskAndSaveNothing()
    {
        TfmStuMachine12 window(FHome->Dm);
        window.show();
        window.CollectRecord(Bad);
        QTest::mouseClick(window.btnOK, Qt::LeftButton);
        QCOMPARE(FHome->Dialogs.Questions.size(), 1);
        QCOMPARE(FHome->Dialogs.Hints, QStringList{MachineText::Saved});
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(ValueCount(FHome->Dm), 0);
    }

    // Student 1 already holds 150 for object 1, and LockTotals makes the save fail. The window
    // must stay open with OK enabled, and the 150 must survive, so no part of the new value was
    // written.
    void failedSaveKeepsWindowOpen()
    {
        FHome->Dm.Exec(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(1, 1, 150, 1)"));
        LockTotals(FHome->Dm);
        TfmStuMachine12 window(FHome->Dm);
        window.show();
        window.CollectRecord(R2);
        QTest::mouseClick(window.btnOK, Qt::LeftButton);
        QCOMPARE(FHome->Dialogs.Hints, QStringList{MachineText::SaveFailed});
        QVERIFY(window.isVisible());
        QVERIFY(window.btnOK->isEnabled());
        QCOMPARE(ValueOf(FHome->Dm, 1, 1).toDouble(), 150.0);
    }

    // The file holds R1, Bad and R2, an empty line, then R3 with no line end. The expected four
    // rows show that the blank line adds nothing and the unterminated last record is still read
    // when the replay ends.
    void replayThroughWindow13()
    {
        QFile file(FHome->FDir.filePath(QStringLiteral("records.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Lines({R1, Bad, R2}) + "\r\n" + ToGBBytes(R3));
        file.close();
        TfmStuMachine13 window(FHome->Dm);
        TLinkSettings s;
        s.Kind = TLinkKind::Replay;
        s.ReplayFile = file.fileName();
        s.Save(FHome->Path(), window.ProductID());
        window.show();
        QTest::mouseClick(window.btnBegin, Qt::LeftButton);
        QVERIFY(!window.btnBegin->isEnabled());
        QVERIFY(window.btnEnd->isEnabled());
        // Window 13 polls the replay every 200 ms.
        QVERIFY(window.Timer1->isActive());
        QCOMPARE(window.Timer1->interval(), 200);
        QTRY_COMPARE_WITH_TIMEOUT(window.List()->rowCount(), 4, 10000);
        QTRY_VERIFY(window.lbState->text().contains(QStringLiteral("回放完毕")));
        QCOMPARE(Column(window, TMachineCollection::cResultStr), (QStringList{R1, Bad, R2, R3}));
        // Only Bad is marked unfinished ("0"); it appears in the list but is not saved.
        QCOMPARE(Column(window, TMachineCollection::cIsFinish), (QStringList{"1", "0", "1", "1"}));
        QTest::mouseClick(window.btnEnd, Qt::LeftButton);
        QVERIFY(!window.Timer1->isActive());
        QVERIFY(window.btnBegin->isEnabled());
        QTest::mouseClick(window.btnOK, Qt::LeftButton);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        VerifySaved(FHome->Dm);
    }

    // The settings dialog is modal, so mouseClick on btnTransferSettings does not return until it
    // closes. The zero-delay timer runs inside the dialog's loop, fills it and presses OK. seen
    // proves that the lambda ran.
    void settingsDialogChoosesTheConnection()
    {
        QFile file(FHome->FDir.filePath(QStringLiteral("records19.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Lines({R1, R2, R3}));
        file.close();
        TfmStuMachine19 window(FHome->Dm);
        window.show();
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<TfmInstrumentSettings *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            seen = true;
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("lbProductID"))->text(), window.ProductID());
            dialog->cbxLink->setCurrentIndex(dialog->cbxLink->findData(int(TLinkKind::Replay)));
            dialog->edtReplayFile->setText(file.fileName());
            QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(window.btnTransferSettings, Qt::LeftButton);
        QVERIFY(seen);
        // The choice is stored under window 19's own ProductID, which is the key btnBegin then
        // reads.
        QCOMPARE(int(TLinkSettings::Load(FHome->Path(), window.ProductID()).Kind), int(TLinkKind::Replay));
        QCOMPARE(TLinkSettings::Load(FHome->Path(), window.ProductID()).ReplayFile, file.fileName());
        QTest::mouseClick(window.btnBegin, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(window.List()->rowCount(), 3, 10000);
        QTest::mouseClick(window.btnOK, Qt::LeftButton);
        VerifySaved(FHome->Dm);
    }

    // Settings saved under product "P" must appear in a new dialog. Kind is left unset, and the
    // dialog shows page 0, the serial page.
    void settingsDialogShowsAndTakesSerialSettings()
    {
        TLinkSettings s;
        s.PortName = QStringLiteral("/dev/ttyUSB7");
        s.BaudRate = 19200;
        s.Parity = QSerialPort::OddParity;
        s.DataBits = QSerialPort::Data7;
        s.StopBits = QSerialPort::TwoStop;
        s.TcpPort = 5020;
        s.AllowedHosts = QStringLiteral("10.0.0.8");
        s.Save(FHome->Path(), QStringLiteral("P"));
        TfmInstrumentSettings dialog(QStringLiteral("P"));
        QCOMPARE(dialog.cbxPort->currentText(), QStringLiteral("/dev/ttyUSB7"));
        QCOMPARE(dialog.cbxBaudRate->currentText(), QStringLiteral("19200"));
        QCOMPARE(dialog.cbxParity->currentText(), QStringLiteral("奇校验"));
        QCOMPARE(dialog.pgLink->currentIndex(), 0);
        // The stop and data bits are changed and link index 1 is chosen. Loading back gives Tcp,
        // Data8 and OneAndHalfStop, while the untouched fields keep their saved values.
        dialog.cbxStopBits->setCurrentIndex(dialog.cbxStopBits->findText(QStringLiteral("1.5")));
        dialog.cbxDataBits->setCurrentIndex(dialog.cbxDataBits->findText(QStringLiteral("8")));
        dialog.cbxLink->setCurrentIndex(1);
        QCOMPARE(dialog.pgLink->currentIndex(), 1);
        QCOMPARE(dialog.edtTcpPort->value(), 5020);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        const TLinkSettings r = TLinkSettings::Load(FHome->Path(), QStringLiteral("P"));
        QCOMPARE(int(r.Kind), int(TLinkKind::Tcp));
        QCOMPARE(r.PortName, s.PortName);
        QCOMPARE(r.BaudRate, 19200);
        QCOMPARE(r.Parity, QSerialPort::OddParity);
        QCOMPARE(r.DataBits, QSerialPort::Data8);
        QCOMPARE(r.StopBits, QSerialPort::OneAndHalfStop);
        QCOMPARE(r.AllowedHosts, s.AllowedHosts);
    }

    // The pseudo-terminal's slave name serves as the serial port, and the test writes through the
    // master end.
    void serialThroughWindow12WithDropAndRestart()
    {
        auto pty = std::make_unique<TPty>();
        QVERIFY(!pty->SlaveName.isEmpty());
        TfmStuMachine12 window(FHome->Dm);
        TLinkSettings s;
        s.Kind = TLinkKind::Serial;
        s.PortName = pty->SlaveName;
        s.Save(FHome->Path(), window.ProductID());
        window.show();
        QTest::mouseClick(window.btnBegin, Qt::LeftButton);
        QVERIFY(window.ComponentRunning());
        // The cuts at bytes 13 and 33, with pauses between them, make records arrive over several
        // reads. The last write adds only five bytes of R3 without a line end, so just two rows
        // may appear.
        const QByteArray stream = Lines({R1, R2});
        QVERIFY(pty->Write(stream.left(13)));
        QTest::qWait(20);
        QVERIFY(pty->Write(stream.mid(13, 20)));
        QTest::qWait(20);
        QVERIFY(pty->Write(stream.mid(33) + ToGBBytes(R3).left(5)));
        QTRY_COMPARE(window.List()->rowCount(), 2);

        // The instrument goes away in the middle of a record.
        pty->CloseMaster();
        // Closing the master must end collection and reset the buttons, and the half-received R3
        // bytes must not become a row.
        QTRY_VERIFY(window.lbState->text().contains(QStringLiteral("连接中断")));
        QVERIFY(window.btnBegin->isEnabled());
        QVERIFY(!window.btnEnd->isEnabled());
        QCOMPARE(window.List()->rowCount(), 2);

        // Plugged in again (a new device), collecting starts again.
        pty = std::make_unique<TPty>();
        s.PortName = pty->SlaveName;
        s.Save(FHome->Path(), window.ProductID());
        QTest::mouseClick(window.btnBegin, Qt::LeftButton);
        QVERIFY(window.ComponentRunning());
        QVERIFY(pty->Write(Lines({R3})));
        QTRY_COMPARE(window.List()->rowCount(), 3);
        QCOMPARE(Column(window, TMachineCollection::cResultStr), (QStringList{R1, R2, R3}));
        QTest::mouseClick(window.btnOK, Qt::LeftButton);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        VerifySaved(FHome->Dm);
    }

    // Kind is left unset and the port does not exist. btnBegin must raise exactly one warning
    // naming the port, show the port in the state label and leave the buttons in the stopped
    // state.
    void serialPortMissingIsReported()
    {
        TfmStuMachine12 window(FHome->Dm);
        TLinkSettings s;
        s.PortName = QStringLiteral("/dev/nonexistent-port");
        s.Save(FHome->Path(), window.ProductID());
        window.show();
        QTest::mouseClick(window.btnBegin, Qt::LeftButton);
        QCOMPARE(FHome->Dialogs.Warnings.size(), 1);
        QVERIFY(FHome->Dialogs.Warnings.first().contains(QStringLiteral("/dev/nonexistent-port")));
        QVERIFY(window.lbState->text().contains(QStringLiteral("/dev/nonexistent-port")));
        QVERIFY(window.btnBegin->isEnabled());
        QVERIFY(!window.btnEnd->isEnabled());
    }

    // Window 20 starts listening when shown, without btnBegin. The settings are therefore stored
    // under a fixed product ID, which must be the ID window 20 loads.
    void tcpThroughWindow20()
    {
        TLinkSettings s;
        s.Kind = TLinkKind::Tcp;
        s.TcpPort = FreePort();
        s.Save(FHome->Path(), QStringLiteral("E1B7C3D9-5A2F-4D6E-B8C0-7F3A9E2D5020"));
        TfmStuMachine20 window(FHome->Dm);
        window.show();
        QVERIFY(window.ComponentRunning());
        QVERIFY(window.Timer1->isActive());
        // Window 20 polls every 100 ms.
        QCOMPARE(window.Timer1->interval(), 100);

        QTcpSocket instrument;
        instrument.connectToHost(QHostAddress::LocalHost, s.TcpPort);
        QVERIFY(instrument.waitForConnected(5000));
        const QByteArray stream = Lines({R1, R2, R3});
        // Writing in 11-byte pieces with short pauses spreads the records over many reads: 3
        // records arrive in many pieces but must give 3 rows.
        for (int at = 0; at < stream.size(); at += 11) {
            instrument.write(stream.mid(at, 11));
            QVERIFY(instrument.waitForBytesWritten(5000));
            QTest::qWait(2);
        }
        QTRY_COMPARE(window.List()->rowCount(), 3);

        // "停止" stops reading; what arrives meanwhile waits and is read once after "读取".
        QTest::mouseClick(window.Button2, Qt::LeftButton);
        QVERIFY(!window.Timer1->isActive());
        instrument.write(Lines({Bad}));
        QVERIFY(instrument.waitForBytesWritten(5000));
        // HasData shows that Bad's bytes have arrived while stopped. Waiting 150 ms, longer than
        // one 100 ms tick, shows they are not read until Button1 is pressed.
        QTRY_VERIFY(window.Component()->HasData());
        QTest::qWait(150);
        QCOMPARE(window.List()->rowCount(), 3);
        QTest::mouseClick(window.Button1, Qt::LeftButton);
        QTRY_COMPARE(window.List()->rowCount(), 4);
        // The 250 ms wait covers two more ticks, proving that the buffered record is added once
        // only.
        QTest::qWait(250);
        QCOMPARE(window.List()->rowCount(), 4);

        instrument.disconnectFromHost();
        QTRY_VERIFY(window.lbState->text().contains(QStringLiteral("断开")));
        // Bad is in the list but failed, so VerifySaved still expects exactly three stored values.
        QTest::mouseClick(window.btnOK, Qt::LeftButton);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        VerifySaved(FHome->Dm);
    }

    // A delivered build and the general build code both hide the menu; a maker build code shows
    // just that maker's entry.
    void instrumentMenu_data()
    {
        QTest::addColumn<bool>("instrumentBuild");
        QTest::addColumn<QString>("buildCode");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("delivered") << false << GeneralBuildCode << false << QStringList{};
        QTest::newRow("general code") << true << GeneralBuildCode << false << QStringList{};
        QTest::newRow("maker 13") << true << "00013" << true << QStringList{"北京体适能体育科技有限公司"};
        QTest::newRow("maker 20") << true << "00020" << true << QStringList{"河北金誉佳文体科技有限公司"};
    }
    // The build flags are set only while the menu is filled, then put back, so later tests see the
    // defaults. The menu always holds 19 actions, and only their visibility changes.
    void instrumentMenu()
    {
        QFETCH(bool, instrumentBuild);
        QFETCH(QString, buildCode);
        FHome->Dm.InstrumentBuild = instrumentBuild;
        FHome->Dm.BuildCode = buildCode;
        QMenu menu;
        QList<int> opened;
        FillInstrumentMenu(FHome->Dm, &menu, [&opened](int tag) { opened.append(tag); });
        FHome->Dm.InstrumentBuild = false;
        FHome->Dm.BuildCode = GeneralBuildCode;
        QCOMPARE(menu.title(), QStringLiteral("仪器数据采集"));
        QCOMPARE(menu.actions().size(), 19);
        QTEST(menu.menuAction()->isVisible(), "menu");
        QStringList shown;
        for (QAction *action : menu.actions())
            if (action->isVisible())
                shown.append(action->text());
        QTEST(shown, "entries");
        // NMachine19 is triggered even when hidden, and the callback must receive its tag, 19.
        menu.findChild<QAction *>(QStringLiteral("NMachine19"))->trigger();
        QCOMPARE(opened, QList<int>{19});
    }

    void entriesOpenTheirWindows()
    {
        // Tag 2 opens no window and returns -1.
        QCOMPARE(ExecStuMachineWindow(FHome->Dm, 2, nullptr), -1);
        QString caption;
        // ExecStuMachineWindow blocks in the modal window, so the zero-delay timer reads its
        // caption and cancels it, which makes the call return Rejected.
        QTimer::singleShot(0, this, [&caption] {
            QWidget *window = QApplication::activeModalWidget();
            caption = window->windowTitle();
            QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
        });
        QCOMPARE(ExecStuMachineWindow(FHome->Dm, 19, nullptr), int(QDialog::Rejected));
        QCOMPARE(caption, QStringLiteral("北京思博优体育科技有限公司--学生数据采集"));
    }

private:
    // Created in initTestCase and destroyed in cleanupTestCase; all tests share it.
    std::unique_ptr<TTestHome> FHome;
};

QTEST_MAIN(TStuMachineTest)
#include "tst_stumachine.moc"
