// What the collection windows ask of an instrument maker's component.
#include "utInstrumentComponent.h"

#include "utGBText.h"

#include "core/utBoundedRead.h"
#include "core/utErrors.h"
#include "core/utSettings.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// ---------------------------------------------------------------------------------------------
// TLineSplitter

QVector<TRecordLine> TLineSplitter::FeedLines(const QByteArray &bytes)
{
    // Bytes build up in FPending across calls, so a record split between two reads is joined.
    // Decoding waits for the line end, so a two-byte character split between reads also stays
    // whole.
    QVector<TRecordLine> lines;
    for (char c : bytes) {
        // Either CR or LF ends a line, so CR LF leaves an empty second line, which is dropped like
        // any blank line. A too-long line is kept even when blank, so it can be reported.
        if (c == '\r' || c == '\n') {
            const TRecordLine line = LineOfPending();
            if (line.TooLong || !line.Text.trimmed().isEmpty())
                lines.append(line);
            FPending.clear();
            FSkipping = false;
        } else if (!FSkipping) {
            FPending.append(c);
            // Past MaxLineLength the first 32 bytes stay and the rest up to the line end is
            // skipped; the line then comes out with TooLong set.
            if (FPending.size() > MaxLineLength) {
                // Only the start of the line is kept, to name it.
                FPending.truncate(32);
                FSkipping = true;
            }
        }
    }
    return lines;
}

TRecordLine TLineSplitter::FlushLine()
{
    TRecordLine line = LineOfPending();
    Reset();
    // A blank unfinished remainder becomes an empty text, so callers can simply test isEmpty.
    if (!line.TooLong && line.Text.trimmed().isEmpty())
        line.Text.clear();
    return line;
}

TRecordLine TLineSplitter::LineOfPending()
{
    return {FromGBBytes(FPending), FSkipping};
}

QStringList TLineSplitter::Feed(const QByteArray &bytes)
{
    QStringList records;
    for (const TRecordLine &line : FeedLines(bytes))
        if (!line.TooLong)
            records.append(line.Text);
    return records;
}

QString TLineSplitter::Flush()
{
    const TRecordLine line = FlushLine();
    return line.TooLong ? QString() : line.Text;
}

void TLineSplitter::Reset()
{
    FPending.clear();
    FSkipping = false;
}

// ---------------------------------------------------------------------------------------------
// TRecordFile

QVector<TRecordLine> TRecordFile::Read(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("无法读取记录文件：") + path);
    const QByteArray bytes = ReadAtMost(file, MaxSize);
    // A result longer than MaxSize is refused whole rather than cut, and the message gives the
    // limit in whole MiB.
    if (bytes.size() > MaxSize)
        throw EFileError(QStringLiteral("记录文件“%1”超过 %2 MB，请分成几个文件再采集。").arg(path).arg(MaxSize / (1024 * 1024)));
    TLineSplitter splitter;
    QVector<TRecordLine> lines = splitter.FeedLines(bytes);
    // A last line without a line break is still a record; the empty text FlushLine gives for a
    // blank tail keeps it out.
    const TRecordLine last = splitter.FlushLine();
    if (last.TooLong || !last.Text.isEmpty())
        lines.append(last);
    return lines;
}

QString TRecordFile::TooLongText(int record)
{
    return QStringLiteral("第 %1 条超过 %2 字节，不是有效的记录，未采集。").arg(record).arg(TLineSplitter::MaxLineLength);
}

// ---------------------------------------------------------------------------------------------
// TLinkSettings

namespace {
const char *KindName(TLinkKind kind)
{
    switch (kind) {
    case TLinkKind::Tcp: return "tcp";
    case TLinkKind::Replay: return "replay";
    case TLinkKind::Serial: break;
    }
    // Serial is the fallback for any value the switch does not name, here and in
    // CreateInstrumentComponent.
    return "serial";
}

QString GroupOf(const QString &productID)
{
    return QStringLiteral("Instrument-") + productID;
}

QChar ParityLetter(QSerialPort::Parity parity)
{
    switch (parity) {
    case QSerialPort::EvenParity: return u'E';
    case QSerialPort::OddParity: return u'O';
    case QSerialPort::SpaceParity: return u'S';
    case QSerialPort::MarkParity: return u'M';
    default: return u'N';
    }
}

QSerialPort::Parity ParityOfLetter(const QString &letter)
{
    const QString l = letter.trimmed().toUpper();
    if (l == QStringLiteral("E")) return QSerialPort::EvenParity;
    if (l == QStringLiteral("O")) return QSerialPort::OddParity;
    if (l == QStringLiteral("S")) return QSerialPort::SpaceParity;
    if (l == QStringLiteral("M")) return QSerialPort::MarkParity;
    return QSerialPort::NoParity;
}

QString StopBitsText(QSerialPort::StopBits bits)
{
    switch (bits) {
    case QSerialPort::OneAndHalfStop: return QStringLiteral("1.5");
    case QSerialPort::TwoStop: return QStringLiteral("2");
    default: return QStringLiteral("1");
    }
}

QSerialPort::StopBits StopBitsOfText(const QString &text)
{
    if (text == QStringLiteral("1.5")) return QSerialPort::OneAndHalfStop;
    if (text == QStringLiteral("2")) return QSerialPort::TwoStop;
    return QSerialPort::OneStop;
}
} // namespace

