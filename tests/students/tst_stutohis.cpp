// The school-year rollover: its checks, the copy into history, the grade moves and removals, the
// classes and rights of the new year, a refused second run, a failure part-way that leaves the
// database as it was, and the window.

#include "core/utBackup.h"
#include "core/utDBConnection.h"
#include "core/utSQLDB.h"
#include "core/utUserDialogs.h"
#include "students/utStuToHISCore.h"
#include "students/ui/utStuToHIS.h"
#include "support/TTestHome.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Returns the first cell of the first row as an int; it is used for single values such as CurYear
// and TotalNum as well as for counts.
int Count(TDM &session, const QString &sql, const QVariantList &params = {})
{
    return session.Open(sql, params).Value(0, 0).toInt();
}

// Adds the student with one value row (Object_ID 1, 140.5) and a total result 99 equal to total.
// Name and StuNo are built from the id as 学生<id> and G<id>, which the refusal messages quote.
void AddStudent(TDM &session, int id, int grade, double total, const QString &groupNo = QStringLiteral("1"))
{
    session.Exec(QStringLiteral("Insert Into Stu_Main (Stu_ID, StuName, Class_ID, GroupNo, GroupName, Sex, Birthday, Nation_ID, StuNo, Address, "
                           "CreateDate, AreaCode, IDCardNo, AddNum, TotalNum, TotalText, TotalCode) Values (:Param0, :Param1, :Param2, :Param3, "
                           "'一班', '男', '2014-05-01 00:00:00', 1, :Param4, '北京', '2024-09-01 08:00:00', '110000', '', 2, :Param5, '良好', '02')"),
            QVariantList{id, QStringLiteral("学生%1").arg(id), grade, groupNo, QStringLiteral("G%1").arg(id), total});
    session.Exec(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(:Param0, 1, 140.5, 1)"), QVariantList{id});
    session.Exec(QStringLiteral("Insert Into STU_ResultData(STU_ID, Result_ID, ResultValue, ResultCode, ResultText, ObjectValue, ObjectType, AddValue, AddNum) "
                           "Values(:Param0, 99, :Param1, '02', '良好', NULL, 99, 0, 2)"),
            QVariantList{id, total});
}

// Defines the class for that year and grants it to User_ID 0, the user the rights test treats as
// the administrator.
void AddClass(TDM &session, int grade, const QString &groupNo, int year)
{
    session.Exec(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID,GroupNo,GroupName,StuYear) Values(:Param0,:Param1,'一班',:Param2)"),
            QVariantList{grade, groupNo, year});
    session.Exec(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID,Class_ID,GroupNo,StuYear) Values(0,:Param0,:Param1,:Param2)"),
            QVariantList{grade, groupNo, year});
}

// Every row of every table, in a fixed order: two equal dumps are two equal databases.
QStringList Dump(TDM &session)
{
    QStringList lines;
    // Tables come in the order TableNames gives. Each row is written as text with a <null> marker,
    // so a null and an empty string differ.
    for (const QString &table : session.ADOConn.TableNames()) {
        const TDataSet rows = session.Open(QStringLiteral("Select * From %1").arg(table));
        QStringList tableLines;
        for (const QVariantList &row : rows.Rows()) {
            QStringList cells;
            for (const QVariant &cell : row)
                cells.append(cell.isNull() ? QStringLiteral("<null>") : cell.toString());
            tableLines.append(table + QLatin1Char('|') + cells.join(QLatin1Char('|')));
        }
        // Rows are sorted within each table, so the order in which Select returns them does not
        // matter.
        tableLines.sort();
        lines += tableLines;
    }
    return lines;
}

} // namespace

