// The list fillers of TStuPub and the batch deletions without a window: what the lists show, which
// students a deletion reaches through the class rights, a failing deletion that stores nothing, and
// the command line's delete.

#include "support/TTestHome.h"

#include "core/utBackup.h"
#include "core/utDBConnection.h"
#include "core/utPubClass.h"
#include "core/utSQLDB.h"
#include "core/utUserClass.h"
#include "core/utUserManageCore.h"
#include "main/utBatchActions.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

constexpr int Year = 2025;

// Runs the query and returns the first cell of its first row as an int. It serves both Count(*)
// and Min(...) queries. A null cell, as Min gives when no row matches, reads as 0.
int Count(TDM &session, const QString &sql, const QVariantList &params = {})
{
    return session.Open(sql, params).Value(0, 0).toInt();
}

// Counts the whole Stu_Main table. The tests take it before and after a deletion to see how many
// students went.
int Students(TDM &session)
{
    return Count(session, QStringLiteral("Select Count(*) From Stu_Main"));
}

// With no groupNo it counts one grade by Class_ID, for example 11. With a groupNo such as "1101"
// it narrows the count to that single class inside the grade.
int StudentsOf(TDM &session, int grade, const QString &groupNo = QString())
{
    if (groupNo.isEmpty())
        return Count(session, QStringLiteral("Select Count(*) From Stu_Main Where Class_ID = :Param0"), {grade});
    return Count(session, QStringLiteral("Select Count(*) From Stu_Main Where Class_ID = :Param0 and GroupNo = :Param1"), {grade, groupNo});
}

// Returns the lowest STU_ID of a class, chosen by its group number alone, so "1101" and "1201"
// pick students of different grades.
int FirstStudentOf(TDM &session, const QString &groupNo)
{
    return Count(session, QStringLiteral("Select Min(STU_ID) From Stu_Main Where GroupNo = :Param0"), {groupNo});
}

// Creates a user named Teacher and grants it each listed class for Year in Sys_UserGroupDefine.
// The grade is taken from the first two digits of the group number, so "1101" is stored with
// Class_ID 11, matching the students' own Class_ID. Tests put the returned ID into UserID to act
// as this teacher, or name it on the command line.
int AddTeacher(TDM &session, const QStringList &groupNos)
{
    const int userID = TUserManage::AddUser(session, QStringLiteral("Teacher"));
    for (const QString &groupNo : groupNos)
        session.Exec(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID,Class_ID,GroupNo,StuYear) Values(:Param0,:Param1,:Param2,:Param3)"),
                QVariantList{userID, groupNo.left(2).toInt(), groupNo, Year});
    return userID;
}

// Writes one result row straight into STU_ResultData, with ResultCode '04' and zero object and add
// values. value and text go to ResultValue and ResultText, and type goes to ObjectType. This lets
// a test build a result list without running the grading.
void SetResult(TDM &session, int stuID, int resultID, const QVariant &value, const QString &text, int type)
{
    session.Exec(QStringLiteral("Insert Into STU_ResultData(STU_ID, Result_ID, ResultValue, ResultCode, ResultText, ObjectValue, ObjectType, AddValue, AddNum) "
                           "Values(:Param0,:Param1,:Param2,'04',:Param3,0,:Param4,0,0)"),
            QVariantList{stuID, resultID, value, text, type});
}

// What a command-line run leaves behind: its exit code, its standard output read as a JSON object,
// and its standard error as text.
struct TCliRun {
    int ExitCode = -1;
    QJsonObject Json;
    QString Err;
};

