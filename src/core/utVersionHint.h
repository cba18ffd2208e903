#pragma once
// The version check made at every login: the list of newest program versions on the national
// platform's update page, and the comparison with this program's own version.

#include "utDM.h"

#include <QString>
#include <QUrl>
#include <QVector>

// An address on the platform server: the server setting may be a host ("platform.cn",
// "10.0.0.5:8080", taken as http) or an http/https address; its own path, query and fragment
// give way to the path. Empty when the setting is no usable server.
QUrl PlatformAddress(const QString &platformServer, const QString &path);
// The update page: PlatformAddress with the path "/tcupdate/index.html".
QUrl UpdatePageUrl(const QString &platformServer);

// The entries of the page, one per line: "version|build code|download address"; lines that are
// empty after trimming blanks are skipped; a line without "|" is all download address.
QVector<TUpdateEntry> ParseUpdateList(const QString &pageText);

// Reads the update page with one HTTP GET, waiting at most timeoutMs for the server (a local
// event loop that ignores the user's input runs meanwhile). On success the list is replaced by
// the page's entries and true is returned; on any failure (no connection, time-out, an HTTP
// error status) the list is left empty and false is returned.
bool FetchUpdateList(const QString &platformServer, QVector<TUpdateEntry> &list, int timeoutMs = 2000);
// The same into session.UpdateList.
bool FetchUpdateList(TDM &session, const QString &platformServer);

// Field 1 / field 3 of the first entry of the build code; empty when there is none.
QString NewestVersion(const QVector<TUpdateEntry> &list, const QString &buildCode);
QString DownloadAddress(const QVector<TUpdateEntry> &list, const QString &buildCode);
// The session's versions: NewestVersion of session.UpdateList for session.BuildCode, and the program's own.
QString NewestVersion(TDM &session);
QString DownloadAddress(TDM &session);
QString CurrentVersion(TDM &session);

// True when both texts are decimal numbers and the newest is greater. A text that is not a
// number (an empty current version included) never announces a newer version.
bool IsNewerVersion(const QString &newest, const QString &current);

// Only http and https addresses with a host are opened from the hint window: the address comes
// from outside the program and must not start a local file or another program.
bool IsOpenableDownloadAddress(const QString &address);

enum class TVersionCheck {
    NotConfigured, // no update server in the settings: nothing to ask, the login goes on
    FetchFailed,   // the page could not be read: "获得最新程序版本信息失败.", the login goes on
    Current,       // no newer version for this build: the login goes on
    NewerVersion   // a newer version exists: the hint window, then the program ends
};
// Fetches the page into session.UpdateList and compares; shows no message itself.
TVersionCheck CheckVersion(TDM &session, const QString &platformServer, int timeoutMs = 2000);