TLinkSettings TLinkSettings::Load(const QString &folder, const QString &productID)
{
    TLinkSettings s;
    // Each product has its own group in the folder's settings file, so each maker's instrument
    // keeps its own settings.
    QSettings ini(SettingsFile(folder), QSettings::IniFormat);
    ini.beginGroup(GroupOf(productID));
    // Every key falls back to the value of a fresh TLinkSettings; a Link text other than tcp or
    // replay leaves the default kind.
    const QString kind = ini.value(QStringLiteral("Link"), QString::fromLatin1(KindName(s.Kind))).toString();
    if (kind == QStringLiteral("tcp"))
        s.Kind = TLinkKind::Tcp;
    else if (kind == QStringLiteral("replay"))
        s.Kind = TLinkKind::Replay;
    s.PortName = ini.value(QStringLiteral("SerialPort"), s.PortName).toString();
    s.BaudRate = ini.value(QStringLiteral("BaudRate"), s.BaudRate).toInt();
    s.Parity = ParityOfLetter(ini.value(QStringLiteral("Parity"), QString(ParityLetter(s.Parity))).toString());
    const int dataBits = ini.value(QStringLiteral("DataBits"), int(s.DataBits)).toInt();
    // Data bits outside 5–8 become 8, a port outside 0–65535 becomes 4001 and a negative interval
    // becomes 0. An unknown parity letter means none and unknown stop bits mean one. A non-numeric
    // port text reads as 0, which is in range.
    s.DataBits = dataBits >= 5 && dataBits <= 8 ? QSerialPort::DataBits(dataBits) : QSerialPort::Data8;
    s.StopBits = StopBitsOfText(ini.value(QStringLiteral("StopBits"), StopBitsText(s.StopBits)).toString());
    const int port = ini.value(QStringLiteral("TcpPort"), s.TcpPort).toInt();
    s.TcpPort = port >= 0 && port <= 65535 ? quint16(port) : quint16(4001);
    s.AllowedHosts = ini.value(QStringLiteral("AllowedHosts"), s.AllowedHosts).toString();
    s.ReplayFile = ini.value(QStringLiteral("ReplayFile"), s.ReplayFile).toString();
    s.ReplayInterval = qMax(0, ini.value(QStringLiteral("ReplayInterval"), s.ReplayInterval).toInt());
    return s;
}

void TLinkSettings::Save(const QString &folder, const QString &productID) const
{
    QSettings ini(SettingsFile(folder), QSettings::IniFormat);
    ini.beginGroup(GroupOf(productID));
    ini.setValue(QStringLiteral("Link"), QString::fromLatin1(KindName(Kind)));
    ini.setValue(QStringLiteral("SerialPort"), PortName);
    ini.setValue(QStringLiteral("BaudRate"), BaudRate);
    ini.setValue(QStringLiteral("Parity"), QString(ParityLetter(Parity)));
    ini.setValue(QStringLiteral("DataBits"), int(DataBits));
    ini.setValue(QStringLiteral("StopBits"), StopBitsText(StopBits));
    ini.setValue(QStringLiteral("TcpPort"), TcpPort);
    ini.setValue(QStringLiteral("AllowedHosts"), AllowedHosts);
    ini.setValue(QStringLiteral("ReplayFile"), ReplayFile);
    ini.setValue(QStringLiteral("ReplayInterval"), ReplayInterval);
    ini.endGroup();
    // sync writes the file at once, so a write failure shows in status and throws here instead of
    // passing unnoticed.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw EFileError(QStringLiteral("无法保存传输设置：") + SettingsFile(folder));
}

// ---------------------------------------------------------------------------------------------
// TInstrumentComponent

QString TInstrumentComponent::Poll()
{
    // Records come out first in, first out; an empty text means none is waiting.
    return FRecords.isEmpty() ? QString() : FRecords.dequeue();
}

void TInstrumentComponent::Deliver(const QStringList &records)
{
    for (const QString &record : records) {
        FRecords.enqueue(record);
        // One signal per record, so a listener that polls once per signal takes every record.
        emit CollectedData();
    }
}

