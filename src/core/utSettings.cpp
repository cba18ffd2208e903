// The installation's settings (quellary.ini beside DataBase/) and the program folder.
#include "utSettings.h"

#include "utDM.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace {
// Set by SetProgramFolder; empty means no override, and ProgramFolder then looks the folder up.
QString gProgramFolder;

const QString UserDataFolderKeyword = QStringLiteral("AppData");
const QString ChosenHomeKey = QStringLiteral("HOME");

QString ExecutableFolder()
{
    // applicationDirPath needs an application object, so without one the current directory stands
    // in.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

// The value of a key as written in the ini file: everything after the first "=" up to the end
// of the line. QSettings would cut a value at ";", split it at ",", take quotes and backslashes
// as its own syntax and trim outer blanks, which changes secrets. Null when the key is missing.
QString RawIniValue(const QString &file, const QString &section, const QString &key)
{
    QFile ini(file);
    if (!ini.open(QIODevice::ReadOnly))
        return QString();
    QString value;
    bool inSection = false;
    // The file is read as UTF-8 lines; a trailing carriage return is removed so that files with
    // CRLF line ends give the same values.
    for (const QByteArray &bytes : ini.readAll().split('\n')) {
        QString line = QString::fromUtf8(bytes);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            // A section header turns matching on only for the exact name, compared with case,
            // after trimming; any other header turns it off again.
            inSection = trimmed.mid(1, trimmed.size() - 2).trimmed() == section;
            continue;
        }
        // equals must be above 0, so a line that starts with "=" has no key; comment lines and
        // keys outside the section are skipped, and the key is trimmed and compared with case.
        const int equals = int(line.indexOf(QLatin1Char('=')));
        if (inSection && equals > 0 && !trimmed.startsWith(QLatin1Char(';')) && !trimmed.startsWith(QLatin1Char('#'))
            && line.left(equals).trimmed() == key)
            value = line.mid(equals);   // the last one wins, as in QSettings
    }
    // The stored value still starts with its "=", which tells a key that was found but left empty
    // apart from a missing one; that sign is cut off here, and blanks and ";" after it stay, so
    // "TokenKey= a;b" gives " a;b".
    return value.isNull() ? QString() : value.mid(1);
}

// [Home] Folder of the quellary.ini beside the executable: a folder, or "AppData".
QString HomeOfProgramSettings()
{
    // Only the quellary.ini beside the executable is read here, never the one in the home folder
    // it points to.
    const QString file = SettingsFile(ExecutableFolder());
    if (!QFileInfo::exists(file))
        return QString();
    const QString folder = QSettings(file, QSettings::IniFormat).value(QStringLiteral("Home/Folder")).toString().trimmed();
    if (folder.isEmpty())
        return QString();
    // "AppData" in any letter case means the per-user data folder.
    if (folder.compare(UserDataFolderKeyword, Qt::CaseInsensitive) == 0)
        return UserDataFolder();
    // A relative folder is taken from the executable's folder, for example "../data"; an absolute
    // one is kept as it is.
    return QDir(ExecutableFolder()).absoluteFilePath(folder);
}
} // namespace

// The folder is chosen in this order: the override, the QUELLARY_HOME variable, [Home] Folder in
// the ini beside the executable, then for an installed program the user's chosen home or the user
// data folder, and last the executable's folder.
QString ProgramFolder()
{
    if (!gProgramFolder.isEmpty())
        return gProgramFolder;
    const QString fromEnv = qEnvironmentVariable("QUELLARY_HOME");
    if (!fromEnv.isEmpty())
        return QDir(fromEnv).absolutePath();
    const QString fromSettings = HomeOfProgramSettings();
    if (!fromSettings.isEmpty())
        return QDir::cleanPath(fromSettings);
    if (IsInstalledProgram()) {
        const QString chosen = ChosenHomeFolder();
        return chosen.isEmpty() ? UserDataFolder() : chosen;
    }
    return ExecutableFolder();
}

QString InstalledShareFolder()
{
    // An installed layout is an executable in a folder named "bin" with ../share/quellary beside
    // it, for example /usr/bin and /usr/share/quellary.
    const QDir share(QDir(ExecutableFolder()).filePath(QStringLiteral("../share/quellary")));
    return QFileInfo(ExecutableFolder()).fileName() == QStringLiteral("bin") && share.exists()
               ? QDir::cleanPath(share.absolutePath())
               : QString();
}

bool IsInstalledProgram()
{
    return !InstalledShareFolder().isEmpty();
}

QString UserDataFolder()
{
    // A folder named Quellary inside the platform's writable generic data location.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Quellary"));
}

QString ChosenHomeFolder()
{
    // Read from the per-user settings store, not from quellary.ini; a stored path is returned
    // absolute, and a missing or empty one returns an empty string.
    const QString folder = QSettings(UserSettingsOrganization, UserSettingsApplication).value(ChosenHomeKey).toString();
    return folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

void SetChosenHomeFolder(const QString &folder)
{
    QSettings settings(UserSettingsOrganization, UserSettingsApplication);
    // An empty folder removes the choice, so ProgramFolder falls back to the user data folder
    // again.
    if (folder.isEmpty())
        settings.remove(ChosenHomeKey);
    else
        settings.setValue(ChosenHomeKey, QDir(folder).absolutePath());
    // Written at once, so a ProgramFolder lookup made straight after sees the new choice.
    settings.sync();
}

void SetProgramFolder(const QString &folder)
{
    // An empty folder clears the override and brings back the normal lookup.
    gProgramFolder = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

bool IsEmptyHome(const QString &folder)
{
    // A folder counts as empty only when it has neither the database file nor quellary.ini.
    return !QFileInfo::exists(QDir(folder).filePath(QStringLiteral("DataBase/Mydb.mdb"))) && !QFileInfo::exists(SettingsFile(folder));
}

QString DefaultDatabaseFile()
{
    return QDir(ProgramFolder()).filePath(QStringLiteral("DataBase/Mydb.mdb"));
}

QString SettingsFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("quellary.ini"));
}

