// The command-line program with its database on a PostgreSQL server: init into an empty
// database (and refusing one with tables), grading and showing a student there, and a server
// that refuses or cannot be reached giving the reason and exit code 4, the file backups refused.

#include "support/TTestServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QString Err;
};

TRun RunCli(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUELLARY_CLI_PATH), arguments);
    process.waitForFinished(120000);
    return {process.exitCode(), process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
}
} // namespace

class TestCliServer : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FHome;
    std::unique_ptr<TTestServer> FServer;

    QStringList Init() const
    {
        return {QStringLiteral("init"), QStringLiteral("--home"), FHome.path(), QStringLiteral("--school"), QStringLiteral("示例学校"),
                QStringLiteral("--type"), QStringLiteral("04"), QStringLiteral("--year"), QStringLiteral("2025"),
                QStringLiteral("--demo"), QStringLiteral("30"), QStringLiteral("--engine"), QStringLiteral("postgresql"),
                QStringLiteral("--db-name"), FServer->DatabaseName()};
    }
    void SetIni(const QString &key, const QVariant &value)
    {
        QSettings ini(FHome.filePath(QStringLiteral("quellary.ini")), QSettings::IniFormat);
        ini.setValue(key, value);
    }

private Q_SLOTS:
    void initTestCase()
    {
        FServer = std::make_unique<TTestServer>();
        const TRun init = RunCli(Init());
        QVERIFY2(init.ExitCode == 0, qPrintable(init.Err));
        QSettings ini(FHome.filePath(QStringLiteral("quellary.ini")), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Database/Engine")).toString(), QStringLiteral("postgresql"));
        QCOMPARE(ini.value(QStringLiteral("Database/Name")).toString(), FServer->DatabaseName());
        QVERIFY(!QFileInfo::exists(FHome.filePath(QStringLiteral("DataBase/Mydb.mdb"))));
    }

    void secondInitIsRefused()
    {
        const TRun again = RunCli(Init());
        QCOMPARE(again.ExitCode, 1);
        QVERIFY2(again.Err.contains(QStringLiteral("已有数据表")), qPrintable(again.Err));
    }

    void gradesAndShowsOnTheServer()
    {
        const TRun grade = RunCli({QStringLiteral("grade"), QStringLiteral("--home"), FHome.path(), QStringLiteral("--all")});
        QVERIFY2(grade.ExitCode == 0, qPrintable(grade.Err));
        const QJsonObject graded = QJsonDocument::fromJson(grade.Out).object();
        QCOMPARE(graded.value(QStringLiteral("outcome")).toString(), QStringLiteral("committed"));
        QCOMPARE(graded.value(QStringLiteral("students")).toInt(), 30);
        const TRun stats = RunCli({QStringLiteral("stats"), QStringLiteral("--home"), FHome.path()});
        QVERIFY2(stats.ExitCode == 0, qPrintable(stats.Err));
    }

    void fileBackupsRefuseAServerDatabase_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("backup") << QStringList{QStringLiteral("backup")};
        QTest::newRow("restore") << QStringList{QStringLiteral("restore"), QStringLiteral("some.bak")};
    }
    void fileBackupsRefuseAServerDatabase()
    {
        QFETCH(QStringList, command);
        const TRun run = RunCli(command + QStringList{QStringLiteral("--home"), FHome.path()});
        QVERIFY(run.ExitCode != 0);
        QVERIFY2(run.Err.contains(QStringLiteral("pg_dump")), qPrintable(run.Err));
        QVERIFY(!QFileInfo::exists(FHome.filePath(QStringLiteral("DataBase/Mydb.mdb"))));
    }

    void refusedServerExitsWithFour_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("says");
        QTest::newRow("password refused") << "" << "" << "wrong" << "拒绝了用户";
        QTest::newRow("database missing") << "Database/Name" << "no_such_database" << "" << "没有数据库“no_such_database”";
        QTest::newRow("nothing listens") << "Database/Port" << "1" << "" << "无法连接数据库服务器";
    }
    void refusedServerExitsWithFour()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, password);
        QFETCH(QString, says);
        QSettings ini(FHome.filePath(QStringLiteral("quellary.ini")), QSettings::IniFormat);
        const QVariant before = key.isEmpty() ? QVariant() : ini.value(key);
        if (!key.isEmpty())
            SetIni(key, value);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!password.isEmpty())
            environment.insert(QStringLiteral("PGPASSWORD"), password);
        const TRun run = RunCli({QStringLiteral("grade"), QStringLiteral("--home"), FHome.path(), QStringLiteral("--all")}, environment);
        if (!key.isEmpty())
            SetIni(key, before);
        QCOMPARE(run.ExitCode, 4);
        QVERIFY2(run.Err.contains(says), qPrintable(run.Err));
        QVERIFY(!run.Err.contains(QStringLiteral(" wrong")));
    }
};

QTEST_GUILESS_MAIN(TestCliServer)
#include "tst_cli_server.moc"