std::unique_ptr<TInstrumentComponent> CreateInstrumentComponent(const TLinkSettings &settings)
{
    switch (settings.Kind) {
    case TLinkKind::Tcp: return std::make_unique<TTcpComponent>(settings);
    case TLinkKind::Replay: return std::make_unique<TReplayComponent>(settings);
    case TLinkKind::Serial: break;
    }
    return std::make_unique<TSerialComponent>(settings);
}

// ---------------------------------------------------------------------------------------------
// TSerialComponent

TSerialComponent::TSerialComponent(const TLinkSettings &settings, QObject *parent)
    : TInstrumentComponent(parent), FSettings(settings), FPort(new QSerialPort(this))
{
    // The port is a child of the component and is deleted with it.
    connect(FPort, &QSerialPort::readyRead, this, &TSerialComponent::ReadData);
    connect(FPort, &QSerialPort::errorOccurred, this, &TSerialComponent::PortError);
}

void TSerialComponent::Start()
{
    if (Running())
        return;
    if (FSettings.PortName.trimmed().isEmpty())
        throw EFileError(QStringLiteral("请先在传输设置中选择串口。"));
    // Records and any partial line from a former run are dropped before the port opens.
    ClearRecords();
    FSplitter.Reset();
    FPort->setPortName(FSettings.PortName.trimmed());
    if (!FPort->open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("无法打开串口 %1：%2").arg(FSettings.PortName, FPort->errorString()));
    // The line settings are applied after opening; if any fails, the port is closed again before
    // the throw, so a failed Start leaves the port closed.
    if (!FPort->setBaudRate(FSettings.BaudRate) || !FPort->setParity(FSettings.Parity)
        || !FPort->setDataBits(FSettings.DataBits) || !FPort->setStopBits(FSettings.StopBits)
        || !FPort->setFlowControl(QSerialPort::NoFlowControl)) {
        const QString reason = FPort->errorString();
        FPort->close();
        throw EFileError(QStringLiteral("串口 %1 不支持所选的传输设置：%2").arg(FSettings.PortName, reason));
    }
    emit StateChanged(QStringLiteral("正在采集：") + Description());
}

void TSerialComponent::Stop()
{
    if (FPort->isOpen())
        FPort->close();
    FSplitter.Reset();
}

QString TSerialComponent::Description() const
{
    // Example: COM3 at 9600 baud, no parity, 8 data bits and one stop bit reads "串口 COM3
    // 9600,N,8,1".
    return QStringLiteral("串口 %1 %2,%3,%4,%5")
        .arg(FSettings.PortName)
        .arg(FSettings.BaudRate)
        .arg(ParityLetter(FSettings.Parity))
        .arg(int(FSettings.DataBits))
        .arg(StopBitsText(FSettings.StopBits));
}

void TSerialComponent::ReadData()
{
    Deliver(FSplitter.Feed(FPort->readAll()));
}

void TSerialComponent::PortError(QSerialPort::SerialPortError error)
{
    // Errors while the port is closed are ignored, such as a failed open, which Start reports by
    // throwing; a timeout is not treated as a failure.
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !FPort->isOpen())
        return;
    const QString reason = FPort->errorString();
    // What arrived before the failure still counts; a record cut off by it does not.
    Deliver(FSplitter.Feed(FPort->readAll()));
    // Stop closes the port and drops the unfinished line before the window hears of the loss.
    Stop();
    emit ConnectionLost(QStringLiteral("串口 %1 连接中断：%2").arg(FSettings.PortName, reason));
}

// ---------------------------------------------------------------------------------------------
// TTcpComponent

TTcpComponent::TTcpComponent(const TLinkSettings &settings, QObject *parent)
    : TInstrumentComponent(parent), FSettings(settings), FServer(new QTcpServer(this))
{
    connect(FServer, &QTcpServer::newConnection, this, &TTcpComponent::AcceptConnections);
    // A failing accept stops listening and drops every client, and the window is told that the
    // link ended.
    connect(FServer, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        const QString reason = FServer->errorString();
        Stop();
        emit ConnectionLost(QStringLiteral("端口 %1 停止接收连接：%2").arg(FSettings.TcpPort).arg(reason));
    });
}

TTcpComponent::~TTcpComponent()
{
    // Stop cuts and aborts every client while the component still exists, so no socket handler
    // runs on a half-destroyed object.
    Stop();
}

void TTcpComponent::Start()
{
    if (Running())
        return;
    ClearRecords();
    // QHostAddress::Any accepts instruments on every interface. Port 0 lets the system choose, and
    // ListeningPort then reports the chosen port.
    if (!FServer->listen(QHostAddress::Any, FSettings.TcpPort))
        throw EFileError(QStringLiteral("无法在端口 %1 上等待仪器连接：%2").arg(FSettings.TcpPort).arg(FServer->errorString()));
    emit StateChanged(QStringLiteral("正在采集：") + Description());
}

