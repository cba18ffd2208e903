// Where the programs keep the school's data, run as a built program or from an installation:
// --home, QUELLARY_HOME, the [Home] setting beside the program, the installed program's user data
// folder or chosen school folder; the version; the hint of an empty home; the upgrade of an older
// database after a backup copy, told once. Under QUELLARY_TEST_ENGINE=postgresql the homes are a
// server installation's: their quellary.ini says [Database] Engine=postgresql and names a
// database of its own on the test run's server.

#include "support/TTestServer.h"
#include "core/utDBConnection.h"
#include "core/utSQLDB.h"
#include "core/utSettings.h"
#include "utVersion.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct TRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// A program folder laid out as installed (<root>/usr/bin beside <root>/usr/share/quellary) or
// as a plain folder holding the program, with a user of its own (data and settings folders).
class TLayout {
public:
    explicit TLayout(bool installed)
    {
        const QString bin = installed ? QStringLiteral("usr/bin") : QStringLiteral("program");
        QDir(FRoot.path()).mkpath(bin);
        if (installed)
            QDir(FRoot.path()).mkpath(QStringLiteral("usr/share/quellary"));
        FProgram = FRoot.filePath(bin + QStringLiteral("/quellary-cli"));
        QFile::copy(QStringLiteral(QUELLARY_CLI_PATH), FProgram);
    }

    QString ProgramFolder() const { return QFileInfo(FProgram).absolutePath(); }
    QString UserData() const { return FUser.filePath(QStringLiteral("data/Quellary")); }
    QString Path(const QString &name) const { return FUser.filePath(name); }

    void SetProgramSetting(const QString &homeFolder) const
    {
        QSettings ini(QDir(ProgramFolder()).filePath(QStringLiteral("quellary.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Home/Folder"), homeFolder);
    }
    void SetChosenHome(const QString &folder) const
    {
        QSettings settings(FUser.filePath(QStringLiteral("config/Pelvora/V3.0.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("HOME"), folder);
    }

    TRun Run(const QStringList &arguments, const QString &quellaryHome = QString()) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QUELLARY_HOME"));
        if (!quellaryHome.isEmpty())
            environment.insert(QStringLiteral("QUELLARY_HOME"), quellaryHome);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), FUser.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), FUser.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(environment);
        process.start(FProgram, arguments);
        process.waitForFinished(300000);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

private:
    QTemporaryDir FRoot;
    QTemporaryDir FUser;
    QString FProgram;
};

const QStringList InitArguments{QStringLiteral("init"), QStringLiteral("--school"), QStringLiteral("示例学校"),
                                QStringLiteral("--type"), QStringLiteral("04"), QStringLiteral("--year"),
                                QStringLiteral("2025")};

bool HasDatabase(const QString &folder)
{
    return QFileInfo::exists(QDir(folder).filePath(QStringLiteral("DataBase/Mydb.mdb")));
}

QString VitalCapacityName(TDBConnection &connection)
{
    return TSQLDB(&connection).Open(QStringLiteral("Select Value From Code03Dict Where Code = 25")).AsString(QStringLiteral("Value"));
}

QString VitalCapacityName(const QString &file)
{
    TDBConnection connection;
    connection.Open(file, TOpenMode::ReadOnly);
    return VitalCapacityName(connection);
}

// Makes folder the home of an installation whose database is server's (still empty).
void MakeServerHome(const QString &folder, const TTestServer &server)
{
    QDir().mkpath(folder);
    TInstallSettings settings;
    settings.Engine = TEngine::PostgreSQL;
    settings.Server = server.Address();
    settings.Save(folder);
}
} // namespace

class THomeTest : public QObject {
    Q_OBJECT

private slots:
    void version();
    void homeOfTheProgram_data();
    void homeOfTheProgram();
    void emptyHomeTellsHowToCreateTheSchool();
    void schoolIsNotBuiltTwice();
    void olderDatabaseBackedUpAndUpgradedOnce();
};

void THomeTest::version()
{
    const TLayout layout(true);
    const TRun run = layout.Run({QStringLiteral("--version")});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Out.trimmed(), QStringLiteral("quellary-cli " QUELLARY_VERSION));
    // The version is a decimal number: the update page's versions are compared with it.
    bool isNumber = false;
    QString(QStringLiteral(QUELLARY_VERSION)).toDouble(&isNumber);
    QVERIFY(isNumber);
}

