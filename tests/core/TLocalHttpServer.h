/*
 * Gathers each connection's bytes per socket until the blank line that ends a request head,
 * appends that request's first line to RequestLines, and then, unless Silent, writes one response
 * built from Status and Body and closes the connection. Tests set Body, Status and Silent before a
 * client connects. Address and HostAndPort report the port the constructor obtained, while
 * ClosedAddress gives a port that was bound and then released.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 for the update page: answers every GET with a status and a body,
// or, when silent, accepts the connection and never answers.

#include <QByteArray>
#include <QHostAddress>
#include <QHash>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

class TLocalHttpServer : public QObject {
public:
    TLocalHttpServer()
    {
        // Port 0 lets the system pick a free port, which serverPort() then reports.
        FServer.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] { Accept(); });
    }

    QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(FServer.serverPort()); }
    QString HostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(FServer.serverPort()); }

    // A port on which nothing listens: a server that was started and stopped.
    static QString ClosedAddress()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    QByteArray Body;
    int Status = 200;
    bool Silent = false;
    QStringList RequestLines;

private:
    void Accept()
    {
        // Drains the whole queue of pending connections; each one is then served by Read on
        // readyRead.
        while (QTcpSocket *socket = FServer.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        }
    }

    void Read(QTcpSocket *socket)
    {
        // operator[] makes an empty buffer on first use, so a request head split over several
        // readyRead calls builds up here.
        QByteArray &buffer = FBuffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        RequestLines.append(QString::fromLatin1(buffer.left(buffer.indexOf("\r\n"))));
        buffer.clear();
        if (Silent)
            return;
        // Any other status is sent with the reason Error, so 404 becomes "HTTP/1.1 404 Error".
        const QByteArray reason = Status == 200 ? QByteArray("OK") : QByteArray("Error");
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(Status) + " " + reason + "\r\n"
                            + "Content-Type: text/plain; charset=utf-8\r\n"
                            + "Content-Length: " + QByteArray::number(Body.size()) + "\r\n"
                            + "Connection: close\r\n\r\n" + Body;
        socket->write(answer);
        socket->flush();
        socket->disconnectFromHost();
    }

    QTcpServer FServer;
    QHash<QTcpSocket *, QByteArray> FBuffers;
};
