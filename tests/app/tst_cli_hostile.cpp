// The command line used as a hostile or careless user would: every refusal gives its reason in
// Chinese on stderr with the exit code of its kind, and changes nothing.

#include "core/utDBConnection.h"
#include "core/utPassword.h"
#include "core/utSQLDB.h"
#include "core/utUserClass.h"
#include "support/TCliHome.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct TCliRun {
    int ExitCode = -1;
    QByteArray Out;
    QString Err;
};

QString DatabaseOf(const QString &home)
{
    return QDir(home).filePath(QStringLiteral("DataBase/Mydb.mdb"));
}

QProcess *StartCli(const QStringList &arguments, const QMap<QString, QString> &environment = {})
{
    auto *process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QUELLARY_HOME"));
    env.remove(QStringLiteral("QUELLARY_PASSWORD"));
    for (auto it = environment.constBegin(); it != environment.constEnd(); ++it)
        env.insert(it.key(), it.value());
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(QUELLARY_CLI_PATH), arguments);
    process->waitForStarted();
    return process;
}

TCliRun Finish(QProcess *process, const QByteArray &input = QByteArray())
{
    if (!input.isEmpty())
        process->write(input);
    process->closeWriteChannel();
    process->waitForFinished(120000);
    TCliRun run{process->exitCode(), process->readAllStandardOutput(), QString::fromUtf8(process->readAllStandardError())};
    delete process;
    return run;
}

// What a run could change, as text: students, values, results, users and rights.
QString Content(TDBConnection &db)
{
    TSQLDB sql(&db);
    QString text;
    for (const char *query : {"Select * From Stu_Main Order by Stu_ID", "Select * From STU_ObjectData Order by Stu_ID, Object_ID",
                              "Select * From STU_ResultData Order by Stu_ID, Result_ID", "Select * From Sys_User Order by User_ID",
                              "Select * From Sys_UserFuncDefine Order by User_ID, FuncCode"}) {
        const TDataSet rows = sql.Open(QString::fromLatin1(query));
        for (const QVariantList &row : rows.Rows())
            for (const QVariant &value : row)
                text += value.toString() + QLatin1Char('|');
        text += QLatin1Char('\n');
    }
    return text;
}

QString Content(const QString &file)
{
    TDBConnection db;
    db.Open(file, TOpenMode::ReadOnly);
    return Content(db);
}

QString Content(const TCliHome &home)
{
    TDBConnection db;
    home.Open(db, TOpenMode::ReadOnly);
    return Content(db);
}

// The tables of a server database that need not be this program's.
QStringList ServerTables(const TCliHome &home)
{
    TDBConnection db;
    db.OpenServer(home.ServerAddress(), TOpenMode::Create);
    return db.TableNames();
}

// A school of 40 demonstration students and two teachers with the password "abc": 李老师
// without the grading right, 王老师 with it but without any class.
void InitSchool(const TCliHome &home)
{
    const TCliRun init = Finish(StartCli(QStringList{QStringLiteral("init"), QStringLiteral("--home"), home.Path(), QStringLiteral("--school"),
                                                     QStringLiteral("示例学校"), QStringLiteral("--type"), QStringLiteral("04"),
                                                     QStringLiteral("--year"), QStringLiteral("2025"), QStringLiteral("--demo"), QStringLiteral("40")}
                                         + home.EngineArguments()));
    QVERIFY2(init.ExitCode == 0, qPrintable(init.Err));
    TDBConnection db;
    home.Open(db);
    TSQLDB sql(&db);
    const QString hash = HashPassword(QStringLiteral("abc"));
    sql.RunSQL(QStringLiteral("Insert Into Sys_User(User_ID, UserName, UserPWD) Values(1, '李老师', :Param0)"), {hash});
    sql.RunSQL(QStringLiteral("Insert Into Sys_User(User_ID, UserName, UserPWD) Values(2, '王老师', :Param0)"), {hash});
    sql.RunSQL(QStringLiteral("Insert Into Sys_UserFuncDefine(User_ID, FuncCode, FuncName, StuYear) Values(2, 'UTSTUGRADE', '学生评分', 2025)"));
}