class TestStuToHIS : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FHome = std::make_unique<TTestHome>(); }
    void cleanupTestCase() { FHome.reset(); }
    void init()
    {
        // Each test starts from the same year with no students, classes, history or rights.
        for (const char *table : {"Stu_Main", "STU_ObjectData", "STU_ResultData", "His_Main", "His_Year", "HIS_ObjectData",
                                  "HIS_ResultData", "Sys_GroupDefine", "Sys_UserGroupDefine", "Sys_UserFuncDefine"})
            FHome->Dm.Exec(QStringLiteral("Delete From ") + QLatin1String(table));
        // The year is set in Info and then reloaded, so Dm.CurYear also reads 2025.
        FHome->Dm.Exec(QStringLiteral("Update Info Set CurYear = 2025"));
        FHome->Dm.LoadSchoolYear();
        FHome->Dialogs.Reset();
    }

    void refusedChecks_data();
    void refusedChecks();
    void movesTheYear();
    void personInHistoryKeepsEarlierData();
    void secondRolloverRefused();
    void classesAndRightsOfTheNewYear();
    void failurePartWayChangesNothing();
    void noRolloverWithoutBackup();
    void windowRunsAndLogs();
    void windowRefusalKeepsItOpen();

private:
    // Runs the rollover core directly, without the window, and with a progress object that reports
    // nothing.
    TRolloverOutcome Run()
    {
        TNullProgress progress;
        return TStuToHIS::Run(FHome->Dm, progress);
    }

    std::unique_ptr<TTestHome> FHome;
};

void TestStuToHIS::refusedChecks_data()
{
    QTest::addColumn<QVector<double>>("totals");
    QTest::addColumn<bool>("history");
    QTest::addColumn<QStringList>("refusals");
    // Each column is an input of the check: the totals of the students (all in grade 15), whether
    // a 2025 history row exists, and the refusal lines expected in the log.
    const QString none = QStringLiteral("没有学生信息，升级过程终止。");
    // The refusal counts the unscored students and names the first ten by class and student number.
    const auto unscored = [](const QString &list) {
        return QStringLiteral("有学生未评分，升级过程终止。") + list + QStringLiteral("。");
    };
    const QString again = QStringLiteral("本年度已经生成升级数据，不能重复升级！升级过程终止。");
    QTest::newRow("no students") << QVector<double>{} << false << QStringList{none};
    // A total of -1 marks a student as unscored, so only student 2 is named here.
    QTest::newRow("one unscored") << QVector<double>{80, -1, 95} << false
                                  << QStringList{unscored(QStringLiteral("有 1 名学生未评分：五年级 一班 学生2"))};
    QTest::newRow("history of the year") << QVector<double>{80} << true << QStringList{again};
    // Refusals accumulate: each failed check adds its own line, and the run stops only after all
    // checks.
    QTest::newRow("all three") << QVector<double>{} << true << QStringList{none, again};
    QTest::newRow("two of them") << QVector<double>{-1} << true
                                 << QStringList{unscored(QStringLiteral("有 1 名学生未评分：五年级 一班 学生1")), again};
    // Twelve unscored students are counted, but only ten are listed, then the list ends with 等.
    // They are ordered by StuNo as text (G1, G10, G11, G12, G2 and so on), which gives this order.
    QTest::newRow("twelve unscored") << QVector<double>(12, -1) << false
                                     << QStringList{unscored(QStringLiteral("有 12 名学生未评分：五年级 一班 学生1，五年级 一班 学生10，"
                                                                            "五年级 一班 学生11，五年级 一班 学生12，五年级 一班 学生2，"
                                                                            "五年级 一班 学生3，五年级 一班 学生4，五年级 一班 学生5，"
                                                                            "五年级 一班 学生6，五年级 一班 学生7等"))};
}