void TTcpComponent::Stop()
{
    FServer->close();
    const QList<QTcpSocket *> clients = FClients.keys();
    for (QTcpSocket *socket : clients) {
        // The component's handlers are cut first, so nothing the aborting socket emits reaches
        // CloseClient and its partial record is dropped.
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }
    // Clearing the map discards every client's unfinished line.
    FClients.clear();
}

bool TTcpComponent::Running() const
{
    return FServer->isListening();
}

quint16 TTcpComponent::ListeningPort() const
{
    // While listening, the real port is shown; it differs from the setting when the setting was 0.
    return FServer->isListening() ? FServer->serverPort() : FSettings.TcpPort;
}

QString TTcpComponent::Description() const
{
    return QStringLiteral("网络端口 %1").arg(ListeningPort());
}

bool TTcpComponent::Allowed(const QTcpSocket &socket) const
{
    const QHostAddress peer = socket.peerAddress();
    // Loopback is always admitted. Otherwise the peer must equal an entry of AllowedHosts, split
    // at commas, semicolons or blanks. An IPv4-mapped IPv6 peer is compared in its IPv4 form. An
    // empty list admits only loopback, and an entry that is no address never matches.
    if (peer.isLoopback())
        return true;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    for (const QString &host : FSettings.AllowedHosts.split(separators, Qt::SkipEmptyParts))
        if (QHostAddress(host).isEqual(peer, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    return false;
}

void TTcpComponent::AcceptConnections()
{
    // The loop drains every pending connection, since one newConnection signal may stand for
    // several.
    while (QTcpSocket *socket = FServer->nextPendingConnection()) {
        const QString peer = socket->peerAddress().toString();
        if (!Allowed(*socket)) {
            socket->abort();
            socket->deleteLater();
            emit StateChanged(QStringLiteral("已拒绝来自 %1 的连接（不在允许的仪器地址中）").arg(peer));
            continue;
        }
        // Each client has its own splitter, so lines from two instruments arriving interleaved do
        // not mix.
        FClients.insert(socket, TLineSplitter());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // The lookup guards against a socket already removed by CloseClient or Stop.
            const auto client = FClients.find(socket);
            if (client != FClients.end())
                Deliver(client->Feed(socket->readAll()));
        });
        // The peer text captured at accept time names the instrument in the disconnect message.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, peer] {
            CloseClient(socket);
            emit StateChanged(QStringLiteral("仪器 %1 已断开连接，等待重新连接").arg(peer));
        });
        emit StateChanged(QStringLiteral("仪器 %1 已连接").arg(peer));
    }
}

// A client that ends its connection ends its last record too.
void TTcpComponent::CloseClient(QTcpSocket *socket)
{
    auto client = FClients.find(socket);
    if (client == FClients.end())
        return;
    // Bytes still buffered are read first; then the unfinished tail counts as a record.
    QStringList records = client->Feed(socket->readAll());
    const QString last = client->Flush();
    if (!last.isEmpty())
        records.append(last);
    FClients.erase(client);
    // The socket is deleted from the event loop rather than inside its own signal; its entry is
    // already gone, so later readyRead calls find nothing.
    socket->deleteLater();
    Deliver(records);
}

// ---------------------------------------------------------------------------------------------
// TReplayComponent

TReplayComponent::TReplayComponent(const TLinkSettings &settings, QObject *parent)
    : TInstrumentComponent(parent), FSettings(settings), FTimer(new QTimer(this))
{
    connect(FTimer, &QTimer::timeout, this, &TReplayComponent::Tick);
}

void TReplayComponent::Start()
{
    if (FRunning)
        return;
    // The file is read before any state changes. If Read throws, the component stays stopped with
    // no pending records.
    FPending.clear();
    int tooLong = 0;
    for (const TRecordLine &line : TRecordFile::Read(FSettings.ReplayFile)) {
        if (line.TooLong)
            ++tooLong;
        else
            FPending.append(line.Text);
    }
    ClearRecords();
    FRunning = true;
    // An interval of 0 fires on every pass of the event loop.
    FTimer->start(FSettings.ReplayInterval);
    emit StateChanged(QStringLiteral("正在回放：") + Description()
                      + (tooLong ? QStringLiteral("（%1 行过长，不是有效的记录，未采集）").arg(tooLong) : QString()));
}

void TReplayComponent::Stop()
{
    FTimer->stop();
    FPending.clear();
    FRunning = false;
}

QString TReplayComponent::Description() const
{
    return QStringLiteral("记录文件 ") + FSettings.ReplayFile;
}

void TReplayComponent::Tick()
{
    // When the file is used up, the timer stops and the status line says so.
    if (FPending.isEmpty()) {
        FTimer->stop();
        emit StateChanged(QStringLiteral("记录文件已回放完毕：") + FSettings.ReplayFile);
        return;
    }
    // One record per tick, so ReplayInterval milliseconds separate the records.
    Deliver({FPending.takeFirst()});
}