// NAME=VALUE as the environment of a run (empty: none).
QMap<QString, QString> Environment(const QString &nameValue)
{
    if (nameValue.isEmpty())
        return {};
    return {{nameValue.section(QLatin1Char('='), 0, 0), nameValue.section(QLatin1Char('='), 1)}};
}

// Runs the command in home, the other installation's lock (when locker holds one) kept until it
// ends, and checks that it is refused with exitCode and its reason, said once.
void RunRefused(const TCliHome &home, const QStringList &arguments, const QMap<QString, QString> &env, const QByteArray &input,
                TDBConnection &locker, int exitCode, const QString &reason)
{
    const TCliRun run = Finish(StartCli(arguments + QStringList{QStringLiteral("--home"), home.Path()}, env), input);
    locker.Close();
    QCOMPARE(run.ExitCode, exitCode);
    QVERIFY2(run.Err.contains(reason), qPrintable(run.Err));
    QCOMPARE(run.Err.count(reason), 1);   // said once
}

QByteArray Bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestCliHostile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(FTemplate.IsValid());
        InitSchool(FTemplate);
        if (QTest::currentTestFailed())
            return;
        TDBConnection db;
        FTemplate.Open(db, TOpenMode::ReadOnly);
        FStuNo = TSQLDB(&db).Open(QStringLiteral("Select Min(StuNo) From Stu_Main")).Value(0, 0).toString();
    }

    void refusedAndUnchanged_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");   // NAME=VALUE
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("serverReason");   // where the server says it otherwise

        const QStringList all{QStringLiteral("grade"), QStringLiteral("--all")};
        QTest::newRow("stored text value") << "Update STU_ObjectData Set ObjectValue = 'abc' Where Object_ID = 1 and Stu_ID = (Select Min(Stu_ID) From Stu_Main)"
                                           << all << "" << QByteArray() << 3 << "身高数据不是有效的数值" << QString();
        QTest::newRow("sex neither boy nor girl") << "Update Stu_Main Set Sex = 'X' Where Stu_ID = (Select Min(Stu_ID) From Stu_Main)"
                                                  << all << "" << QByteArray() << 3 << "的性别不是“男”或“女”" << QString();
        QTest::newRow("grade the school lacks") << "" << QStringList{QStringLiteral("grade"), QStringLiteral("--grade"), QStringLiteral("99")}
                                                << "" << QByteArray() << 3 << "没有编码为 99 的年级" << QString();
        QTest::newRow("mistyped class") << "" << QStringList{QStringLiteral("grade"), QStringLiteral("--grade"), QStringLiteral("21"), QStringLiteral("--class"), QStringLiteral("初一(9)班")}
                                        << "" << QByteArray() << 3 << "没有名为“初一(9)班”的班级" << QString();
        QTest::newRow("wrong password on stdin") << "" << (all + QStringList{QStringLiteral("--user"), QStringLiteral("李老师"), QStringLiteral("--password-stdin")})
                                                 << "" << QByteArray("wrong\n") << 3 << "口令错误！" << QString();
        QTest::newRow("no grading right, password from environment") << "" << (all + QStringList{QStringLiteral("--user"), QStringLiteral("李老师")})
                                                                      << "QUELLARY_PASSWORD=abc" << QByteArray() << 3 << "当前用户没有操作此功能的权限！" << QString();
        QTest::newRow("show a student of another class") << "" << QStringList{QStringLiteral("show"), QStringLiteral("--stuno"), QStringLiteral("@STUNO"), QStringLiteral("--user"), QStringLiteral("王老师"), QStringLiteral("--password-stdin")}
                                                         << "" << QByteArray("abc\n") << 1 << "找不到学籍号为" << QString();
        QTest::newRow("empty file") << "@EMPTY" << all << "" << QByteArray() << 4 << "文件不是数据库" << "上的数据库中还没有学校的数据。请先建立学校";
        QTest::newRow("another program's database") << "@FOREIGN" << all << "" << QByteArray() << 4 << "文件不是本系统的数据库" << "上的数据库不是本系统的数据库。";
        QTest::newRow("database locked by another installation") << "@LOCKED" << all << "" << QByteArray() << 4 << "数据库正被其他程序使用，请稍后再试。" << "另一台计算机正在修改相同的数据，请稍后再试。";
    }
    void refusedAndUnchanged()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        QFETCH(QString, serverReason);

        TCliHome home;
        if (home.IsOnServer()) {
            RefusedAndUnchangedOnServer(home, setup, arguments, environment, input, exitCode, serverReason.isEmpty() ? reason : serverReason);
            return;
        }
        QVERIFY(QDir(home.Path()).mkpath(QStringLiteral("DataBase")));
        const QString file = DatabaseOf(home.Path());
        if (setup == QStringLiteral("@EMPTY")) {
            QFile empty(file);
            QVERIFY(empty.open(QIODevice::WriteOnly));
        } else if (setup == QStringLiteral("@FOREIGN")) {
            TDBConnection other;
            other.Open(file, TOpenMode::Create);
            other.ExecScript(QStringLiteral("Create Table Notes(Text TEXT); Insert Into Notes Values('x');"));
        } else {
            QVERIFY(QFile::copy(FTemplate.DatabaseFile(), file));
            if (!setup.isEmpty() && !setup.startsWith(QLatin1Char('@'))) {
                TDBConnection db;
                db.Open(file);
                TSQLDB(&db).Exec(setup);
            }
        }
        const QString before = setup.startsWith(QStringLiteral("@E")) || setup.startsWith(QStringLiteral("@F")) ? QString() : Content(file);
        const QByteArray bytes = Bytes(file);

        QMap<QString, QString> env = Environment(environment);
        arguments.replaceInStrings(QStringLiteral("@STUNO"), FStuNo);
        TDBConnection locker;
        if (setup == QStringLiteral("@LOCKED")) {
            locker.Open(file);
            locker.BeginTrans();
            // The lock stays until the run has given up: a short wait tells the same.
            env.insert(QStringLiteral("QUELLARY_TEST_BUSY_TIMEOUT_MS"), QStringLiteral("500"));
        }
        RunRefused(home, arguments, env, input, locker, exitCode, reason);
        if (QTest::currentTestFailed())
            return;
        if (before.isEmpty()) {
            QCOMPARE(Bytes(file), bytes);
            QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
            QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
        } else {
            QCOMPARE(Content(file), before);
        }
    }

    void homeFromEnvironment()
    {
        const TCliRun run = Finish(StartCli({QStringLiteral("show"), QStringLiteral("--stuno"), FStuNo},
                                            {{QStringLiteral("QUELLARY_HOME"), FTemplate.Path()}}));
        QCOMPARE(run.ExitCode, 0);
        QVERIFY(run.Out.contains(FStuNo.toUtf8()));
    }

    void secondNotScoredRunSeesTheFirstOnesResults()
    {
        TCliHome home;
        if (home.IsOnServer()) {
            InitSchool(home);
        } else {
            QVERIFY(QDir(home.Path()).mkpath(QStringLiteral("DataBase")));
            QVERIFY(QFile::copy(FTemplate.DatabaseFile(), DatabaseOf(home.Path())));
        }
        // Another installation is in the middle of its run: it holds the write lock (on the
        // server: the students' rows) while the second run starts, and scores every student
        // before it commits.
        const QString scoreEveryone = QStringLiteral("Update Stu_Main Set TotalNum = 75, TotalCode = '03', TotalText = '及格'");
        TDBConnection first;
        home.Open(first);
        first.BeginTrans();
        if (home.IsOnServer())
            TSQLDB(&first).Exec(scoreEveryone);
        QProcess *second = StartCli({QStringLiteral("grade"), QStringLiteral("--not-scored"), QStringLiteral("--home"), home.Path()});
        QTest::qWait(1000);
        if (!home.IsOnServer())
            TSQLDB(&first).Exec(scoreEveryone);
        first.CommitTrans();
        const TCliRun run = Finish(second);
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(run.Out).object().value(QStringLiteral("students")).toInt(), 0);
        QCOMPARE(TSQLDB(&first).Open(QStringLiteral("Select Count(*) From STU_ResultData")).Value(0, 0).toInt(), 0);
    }

    void interruptedInitLeavesNoDatabase()
    {
        TCliHome home;
        const QStringList init{QStringLiteral("init"), QStringLiteral("--home"), home.Path(), QStringLiteral("--school"), QStringLiteral("示例学校"),
                               QStringLiteral("--type"), QStringLiteral("04"), QStringLiteral("--year"), QStringLiteral("2025"),
                               QStringLiteral("--demo"), QStringLiteral("30000")};
        QProcess *killed = StartCli(init + home.EngineArguments());
        QTest::qWait(300);
        killed->kill();
        killed->waitForFinished();
        delete killed;
        if (home.IsOnServer()) {
            InterruptedInitLeavesNoTablesOnServer(home, init);
            return;
        }
        const QString file = DatabaseOf(home.Path());
        // Killed before the end: no database at all, never one with tables and no school.
        if (QFile::exists(file)) {
            TDBConnection db;
            db.Open(file, TOpenMode::ReadOnly);
            QCOMPARE(TSQLDB(&db).Open(QStringLiteral("Select Count(*) From Info")).Value(0, 0).toInt(), 1);
            return;
        }
        const TCliRun again = Finish(StartCli(QStringList(init.mid(0, 9)) << QStringLiteral("--demo") << QStringLiteral("5")));
        QCOMPARE(again.ExitCode, 0);
        QVERIFY(QFile::exists(file));
    }

