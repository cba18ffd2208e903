// The command-line program's runs on a PostgreSQL server, as separate processes: the same school
// gives the same results on a file and on the server, a file installation with history moves to
// the server whole, four graders and two imports at once lose nothing, a client killed in the
// middle of its run leaves the data as before, and the rollover waits for no other writer.

#include "core/utDBConnection.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"
#include "sheets/N16ExcelObj.h"
#include "support/TCliHome.h"
#include "support/TCliProcess.h"
#include "support/TEnvirRecords.h"
#include "support/TTestServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Every student's total, in ID order: two equal lists are two equal gradings.
QStringList Totals(TDBConnection &db, const QString &where = QStringLiteral("1 = 1"))
{
    // Runs the same school through the command-line program on a file database and on PostgreSQL
    // servers, each run a separate process. Every test makes its own TTestServer and temporary
    // homes, so no test depends on another; initTestCase only writes the two workbooks in FDir
    // that the imports read. RunCli waits for a run to end, while StartCli starts one and Finish
    // later collects it, which is how runs are made to overlap. Results are checked by comparing
    // JSON outputs with WithoutPaths, per-student totals from Totals and row counts from Count,
    // before and after.
    QStringList lines;
    // where is pasted into the SQL as text and defaults to "1 = 1" for every student; ordering by
    // Stu_ID lets two lists be compared element by element as "id|total|text".
    const TDataSet rows = TSQLDB(&db).Open(QStringLiteral("Select Stu_ID, TotalNum, TotalText From Stu_Main Where %1 Order by Stu_ID").arg(where));
    for (const QVariantList &row : rows.Rows())
        lines.append(QStringLiteral("%1|%2|%3").arg(row.at(0).toString(), row.at(1).toString(), row.at(2).toString()));
    return lines;
}

int Count(TDBConnection &db, const QString &sql)
{
    // The first column of the first row as an int; also used to read CurYear, not only counts.
    return TSQLDB(&db).Open(sql).Value(0, 0).toInt();
}

// A run's output without what differs by installation (file names).
QJsonObject WithoutPaths(QJsonObject json)
{
    // These three keys hold file names, which differ between any two homes; every other key must
    // match.
    for (const char *key : {"backup", "package", "database"})
        json.remove(QLatin1String(key));
    return json;
}

// Rows per workbook; fourGradersAndTwoImportsAtOnce expects exactly this many students in each
// imported class.
constexpr int WorkbookRows = 120;

} // namespace

class TCliServerRunsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sameSchoolSameResultsOnBothEngines();
    void migrateCopiesEveryYear();
    void fourGradersAndTwoImportsAtOnce();
    void killedClientLeavesTheDataAsBefore();
    void rolloverWaitsForNoOtherWriter();

private:
    QStringList Home(const QString &home) const { return {QStringLiteral("--home"), home}; }
    QStringList Import(const QString &home, const QString &workbook = QString()) const
    {
        // FWorkbook unless another workbook is given; the caller's home is appended last.
        return QStringList{QStringLiteral("import"), workbook.isEmpty() ? FWorkbook : workbook, QStringLiteral("--template"),
                           QStringLiteral("2"), QStringLiteral("--range"), QStringLiteral("1")}
               + Home(home);
    }
    // Carries no --home, so every caller appends one.
    QStringList AddClass(const QString &classNo, const QString &name = QStringLiteral("测试班")) const
    {
        return {QStringLiteral("classes"), QStringLiteral("add"), QStringLiteral("--grade"), QStringLiteral("21"),
                QStringLiteral("--no"), classNo, QStringLiteral("--name"), name};
    }
    // Students of class 21/classNo called name for template 2, their numbers starting with numberPrefix.
    QString WriteWorkbook(const QString &classNo, const QString &name, const QString &numberPrefix, const QString &file);

    QTemporaryDir FDir;
    QString FWorkbook;        // students of class 21/2199, template 2
    QString FOtherWorkbook;   // the same number of students of class 21/2198 (测试二班)
};