void TestStuToHIS::refusedChecks()
{
    QFETCH(QVector<double>, totals);
    QFETCH(bool, history);
    QFETCH(QStringList, refusals);
    for (int i = 0; i < totals.size(); ++i)
        AddStudent(FHome->Dm, i + 1, 15, totals.at(i));
    if (history)
        FHome->Dm.Exec(QStringLiteral("Insert Into His_Year (Stu_ID, StuYear, Class_ID, TotalNum) Values (99, 2025, 11, 80)"));
    const QStringList before = Dump(FHome->Dm);
    const TRolloverOutcome outcome = Run();
    QCOMPARE(outcome.Kind, TRolloverOutcome::Refused);
    // After the backup lines, the check's start line and a blank line come first; the refusal
    // lines follow.
    QCOMPARE(outcome.Log, QStringList({QStringLiteral("正在备份数据..."), QStringLiteral("备份数据完成."), QStringLiteral("正在执行数据检查..."),
                                       QString()}) + refusals);
    // The backup is written before the checks, so even a refused run leaves a file whose name ends
    // with the expected suffix.
    QVERIFY(QFile::exists(outcome.BackupFile));
    QVERIFY(QFileInfo(outcome.BackupFile).fileName().endsWith(QStringLiteral(" 学生升级前备份.bak")));
    // A refusal changes no row anywhere, and the year stays 2025.
    QCOMPARE(Dump(FHome->Dm), before);
    QCOMPARE(FHome->Dm.CurYear, 2025);
}

// Four students in grades 16, 15, 44 and 41: two leave the school and two move up a grade.
void TestStuToHIS::movesTheYear()
{
    AddStudent(FHome->Dm, 1, 16, 90);
    AddStudent(FHome->Dm, 2, 15, 70, QStringLiteral("1501"));
    AddStudent(FHome->Dm, 3, 44, 85);
    AddStudent(FHome->Dm, 4, 41, 62);
    const TRolloverOutcome outcome = Run();
    QCOMPARE(outcome.Kind, TRolloverOutcome::Committed);
    // Students counts every student copied into history, not only those who move up.
    QCOMPARE(outcome.Students, 4);
    QCOMPARE(outcome.Log, (QStringList{
        QStringLiteral("正在备份数据..."), QStringLiteral("备份数据完成."), QStringLiteral("正在执行数据检查..."), QString(), QString(),
        QStringLiteral("数据检查完成。"), QString(), QStringLiteral("正在执行学生基本信息转入..."), QStringLiteral("学生基本信息转入完成."),
        QStringLiteral("正在执行学生年级信息转入..."), QStringLiteral("学生年级信息转入完成."), QStringLiteral("正在执行学生测试信息转入..."),
        QStringLiteral("学生测试信息转入完成."), QStringLiteral("正在执行学生成绩信息转入..."), QStringLiteral("学生成绩信息转入完成."),
        QStringLiteral("正在更新学生年级信息..."), QStringLiteral("学生年级信息更新完成."), QStringLiteral("正在更新学生测试及成绩信息..."),
        QStringLiteral("学生测试及成绩信息更新完成."), QStringLiteral("正在升级班级定义信息..."), QStringLiteral("班级定义信息升级完成。"),
        QStringLiteral("正在升级功能权限信息..."), QStringLiteral("功能权限信息升级完成。"), QStringLiteral("正在保存升级后的所有信息..."),
        QStringLiteral("保存完成.")}));

    // Everyone is in history under 2025, with values and results.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From His_Main")), 4);
    const TDataSet person = FHome->Dm.Open(QStringLiteral("Select * From His_Main Where Stu_ID = 1"));
    QCOMPARE(person.AsString(QStringLiteral("StuName")), QStringLiteral("学生1"));
    QCOMPARE(person.AsString(QStringLiteral("StuNo")), QStringLiteral("G1"));
    QCOMPARE(person.AsString(QStringLiteral("AreaCode")), QStringLiteral("110000"));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From His_Year Where StuYear = 2025")), 4);
    const TDataSet year = FHome->Dm.Open(QStringLiteral("Select * From His_Year Where Stu_ID = 2"));
    QCOMPARE(year.AsInteger(QStringLiteral("Class_ID")), 15);
    QCOMPARE(year.AsString(QStringLiteral("GroupNo")), QStringLiteral("1501"));
    QCOMPARE(year.AsString(QStringLiteral("GroupName")), QStringLiteral("一班"));
    QCOMPARE(year.AsFloat(QStringLiteral("TotalNum")), 70.0);
    QCOMPARE(year.AsFloat(QStringLiteral("AddNum")), 2.0);
    QCOMPARE(year.AsString(QStringLiteral("TotalCode")), QStringLiteral("02"));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From HIS_ObjectData Where StuYear = 2025 and Object_ID = 1 and ObjectValue = 140.5")), 4);
    const TDataSet result = FHome->Dm.Open(QStringLiteral("Select * From HIS_ResultData Where Stu_ID = 2"));
    QCOMPARE(result.AsString(QStringLiteral("ResultText")), QStringLiteral("良好"));
    QCOMPARE(result.AsString(QStringLiteral("ResultCode")), QStringLiteral("02"));
    QCOMPARE(result.AsFloat(QStringLiteral("AddNum")), 2.0);

    // Grades 16 and 44 left; 15 became 16 and 41 became 42 in their classes, not scored, no values.
    const TDataSet rest = FHome->Dm.Open(QStringLiteral("Select * From Stu_Main Order by Stu_ID"));
    QCOMPARE(rest.RecordCount(), 2);
    QCOMPARE(rest.Value(0, QStringLiteral("Stu_ID")).toInt(), 2);
    QCOMPARE(rest.Value(0, QStringLiteral("Class_ID")).toInt(), 16);
    QCOMPARE(rest.Value(0, QStringLiteral("GroupNo")).toString(), QStringLiteral("1501"));
    QCOMPARE(rest.Value(0, QStringLiteral("GroupName")).toString(), QStringLiteral("一班"));
    // Moved students start the new year unscored: TotalNum is -1, AddNum 0 and TotalText empty.
    QCOMPARE(rest.Value(0, QStringLiteral("TotalNum")).toDouble(), -1.0);
    QCOMPARE(rest.Value(0, QStringLiteral("AddNum")).toDouble(), 0.0);
    QVERIFY(rest.Value(0, QStringLiteral("TotalText")).toString().isEmpty());
    QCOMPARE(rest.Value(1, QStringLiteral("Class_ID")).toInt(), 42);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ObjectData")), 0);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData")), 0);

    // The year moves to 2026 both in Info and in the loaded session.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select CurYear From Info")), 2026);
    QCOMPARE(FHome->Dm.CurYear, 2026);
    QVERIFY(FHome->Dm.IsCurrentYear());
}