private:
    // The same refusals on the server: an empty database or another program's for the file that
    // is none or another program's, and another installation's write transaction holding the
    // students' rows for the locked file.
    void RefusedAndUnchangedOnServer(const TCliHome &home, const QString &setup, QStringList arguments, const QString &environment,
                                     const QByteArray &input, int exitCode, const QString &reason)
    {
        if (setup.contains(QStringLiteral("ObjectValue = 'abc'")))
            QSKIP("A value column on the server is numeric and refuses text: a stored text value does not exist there.");
        const bool foreignDatabase = setup == QStringLiteral("@EMPTY") || setup == QStringLiteral("@FOREIGN");
        if (foreignDatabase) {
            home.UseOwnServerDatabase();
            if (setup == QStringLiteral("@FOREIGN")) {
                TDBConnection other;
                other.OpenServer(home.ServerAddress(), TOpenMode::Create);
                other.ExecScript(QStringLiteral("Create Table Notes(Text TEXT); Insert Into Notes Values('x');"));
            }
        } else {
            InitSchool(home);
            if (QTest::currentTestFailed())
                return;
            if (!setup.isEmpty() && !setup.startsWith(QLatin1Char('@'))) {
                TDBConnection db;
                home.Open(db);
                TSQLDB(&db).Exec(setup);
            }
        }
        const QString before = foreignDatabase ? ServerTables(home).join(QLatin1Char(',')) : Content(home);

        QMap<QString, QString> env = Environment(environment);
        arguments.replaceInStrings(QStringLiteral("@STUNO"), FStuNo);
        TDBConnection locker;
        if (setup == QStringLiteral("@LOCKED")) {
            home.Open(locker);
            locker.BeginTrans();
            TSQLDB(&locker).Exec(QStringLiteral("Update Stu_Main Set TotalNum = TotalNum"));
            env.insert(QStringLiteral("QUELLARY_TEST_BUSY_TIMEOUT_MS"), QStringLiteral("500"));
        }
        RunRefused(home, arguments, env, input, locker, exitCode, reason);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(foreignDatabase ? ServerTables(home).join(QLatin1Char(',')) : Content(home), before);
    }

    // Killed before the end: the server's database has no tables (or, finished, its school),
    // and init then builds the school there.
    void InterruptedInitLeavesNoTablesOnServer(const TCliHome &home, const QStringList &init)
    {
        if (!ServerTables(home).isEmpty()) {
            TDBConnection db;
            db.OpenServer(home.ServerAddress(), TOpenMode::ReadOnly);
            QCOMPARE(TSQLDB(&db).Open(QStringLiteral("Select Count(*) From Info")).Value(0, 0).toInt(), 1);
            return;
        }
        const TCliRun again = Finish(StartCli(QStringList(init.mid(0, 9)) << QStringLiteral("--demo") << QStringLiteral("5") << home.EngineArguments()));
        QVERIFY2(again.ExitCode == 0, qPrintable(again.Err));
        QVERIFY(!ServerTables(home).isEmpty());
    }

    TCliHome FTemplate;
    QString FStuNo;
};

QTEST_GUILESS_MAIN(TestCliHostile)
#include "tst_cli_hostile.moc"
