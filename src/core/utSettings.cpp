#include "utSettings.h"

#include "utDM.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

namespace {
QString gProgramFolder;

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
    for (const QByteArray &bytes : ini.readAll().split('\n')) {
        QString line = QString::fromUtf8(bytes);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            inSection = trimmed.mid(1, trimmed.size() - 2).trimmed() == section;
            continue;
        }
        const int equals = int(line.indexOf(QLatin1Char('=')));
        if (inSection && equals > 0 && !trimmed.startsWith(QLatin1Char(';')) && !trimmed.startsWith(QLatin1Char('#'))
            && line.left(equals).trimmed() == key)
            value = line.mid(equals);   // the last one wins, as in QSettings
    }
    return value.isNull() ? QString() : value.mid(1);
}
} // namespace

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
    s.PlatformSecret = RawIniValue(SettingsFile(folder), QStringLiteral("Platform"), QStringLiteral("PlatformSecret"));
    s.TokenKey = RawIniValue(SettingsFile(folder), QStringLiteral("Platform"), QStringLiteral("TokenKey"));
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
    // The file holds the school's secrets: its owner alone reads it.
    QFile::setPermissions(SettingsFile(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