// Starts the program at the build-time path QUELLARY_CLI_PATH and waits at most 60000 ms for it.
// Standard output that is not a JSON object leaves Json empty, so a failing run is checked through
// ExitCode and Err.
TCliRun RunCli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUELLARY_CLI_PATH), arguments);
    // Closing standard input means a program that reads an answer gets end of input at once
    // instead of waiting for one.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitCode(), QJsonDocument::fromJson(process.readAllStandardOutput()).object(),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestBatchActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Scores show at most two decimals, with trailing zeros dropped. 3.14159 becomes "3.14".
    // -0.001 rounds to zero and must show as "0", not "-0".
    void scoreText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 85.0 << QStringLiteral("85");
        QTest::newRow("one decimal") << 78.5 << QStringLiteral("78.5");
        QTest::newRow("two decimals") << 20.25 << QStringLiteral("20.25");
        QTest::newRow("rounded") << 3.14159 << QStringLiteral("3.14");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0");
        QTest::newRow("tiny negative") << -0.001 << QStringLiteral("0");
    }

    void scoreText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(TStuPub::ScoreText(value), text);
    }

    // Four results are stored, yet the list has no row of its own for result 99. Its 71.5 appears
    // on the closing "总分" row. Result 24 comes first, then 5 and 7 in that order.
    void resultListShowsScoresLevelsAndTheTotal()
    {
        TTestHome home(4, QStringLiteral("01"), Year);
        const int stuID = FirstStudentOf(home.Dm, QStringLiteral("1101"));
        QVERIFY(TStuPub::ShowResults(home.Dm, stuID, Year).isEmpty());   // no results: no "总分" row
        SetResult(home.Dm, stuID, 5, 0, QStringLiteral("不及格"), 5);     // 0 points with a level: shown as 0
        SetResult(home.Dm, stuID, 7, 0, QString(), 7);                   // 0 points without a level: empty
        SetResult(home.Dm, stuID, 24, 100, QStringLiteral("正常"), 1);
        SetResult(home.Dm, stuID, 99, 71.5, QStringLiteral("及格"), 99);
        const QVector<TResultRow> rows = TStuPub::ShowResults(home.Dm, stuID, Year);
        // Four rows: results 24, 5 and 7, then the total row.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0).ResultCode, 24);
        QCOMPARE(rows.at(1).Score, QStringLiteral("0"));
        QCOMPARE(rows.at(1).Level, QStringLiteral("不及格"));
        QCOMPARE(rows.at(2).Score, QString());
        QCOMPARE(rows.at(3).Name, QStringLiteral("总分"));
        QCOMPARE(rows.at(3).Score, QStringLiteral("71.5"));
        // The student editor's list has an empty row after result 24.
        const QVector<TResultRow> editor = TStuPub::ShowResults(home.Dm, stuID, Year, true);
        // One more row than the plain list: the spacer sits at index 1, right after result 24.
        QCOMPARE(editor.size(), 5);
        QVERIFY(editor.at(1).Spacer);
    }

    // Item 1 of the first student in class 1101 gets 123.456, and item 2 gets Null. The list must
    // show 123.5 for the first and an empty text for the second.
    void valueListShowsItemsRoundedByTheirLength()
    {
        TTestHome home(4, QStringLiteral("01"), Year);
        const int stuID = FirstStudentOf(home.Dm, QStringLiteral("1101"));
        home.Dm.Exec(QStringLiteral("Update STU_ObjectData Set ObjectValue = 123.456 Where STU_ID = :Param0 and Object_ID = 1"), QVariantList{stuID});
        home.Dm.Exec(QStringLiteral("Update STU_ObjectData Set ObjectValue = Null Where STU_ID = :Param0 and Object_ID = 2"), QVariantList{stuID});
        const QVector<TValueRow> rows = TStuPub::ShowTestValues(home.Dm, stuID, Year);
        QVERIFY(rows.size() >= 2);
        // The item text joins the item's code, its name and its unit in parentheses.
        QCOMPARE(rows.at(0).ItemText, QStringLiteral("01 身高 (厘米)"));
        QCOMPARE(rows.at(0).ValueText, QStringLiteral("123.5"));
        QCOMPARE(rows.at(1).ItemCode, 2);
        QCOMPARE(rows.at(1).ValueText, QString());
    }

    void countLineByNode_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("start");
        QTest::newRow("school") << int(TTreeNode::Root) << QStringLiteral("[2025] 本校 已评分学生数 / 学生总数: 1 / %1");
        QTest::newRow("grade") << int(TTreeNode::Grade) << QStringLiteral("[2025] 一年级 已评分学生数 / 学生总数: 1 / %1");
        QTest::newRow("class") << int(TTreeNode::Class) << QStringLiteral("[2025] 一年级 1班 已评分学生数 / 学生总数: 1 / %1");
    }

    // Only the first student of class 1101 gets a TotalNum, so the scored count is 1 at every
    // level. The second figure is the number of students the node covers, filled in through %1.
    void countLineByNode()
    {
        QFETCH(int, level);
        QFETCH(QString, start);
        TTestHome home(40, QStringLiteral("01"), Year);
        home.Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 80 Where STU_ID = :Param0"), QVariantList{FirstStudentOf(home.Dm, QStringLiteral("1101"))});
        // A default-constructed node is what the "school" row is checked with: its expected count
        // is the whole table.
        TTreeNode node;
        int all = Students(home.Dm);
        if (level == TTreeNode::Grade) {
            node = TTreeNode::OfGrade(11, QStringLiteral("一年级"));
            all = StudentsOf(home.Dm, 11);
        } else if (level == TTreeNode::Class) {
            node = TTreeNode::OfClass(11, QStringLiteral("一年级"), QStringLiteral("1班"));
            all = StudentsOf(home.Dm, 11, QStringLiteral("1101"));
        }
        QCOMPARE(TStuPub::ShowCountLine(home.Dm, node), start.arg(all));
    }

    // The teacher holds only class 1101. Deleting grade 11 must remove exactly that class's
    // students and leave class 1102 as it was. A grade deletion reports no backup file.
    void deletingAGradeReachesOnlyGrantedClasses()
    {
        TTestHome home(40, QStringLiteral("01"), Year);
        home.Dm.UserID = AddTeacher(home.Dm, {QStringLiteral("1101")});
        const int before = Students(home.Dm);
        const int granted = StudentsOf(home.Dm, 11, QStringLiteral("1101"));
        const int other = StudentsOf(home.Dm, 11, QStringLiteral("1102"));
        // Both classes need students, or the before and after comparisons below would prove
        // nothing.
        QVERIFY(granted > 0 && other > 0);
        QVERIFY(TBatchActions::ConfirmDeleteNode(TTreeNode::OfGrade(11, QStringLiteral("一年级"))));
        QCOMPARE(home.Dialogs.Questions.last(),
                 QStringLiteral("如果删除 一年级，则其下权限内的所有学生信息也将被删除。\n是否确定删除该条目?"));
        // The same grade node that was confirmed is deleted. The confirmation only shows the
        // question and does not delete anything itself.
        const TDeleteOutcome outcome = TBatchActions::DeleteUnderNode(home.Dm, TTreeNode::OfGrade(11, QStringLiteral("一年级")));
        QVERIFY(outcome.Committed);
        QCOMPARE(outcome.Deleted, granted);
        QCOMPARE(Students(home.Dm), before - granted);
        QCOMPARE(StudentsOf(home.Dm, 11, QStringLiteral("1102")), other);
        QVERIFY(outcome.BackupFile.isEmpty());
    }

    // One ID lies inside the teacher's class 1101 and one in class 1201 outside it. The deletion
    // still commits, but Deleted counts only the reachable student, and the other stays.
    void deletingStudentsSkipsThoseOutsideTheRights()
    {
        TTestHome home(40, QStringLiteral("01"), Year);
        home.Dm.UserID = AddTeacher(home.Dm, {QStringLiteral("1101")});
        const int mine = FirstStudentOf(home.Dm, QStringLiteral("1101"));
        const int notMine = FirstStudentOf(home.Dm, QStringLiteral("1201"));
        const TDeleteOutcome outcome = TBatchActions::DeleteStudents(home.Dm, {mine, notMine});
        QVERIFY(outcome.Committed);
        QCOMPARE(outcome.Deleted, 1);
        QCOMPARE(Count(home.Dm, QStringLiteral("Select Count(*) From Stu_Main Where STU_ID = :Param0"), {mine}), 0);
        QCOMPARE(Count(home.Dm, QStringLiteral("Select Count(*) From Stu_Main Where STU_ID = :Param0"), {notMine}), 1);
    }

    void aFailingDeletionStoresNothing_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("school") << int(TTreeNode::Root);
        QTest::newRow("grade") << int(TTreeNode::Grade);
        QTest::newRow("class") << int(TTreeNode::Class);
    }

    // Runs for the school, grade and class nodes. The refusal lies on the Stu_Main delete, so rows
    // of STU_ObjectData removed earlier in the same deletion must return too. One hint is shown
    // and no transaction is left open.
    void aFailingDeletionStoresNothing()
    {
        QFETCH(int, level);
        TTestHome home(40, QStringLiteral("01"), Year);
        // The last statement of each deletion fails: whatever was deleted before comes back.
        home.RefuseWrites(QStringLiteral("refuse"), QStringLiteral("Stu_Main"), QStringLiteral("Delete"), QStringLiteral("refused"));
        const int before = Students(home.Dm);
        const int values = Count(home.Dm, QStringLiteral("Select Count(*) From STU_ObjectData"));
        // The node follows the level column: School() for Root, grade 11 for Grade, and class 1 of
        // grade 11 for Class.
        const TTreeNode node = level == TTreeNode::Root    ? TTreeNode::School()
                               : level == TTreeNode::Grade ? TTreeNode::OfGrade(11, QStringLiteral("一年级"))
                                                           : TTreeNode::OfClass(11, QStringLiteral("一年级"), QStringLiteral("1班"));
        const TDeleteOutcome outcome = TBatchActions::DeleteUnderNode(home.Dm, node);
        QVERIFY(!outcome.Committed);
        QCOMPARE(home.Dialogs.Hints.size(), 1);
        QVERIFY(home.Dialogs.Hints.at(0).startsWith(QStringLiteral("删除条目时发生异常。")));
        QCOMPARE(Students(home.Dm), before);
        QCOMPARE(Count(home.Dm, QStringLiteral("Select Count(*) From STU_ObjectData")), values);
        // A transaction still open here would take the next test statement into it.
        QVERIFY(!home.Dm.ADOConn.InTransaction());
        // The backup taken before the school was deleted stays.
        if (level == TTreeNode::Root) {
            // A school deletion writes its backup first. The file is expected to survive even
            // though the deletion itself was undone.
            QVERIFY(QFileInfo::exists(outcome.BackupFile));
            QVERIFY(outcome.BackupFile.endsWith(QStringLiteral(" 删除学校前备份.bak")));
        }
    }

    // The refusal applies only to rows of class 1201. That student is listed first, and the 1101
    // student's deletion must be undone along with it, leaving the count unchanged.
    void aFailingStudentDeletionStoresNothing()
    {
        TTestHome home(40, QStringLiteral("01"), Year);
        home.RefuseWrites(QStringLiteral("refuse"), QStringLiteral("Stu_Main"), QStringLiteral("Delete"), QStringLiteral("refused"),
                          QStringLiteral("OLD.GroupNo = '1201'"));
        const int before = Students(home.Dm);
        const TDeleteOutcome outcome =
            TBatchActions::DeleteStudents(home.Dm, {FirstStudentOf(home.Dm, QStringLiteral("1201")), FirstStudentOf(home.Dm, QStringLiteral("1101"))});
        QVERIFY(!outcome.Committed);
        QVERIFY(home.Dialogs.Hints.at(0).startsWith(QStringLiteral("删除学生时发生异常。")));
        QCOMPARE(Students(home.Dm), before);
    }

    // Exit codes checked in turn: 2 without --yes, 0 on success, 3 when the user lacks the right.
    // Each run works on the same home through --home, so each count builds on the one before.
    void commandLineDelete()
    {
        TTestHome home(40, QStringLiteral("01"), Year);
        const QStringList homeOption{QStringLiteral("--home"), home.Path()};
        const int before = Students(home.Dm);
        // Without --yes nothing is deleted.
        TCliRun run = RunCli(QStringList{QStringLiteral("delete"), QStringLiteral("--grade"), QStringLiteral("11")} + homeOption);
        QCOMPARE(run.ExitCode, 2);
        QCOMPARE(Students(home.Dm), before);

        // "--class 2班" together with "--grade 12" is expected to reach group 1202, and the JSON
        // "deleted" must equal that class's count.
        const int inClass = StudentsOf(home.Dm, 12, QStringLiteral("1202"));
        run = RunCli(QStringList{QStringLiteral("delete"), QStringLiteral("--grade"), QStringLiteral("12"), QStringLiteral("--class"),
                                 QStringLiteral("2班"), QStringLiteral("--yes")} + homeOption);
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Json.value(QStringLiteral("deleted")).toInt(), inClass);
        QCOMPARE(Students(home.Dm), before - inClass);

        // A teacher without the right is refused.
        const int teacher = AddTeacher(home.Dm, {QStringLiteral("1101")});
        // Removing the teacher's function rights leaves only the class grant, and the school
        // deletion must then be refused with NoRightMessage while deleting nothing.
        home.Dm.Exec(QStringLiteral("Delete From Sys_UserFuncDefine Where User_ID = :Param0"), QVariantList{teacher});
        run = RunCli(QStringList{QStringLiteral("delete"), QStringLiteral("--school"), QStringLiteral("--yes"), QStringLiteral("--user"),
                                 QStringLiteral("Teacher")} + homeOption);
        QCOMPARE(run.ExitCode, 3);
        QVERIFY(run.Err.contains(NoRightMessage));
        // The count still equals the one left after the class deletion above.
        QCOMPARE(Students(home.Dm), before - inClass);

        // Without --user, the school deletion removes every remaining student and reports the
        // backup path in the JSON "backup" field.
        run = RunCli(QStringList{QStringLiteral("delete"), QStringLiteral("--school"), QStringLiteral("--yes")} + homeOption);
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(Students(home.Dm), 0);
        QVERIFY(run.Json.value(QStringLiteral("backup")).toString().endsWith(QStringLiteral("删除学校前备份.bak")));
    }
};

QTEST_MAIN(TestBatchActions)
#include "tst_batchactions.moc"
