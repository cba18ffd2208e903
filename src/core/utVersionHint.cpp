// The version check made at every login.
#include "utVersionHint.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

QUrl PlatformAddress(const QString &platformServer, const QString &path)
{
    QString server = platformServer.trimmed();
    if (!server.contains(QStringLiteral("://")))
        server.prepend(QStringLiteral("http://"));
    QUrl url(server, QUrl::StrictMode);
    // Anything other than http or https, or an address without a host, yields an empty QUrl, which
    // callers test with isValid.
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) != 0
            && url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0))
        return QUrl();
    url.setPath(path);
    // Any path, query or fragment in the configured server is dropped, so only scheme, host and
    // port are kept from it.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QUrl UpdatePageUrl(const QString &platformServer)
{
    return PlatformAddress(platformServer, QStringLiteral("/tcupdate/index.html"));
}

// Each non-blank line reads "Version|BuildCode|Address". Example: "2.1|B7|addr" gives Version
// "2.1", BuildCode "B7", Address "addr". With one bar the Address is empty; with no bar the whole
// line is the Address; bars after the second stay in the Address. Fields are not trimmed.
QVector<TUpdateEntry> ParseUpdateList(const QString &pageText)
{
    QVector<TUpdateEntry> entries;
    QString text = pageText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        TUpdateEntry entry;
        const int first = line.indexOf(QLatin1Char('|'));
        if (first < 0) {
            entry.Address = line;
        } else {
            entry.Version = line.left(first);
            const int second = line.indexOf(QLatin1Char('|'), first + 1);
            if (second < 0) {
                entry.BuildCode = line.mid(first + 1);
            } else {
                entry.BuildCode = line.mid(first + 1, second - first - 1);
                entry.Address = line.mid(second + 1);
            }
        }
        entries.append(entry);
    }
    return entries;
}

bool FetchUpdateList(const QString &platformServer, QVector<TUpdateEntry> &list, int timeoutMs)
{
    // Cleared first, so on any failure the caller holds an empty list rather than a stale one.
    list.clear();
    const QUrl url = UpdatePageUrl(platformServer);
    if (!url.isValid())
        return false;

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(request);

    // The transfer time-out covers a server that stops answering; the timer also bounds the
    // connection set-up and a server that trickles bytes.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // When the deadline fires, aborting finishes the reply with an error, which also quits the
    // loop.
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    // The extra 500 ms lets the transfer time-out normally fire first.
    deadline.start(timeoutMs + 500);
    // If the reply has already finished, the loop is not entered, since no finished signal would
    // come to quit it.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();

    const bool ok = reply->error() == QNetworkReply::NoError;
    const QByteArray body = ok ? reply->readAll() : QByteArray();
    // The reply is deleted by hand before the manager on the stack goes out of scope.
    delete reply;
    if (!ok)
        return false;
    list = ParseUpdateList(QString::fromUtf8(body));
    return true;
}

bool FetchUpdateList(TDM &session, const QString &platformServer)
{
    return FetchUpdateList(platformServer, session.UpdateList);
}

namespace {
const TUpdateEntry *EntryOf(const QVector<TUpdateEntry> &list, const QString &buildCode)
{
    // The first entry whose build code matches exactly, letter case included.
    for (const TUpdateEntry &entry : list)
        if (entry.BuildCode == buildCode)
            return &entry;
    return nullptr;
}

// A plain decimal number: optional sign, digits, optional fraction (no exponent, no grouping).
bool ReadDecimal(const QString &text, double &value)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return false;
    bool ok = false;
    value = trimmed.toDouble(&ok);
    return ok;
}
} // namespace

QString NewestVersion(const QVector<TUpdateEntry> &list, const QString &buildCode)
{
    const TUpdateEntry *entry = EntryOf(list, buildCode);
    return entry ? entry->Version : QString();
}

QString DownloadAddress(const QVector<TUpdateEntry> &list, const QString &buildCode)
{
    const TUpdateEntry *entry = EntryOf(list, buildCode);
    return entry ? entry->Address : QString();
}

QString NewestVersion(TDM &session)
{
    return NewestVersion(session.UpdateList, session.BuildCode);
}

QString DownloadAddress(TDM &session)
{
    return DownloadAddress(session.UpdateList, session.BuildCode);
}

QString CurrentVersion(TDM &session)
{
    return session.CurrentVersion();
}

bool IsNewerVersion(const QString &newest, const QString &current)
{
    double newestValue = 0;
    double currentValue = 0;
    if (!ReadDecimal(newest, newestValue) || !ReadDecimal(current, currentValue))
        return false;
    // Versions are compared as numbers, so "2.10" reads as 2.1 and is older than "2.9". If either
    // side is unreadable the result is false, and no newer version is reported.
    return newestValue > currentValue;
}

bool IsOpenableDownloadAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    // Only an http or https address with a host counts as openable; any other scheme is refused.
    return scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
}

TVersionCheck CheckVersion(TDM &session, const QString &platformServer, int timeoutMs)
{
    // With no server set the check stops here, without touching the network or the session's list.
    if (platformServer.trimmed().isEmpty())
        return TVersionCheck::NotConfigured;
    if (!FetchUpdateList(platformServer, session.UpdateList, timeoutMs))
        return TVersionCheck::FetchFailed;
    const QString newest = NewestVersion(session);
    // No entry for this build, or an entry with an empty version, counts as current.
    if (newest.isEmpty())
        return TVersionCheck::Current;
    return IsNewerVersion(newest, CurrentVersion(session)) ? TVersionCheck::NewerVersion : TVersionCheck::Current;
}