// Where init creates the school: "option", "environment", "chosen", "user data" or "program".
void THomeTest::homeOfTheProgram_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("programSetting");   // [Home] Folder beside the program
    QTest::addColumn<bool>("chosen");              // a school folder chosen in the user's settings
    QTest::addColumn<bool>("environment");         // QUELLARY_HOME
    QTest::addColumn<bool>("option");              // --home
    QTest::addColumn<QString>("expected");

    QTest::newRow("built program: its folder") << false << QString() << false << false << false << "program";
    QTest::newRow("built program ignores a chosen folder") << false << QString() << true << false << false << "program";
    QTest::newRow("built program told by its settings") << false << "AppData" << false << false << false << "user data";
    QTest::newRow("settings name a folder") << false << "chosen" << false << false << false << "chosen";
    QTest::newRow("installed: user data") << true << QString() << false << false << false << "user data";
    QTest::newRow("installed: chosen school folder") << true << QString() << true << false << false << "chosen";
    QTest::newRow("environment before all settings") << true << QString() << true << true << false << "environment";
    QTest::newRow("option before the environment") << true << QString() << true << true << true << "option";
    QTest::newRow("option on a built program") << false << QString() << false << false << true << "option";
}

void THomeTest::homeOfTheProgram()
{
    QFETCH(bool, installed);
    QFETCH(QString, programSetting);
    QFETCH(bool, chosen);
    QFETCH(bool, environment);
    QFETCH(bool, option);
    QFETCH(QString, expected);

    const TLayout layout(installed);
    const QHash<QString, QString> folders{{QStringLiteral("option"), layout.Path(QStringLiteral("option"))},
                                          {QStringLiteral("environment"), layout.Path(QStringLiteral("environment"))},
                                          {QStringLiteral("chosen"), layout.Path(QStringLiteral("chosen"))},
                                          {QStringLiteral("user data"), layout.UserData()},
                                          {QStringLiteral("program"), layout.ProgramFolder()}};
    if (!programSetting.isEmpty())
        layout.SetProgramSetting(programSetting == QStringLiteral("chosen") ? folders.value(QStringLiteral("chosen")) : programSetting);
    if (chosen)
        layout.SetChosenHome(folders.value(QStringLiteral("chosen")));
    QStringList arguments = InitArguments;
    if (option)
        arguments << QStringLiteral("--home") << folders.value(QStringLiteral("option"));
    // On a server the school's database is built there; the home keeps the settings that say so.
    std::unique_ptr<TTestServer> server;
    if (TTestServer::Requested()) {
        server = std::make_unique<TTestServer>();
        arguments << QStringLiteral("--engine") << QStringLiteral("postgresql") << QStringLiteral("--db-name") << server->DatabaseName();
    }

    const TRun run = layout.Run(arguments, environment ? folders.value(QStringLiteral("environment")) : QString());
    QVERIFY2(run.ExitCode == 0, qPrintable(run.Err));
    for (auto it = folders.cbegin(); it != folders.cend(); ++it)
        QVERIFY2(HasDatabase(it.value()) == (!server && it.key() == expected), qPrintable(it.key()));
    // The school's settings file stands beside its database, never in an installed program's folder.
    QVERIFY(QFileInfo::exists(QDir(folders.value(expected)).filePath(QStringLiteral("quellary.ini"))));
    if (server) {
        const TInstallSettings settings = TInstallSettings::Load(folders.value(expected));
        QCOMPARE(settings.Engine, TEngine::PostgreSQL);
        QCOMPARE(settings.Server.Name, server->DatabaseName());
    }
    if (installed)
        QVERIFY(!QFileInfo::exists(QDir(layout.ProgramFolder()).filePath(QStringLiteral("quellary.ini"))));
}

void THomeTest::emptyHomeTellsHowToCreateTheSchool()
{
    // A server installation's home has its settings; its database on the server is still empty.
    const TLayout layout(true);
    std::unique_ptr<TTestServer> server;
    if (TTestServer::Requested()) {
        server = std::make_unique<TTestServer>();
        MakeServerHome(layout.UserData(), *server);
    }
    const TRun run = layout.Run({QStringLiteral("grade"), QStringLiteral("--all")});
    QCOMPARE(run.ExitCode, 4);
    const QString situation = server ? QStringLiteral("上的数据库中还没有学校的数据。请先建立学校") : QStringLiteral("还没有学校的数据库");
    QVERIFY2(run.Err.contains(situation), qPrintable(run.Err));
    QVERIFY2(run.Err.contains(QStringLiteral("quellary-cli init --home \"%1\"").arg(layout.UserData())), qPrintable(run.Err));
    QVERIFY(!HasDatabase(layout.UserData()));

    // Doing as told creates the school (on a server installation: on its server, no file) and
    // the command runs.
    const TRun init = layout.Run(InitArguments);
    QVERIFY2(init.ExitCode == 0, qPrintable(init.Err));
    QCOMPARE(HasDatabase(layout.UserData()), !server);
    const TRun grade = layout.Run({QStringLiteral("grade"), QStringLiteral("--all")});
    QVERIFY2(grade.ExitCode == 0, qPrintable(grade.Err));
}