QString TCliServerRunsTest::WriteWorkbook(const QString &classNo, const QString &name, const QString &numberPrefix,
                                          const QString &file)
{
    // Row r goes to sheet row r + 2 from column 1, leaving row 1 unwritten; the number is the
    // prefix plus r padded to four digits, so r = 7 with FWorkbook's prefix gives
    // G110101201201010007, the student shown in sameSchoolSameResultsOnBothEngines.
    TExcelObj x;
    for (int r = 0; r < WorkbookRows; ++r) {
        const QStringList row{"21", classNo, name, numberPrefix + QStringLiteral("%1").arg(r, 4, 10, QLatin1Char('0')), "1",
                              r % 2 ? "李梅" : "张三", r % 2 ? "2" : "1", "2012-03-04", "北京市", QString::number(150 + r % 30),
                              QString::number(40 + r % 20), "3000", "8.1", "3′50", "10.2", "190", "5"};
        for (int c = 0; c < row.size(); ++c)
            x.SetCellValue(r + 2, c + 1, row.at(c));
    }
    // Saved into FDir, which lives as long as the test object, so every test can import it.
    const QString path = FDir.filePath(file);
    x.SaveAs(path);
    return path;
}

void TCliServerRunsTest::initTestCase()
{
    // Different classes and prefixes ending 01 and 02, so the two workbooks share no student
    // number.
    FWorkbook = WriteWorkbook(QStringLiteral("2199"), QStringLiteral("测试班"), QStringLiteral("G11010120120101"),
                              QStringLiteral("students.xls"));
    FOtherWorkbook = WriteWorkbook(QStringLiteral("2198"), QStringLiteral("测试二班"), QStringLiteral("G11010120120102"),
                                   QStringLiteral("others.xls"));
}