// These defaults are the fallbacks Load uses for keys missing from the file.
TInstallSettings::TInstallSettings() : BuildCode(GeneralBuildCode), DatabasePassword(DefaultDatabasePassword) {}

TInstallSettings TInstallSettings::Load(const QString &folder)
{
    TInstallSettings s;
    QSettings ini(SettingsFile(folder), QSettings::IniFormat);
    // Only "reporting", in any letter case, makes a server edition; a missing key reads as
    // "management".
    s.IsServer = ini.value(QStringLiteral("Edition/Edition"), QStringLiteral("management")).toString()
                     .compare(QStringLiteral("reporting"), Qt::CaseInsensitive) == 0;
    s.InstrumentBuild = ini.value(QStringLiteral("Build/InstrumentBuild"), s.InstrumentBuild).toBool();
    s.BuildCode = ini.value(QStringLiteral("Build/BuildCode"), s.BuildCode).toString();
    s.TitleKind = ini.value(QStringLiteral("Build/TitleKind"), s.TitleKind).toInt();
    s.PlatformServer = ini.value(QStringLiteral("Platform/Server")).toString();
    // Secrets are read raw rather than through QSettings, so characters such as ";" or "," and
    // outer blanks in them survive.
    s.PlatformSecret = RawIniValue(SettingsFile(folder), QStringLiteral("Platform"), QStringLiteral("PlatformSecret"));
    s.TokenKey = RawIniValue(SettingsFile(folder), QStringLiteral("Platform"), QStringLiteral("TokenKey"));
    s.DatabasePassword = ini.value(QStringLiteral("Database/Password"), s.DatabasePassword).toString();
    s.ShareRoot = ini.value(QStringLiteral("Database/ShareRoot")).toString();
    // Only "postgresql", trimmed and in any letter case, selects the server engine; a missing or
    // other value means SQLite.
    s.Engine = ini.value(QStringLiteral("Database/Engine")).toString().trimmed().compare(QStringLiteral("postgresql"), Qt::CaseInsensitive) == 0
                   ? TEngine::PostgreSQL
                   : TEngine::SQLite;
    s.Server.Host = ini.value(QStringLiteral("Database/Host")).toString();
    // A missing port reads as 0.
    s.Server.Port = ini.value(QStringLiteral("Database/Port"), 0).toInt();
    s.Server.Name = ini.value(QStringLiteral("Database/Name")).toString();
    s.Server.User = ini.value(QStringLiteral("Database/User")).toString();
    s.Server.SslMode = ini.value(QStringLiteral("Database/SslMode")).toString();
    return s;
}

void TInstallSettings::Save(const QString &folder) const
{
    QSettings ini(SettingsFile(folder), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Edition/Edition"), IsServer ? QStringLiteral("reporting") : QStringLiteral("management"));
    ini.setValue(QStringLiteral("Build/InstrumentBuild"), InstrumentBuild);
    ini.setValue(QStringLiteral("Build/BuildCode"), BuildCode);
    ini.setValue(QStringLiteral("Build/TitleKind"), TitleKind);
    ini.setValue(QStringLiteral("Platform/Server"), PlatformServer);
    ini.setValue(QStringLiteral("Platform/PlatformSecret"), PlatformSecret);
    ini.setValue(QStringLiteral("Platform/TokenKey"), TokenKey);
    ini.setValue(QStringLiteral("Database/Password"), DatabasePassword);
    ini.setValue(QStringLiteral("Database/ShareRoot"), ShareRoot);
    ini.setValue(QStringLiteral("Database/Engine"), Engine == TEngine::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite"));
    // Server keys are written only for PostgreSQL; with SQLite any server keys already in the file
    // are left as they are.
    if (Engine == TEngine::PostgreSQL) {
        ini.setValue(QStringLiteral("Database/Host"), Server.Host);
        ini.setValue(QStringLiteral("Database/Port"), Server.Port);
        ini.setValue(QStringLiteral("Database/Name"), Server.Name);
        ini.setValue(QStringLiteral("Database/User"), Server.User);
        ini.setValue(QStringLiteral("Database/SslMode"), Server.SslMode);
    }
    // Written out before the permissions are set, so the file exists when they are applied.
    ini.sync();
    // The file holds the school's secrets: its owner alone reads it.
    QFile::setPermissions(SettingsFile(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void OpenInstalledDatabase(TDBConnection &connection, const TInstallSettings &settings, TOpenMode mode,
                           const QString &serverPassword)
{
    // SQLite always opens the DataBase/Mydb.mdb of the current program folder.
    if (settings.Engine == TEngine::SQLite) {
        connection.Open(DefaultDatabaseFile(), mode);
        return;
    }
    TServerAddress address = settings.Server;
    // The server password is passed in by the caller and never taken from the settings.
    address.Password = serverPassword;
    connection.OpenServer(address, mode);
}
