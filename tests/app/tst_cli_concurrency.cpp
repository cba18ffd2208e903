// Several installations on one database file at once, as separate processes: two imports of one
// workbook, an import against a rollover, every command against a lock held by another
// installation, and a read after a writer was killed in the middle of its transaction. On the
// server the other installation holds the server's lock of the whole database, as a rollover does.

#include "core/utDBConnection.h"
#include "core/utSQLDB.h"
#include "sheets/N16ExcelObj.h"
#include "support/TCliHome.h"
#include "support/TCliProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QString DatabaseOf(const QString &home)
{
    return QDir(home).filePath(QStringLiteral("DataBase/Mydb.mdb"));
}

int Count(TDBConnection &db, const QString &sql)
{
    return TSQLDB(&db).Open(sql).Value(0, 0).toInt();
}

// Students in a class that the school does not have in its current year.
const QString StudentsOutsideClasses = QStringLiteral(
    "Select Count(*) From Stu_Main A Where Not Exists (Select * From Sys_GroupDefine B, Info C "
    "Where B.Class_ID = A.Class_ID and B.GroupNo = A.GroupNo and B.StuYear = C.CurYear)");

constexpr int FileRows = 200;

// Another installation's write transaction: on the file it holds the write lock, on the server
// the lock of the whole database that keeps every other writer waiting.
bool HoldWriteLock(TDBConnection &other)
{
    other.BeginTrans();
    return other.Engine() == TEngine::SQLite || other.LockOutOtherWriters();
}

} // namespace

class TCliConcurrencyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void twoImportsAtOnce();
    void importWhileTheYearMovesOn();
    void importAndRolloverAtOnce();
    void everyCommandReportsTheLock();
    void readAfterAKilledWriter();

private:
    // A copy of the prepared installation in a folder of its own (on the server: the same school
    // built anew in a database of its own).
    QString NewHome(TCliHome &home) const;
    void PrepareSchool(const TCliHome &home) const;
    void ReadAfterAKilledWriterOnServer(const TCliHome &home);
    QStringList Import(const QString &home) const
    {
        return {QStringLiteral("import"), FWorkbook, QStringLiteral("--home"), home, QStringLiteral("--template"), QStringLiteral("2"),
                QStringLiteral("--range"), QStringLiteral("1")};
    }

    TCliHome FTemplate;
    QString FWorkbook;
};