void THomeTest::schoolIsNotBuiltTwice()
{
    const TLayout layout(true);
    std::unique_ptr<TTestServer> server;
    if (TTestServer::Requested()) {
        server = std::make_unique<TTestServer>();
        MakeServerHome(layout.UserData(), *server);
    }
    QCOMPARE(layout.Run(InitArguments).ExitCode, 0);
    // A second init finds the school there and leaves it (on a server installation no file is
    // created beside the settings instead); the school goes on working.
    QStringList again = InitArguments;
    again[2] = QStringLiteral("另一学校");
    const TRun second = layout.Run(again);
    QCOMPARE(second.ExitCode, 1);
    const QString refusal = server ? QStringLiteral("上的数据库已有数据表，不能在其中建立新的数据库") : QStringLiteral("数据库文件已经存在，不能覆盖");
    QVERIFY2(second.Err.contains(refusal), qPrintable(second.Err));
    QCOMPARE(HasDatabase(layout.UserData()), !server);
    const TRun show = layout.Run({QStringLiteral("users")});
    QVERIFY2(show.ExitCode == 0, qPrintable(show.Err));
    TDBConnection connection;
    if (server)
        connection.OpenServer(server->Address(), TOpenMode::ReadOnly);
    else
        connection.Open(QDir(layout.UserData()).filePath(QStringLiteral("DataBase/Mydb.mdb")), TOpenMode::ReadOnly);
    QCOMPARE(TSQLDB(&connection).Open(QStringLiteral("Select XName From Info")).AsString(QStringLiteral("XName")), QStringLiteral("示例学校"));
}

void THomeTest::olderDatabaseBackedUpAndUpgradedOnce()
{
    const TLayout layout(true);
    if (TTestServer::Requested()) {
        // A server database is built whole by this version (init, or migrate from an upgraded
        // file): a start neither upgrades it nor copies anything, and tells nothing.
        const TTestServer server;
        MakeServerHome(layout.UserData(), server);
        QCOMPARE(layout.Run(InitArguments).ExitCode, 0);
        TDBConnection connection;
        connection.OpenServer(server.Address());
        TSQLDB(&connection).Exec(QStringLiteral("Update Code03Dict Set Value = '肺活量评分' Where Code = 25"));
        const TRun start = layout.Run({QStringLiteral("users")});
        QVERIFY2(start.ExitCode == 0, qPrintable(start.Err));
        QVERIFY(!start.Err.contains(QStringLiteral("数据库已升级")));
        QVERIFY(QDir(QDir(layout.UserData()).filePath(QStringLiteral("备份数据"))).entryList(QDir::Files).isEmpty());
        QCOMPARE(VitalCapacityName(connection), QStringLiteral("肺活量评分"));
        return;
    }
    QCOMPARE(layout.Run(InitArguments).ExitCode, 0);
    const QString database = QDir(layout.UserData()).filePath(QStringLiteral("DataBase/Mydb.mdb"));
    {
        // The database as an earlier installation left it: result 25 named "肺活量评分".
        TDBConnection connection;
        connection.Open(database);
        TSQLDB(&connection).Exec(QStringLiteral("Update Code03Dict Set Value = '肺活量评分' Where Code = 25"));
    }
    const QDir backups(QDir(layout.UserData()).filePath(QStringLiteral("备份数据")));

    const TRun first = layout.Run({QStringLiteral("users")});
    QVERIFY2(first.ExitCode == 0, qPrintable(first.Err));
    QCOMPARE(first.Err.count(QStringLiteral("数据库已升级")), 1);
    const QStringList copies = backups.entryList({QStringLiteral("*升级前备份.bak")}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QVERIFY(first.Err.contains(backups.filePath(copies.first())));
    QCOMPARE(VitalCapacityName(backups.filePath(copies.first())), QStringLiteral("肺活量评分"));
    QCOMPARE(VitalCapacityName(database), QStringLiteral("肺活量"));

    // The next start finds nothing to do: no message, no further copy.
    const TRun second = layout.Run({QStringLiteral("users")});
    QCOMPARE(second.ExitCode, 0);
    QVERIFY(!second.Err.contains(QStringLiteral("数据库已升级")));
    QCOMPARE(backups.entryList({QStringLiteral("*.bak")}, QDir::Files).size(), 1);
}

QTEST_GUILESS_MAIN(THomeTest)
#include "tst_home.moc"