// His_Main already holds this person under an old name. The rollover keeps that row and only adds
// a 2025 row to His_Year next to the 2024 one.
void TestStuToHIS::personInHistoryKeepsEarlierData()
{
    AddStudent(FHome->Dm, 1, 12, 80);
    FHome->Dm.Exec(QStringLiteral("Insert Into His_Main (Stu_ID, StuName, Sex, StuNo) Values (1, '旧名', '男', 'OLD')"));
    FHome->Dm.Exec(QStringLiteral("Insert Into His_Year (Stu_ID, StuYear, Class_ID, TotalNum) Values (1, 2024, 11, 75)"));
    QCOMPARE(Run().Kind, TRolloverOutcome::Committed);
    QCOMPARE(FHome->Dm.Open(QStringLiteral("Select StuName From His_Main Where Stu_ID = 1")).Value(0, 0).toString(), QStringLiteral("旧名"));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From His_Year Where Stu_ID = 1")), 2);
}

void TestStuToHIS::secondRolloverRefused()
{
    AddStudent(FHome->Dm, 1, 12, 80);
    QCOMPARE(Run().Kind, TRolloverOutcome::Committed);
    // Right after: everyone is unscored.
    TRolloverOutcome again = Run();
    QCOMPARE(again.Kind, TRolloverOutcome::Refused);
    QCOMPARE(again.Log.last(), QStringLiteral("有学生未评分，升级过程终止。有 1 名学生未评分：三年级 一班 学生1。"));
    // The year counter set back and the students scored: the history of the year refuses it.
    FHome->Dm.Exec(QStringLiteral("Update Info Set CurYear = 2025"));
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 80"));
    FHome->Dm.LoadSchoolYear();
    const QStringList before = Dump(FHome->Dm);
    again = Run();
    QCOMPARE(again.Kind, TRolloverOutcome::Refused);
    QCOMPARE(again.Log.last(), QStringLiteral("本年度已经生成升级数据，不能重复升级！升级过程终止。"));
    // The check against the year's history alone is enough to leave the database unchanged.
    QCOMPARE(Dump(FHome->Dm), before);
}

