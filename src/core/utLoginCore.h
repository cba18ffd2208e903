#pragma once
// The login: finding the database file, connecting, checking the user and the password, the
// school's data and the program's version; the login window's settings kept between runs; and the
// checks made before the main window is shown. Messages go through MsgHint, so the login runs
// the same under the login window, the command line and the tests.

#include "utSettings.h"

#include <QString>

class TDM;

enum class TLoginResult {
    Success,     // the user is logged in; the login window closes with OK
    StayOpen,    // a message was shown; the login window stays open for another try
    EndProgram   // the program ends (a newer version exists, or the school's data is missing)
};

// The login window's settings, kept between runs under QSettings("Pelvora", "V3.0") with the
// text values "DBADDR", "DBPATH", "USERNAME" and "CONNKIND" ("1" server address, "0" file).
struct TLoginSettings {
    QString DBAddr;
    QString DBPath;
    QString UserName;
    bool AddressMode = true;

    // Missing values keep the defaults: server-address mode, the user "管理员". CONNKIND "1" or
    // empty is the server-address mode, any other text the database-file mode.
    static TLoginSettings Load();
    void Save() const;
};

// What the user gave the login window.
struct TLoginInput {
    bool AddressMode = true;   // rbDBAddr checked
    QString DBAddr;
    QString DBPath;
    QString UserName;          // as typed
    QString Password;          // as typed
    QString DBPassword;        // the server's password as typed (PostgreSQL engine); never kept
};

// The settings the login keeps of what the user gave the window.
TLoginSettings LoginSettingsOf(const TLoginInput &input);

// An IPv4 address (four numbers 0-255) or a host name (letters, digits and "-" in labels joined
// by "."): the address becomes part of a file path, so nothing else is accepted.
bool IsValidServerAddress(const QString &address);
// The reporting installation's shared database file for a server address (already validated):
// ShareRoot + address + "/DataBase/Mydb.mdb"; with an empty ShareRoot the network path
// \\address\DataBase\Mydb.mdb on Windows and //address/DataBase/Mydb.mdb elsewhere.
QString SharedDatabaseFile(const QString &address, const QString &shareRoot);

enum class TUserCheck { Accepted, UnknownUser, WrongPassword };

// Finds the user by the trimmed name (letters a to z in either case) and checks the password;
// when accepted, sets the session's UserID and the session's UserName and replaces a password still stored as typed
// by its hash. Database errors propagate.
TUserCheck AuthenticateUser(TDM &session, const QString &userName, const QString &password);

class TLoginCore {
public:
    TLoginCore(TDM &session, const TInstallSettings &settings);

    // The login of the login window's start button, for the edition of the session's IsServer.
    TLoginResult Login(const TLoginInput &input);

    // The database file of the input; empty after a message when the input gives none.
    QString DatabaseFile(const TLoginInput &input) const;
    // With the PostgreSQL engine: the installation's server, at the host the server choice names
    // (when it names one); false after a message when that is not a host name or address. The
    // password is the one typed in the window, else libpq's (~/.pgpass or PGPASSWORD); never
    // the settings'.
    bool ServerAddress(const TLoginInput &input, TServerAddress &address) const;
    // True when the installation's database is on a PostgreSQL server.
    bool ConnectsToServer() const { return FSettings.Engine == TEngine::PostgreSQL; }

    // How long the version check waits for the update page.
    int VersionTimeoutMs = 2000;

private:
    TLoginResult Fail(const QString &message, bool disconnect);
    // Connects the session to the input's database (again when it changed); false when the
    // input names none (after its message).
    bool Connect(const TLoginInput &input);

    TDM &FSession;
    TInstallSettings FSettings;
};

// "Quellary" for the general build with TitleKind 1, otherwise "Varnhold"; then " - 服务端" in
// the reporting edition or " - 客户端" in the management edition.
QString MainWindowCaption(TDM &session);
// The application's title: "Quellary-客户端" as delivered.
QString ApplicationTitle(TDM &session);
// The build line of the login window: "<label>" + BuildCode + " 版本：" + the program's version,
// the label being "仪器厂商：" in an instrument maker's build and "通用版：" in the general build.
QString CorpCodeText(TDM &session);
// True when the login window shows its other background picture (general build, TitleKind 1).
bool UseOtherBackground(TDM &session);

// The checks after a good login, before the main window is shown: the reporting edition views
// the current year; the management edition reads the school's row again and ends the program
// when there is none; then the item settings are loaded into the session cache.
TLoginResult PrepareMainWindow(TDM &session);
