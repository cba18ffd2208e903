#pragma once
// The upload of the report package through the platform's upload library, and the address of
// the platform's website. Both carry a DES token made with the platform secret.

#include <QString>
#include <QStringList>
#include <QUrl>

class TDM;

// What the library answered: null, or a status (1: accepted) with the platform's messages.
struct TUpLoadAnswer {
    bool IsNull = true;
    int Status = 0;
    QStringList Messages;
};

// The upload token: the secret + "_" + the school code, enciphered.
QString UpLoadToken(const QString &secret, const QString &schoolCode, const QString &key);
// The website token: the secret alone, enciphered.
QString WebsiteToken(const QString &secret, const QString &key);
// "http://" + server + "/KALDOR2/login/loginAction!toEnKey.action?vertify=" + the website token;
// a server written with "https://" keeps it. Empty when no usable server address is set.
QUrl WebsiteLoginUrl(const QString &server, const QString &secret, const QString &key);
// The same for the session's settings (TDM). Throws EConvertError when the secret or the key is
// not set or the secret cannot be enciphered.
QUrl WebsiteLoginUrl(TDM &session);

// The platform settings of quellary.ini that are not set, named for the user ("平台密钥
// （PlatformSecret）", "令牌密钥（TokenKey）", "服务器地址（Server）"), in that order.
QStringList MissingPlatformSettings(const QString &server, const QString &secret, const QString &key);
// The message that names all of them at once; empty when none is missing.
QString MissingPlatformSettingsText(const QStringList &missing);

// The library loaded at each upload: "FileUpLoad" from the program's own folder, else from the
// system's library search path. Tests name another file; an empty text restores the default.
void SetUpLoadLibraryFile(const QString &file);
QStringList UpLoadLibraryCandidates();

// Loads the library and calls it (the platform address first when the library takes one).
// Throws EFileError with a line for the result area when the library cannot be loaded or lacks
// the call.
TUpLoadAnswer CallUpLoadLibrary(const QString &packagePath, const QString &schoolCode, const QString &token,
                                const QString &server);

struct TUpLoadOutcome {
    bool Accepted = false;
    QStringList Lines;   // the lines of the result area
};

// The upload of the school's package as the package window runs it: the token from the
// session's secret and key, the library call, and the lines of the result area (the platform's
// messages, the null answer's line, or the failure's reason). Shows "上报成功！" when the
// platform accepted the package.
TUpLoadOutcome RunUpLoad(TDM &session);