void TestStuToHIS::classesAndRightsOfTheNewYear()
{
    // One class and one student per grade, with GroupNo equal to the grade followed by 01.
    for (int grade : {11, 15, 16, 21, 23, 44}) {
        const QString no = QString::number(grade) + QStringLiteral("01");
        AddClass(FHome->Dm, grade, no, 2025);
        AddStudent(FHome->Dm, grade, grade, 80, no);
    }
    // A teacher with class and function rights of 2025; a class of another year.
    FHome->Dm.Exec(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID,Class_ID,GroupNo,StuYear) Values(5, 11, '1101', 2025)"));
    FHome->Dm.Exec(QStringLiteral("Insert Into Sys_UserFuncDefine(User_ID,FuncCode,FuncName,StuYear) Values(5, 'UTSTUGRADE', '学生评分', 2025)"));
    FHome->Dm.Exec(QStringLiteral("Insert Into Sys_UserFuncDefine(User_ID,FuncCode,FuncName,StuYear) Values(5, 'UTSTUADD', '学生新增', 2024)"));
    // A 2024 class, which must not be carried into 2026.
    AddClass(FHome->Dm, 13, QStringLiteral("1301"), 2024);
    QCOMPARE(Run().Kind, TRolloverOutcome::Committed);

    const TDataSet classes = FHome->Dm.Open(QStringLiteral("Select Class_ID, GroupNo From Sys_GroupDefine Where StuYear = 2026 Order by Class_ID"));
    // Three classes reach 2026: 11 becomes 12 and keeps GroupNo 1101, 15 becomes 16, and 21
    // becomes 22. The classes of 16, 23 and 44 do not reach it, and neither does the 2024 class.
    QCOMPARE(classes.RecordCount(), 3);
    QCOMPARE(classes.Value(0, 0).toInt(), 12);
    QCOMPARE(classes.Value(0, 1).toString(), QStringLiteral("1101"));
    QCOMPARE(classes.Value(1, 0).toInt(), 16);
    QCOMPARE(classes.Value(2, 0).toInt(), 22);
    // Every moved class is granted to the administrator in the new year, and every moved
    // student's class is one of them.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_UserGroupDefine Where User_ID = 0 and StuYear = 2026")), 3);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main A Where not exists (Select * From Sys_UserGroupDefine B Where B.User_ID = 0 "
                                  "and B.StuYear = 2026 and B.Class_ID = A.Class_ID and B.GroupNo = A.GroupNo)")), 0);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_MainRights Where User_ID = 0 and StuYear = 2026")), 3);
    // The teacher's class rights are not carried over; the function rights of 2025 are.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_UserGroupDefine Where User_ID = 5 and StuYear = 2026")), 0);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_UserFuncDefine Where User_ID = 5 and StuYear = 2026 and FuncCode = 'UTSTUGRADE'")), 1);
    // Only the 2025 function right is carried over, so the 2024 one adds nothing.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_UserFuncDefine Where StuYear = 2026")), 1);
}

