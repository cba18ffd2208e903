#pragma once
// What the collection windows ask of an instrument maker's component, and the three connections
// that serve it: a serial line (one record a line), a TCP listener the instruments connect to,
// and the replay of a file of records. The connection is chosen in the window's settings dialog
// and kept in quellary.ini under the window's product identifier.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QQueue>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QTcpServer;
class QTcpSocket;
class QTimer;

// One line of a record stream: a record, or a line too long to be one (its text then holds its
// first bytes only).
struct TRecordLine {
    QString Text;
    bool TooLong = false;
};

// Cuts a byte stream into records: a record ends at CR, LF or CR LF, wherever the reads split
// it. Records are decoded from the code page; lines that are blank are dropped. A line longer
// than MaxLineLength is no record: FeedLines reports it as too long, Feed drops it.
class TLineSplitter {
public:
    static constexpr int MaxLineLength = 4096;

    // The lines completed by the bytes, in order.
    QVector<TRecordLine> FeedLines(const QByteArray &bytes);
    // The line left without its line end when the stream ended; empty text (and not too long)
    // when none.
    TRecordLine FlushLine();
    // The same without the lines too long.
    QStringList Feed(const QByteArray &bytes);
    QString Flush();
    void Reset();

private:
    TRecordLine LineOfPending();

    QByteArray FPending;
    bool FSkipping = false;   // inside an over-long line
};

// An instrument's record file (code page text, one record a line), read up to MaxSize bytes:
// a larger file (or a device without end) is refused with EFileError before it fills memory.
struct TRecordFile {
    static constexpr qint64 MaxSize = 16LL * 1024 * 1024;

    // Lines are numbered from 1 without the blank ones, as records are.
    static QVector<TRecordLine> Read(const QString &path);
    // What the user is told of the record-th line when it is too long.
    static QString TooLongText(int record);
};

enum class TLinkKind { Serial, Tcp, Replay };

// The connection of one window's component.
struct TLinkSettings {
    TLinkKind Kind = TLinkKind::Serial;
    // Serial line.
    QString PortName;
    qint32 BaudRate = 9600;
    QSerialPort::Parity Parity = QSerialPort::NoParity;
    QSerialPort::DataBits DataBits = QSerialPort::Data8;
    QSerialPort::StopBits StopBits = QSerialPort::OneStop;
    // TCP listener: the port, and the addresses of the instruments allowed to connect besides
    // this computer's own (separated by commas or blanks).
    quint16 TcpPort = 4001;
    QString AllowedHosts;
    // Replay: the file of records (code page text, one record a line) and the pause between two
    // records in milliseconds.
    QString ReplayFile;
    int ReplayInterval = 0;

    // The settings of a product identifier in quellary.ini of the folder; defaults when none.
    static TLinkSettings Load(const QString &folder, const QString &productID);
    void Save(const QString &folder, const QString &productID) const;
};

class TInstrumentComponent : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Opens the connection and begins collecting; throws EFileError with the reason when the
    // connection cannot be opened. Records waiting from an earlier run are dropped.
    virtual void Start() = 0;
    // Stops collecting and closes the connection; records already received stay waiting.
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    // The connection in words ("串口 COM1 9600,N,8,1").
    virtual QString Description() const = 0;

    // The next waiting record, or empty text when none is waiting.
    QString Poll();
    bool HasData() const { return !FRecords.isEmpty(); }

Q_SIGNALS:
    // A record has arrived and waits for Poll (one signal per record).
    void CollectedData();
    // The connection ended by itself; the component is stopped and can be started again.
    void ConnectionLost(const QString &reason);
    // News of the connection for the window's status line.
    void StateChanged(const QString &text);

protected:
    void Deliver(const QStringList &records);
    void ClearRecords() { FRecords.clear(); }

private:
    QQueue<QString> FRecords;
};

// The component of the settings.
std::unique_ptr<TInstrumentComponent> CreateInstrumentComponent(const TLinkSettings &settings);

class TSerialComponent final : public TInstrumentComponent {
    Q_OBJECT

public:
    explicit TSerialComponent(const TLinkSettings &settings, QObject *parent = nullptr);
    void Start() override;
    void Stop() override;
    bool Running() const override { return FPort->isOpen(); }
    QString Description() const override;

private:
    void ReadData();
    void PortError(QSerialPort::SerialPortError error);

    TLinkSettings FSettings;
    QSerialPort *FPort;
    TLineSplitter FSplitter;
};

class TTcpComponent final : public TInstrumentComponent {
    Q_OBJECT

public:
    explicit TTcpComponent(const TLinkSettings &settings, QObject *parent = nullptr);
    ~TTcpComponent() override;
    void Start() override;
    void Stop() override;
    bool Running() const override;
    QString Description() const override;
    // The port listened on (the settings' port, or the one the system chose for port 0).
    quint16 ListeningPort() const;

private:
    void AcceptConnections();
    bool Allowed(const QTcpSocket &socket) const;
    void CloseClient(QTcpSocket *socket);

    TLinkSettings FSettings;
    QTcpServer *FServer;
    QHash<QTcpSocket *, TLineSplitter> FClients;
};

class TReplayComponent final : public TInstrumentComponent {
    Q_OBJECT

public:
    explicit TReplayComponent(const TLinkSettings &settings, QObject *parent = nullptr);
    void Start() override;
    void Stop() override;
    bool Running() const override { return FRunning; }
    QString Description() const override;

private:
    void Tick();

    TLinkSettings FSettings;
    QTimer *FTimer;
    QStringList FPending;
    bool FRunning = false;
};