void TCliConcurrencyTest::PrepareSchool(const TCliHome &home) const
{
    const TCliRun init = RunCli(QStringList{QStringLiteral("init"), QStringLiteral("--home"), home.Path(), QStringLiteral("--school"),
                                            QStringLiteral("示例学校"), QStringLiteral("--type"), QStringLiteral("04"), QStringLiteral("--year"),
                                            QStringLiteral("2025"), QStringLiteral("--demo"), QStringLiteral("20")}
                                + home.EngineArguments());
    QCOMPARE(init.ExitCode, 0);
    // Every demonstration student scored, so that a rollover may run; one class for the workbook.
    QCOMPARE(RunCli({QStringLiteral("grade"), QStringLiteral("--home"), home.Path(), QStringLiteral("--all")}).ExitCode, 0);
    TDBConnection db;
    home.Open(db);
    TSQLDB(&db).RunSQL(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(21, '2199', '测试班', 2025)"));
    TSQLDB(&db).RunSQL(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID, Class_ID, GroupNo, StuYear) Values(0, 21, '2199', 2025)"));
}

void TCliConcurrencyTest::initTestCase()
{
    PrepareSchool(FTemplate);
    if (QTest::currentTestFailed())
        return;

    TExcelObj x;
    for (int r = 0; r < FileRows; ++r) {
        const QStringList row{"21", "2199", "测试班", QStringLiteral("G11010120120101%1").arg(r, 4, 10, QLatin1Char('0')), "1",
                              r % 2 ? "李梅" : "张三", r % 2 ? "2" : "1", "2012-03-04", "北京市", "160", "50", "3000", "8.1",
                              "3′50", "10.2", "190", "5"};
        for (int c = 0; c < row.size(); ++c)
            x.SetCellValue(r + 2, c + 1, row.at(c));
    }
    FWorkbook = FTemplate.FilePath(QStringLiteral("students.xls"));
    x.SaveAs(FWorkbook);
}

QString TCliConcurrencyTest::NewHome(TCliHome &home) const
{
    if (home.IsOnServer()) {
        PrepareSchool(home);
        return home.Path();
    }
    QDir(home.Path()).mkpath(QStringLiteral("DataBase"));
    QFile::copy(FTemplate.DatabaseFile(), DatabaseOf(home.Path()));
    return home.Path();
}

void TCliConcurrencyTest::twoImportsAtOnce()
{
    TCliHome dir;
    const QString home = NewHome(dir);
    // Another installation holds the write lock while both imports read and check the file; both
    // then wait for it and store one after the other.
    TDBConnection other;
    dir.Open(other);
    QVERIFY(HoldWriteLock(other));
    auto first = StartCli(Import(home));
    auto second = StartCli(Import(home));
    QTest::qWait(3000);
    other.CommitTrans();
    const TCliRun runs[] = {Finish(*first), Finish(*second)};

    int stored = 0;
    for (const TCliRun &run : runs) {
        QVERIFY2(run.ExitCode == 0 || run.ExitCode == 3, qPrintable(run.Err));
        if (run.ExitCode == 3) {
            QCOMPARE(run.Json.value(QStringLiteral("outcome")).toString(), QStringLiteral("refused"));
            QVERIFY2(run.Err.contains(QStringLiteral("请重新导入")), qPrintable(run.Err));
        }
        stored += run.Json.value(QStringLiteral("students")).toInt();
    }
    QCOMPARE(stored, FileRows);
    TDBConnection db;
    dir.Open(db, TOpenMode::ReadOnly);
    QCOMPARE(Count(db, QStringLiteral("Select Count(*) From Stu_Main Where GroupNo = '2199'")), FileRows);
    QCOMPARE(Count(db, QStringLiteral("Select Count(*) From (Select StuNo From Stu_Main Group by StuNo Having Count(*) > 1) As Repeated")), 0);
    QCOMPARE(Count(db, QStringLiteral("Select Count(*) From STU_ObjectData A Where Not Exists (Select * From Stu_Main B Where B.Stu_ID = A.Stu_ID)")), 0);
}

void TCliConcurrencyTest::importWhileTheYearMovesOn()
{
    TCliHome dir;
    const QString home = NewHome(dir);
    // The import checks against 2025 while another installation closes the year: its class
    // moves to grade 22 of 2026.
    TDBConnection other;
    dir.Open(other);
    QVERIFY(HoldWriteLock(other));
    auto import = StartCli(Import(home));
    QTest::qWait(3000);
    TSQLDB(&other).Exec(QStringLiteral("Update Info Set CurYear = CurYear + 1"));
    TSQLDB(&other).Exec(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Select Class_ID + 1, GroupNo, GroupName, StuYear + 1 From Sys_GroupDefine Where StuYear = 2025"));
    TSQLDB(&other).Exec(QStringLiteral("Update Stu_Main Set Class_ID = Class_ID + 1"));
    other.CommitTrans();
    const TCliRun run = Finish(*import);

    // Refused under the lock (or, had it not checked yet, its check found no such class).
    QVERIFY2(run.ExitCode == 3 || run.ExitCode == 1, qPrintable(run.Err));
    if (run.ExitCode == 3)
        QVERIFY2(run.Err.contains(QStringLiteral("学年升级")), qPrintable(run.Err));
    QCOMPARE(Count(other, QStringLiteral("Select Count(*) From Stu_Main Where GroupNo = '2199'")), 0);
    QCOMPARE(Count(other, StudentsOutsideClasses), 0);
}

void TCliConcurrencyTest::importAndRolloverAtOnce()
{
    TCliHome dir;
    const QString home = NewHome(dir);
    auto rollover = StartCli({QStringLiteral("rollover"), QStringLiteral("--home"), home, QStringLiteral("--yes")});
    auto import = StartCli(Import(home));
    const TCliRun rolled = Finish(*rollover);
    const TCliRun imported = Finish(*import);

    // One of them ran; the other refused, waited for the first or failed with its reason.
    QVERIFY2(rolled.ExitCode == 0 || imported.ExitCode == 0, qPrintable(rolled.Err + imported.Err));
    QVERIFY2(rolled.ExitCode != 0 || imported.ExitCode != 0 || imported.Json.value(QStringLiteral("students")).toInt() == 0,
             qPrintable(imported.Err));
    for (const TCliRun &run : {rolled, imported})
        QVERIFY2(run.ExitCode == 0 || !run.Err.trimmed().isEmpty(), "a run failed without saying why");
    TDBConnection db;
    dir.Open(db, TOpenMode::ReadOnly);
    QCOMPARE(Count(db, StudentsOutsideClasses), 0);
    QCOMPARE(Count(db, QStringLiteral("Select Count(*) From (Select StuNo From Stu_Main Group by StuNo Having Count(*) > 1) As Repeated")), 0);
}

void TCliConcurrencyTest::everyCommandReportsTheLock()
{
    TCliHome dir;
    const QString home = NewHome(dir);
    // On the file the readers have a copy of their own, locked exclusively; on the server
    // nothing stops a reader, and they read beside the writers.
    TCliHome readDir;
    const QString readHome = dir.IsOnServer() ? home : NewHome(readDir);
    TDBConnection db;
    dir.Open(db, TOpenMode::ReadOnly);
    const QString stuNo = TSQLDB(&db).Open(QStringLiteral("Select Min(StuNo) From Stu_Main")).Value(0, 0).toString();
    const QString stuID = TSQLDB(&db).Open(QStringLiteral("Select Min(Stu_ID) From Stu_Main")).Value(0, 0).toString();
    db.Close();
    const QString records = dir.FilePath(QStringLiteral("records.txt"));
    {
        QFile file(records);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("0\n");
    }
    QString backup = dir.FilePath(QStringLiteral("copy.bak"));
    if (dir.IsOnServer()) {
        const TCliRun made = RunCli({QStringLiteral("backup"), QStringLiteral("--home"), FTemplate.Path()});
        QVERIFY2(made.ExitCode == 0, qPrintable(made.Err));
        backup = made.Json.value(QStringLiteral("backup")).toString();
    } else {
        QVERIFY(QFile::copy(FTemplate.DatabaseFile(), backup));
    }

    // Commands that write wait for another installation's write lock and then give up; commands
    // that only read are stopped by an exclusive lock.
    const QList<QStringList> writers{
        {"grade", "--all"}, {"import", FWorkbook, "--template", "2", "--range", "1"}, {"instrument", records, "--maker", "13", "--save"},
        {"delete", "--ids", stuID, "--yes"}, {"classes", "add", "--grade", "21", "--no", "2188", "--name", "新班"},
        {"users", "add", "赵老师"}, {"rollover", "--yes"}, {"restore", backup}};
    const QList<QStringList> readers{
        {"show", "--stuno", stuNo}, {"stats"}, {"classes"}, {"users"}, {"backup"}, {"envir", "check"},
        {"export", dir.FilePath(QStringLiteral("out.xls")), "--template", "2"}};

    TDBConnection writeLock;
    dir.Open(writeLock);
    QVERIFY(HoldWriteLock(writeLock));
    TDBConnection readLock;
    if (!dir.IsOnServer()) {
        readLock.Open(DatabaseOf(readHome));
        readLock.ExecScript(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    // The locks stay until every command has given up, so a short wait tells the same.
    constexpr int busyTimeoutMs = 500;
    std::vector<std::pair<QStringList, std::unique_ptr<QProcess>>> runs;
    for (const QStringList &command : writers)
        runs.emplace_back(command, StartCli(QStringList{command.first(), QStringLiteral("--home"), home} + command.mid(1), busyTimeoutMs));
    for (const QStringList &command : readers)
        runs.emplace_back(command, StartCli(QStringList{command.first(), QStringLiteral("--home"), readHome} + command.mid(1), busyTimeoutMs));
    const QString busy = dir.IsOnServer() ? QStringLiteral("另一台计算机正在修改相同的数据，请稍后再试。")
                                          : QStringLiteral("数据库正被其他程序使用，请稍后再试。");
    for (auto &[command, process] : runs) {
        const TCliRun run = Finish(*process);
        const QString what = command.join(QLatin1Char(' ')) + QStringLiteral(": ") + run.Err;
        if (dir.IsOnServer() && readers.contains(command)) {
            QVERIFY2(run.ExitCode != 4 && !run.Err.contains(busy), qPrintable(what));
            continue;
        }
        QVERIFY2(run.ExitCode == 4, qPrintable(what));
        QVERIFY2(run.Err.contains(busy), qPrintable(what));
    }
    if (!dir.IsOnServer())
        readLock.ExecScript(QStringLiteral("ROLLBACK"));
    writeLock.RollbackTrans();
}

void TCliConcurrencyTest::readAfterAKilledWriter()
{
    TCliHome dir;
    const QString home = NewHome(dir);
    if (dir.IsOnServer()) {
        ReadAfterAKilledWriterOnServer(dir);
        return;
    }
    const QString file = DatabaseOf(home);
    QTemporaryDir crashDir;
    QDir(crashDir.path()).mkpath(QStringLiteral("DataBase"));
    const QString crashed = DatabaseOf(crashDir.path());
    int students = 0;
    {
        // A writer whose changes no longer fit its cache has written pages into the file; the
        // file and its journal as they are at that moment are what a kill leaves behind.
        TDBConnection writer;
        writer.Open(file);
        students = Count(writer, QStringLiteral("Select Count(*) From Stu_Main"));
        writer.ExecScript(QStringLiteral("PRAGMA cache_size=10"));
        writer.BeginTrans();
        TSQLDB(&writer).Exec(QStringLiteral("Delete From Stu_Main"));
        TSQLDB(&writer).Exec(QStringLiteral("With Recursive N(I) As (Select 1 Union All Select I + 1 From N Where I < 3000) "
                                            "Insert Into Sys_Param(ParamName, ParamValue) Select 'X' || I, hex(randomblob(300)) From N"));
        QVERIFY(QFile::copy(file, crashed));
        QVERIFY(QFile::copy(file + QStringLiteral("-journal"), crashed + QStringLiteral("-journal")));
        writer.RollbackTrans();
    }
    QVERIFY(QFile(crashed).size() > QFile(file).size());   // the copy holds uncommitted pages

    // A command that only reads rolls the journal back and reads the last committed state.
    const TCliRun run = RunCli({QStringLiteral("stats"), QStringLiteral("--home"), crashDir.path()});
    QVERIFY2(run.ExitCode == 0, qPrintable(run.Err));
    QVERIFY(!QFile::exists(crashed + QStringLiteral("-journal")));
    TDBConnection db;
    db.Open(crashed, TOpenMode::ReadOnly);
    QCOMPARE(Count(db, QStringLiteral("Select Count(*) From Stu_Main")), students);
    QCOMPARE(Count(db, QStringLiteral("Select Count(*) From Sys_Param Where ParamName Like 'X%'")), 0);
    QCOMPARE(TSQLDB(&db).Open(QStringLiteral("PRAGMA integrity_check")).Value(0, 0).toString(), QStringLiteral("ok"));
}

// The server rolls back the transaction of a client that went away: a writer that deleted every
// student and was gone before it committed leaves the last committed state to the next reader.
void TCliConcurrencyTest::ReadAfterAKilledWriterOnServer(const TCliHome &home)
{
    TDBConnection db;
    home.Open(db, TOpenMode::ReadOnly);
    const int students = Count(db, QStringLiteral("Select Count(*) From Stu_Main"));
    QVERIFY(students > 0);
    {
        TDBConnection writer;
        home.Open(writer);
        writer.BeginTrans();
        TSQLDB(&writer).Exec(QStringLiteral("Delete From Stu_Main"));
        TSQLDB(&writer).Exec(QStringLiteral("Insert Into Sys_Param(ParamName, ParamValue) Values('X1', 'uncommitted')"));
        QCOMPARE(Count(writer, QStringLiteral("Select Count(*) From Stu_Main")), 0);
    }   // the connection dropped, its transaction open
    const TCliRun run = RunCli({QStringLiteral("stats"), QStringLiteral("--home"), home.Path()});
    QVERIFY2(run.ExitCode == 0, qPrintable(run.Err));
    QCOMPARE(Count(db, QStringLiteral("Select Count(*) From Stu_Main")), students);
    QCOMPARE(Count(db, QStringLiteral("Select Count(*) From Sys_Param Where ParamName Like 'X%'")), 0);
}

QTEST_GUILESS_MAIN(TCliConcurrencyTest)
#include "tst_cli_concurrency.moc"