void TestStuToHIS::failurePartWayChangesNothing()
{
    AddClass(FHome->Dm, 11, QStringLiteral("1101"), 2025);
    AddStudent(FHome->Dm, 1, 11, 80, QStringLiteral("1101"));
    AddStudent(FHome->Dm, 2, 16, 90);
    FHome->Dm.Exec(QStringLiteral("Insert Into Sys_UserFuncDefine(User_ID,FuncCode,FuncName,StuYear) Values(5, 'UTSTUGRADE', '学生评分', 2025)"));
    // The last statement of the run fails.
    FHome->RefuseWrites(QStringLiteral("FailYear"), QStringLiteral("Info"), QStringLiteral("Update"), QStringLiteral("year locked"));
    const QStringList before = Dump(FHome->Dm);
    const TRolloverOutcome outcome = Run();
    // Writes are allowed again before any assert, so a failing assert cannot leave later tests
    // with a refused Info.
    FHome->AllowWrites(QStringLiteral("FailYear"), QStringLiteral("Info"));
    QCOMPARE(outcome.Kind, TRolloverOutcome::Failed);
    QVERIFY2(outcome.FailureMessage.contains(QStringLiteral("year locked")), qPrintable(outcome.FailureMessage));
    QCOMPARE(outcome.Log.last(), QStringLiteral("正在保存升级后的所有信息..."));
    QCOMPARE(Dump(FHome->Dm), before);
    QCOMPARE(FHome->Dm.CurYear, 2025);
    // The failed run must also leave no transaction open on the connection.
    QVERIFY(!FHome->Dm.ADOConn.InTransaction());
}

void TestStuToHIS::noRolloverWithoutBackup()
{
    AddStudent(FHome->Dm, 1, 11, 80);
    // A file where the backup folder should be: the copy cannot be written.
    const QString folder = BackupFolder();
    const QString aside = folder + QStringLiteral(".aside");
    // The real backup folder is moved aside, and a plain file takes its name.
    QDir().rename(folder, aside);
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QStringList before = Dump(FHome->Dm);
    const TRolloverOutcome outcome = Run();
    // The folder is restored before the asserts for the same reason writes are re-allowed above.
    QFile::remove(folder);
    QDir().rename(aside, folder);
    QCOMPARE(outcome.Kind, TRolloverOutcome::Refused);
    // A failed backup stops the run before any check, so the log ends after two lines.
    QCOMPARE(outcome.Log, (QStringList{QStringLiteral("正在备份数据..."), QStringLiteral("备份数据失败，升级过程终止。")}));
    QCOMPARE(Dump(FHome->Dm), before);
}

void TestStuToHIS::windowRunsAndLogs()
{
    AddStudent(FHome->Dm, 1, 11, 80);
    TfmStuToHIS w(FHome->Dm);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("学年度升级"));
    // The first confirmation is answered no: the question is recorded, nothing is logged and the
    // year stays 2025.
    FHome->Dialogs.Answers.enqueue(false);
    w.btnOK->click();
    QCOMPARE(FHome->Dialogs.Questions, QStringList{QStringLiteral("是否确定要对全部学生执行升级？")});
    QVERIFY(w.Memo->toPlainText().isEmpty());
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select CurYear From Info")), 2025);

    // The second click finds no queued answer; the test expects the run to go ahead and the dialog
    // to be accepted.
    w.btnOK->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(w.Memo->toPlainText().startsWith(QStringLiteral("正在备份数据...\n备份数据完成.\n正在执行数据检查...")));
    QVERIFY(w.Memo->toPlainText().endsWith(QStringLiteral("保存完成.")));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select CurYear From Info")), 2026);
    QVERIFY(!QDir(BackupFolder()).entryList({QStringLiteral("*学生升级前备份.bak")}).isEmpty());
}

void TestStuToHIS::windowRefusalKeepsItOpen()
{
    // A TotalNum of -1 makes the check refuse the run.
    AddStudent(FHome->Dm, 1, 11, -1);
    TfmStuToHIS w(FHome->Dm);
    w.show();
    w.btnOK->click();
    QVERIFY(w.isVisible());
    QVERIFY(w.btnOK->isEnabled());
    QVERIFY(w.Memo->toPlainText().endsWith(QStringLiteral("有学生未评分，升级过程终止。有 1 名学生未评分：一年级 一班 学生1。")));
    // The refusal appears only in the Memo, and the window stays open with OK enabled, so the user
    // can retry.
    QVERIFY(FHome->Dialogs.Hints.isEmpty());   // checks are logged, not shown in boxes
    // Count returns the stored TotalNum here, which is still -1.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select TotalNum From Stu_Main")), -1);
}

// The window tests need a GUI application, unlike the grading tests.
QTEST_MAIN(TestStuToHIS)
#include "tst_stutohis.moc"
