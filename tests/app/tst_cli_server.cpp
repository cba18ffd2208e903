// The command-line program with its database on a PostgreSQL server: init into an empty
// database (and refusing one with tables), grading and showing a student there, and a server
// that refuses or cannot be reached giving the reason and exit code 4, backup and restore with the
// server's dump.

#include "core/utDBConnection.h"
#include "core/utSQLDB.h"
#include "support/TTestServer.h"

#include <QDir>
#include <QFile>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Runs the command-line program as a child process against one PostgreSQL test server and checks
// its exit codes, its JSON on standard output and its messages on standard error. initTestCase
// starts the TTestServer and runs init once into FHome, and every later slot reuses that home and
// database, so Qt Test's declaration order matters: the refused second init, grading, backup and
// restore each build on the state the earlier ones left. RunCli collects each run into a TRun. The
// refused-server cases edit quellary.ini for one run and put the old value back before checking
// anything.
struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QString Err;
};

// Starts the program at QUELLARY_CLI_PATH with the given environment and waits up to 120 seconds;
// output is read only after that wait, so a caller sees only what the run wrote by then.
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
    // The installation home every slot shares; quellary.ini, the backups folder and any file
    // database would all be created here.
    QTemporaryDir FHome;
    // Created in initTestCase and kept for the whole test object, so the database survives from
    // one slot to the next.
    std::unique_ptr<TTestServer> FServer;

    // The 30 demo students here are the count gradesAndShowsOnTheServer expects; calling init
    // twice with these same arguments is what secondInitIsRefused relies on.
    QStringList Init() const
    {
        return {QStringLiteral("init"), QStringLiteral("--home"), FHome.path(), QStringLiteral("--school"), QStringLiteral("示例学校"),
                QStringLiteral("--type"), QStringLiteral("04"), QStringLiteral("--year"), QStringLiteral("2025"),
                QStringLiteral("--demo"), QStringLiteral("30"), QStringLiteral("--engine"), QStringLiteral("postgresql"),
                QStringLiteral("--db-name"), FServer->DatabaseName()};
    }
    // Each call opens the ini afresh; QSettings writes the change back when the local object is
    // destroyed, so the next child process reads it.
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
        // With the server engine no file database may appear under DataBase.
        QVERIFY(!QFileInfo::exists(FHome.filePath(QStringLiteral("DataBase/Mydb.mdb"))));
    }

    void secondInitIsRefused()
    {
        // Same arguments against the database the first init filled: the run must stop with exit 1
        // and name the existing tables.
        const TRun again = RunCli(Init());
        QCOMPARE(again.ExitCode, 1);
        QVERIFY2(again.Err.contains(QStringLiteral("已有数据表")), qPrintable(again.Err));
    }

    void gradesAndShowsOnTheServer()
    {
        const TRun grade = RunCli({QStringLiteral("grade"), QStringLiteral("--home"), FHome.path(), QStringLiteral("--all")});
        QVERIFY2(grade.ExitCode == 0, qPrintable(grade.Err));
        // grade prints one JSON object; students must equal the 30 demo students init created.
        const QJsonObject graded = QJsonDocument::fromJson(grade.Out).object();
        QCOMPARE(graded.value(QStringLiteral("outcome")).toString(), QStringLiteral("committed"));
        QCOMPARE(graded.value(QStringLiteral("students")).toInt(), 30);
        const TRun stats = RunCli({QStringLiteral("stats"), QStringLiteral("--home"), FHome.path()});
        QVERIFY2(stats.ExitCode == 0, qPrintable(stats.Err));
    }

    void backupAndRestoreUseTheServersDump()
    {
        const TRun backup = RunCli({QStringLiteral("backup"), QStringLiteral("--home"), FHome.path()});
        QVERIFY2(backup.ExitCode == 0, qPrintable(backup.Err));
        // The backup run reports the path of the file it wrote under the key "backup".
        const QString file = QJsonDocument::fromJson(backup.Out).object().value(QStringLiteral("backup")).toString();
        QFile dump(file);
        QVERIFY(dump.open(QIODevice::ReadOnly));
        // A pg_dump custom-format archive begins with the bytes "PGDMP", so this shows the backup
        // came from the server's dump tool and not from a file copy.
        QCOMPARE(dump.read(5), QByteArray("PGDMP"));
        dump.close();
        QVERIFY(!QFileInfo::exists(FHome.filePath(QStringLiteral("DataBase/Mydb.mdb"))));

        TDBConnection db;
        db.OpenServer(FServer->Address());
        // A connection of the test's own, apart from the program; each call of the lambda counts
        // Sys_GroupDefine rows anew.
        const auto classes = [&db] { return TSQLDB(&db).Open(QStringLiteral("Select Count(*) From Sys_GroupDefine")).Value(0, 0).toInt(); };
        const int before = classes();
        // One class added after the backup, so a correct restore must bring the count back to
        // before.
        const TRun added = RunCli({QStringLiteral("classes"), QStringLiteral("add"), QStringLiteral("--grade"), QStringLiteral("21"),
                                   QStringLiteral("--no"), QStringLiteral("2188"), QStringLiteral("--name"), QStringLiteral("备份后"),
                                   QStringLiteral("--home"), FHome.path()});
        QVERIFY2(added.ExitCode == 0, qPrintable(added.Err));
        QCOMPARE(classes(), before + 1);

        const TRun restore = RunCli({QStringLiteral("restore"), file, QStringLiteral("--home"), FHome.path()});
        QVERIFY2(restore.ExitCode == 0, qPrintable(restore.Err));
        QCOMPARE(classes(), before);
        // The database as it was before the restore is kept as a dump of its own.
        QDir backups(FHome.filePath(QStringLiteral("备份数据")));
        // Exactly one such file, since restore runs once in this whole test class.
        QCOMPARE(backups.entryList({QStringLiteral("* 数据恢复前备份.bak")}, QDir::Files).size(), 1);
    }

    void restoreRefusesAFileDatabase()
    {
        // Init without --engine gives a file installation, whose database is the DataBase/Mydb.mdb
        // path restored below.
        QTemporaryDir other;
        QCOMPARE(RunCli({QStringLiteral("init"), QStringLiteral("--home"), other.path(), QStringLiteral("--school"), QStringLiteral("文件学校"),
                         QStringLiteral("--type"), QStringLiteral("01"), QStringLiteral("--year"), QStringLiteral("2025")})
                     .ExitCode,
                 0);
        const TRun run = RunCli({QStringLiteral("restore"), other.filePath(QStringLiteral("DataBase/Mydb.mdb")), QStringLiteral("--home"), FHome.path()});
        QVERIFY(run.ExitCode != 0);
        // Only a nonzero exit is required here; the message must point to migrate.
        QVERIFY2(run.Err.contains(QStringLiteral("migrate")), qPrintable(run.Err));
    }

    void refusedServerExitsWithFour_data()
    {
        // An empty key leaves the ini as it is, and an empty password leaves PGPASSWORD unset;
        // each row changes one thing: the password, the database name or the port (1, where
        // nothing listens).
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
        // The old value is saved so the rows after this one, and any later slot, see the original
        // ini.
        const QVariant before = key.isEmpty() ? QVariant() : ini.value(key);
        if (!key.isEmpty())
            SetIni(key, value);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // PGPASSWORD is the libpq variable for the password; inserting it replaces any value
        // inherited from the system environment.
        if (!password.isEmpty())
            environment.insert(QStringLiteral("PGPASSWORD"), password);
        const TRun run = RunCli({QStringLiteral("grade"), QStringLiteral("--home"), FHome.path(), QStringLiteral("--all")}, environment);
        // Put back before the checks below, since a failing QCOMPARE returns from the slot and
        // would skip this.
        if (!key.isEmpty())
            SetIni(key, before);
        QCOMPARE(run.ExitCode, 4);
        QVERIFY2(run.Err.contains(says), qPrintable(run.Err));
        // The password given, "wrong", must not appear in the error text after a space.
        QVERIFY(!run.Err.contains(QStringLiteral(" wrong")));
    }
};

QTEST_GUILESS_MAIN(TestCliServer)
#include "tst_cli_server.moc"
