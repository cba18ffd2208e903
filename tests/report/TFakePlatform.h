/*
 * Serves HTTP on the loopback address at a port the system picks, so upload tests can check what
 * was sent. Bytes from each connection collect in a per-socket buffer until the headers and the
 * Content-Length body have arrived. Parse then records the request line, user agent and multipart
 * parts, and Answer sends a JSON reply and closes the connection. Tests set Status, Body and
 * ExpectedToken before a request and read Requests, Method, Path, Fields, FileName and UserAgent
 * after it. Each parsed request overwrites the previous one's values.
 */
#pragma once
// A stand-in for the national platform on 127.0.0.1: receives the upload POST (multipart form
// data), keeps its parts, checks the token against the one it expects, and answers with the
// body set by the test (or with a refusal when the token is wrong).

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

class TFakePlatform : public QObject {
public:
    TFakePlatform()
    {
        // Port 0 lets the system choose a free port, which HostAndPort reads back.
        FServer.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] { Accept(); });
    }

    QString HostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(FServer.serverPort()); }

    // What the next answers are.
    int Status = 200;
    QByteArray Body;
    QString ExpectedToken;   // a different token gets a refusal with "令牌错误"

    // What the last request carried.
    int Requests = 0;
    QByteArray Method;
    QByteArray Path;
    QHash<QString, QByteArray> Fields;
    QString FileName;
    QByteArray UserAgent;

private:
    void Accept()
    {
        while (QTcpSocket *socket = FServer.nextPendingConnection())
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
    }

    void Read(QTcpSocket *socket)
    {
        // A request may arrive over several readyRead calls, so its bytes accumulate per socket
        // until it is complete.
        QByteArray &buffer = FBuffers[socket];
        buffer += socket->readAll();
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = buffer.left(headerEnd);
        const QRegularExpressionMatch length =
            QRegularExpression(QStringLiteral("(?im)^content-length:\\s*(\\d+)")).match(QString::fromLatin1(head));
        const int bodyLength = length.hasMatch() ? length.captured(1).toInt() : 0;
        // Waits for the whole body. With a 200-byte head and Content-Length 50, nothing is parsed
        // until 254 bytes are buffered; a missing Content-Length counts as no body.
        if (buffer.size() < headerEnd + 4 + bodyLength)
            return;
        const QByteArray body = buffer.mid(headerEnd + 4, bodyLength);
        buffer.clear();
        Parse(head, body);
        Answer(socket);
    }

    void Parse(const QByteArray &head, const QByteArray &body)
    {
        ++Requests;
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        Method = requestLine.value(0);
        Path = requestLine.value(1);
        UserAgent = QRegularExpression(QStringLiteral("(?im)^user-agent:\\s*([^\\r\\n]*)")).match(QString::fromLatin1(head)).captured(1).toLatin1();
        Fields.clear();
        FileName.clear();
        const QRegularExpressionMatch boundary =
            QRegularExpression(QStringLiteral("(?im)^content-type:\\s*multipart/form-data;\\s*boundary=\"?([^\"\\r\\n]+)\"?"))
                .match(QString::fromLatin1(head));
        if (!boundary.hasMatch())
            return;
        const QByteArray separator = "--" + boundary.captured(1).toLatin1();
        int from = body.indexOf(separator);
        // Each part begins after its separator and line break and ends two bytes before the next
        // separator. The closing separator starts with the same text, so it ends the last part,
        // and the loop stops when no further separator follows.
        while (from >= 0) {
            const int start = from + separator.size() + 2;   // after the line break
            const int next = body.indexOf(separator, start);
            if (next < 0)
                break;
            const QByteArray part = body.mid(start, next - start - 2);   // without the line break before
            const int partHeadEnd = part.indexOf("\r\n\r\n");
            const QString partHead = QString::fromUtf8(part.left(partHeadEnd));
            const QByteArray content = part.mid(partHeadEnd + 4);
            const QRegularExpressionMatch name = QRegularExpression(QStringLiteral("name=\"([^\"]*)\"")).match(partHead);
            const QRegularExpressionMatch file = QRegularExpression(QStringLiteral("filename=\"([^\"]*)\"")).match(partHead);
            if (name.hasMatch())
                Fields.insert(name.captured(1), content);
            // With several file parts, only the last file name is kept.
            if (file.hasMatch())
                FileName = file.captured(1);
            from = next;
        }
    }

    void Answer(QTcpSocket *socket)
    {
        QByteArray body = Body;
        // A wrong or missing token replaces the body with a refusal but keeps Status. An empty
        // ExpectedToken accepts any token.
        if (!ExpectedToken.isEmpty() && QString::fromLatin1(Fields.value(QStringLiteral("token"))) != ExpectedToken)
            body = QStringLiteral("{\"status\": 0, \"messages\": [\"令牌错误\"]}").toUtf8();
        const QByteArray answer = "HTTP/1.1 " + QByteArray::number(Status) + (Status == 200 ? " OK" : " Error") + "\r\n"
                                  + "Content-Type: application/json; charset=utf-8\r\n"
                                  + "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
                                  + "Connection: close\r\n\r\n" + body;
        socket->write(answer);
        socket->flush();
        socket->disconnectFromHost();
    }

    QTcpServer FServer;
    QHash<QTcpSocket *, QByteArray> FBuffers;
};
