#include "utSettings.h"

#include "utDM.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace {
QString gProgramFolder;
}

QString ProgramFolder()
{
    if (!gProgramFolder.isEmpty())
        return gProgramFolder;
    const QString fromEnv = qEnvironmentVariable("QUELLARY_HOME");
    if (!fromEnv.isEmpty())
        return QDir(fromEnv).absolutePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void SetProgramFolder(const QString &folder)
{
    gProgramFolder = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

QString DefaultDatabaseFile()
{
    return QDir(ProgramFolder()).filePath(QStringLiteral("DataBase/Mydb.mdb"));
}

QString SettingsFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("quellary.ini"));
}

TInstallSettings::TInstallSettings() : BuildCode(GeneralBuildCode), DatabasePassword(DefaultDatabasePassword) {}

TInstallSettings TInstallSettings::Load(const QString &folder)
{
    TInstallSettings s;
    QSettings ini(SettingsFile(folder), QSettings::IniFormat);
    s.IsServer = ini.value(QStringLiteral("Edition/Edition"), QStringLiteral("management")).toString()
                     .compare(QStringLiteral("reporting"), Qt::CaseInsensitive) == 0;
    s.InstrumentBuild = ini.value(QStringLiteral("Build/InstrumentBuild"), s.InstrumentBuild).toBool();
    s.BuildCode = ini.value(QStringLiteral("Build/BuildCode"), s.BuildCode).toString();
    s.TitleKind = ini.value(QStringLiteral("Build/TitleKind"), s.TitleKind).toInt();
    s.PlatformServer = ini.value(QStringLiteral("Platform/Server")).toString();
    s.PlatformSecret = ini.value(QStringLiteral("Platform/PlatformSecret")).toString();
    s.TokenKey = ini.value(QStringLiteral("Platform/TokenKey")).toString();
    s.DatabasePassword = ini.value(QStringLiteral("Database/Password"), s.DatabasePassword).toString();
    s.ShareRoot = ini.value(QStringLiteral("Database/ShareRoot")).toString();
    s.Engine = ini.value(QStringLiteral("Database/Engine")).toString().trimmed().compare(QStringLiteral("postgresql"), Qt::CaseInsensitive) == 0
                   ? TEngine::PostgreSQL
                   : TEngine::SQLite;
    s.Server.Host = ini.value(QStringLiteral("Database/Host")).toString();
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
    if (Engine == TEngine::PostgreSQL) {
        ini.setValue(QStringLiteral("Database/Host"), Server.Host);
        ini.setValue(QStringLiteral("Database/Port"), Server.Port);
        ini.setValue(QStringLiteral("Database/Name"), Server.Name);
        ini.setValue(QStringLiteral("Database/User"), Server.User);
        ini.setValue(QStringLiteral("Database/SslMode"), Server.SslMode);
    }
    ini.sync();
}

void OpenInstalledDatabase(TDBConnection &connection, const TInstallSettings &settings, TOpenMode mode,
                           const QString &serverPassword)
{
    if (settings.Engine == TEngine::SQLite) {
        connection.Open(DefaultDatabaseFile(), mode);
        return;
    }
    TServerAddress address = settings.Server;
    address.Password = serverPassword;
    connection.OpenServer(address, mode);
}
