// Several installations on one database file at once, as separate processes: two imports of one
// workbook, an import against a rollover, every command against a lock held by another
// installation, and a read after a writer was killed in the middle of its transaction.

#include "core/utDBConnection.h"
#include "core/utSQLDB.h"
#include "sheets/N16ExcelObj.h"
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
    // A copy of the prepared installation in a folder of its own.
    QString NewHome(QTemporaryDir &dir) const;
    QStringList Import(const QString &home) const
    {
        return {QStringLiteral("import"), FWorkbook, QStringLiteral("--home"), home, QStringLiteral("--template"), QStringLiteral("2"),
                QStringLiteral("--range"), QStringLiteral("1")};
    }

    QTemporaryDir FTemplate;
    QString FWorkbook;
};

void TCliConcurrencyTest::initTestCase()
{
    const TCliRun init = RunCli({QStringLiteral("init"), QStringLiteral("--home"), FTemplate.path(), QStringLiteral("--school"),
                                 QStringLiteral("示例学校"), QStringLiteral("--type"), QStringLiteral("04"), QStringLiteral("--year"),
                                 QStringLiteral("2025"), QStringLiteral("--demo"), QStringLiteral("20")});
    QCOMPARE(init.ExitCode, 0);
    // Every demonstration student scored, so that a rollover may run; one class for the workbook.
    QCOMPARE(RunCli({QStringLiteral("grade"), QStringLiteral("--home"), FTemplate.path(), QStringLiteral("--all")}).ExitCode, 0);
    TDBConnection db;
    db.Open(DatabaseOf(FTemplate.path()));
    TSQLDB(&db).RunSQL(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(21, '2199', '测试班', 2025)"));
    TSQLDB(&db).RunSQL(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID, Class_ID, GroupNo, StuYear) Values(0, 21, '2199', 2025)"));

    TExcelObj x;
    for (int r = 0; r < FileRows; ++r) {
        const QStringList row{"21", "2199", "测试班", QStringLiteral("G11010120120101%1").arg(r, 4, 10, QLatin1Char('0')), "1",
                              r % 2 ? "李梅" : "张三", r % 2 ? "2" : "1", "2012-03-04", "北京市", "160", "50", "3000", "8.1",
                              "3′50", "10.2", "190", "5"};
        for (int c = 0; c < row.size(); ++c)
            x.SetCellValue(r + 2, c + 1, row.at(c));
    }
    FWorkbook = FTemplate.filePath(QStringLiteral("students.xls"));
    x.SaveAs(FWorkbook);
}

QString TCliConcurrencyTest::NewHome(QTemporaryDir &dir) const
{
    QDir(dir.path()).mkpath(QStringLiteral("DataBase"));
    QFile::copy(DatabaseOf(FTemplate.path()), DatabaseOf(dir.path()));
    return dir.path();
}

void TCliConcurrencyTest::twoImportsAtOnce()
{
    QTemporaryDir dir;
    const QString home = NewHome(dir);
    // Another installation holds the write lock while both imports read and check the file; both
    // then wait for it and store one after the other.
    TDBConnection other;
    other.Open(DatabaseOf(home));
    other.BeginTrans();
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
    db.Open(DatabaseOf(home), TOpenMode::ReadOnly);
    QCOMPARE(Count(db, QStringLiteral("Select Count(*) From Stu_Main Where GroupNo = '2199'")), FileRows);
    QCOMPARE(Count(db, QStringLiteral("Select Count(*) From (Select StuNo From Stu_Main Group by StuNo Having Count(*) > 1)")), 0);
    QCOMPARE(Count(db, QStringLiteral("Select Count(*) From STU_ObjectData A Where Not Exists (Select * From Stu_Main B Where B.Stu_ID = A.Stu_ID)")), 0);
}

void TCliConcurrencyTest::importWhileTheYearMovesOn()
{
    QTemporaryDir dir;
    const QString home = NewHome(dir);
    // The import checks against 2025 while another installation closes the year: its class
    // moves to grade 22 of 2026.
    TDBConnection other;
    other.Open(DatabaseOf(home));
    other.BeginTrans();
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
    QTemporaryDir dir;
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
    db.Open(DatabaseOf(home), TOpenMode::ReadOnly);
    QCOMPARE(Count(db, StudentsOutsideClasses), 0);
    QCOMPARE(Count(db, QStringLiteral("Select Count(*) From (Select StuNo From Stu_Main Group by StuNo Having Count(*) > 1)")), 0);
}

void TCliConcurrencyTest::everyCommandReportsTheLock()
{
    QTemporaryDir dir;
    const QString home = NewHome(dir);
    QTemporaryDir readDir;
    const QString readHome = NewHome(readDir);
    TDBConnection db;
    db.Open(DatabaseOf(home), TOpenMode::ReadOnly);
    const QString stuNo = TSQLDB(&db).Open(QStringLiteral("Select Min(StuNo) From Stu_Main")).Value(0, 0).toString();
    const QString stuID = TSQLDB(&db).Open(QStringLiteral("Select Min(Stu_ID) From Stu_Main")).Value(0, 0).toString();
    db.Close();
    const QString records = dir.filePath(QStringLiteral("records.txt"));
    {
        QFile file(records);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("0\n");
    }
    const QString backup = dir.filePath(QStringLiteral("copy.bak"));
    QVERIFY(QFile::copy(DatabaseOf(FTemplate.path()), backup));

    // Commands that write wait for another installation's write lock and then give up; commands
    // that only read are stopped by an exclusive lock.
    const QList<QStringList> writers{
        {"grade", "--all"}, {"import", FWorkbook, "--template", "2", "--range", "1"}, {"instrument", records, "--maker", "13", "--save"},
        {"delete", "--ids", stuID, "--yes"}, {"classes", "add", "--grade", "21", "--no", "2188", "--name", "新班"},
        {"users", "add", "赵老师"}, {"rollover", "--yes"}, {"restore", backup}};
    const QList<QStringList> readers{
        {"show", "--stuno", stuNo}, {"stats"}, {"classes"}, {"users"}, {"backup"}, {"envir", "check"},
        {"export", dir.filePath(QStringLiteral("out.xls")), "--template", "2"}};

    TDBConnection writeLock;
    writeLock.Open(DatabaseOf(home));
    writeLock.BeginTrans();
    TDBConnection readLock;
    readLock.Open(DatabaseOf(readHome));
    readLock.ExecScript(QStringLiteral("BEGIN EXCLUSIVE"));
    // The locks stay until every command has given up, so a short wait tells the same.
    constexpr int busyTimeoutMs = 500;
    std::vector<std::pair<QStringList, std::unique_ptr<QProcess>>> runs;
    for (const QStringList &command : writers)
        runs.emplace_back(command, StartCli(QStringList{command.first(), QStringLiteral("--home"), home} + command.mid(1), busyTimeoutMs));
    for (const QStringList &command : readers)
        runs.emplace_back(command, StartCli(QStringList{command.first(), QStringLiteral("--home"), readHome} + command.mid(1), busyTimeoutMs));
    for (auto &[command, process] : runs) {
        const TCliRun run = Finish(*process);
        const QString what = command.join(QLatin1Char(' ')) + QStringLiteral(": ") + run.Err;
        QVERIFY2(run.ExitCode == 4, qPrintable(what));
        QVERIFY2(run.Err.contains(QStringLiteral("数据库正被其他程序使用，请稍后再试。")), qPrintable(what));
    }
    readLock.ExecScript(QStringLiteral("ROLLBACK"));
    writeLock.RollbackTrans();
}

void TCliConcurrencyTest::readAfterAKilledWriter()
{
    QTemporaryDir dir;
    const QString home = NewHome(dir);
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

QTEST_GUILESS_MAIN(TCliConcurrencyTest)
#include "tst_cli_concurrency.moc"
