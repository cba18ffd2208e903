#include "utSettings.h"

#include "utDM.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
QString gProgramFolder;

const QString UserDataFolderKeyword = QStringLiteral("AppData");
const QString ChosenHomeKey = QStringLiteral("HOME");

QString ExecutableFolder()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

// [Home] Folder of the quellary.ini beside the executable: a folder, or "AppData".
QString HomeOfProgramSettings()
{
    const QString file = SettingsFile(ExecutableFolder());
    if (!QFileInfo::exists(file))
        return QString();
    const QString folder = QSettings(file, QSettings::IniFormat).value(QStringLiteral("Home/Folder")).toString().trimmed();
    if (folder.isEmpty())
        return QString();
    if (folder.compare(UserDataFolderKeyword, Qt::CaseInsensitive) == 0)
        return UserDataFolder();
    return QDir(ExecutableFolder()).absoluteFilePath(folder);
}
} // namespace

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
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Quellary"));
}

QString ChosenHomeFolder()
{
    const QString folder = QSettings(UserSettingsOrganization, UserSettingsApplication).value(ChosenHomeKey).toString();
    return folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

void SetChosenHomeFolder(const QString &folder)
{
    QSettings settings(UserSettingsOrganization, UserSettingsApplication);
    if (folder.isEmpty())
        settings.remove(ChosenHomeKey);
    else
        settings.setValue(ChosenHomeKey, QDir(folder).absolutePath());
    settings.sync();
}

void SetProgramFolder(const QString &folder)
{
    gProgramFolder = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

bool IsEmptyHome(const QString &folder)
{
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
    ini.sync();
}