void TCliServerRunsTest::sameSchoolSameResultsOnBothEngines()
{
    TTestServer serverDatabase;
    QTemporaryDir fileHome;
    QTemporaryDir serverHome;
    QCOMPARE(RunCli(InitArguments(fileHome.path(), 60, 2025)).ExitCode, 0);
    // Same school, students and year as the file home; only OnServer differs.
    const TCliRun init = RunCli(InitArguments(serverHome.path(), 60, 2025) + OnServer(serverDatabase));
    QVERIFY2(init.ExitCode == 0, qPrintable(init.Err));
    // Both are the school's reporting installation, which builds the report package.
    for (const QTemporaryDir *home : {&fileHome, &serverHome}) {
        QSettings ini(QDir(home->path()).filePath(QStringLiteral("quellary.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Edition/Edition"), QStringLiteral("reporting"));
        ini.setValue(QStringLiteral("Platform/PlatformSecret"), QStringLiteral("school-secret-0001"));
    }

    // The same commands on both installations answer the same, step by step.
    const QList<QStringList> steps{
        {QStringLiteral("grade"), QStringLiteral("--all")},
        AddClass(QStringLiteral("2199")),
        {QStringLiteral("IMPORT")},
        {QStringLiteral("ENVIRONMENT")},
        {QStringLiteral("envir"), QStringLiteral("check")},
        {QStringLiteral("grade"), QStringLiteral("--not-scored")},
        {QStringLiteral("stats")},
        {QStringLiteral("show"), QStringLiteral("--stuno"), QStringLiteral("G110101201201010007")},
        {QStringLiteral("report-package")},
        {QStringLiteral("rollover"), QStringLiteral("--yes")},
        {QStringLiteral("stats")},
        {QStringLiteral("show"), QStringLiteral("--stuno"), QStringLiteral("G110101201201010007"), QStringLiteral("--year"), QStringLiteral("2025")},
    };
    // IMPORT and ENVIRONMENT are markers, not commands: the first runs Import, the second writes
    // straight to both databases; order matters, as the class is added before the import and
    // environments are recorded before envir check and report-package.
    for (const QStringList &step : steps) {
        if (step.first() == QStringLiteral("ENVIRONMENT")) {
            // Every class's test environment recorded, as the package needs.
            for (const bool server : {false, true}) {
                // A TDM session opened on each database; LoadSchoolYear fills CurYear before the
                // environment items are recorded for that year.
                TDM session;
                if (server)
                    session.ADOConn.OpenServer(serverDatabase.Address());
                else
                    session.ADOConn.Open(QDir(fileHome.path()).filePath(QStringLiteral("DataBase/Mydb.mdb")));
                session.LoadSchoolYear();
                RecordEveryEnvirItem(session, session.CurYear);
            }
            continue;
        }
        const auto run = [&](const QString &home) {
            return step.first() == QStringLiteral("IMPORT") ? RunCli(Import(home)) : RunCli(step + Home(home));
        };
        // File first, then server, one after the other, never at once.
        const TCliRun onFile = run(fileHome.path());
        const TCliRun onServer = run(serverHome.path());
        const QByteArray what = step.join(QLatin1Char(' ')).toUtf8();
        QVERIFY2(onFile.ExitCode == 0, what + ": " + onFile.Err.toUtf8());
        QVERIFY2(onServer.ExitCode == 0, what + ": " + onServer.Err.toUtf8());
        // Without this, two empty outputs would compare equal and hide a failed server run.
        QVERIFY2(!onServer.Json.isEmpty(), what);
        QVERIFY2(WithoutPaths(onFile.Json) == WithoutPaths(onServer.Json),
                 what + "\n" + QJsonDocument(onFile.Json).toJson() + "\n" + QJsonDocument(onServer.Json).toJson());
    }
}

void TCliServerRunsTest::migrateCopiesEveryYear()
{
    // A file installation two years old: 2023 and 2024 in its history, 2025 current.
    QTemporaryDir fileHome;
    // Starts in 2023; each pass of the loop grades and rolls over once, so after two passes the
    // current year is 2025.
    QCOMPARE(RunCli(InitArguments(fileHome.path(), 60, 2023)).ExitCode, 0);
    const QString file = QDir(fileHome.path()).filePath(QStringLiteral("DataBase/Mydb.mdb"));
    for (int year = 2023; year < 2025; ++year) {
        QCOMPARE(RunCli({QStringLiteral("grade"), QStringLiteral("--all"), QStringLiteral("--home"), fileHome.path()}).ExitCode, 0);
        // A new year's students have no values yet: they are given last year's, to be graded too.
        if (year > 2023) {
            TDBConnection db;
            db.Open(file);
            // Param0 is year - 1, so in the 2024 pass the 2023 values of students still in
            // Stu_Main are copied back.
            TSQLDB(&db).RunSQL(QStringLiteral("Insert Into STU_ObjectData(Stu_ID, Object_ID, ObjectValue, ObjectType) "
                                              "Select Stu_ID, Object_ID, ObjectValue, ObjectType From HIS_ObjectData Where StuYear = :Param0 "
                                              "and Stu_ID In (Select Stu_ID From Stu_Main)"),
                               {year - 1});
            QCOMPARE(RunCli({QStringLiteral("grade"), QStringLiteral("--all"), QStringLiteral("--home"), fileHome.path()}).ExitCode, 0);
        }
        const TCliRun rollover = RunCli({QStringLiteral("rollover"), QStringLiteral("--yes"), QStringLiteral("--home"), fileHome.path()});
        QVERIFY2(rollover.ExitCode == 0, qPrintable(rollover.Err));
    }
    QCOMPARE(RunCli({QStringLiteral("grade"), QStringLiteral("--all"), QStringLiteral("--home"), fileHome.path()}).ExitCode, 0);

    TTestServer server;
    QTemporaryDir serverHome;
    // Kept so the same migration can be run a second time at the end.
    const QStringList migrate{QStringLiteral("migrate"), file, QStringLiteral("--home"), serverHome.path(), QStringLiteral("--db-name"),
                              server.DatabaseName()};
    const TCliRun moved = RunCli(migrate);
    QVERIFY2(moved.ExitCode == 0, qPrintable(moved.Err));
    const QJsonArray tables = moved.Json.value(QStringLiteral("tables")).toArray();
    QStringList names;
    for (const QJsonValue &value : tables) {
        const QJsonObject table = value.toObject();
        names.append(table.value(QStringLiteral("table")).toString());
        // For each table the migration reports its row count on the server and in the file, which
        // must be equal.
        QCOMPARE(table.value(QStringLiteral("server")).toInteger(), table.value(QStringLiteral("file")).toInteger());
    }
    TDBConnection source;
    // Opened read-only so checking the source cannot change it.
    source.Open(file, TOpenMode::ReadOnly);
    // Same names in the same order: every table of the file copied, none added.
    QCOMPARE(names, source.TableNames());
    // Two history years, 2023 and 2024, the two rollovers.
    QVERIFY(Count(source, QStringLiteral("Select Count(Distinct StuYear) From His_Year")) == 2);

    // A student of all three years shows the same on both, in every year.
    const QString stuNo = TSQLDB(&source)
                              .Open(QStringLiteral("Select StuNo From Stu_Main A Where (Select Count(*) From His_Year B Where B.Stu_ID = A.Stu_ID) = 2 "
                                                   "Order by StuNo Limit 1"))
                              .Value(0, 0)
                              .toString();
    // Empty would mean no student has history in both years.
    QVERIFY(!stuNo.isEmpty());
    for (const QString &year : {QStringLiteral("2023"), QStringLiteral("2024"), QStringLiteral("2025")}) {
        const QStringList show{QStringLiteral("show"), QStringLiteral("--stuno"), stuNo, QStringLiteral("--year"), year};
        const TCliRun onFile = RunCli(show + Home(fileHome.path()));
        const TCliRun onServer = RunCli(show + Home(serverHome.path()));
        QVERIFY2(onServer.ExitCode == 0, qPrintable(onServer.Err));
        // Compared whole, without WithoutPaths: show must print nothing that depends on the home.
        QCOMPARE(onServer.Json, onFile.Json);
    }

    // The server database is no longer empty: a second run changes nothing.
    const TCliRun again = RunCli(migrate);
    QCOMPARE(again.ExitCode, 3);
    QVERIFY2(again.Err.contains(QStringLiteral("已有数据表")), qPrintable(again.Err));
}

void TCliServerRunsTest::fourGradersAndTwoImportsAtOnce()
{
    TTestServer server;
    QTemporaryDir home;
    // 400 students on the server; both classes are added before the imports that put students into
    // them.
    QVERIFY(RunCli(InitArguments(home.path(), 400, 2025) + OnServer(server)).ExitCode == 0);
    QCOMPARE(RunCli(AddClass(QStringLiteral("2199")) + Home(home.path())).ExitCode, 0);
    QCOMPARE(RunCli(AddClass(QStringLiteral("2198"), QStringLiteral("测试二班")) + Home(home.path())).ExitCode, 0);

    std::vector<std::unique_ptr<QProcess>> runs;
    // Seven runs started without waiting: four graders, the two imports and a grade over all
    // students.
    for (const char *grade : {"11", "12", "13", "14"})
        runs.push_back(StartCli(QStringList{QStringLiteral("grade"), QStringLiteral("--grade"), QLatin1String(grade)} + Home(home.path())));
    // Two imports into different classes: both take new student IDs from the one counter.
    runs.push_back(StartCli(Import(home.path())));
    runs.push_back(StartCli(Import(home.path(), FOtherWorkbook)));
    // A run over every student touches the same students as the others: it waits for them.
    runs.push_back(StartCli(QStringList{QStringLiteral("grade"), QStringLiteral("--all")} + Home(home.path())));
    // Collected in start order; each must end with exit 0, and the message names the run that
    // failed.
    for (auto &process : runs) {
        const TCliRun run = Finish(*process);
        QVERIFY2(run.ExitCode == 0, qPrintable(process->arguments().join(QLatin1Char(' ')) + QStringLiteral(": ") + run.Err));
    }

    TDBConnection db;
    db.OpenServer(server.Address());
    for (const QString &classNo : {QStringLiteral("2199"), QStringLiteral("2198")}) {
        // Exactly WorkbookRows students and as many Object_ID 1 values in each class: no student
        // lost or given twice to the concurrent imports.
        QCOMPARE(Count(db, QStringLiteral("Select Count(*) From Stu_Main Where GroupNo = '%1'").arg(classNo)), WorkbookRows);
        QCOMPARE(Count(db, QStringLiteral("Select Count(*) From STU_ObjectData A, Stu_Main B Where A.Stu_ID = B.Stu_ID "
                                          "and B.GroupNo = '%1' and A.Object_ID = 1").arg(classNo)),
                 WorkbookRows);
    }
    // Every total the concurrent runs wrote is the one a run alone writes.
    const QStringList concurrent = Totals(db, QStringLiteral("Class_ID Between 11 and 14"));
    QVERIFY(!concurrent.isEmpty());
    // None of these students is left with TotalNum -1.
    QCOMPARE(Count(db, QStringLiteral("Select Count(*) From Stu_Main Where Class_ID Between 11 and 14 and TotalNum = -1")), 0);
    // A grade --all run alone afterwards must leave every total as the concurrent runs wrote it.
    QCOMPARE(RunCli(QStringList{QStringLiteral("grade"), QStringLiteral("--all")} + Home(home.path())).ExitCode, 0);
    QCOMPARE(Totals(db, QStringLiteral("Class_ID Between 11 and 14")), concurrent);
}

void TCliServerRunsTest::killedClientLeavesTheDataAsBefore()
{
    TTestServer server;
    QTemporaryDir home;
    // 3000 students so the grading run lasts long enough to be caught in the middle of its
    // transaction.
    QVERIFY(RunCli(InitArguments(home.path(), 3000, 2025) + OnServer(server)).ExitCode == 0);
    TDBConnection db;
    db.OpenServer(server.Address());
    const QStringList before = Totals(db);
    const int values = Count(db, QStringLiteral("Select Count(*) From STU_ResultData"));

    auto grading = StartCli(QStringList{QStringLiteral("grade"), QStringLiteral("--all")} + Home(home.path()));
    // Killed once its transaction has written rows (the server sees its row locks).
    const QString writing = QStringLiteral("Select Count(*) From pg_locks L, pg_stat_activity A Where L.pid = A.pid and A.application_name = 'quellary' "
                                           "and L.locktype = 'transactionid' and A.pid <> pg_backend_pid()");
    // Waits up to 60 seconds for a lock to show, or for the run to end first.
    QTRY_VERIFY_WITH_TIMEOUT(Count(db, writing) > 0 || grading->state() == QProcess::NotRunning, 60000);
    QVERIFY2(grading->state() == QProcess::Running, "the grading run ended before it could be killed");
    // The kill gives the client no chance to finish or undo its work, as the CrashExit check
    // confirms.
    grading->kill();
    grading->waitForFinished();
    QCOMPARE(grading->exitStatus(), QProcess::CrashExit);

    // Once the server drops the dead client's transaction its locks disappear; up to 30 seconds
    // are allowed.
    QTRY_COMPARE_WITH_TIMEOUT(Count(db, writing), 0, 30000);
    // Totals and result rows as they were before the run, so none of its writes stayed.
    QCOMPARE(Totals(db), before);
    QCOMPARE(Count(db, QStringLiteral("Select Count(*) From STU_ResultData")), values);
    // Nothing stays locked: the next run goes through.
    QCOMPARE(RunCli(QStringList{QStringLiteral("grade"), QStringLiteral("--grade"), QStringLiteral("11")} + Home(home.path())).ExitCode, 0);
}

void TCliServerRunsTest::rolloverWaitsForNoOtherWriter()
{
    TTestServer server;
    QTemporaryDir home;
    // 40 students, graded once so the rollover has results to carry.
    QVERIFY(RunCli(InitArguments(home.path(), 40, 2025) + OnServer(server)).ExitCode == 0);
    QCOMPARE(RunCli(QStringList{QStringLiteral("grade"), QStringLiteral("--all")} + Home(home.path())).ExitCode, 0);
    const QStringList rollover = QStringList{QStringLiteral("rollover"), QStringLiteral("--yes")} + Home(home.path());

    TDBConnection other;
    // A second connection of the test's own standing in for another computer.
    other.OpenServer(server.Address());
    {
        // Another installation in the middle of a writing run.
        TTransaction writing(other);
        // The write is made while the transaction object is in scope, and the rollover below runs
        // before it leaves scope.
        TSQLDB(&other).RunSQL(QStringLiteral("Update Sys_Param Set ParamValue = ParamValue Where ParamName = 'none'"));
        const TCliRun refused = RunCli(rollover);
        // Refused with exit 3 and the other-computer message, and CurYear still 2025.
        QCOMPARE(refused.ExitCode, 3);
        QVERIFY2(refused.Err.contains(QStringLiteral("另一台计算机正在修改")), qPrintable(refused.Err));
        QCOMPARE(Count(other, QStringLiteral("Select CurYear From Info")), 2025);
    }
    // After the block ends the same command goes through and the year becomes 2026.
    const TCliRun done = RunCli(rollover);
    QVERIFY2(done.ExitCode == 0, qPrintable(done.Err));
    QCOMPARE(Count(other, QStringLiteral("Select CurYear From Info")), 2026);
}

QTEST_GUILESS_MAIN(TCliServerRunsTest)
#include "tst_cli_server_runs.moc"
