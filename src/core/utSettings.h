#pragma once
// The installation's settings (quellary.ini beside DataBase/) and the program folder.

#include "utDBConnection.h"
#include "utPgConnection.h"
#include "utSqlDialect.h"

#include <QString>

// The user's own settings (the login window's values, the chosen home): QSettings of this
// organisation and application.
inline const QString UserSettingsOrganization = QStringLiteral("Pelvora");
inline const QString UserSettingsApplication = QStringLiteral("V3.0");

// The program's home, the folder that holds DataBase/, quellary.ini, 备份数据/ and Up/, in this
// order: --home (SetProgramFolder); the environment variable QUELLARY_HOME; the folder named by
// [Home] Folder in the quellary.ini beside the executable ("AppData" names the user's data
// folder); for an installed program the school folder chosen once in the user's settings, else
// the user's data folder; else the executable's folder (a build or a copied folder).
QString ProgramFolder();
void SetProgramFolder(const QString &folder);
// True when the executable runs from an installation (<prefix>/bin beside <prefix>/share/quellary),
// whose folder is not the place for the school's data.
bool IsInstalledProgram();
// The user's data folder: QStandardPaths' data location + "/Quellary" (~/.local/share/Quellary),
// the same for both programs whatever their application names.
QString UserDataFolder();
// The shared school folder chosen once in the user's settings (key "HOME"); empty when none.
QString ChosenHomeFolder();
void SetChosenHomeFolder(const QString &folder);
// The installed program's shared files (data/, help/, quellary.ini): <prefix>/share/quellary;
// empty when the program does not run from an installation.
QString InstalledShareFolder();
// A home nobody has set up yet: neither DataBase/Mydb.mdb nor quellary.ini.
bool IsEmptyHome(const QString &folder);
// ProgramFolder()/DataBase/Mydb.mdb
QString DefaultDatabaseFile();

// The database password setting of the original connection string.
inline const QString DefaultDatabasePassword = QStringLiteral("v9b8n7m6");

// A new installation's values are those of the delivered quellary.ini.
struct TInstallSettings {
    TInstallSettings();

    bool IsServer = false;          // reporting edition; the delivered configuration is management
    bool InstrumentBuild = false;
    QString BuildCode;              // the general build's code unless an instrument maker's
    int TitleKind = 1;
    QString PlatformServer;         // host of the update page and the national platform
    // Both secrets are read exactly as written after the "=" (";", ",", quotes, backslashes and
    // blanks included), never through QSettings' value syntax.
    QString PlatformSecret;
    QString TokenKey;
    // The file's password of the original connection string. SQLite files have none; the
    // value is kept so that an installation that moves to an encrypting engine has it here.
    QString DatabasePassword;
    // Where the management edition finds the reporting installation's shared database in the
    // server-address mode: ShareRoot + address + "/DataBase/Mydb.mdb". Empty gives the network
    // path \\address\DataBase\Mydb.mdb on Windows and "//address/DataBase/Mydb.mdb"
    // elsewhere; on Linux set it to the folder where the servers' shares are mounted, one
    // sub-folder per address (for instance "/mnt/quellary/").
    QString ShareRoot;
    // [Database] Engine=sqlite (the file DataBase/Mydb.mdb, the default) or postgresql (a
    // database on a server: Host, Port, Name, User, SslMode). The server's password is never
    // kept here: it comes from the login window, ~/.pgpass or PGPASSWORD.
    TEngine Engine = TEngine::SQLite;
    TServerAddress Server;

    // Reads quellary.ini of the folder; missing keys keep their defaults.
    static TInstallSettings Load(const QString &folder);
    // Writes every key (used when a new installation is set up, with empty secrets), readable
    // and writable by the file's owner only.
    void Save(const QString &folder) const;
};

QString SettingsFile(const QString &folder);

// Opens the installation's database: the file DefaultDatabaseFile(), or the server database of
// the settings with the password given (empty: libpq's ~/.pgpass or PGPASSWORD).
void OpenInstalledDatabase(TDBConnection &connection, const TInstallSettings &settings, TOpenMode mode,
                           const QString &serverPassword = QString());
