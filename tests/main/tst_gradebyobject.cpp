// Single-item grading: the item list of a grade, the students a run takes (grade, class, selected
// students, within the user's class rights), one item rescored with the totals of Stu_Main left
// alone, a failed check storing nothing, and the window.

#include "core/utSQLDB.h"
#include "main/utBatchGrade.h"
#include "main/utGradeByObjectCore.h"
#include "main/ui/utGradeByObject.h"
#include "support/TTestHome.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Returns the first cell of the first row as a double. It serves counts, totals and result values
// alike.
double One(TDM &session, const QString &sql, const QVariantList &params = {})
{
    return session.Open(sql, params).Value(0, 0).toDouble();
}

// Every stored result as text, for comparing what a run left untouched.
QStringList Results(TDM &session, const QString &where = QStringLiteral("1=1"))
{
    QStringList lines;
    // The where text is pasted into the query. Ordering by Stu_ID and Result_ID makes two
    // snapshots comparable line by line, with a row's cells joined by '|'.
    const TDataSet rows = session.Open(QStringLiteral("Select * From STU_ResultData Where ") + where + QStringLiteral(" Order by Stu_ID, Result_ID"));
    for (const QVariantList &row : rows.Rows()) {
        QStringList cells;
        for (const QVariant &cell : row)
            cells.append(cell.toString());
        lines.append(cells.join(QLatin1Char('|')));
    }
    return lines;
}

} // namespace

// One home of 60 students is shared by all tests. init regrades everything before each test, so a
// test that changes stored data must leave it gradable. failedCheckStoresNothing puts the height
// back, and windowWithoutSettings restores Obj_Info.
class TestGradeByObject : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        FHome = std::make_unique<TTestHome>(60, QStringLiteral("01"));
        // FTotals is the number of students. The class test uses it to work out how many result-24
        // rows should keep their marker.
        FTotals = FHome->Dm.Open(QStringLiteral("Select Count(*) From Stu_Main")).Value(0, 0).toInt();
    }
    void cleanupTestCase() { FHome.reset(); }
    void init()
    {
        // Every test starts from the demonstration students, all scored.
        FHome->Dm.UserID = 0;
        // UserID is set to 0 before the full run so a right left by another test cannot narrow it.
        // The run also rewrites the 1234 markers tests place on result 24.
        QCOMPARE(TGradeRun::Run(FHome->Dm, TGradeTarget::All).Kind, TGradeRunOutcome::Committed);
        // Clears the captured dialogs so each test's hint and error lists hold only its own
        // messages.
        FHome->Dialogs.Reset();
    }

    void itemChoicesOfGrade();
    void bmiRescoresOnlyHeightWeight();
    void studentWithoutWeightLosesResult();
    void classAndSelectionNarrowTheRun();
    void userRightsNarrowTheRun();
    void failedCheckStoresNothing();
    void windowWithoutSettings();
    void windowRuns();

private:
    // Returns the (skip+1)-th student of a grade by ascending Stu_ID. For example, skip 2 gives
    // the third.
    int StudentOfGrade(int grade, int skip = 0)
    {
        return FHome->Dm.Open(QStringLiteral("Select Stu_ID From Stu_Main Where Class_ID = :Param0 Order by Stu_ID"), QVariantList{grade})
            .Value(skip, 0)
            .toInt();
    }

    std::unique_ptr<TTestHome> FHome;
    int FTotals = 0;
};

void TestGradeByObject::itemChoicesOfGrade()
{
    // The item codes must be unique, each with its text from Code03Dict. Result 24 is present, but
    // items 1 and 2 are not offered.
    const QVector<QPair<int, QString>> items = TGradeByObject::ItemChoices(FHome->Dm, 11);
    QVERIFY(items.size() >= 4);
    QList<int> codes;
    for (const auto &item : items) {
        QVERIFY(!codes.contains(item.first));
        codes.append(item.first);
        QCOMPARE(item.second, FHome->Dm.Open(QStringLiteral("Select Value From Code03Dict Where Code = :Param0"), QVariantList{item.first}).Value(0, 0).toString());
    }
    QVERIFY(codes.contains(24));
    QVERIFY(!codes.contains(1) && !codes.contains(2));   // height and weight are scored under 24
}

// Weight is set to 40 and item 5 to 9.9 for the first student of grade 11, then grade 11 is run
// for item 24 alone. Only results 24 and 99 may change. The snapshot of every other result must
// match afterwards, so item 5's new value is not scored.
void TestGradeByObject::bmiRescoresOnlyHeightWeight()
{
    const int id = StudentOfGrade(11);
    FHome->Dm.Exec(QStringLiteral("Update STU_ObjectData Set ObjectValue = 40 Where Stu_ID = :Param0 and Object_ID = 2"), QVariantList{id});
    // Another item's value changed too: single-item grading of BMI must not rescore it.
    FHome->Dm.Exec(QStringLiteral("Update STU_ObjectData Set ObjectValue = 9.9 Where Stu_ID = :Param0 and Object_ID = 5"), QVariantList{id});
    const QStringList others = Results(FHome->Dm, QStringLiteral("Result_ID not in (24, 99)"));
    const double total = One(FHome->Dm, QStringLiteral("Select TotalNum From Stu_Main Where Stu_ID = :Param0"), {id});
    const double bmiBefore = One(FHome->Dm, QStringLiteral("Select ResultValue From STU_ResultData Where Stu_ID = :Param0 and Result_ID = 24"), {id});

    TGradeByObjectTarget target;
    target.ClassID = 11;
    const TGradeRunOutcome outcome = TGradeByObject::Run(FHome->Dm, target, 24);
    QCOMPARE(outcome.Kind, TGradeRunOutcome::Committed);
    // Every student of grade 11 is taken, since the target sets no class, IDs or user right.
    QCOMPARE(outcome.Students, int(One(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main Where Class_ID = 11"))));
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("自动计算学生得分完成。")});

    QVERIFY(One(FHome->Dm, QStringLiteral("Select ResultValue From STU_ResultData Where Stu_ID = :Param0 and Result_ID = 24"), {id}) != bmiBefore);
    QCOMPARE(Results(FHome->Dm, QStringLiteral("Result_ID not in (24, 99)")), others);
    // Stu_Main keeps its totals; the stored total row carries the recomputed total.
    QCOMPARE(One(FHome->Dm, QStringLiteral("Select TotalNum From Stu_Main Where Stu_ID = :Param0"), {id}), total);
    // Stu_Main still holds the old total while row 99 holds the new one, so the two differ.
    QVERIFY(One(FHome->Dm, QStringLiteral("Select ResultValue From STU_ResultData Where Stu_ID = :Param0 and Result_ID = 99"), {id}) != total);
}

// A Null weight makes results 24 and 99 of that student -1. TotalNum in Stu_Main stays the earlier
// score, above -1, because a single-item run leaves it alone.
void TestGradeByObject::studentWithoutWeightLosesResult()
{
    const int id = StudentOfGrade(12);
    FHome->Dm.Exec(QStringLiteral("Update STU_ObjectData Set ObjectValue = Null Where Stu_ID = :Param0 and Object_ID = 2"), QVariantList{id});
    TGradeByObjectTarget target;
    target.ClassID = 12;
    target.StuIDs = {id};
    QCOMPARE(TGradeByObject::Run(FHome->Dm, target, 24).Kind, TGradeRunOutcome::Committed);
    QCOMPARE(One(FHome->Dm, QStringLiteral("Select ResultValue From STU_ResultData Where Stu_ID = :Param0 and Result_ID = 24"), {id}), -1.0);
    QCOMPARE(One(FHome->Dm, QStringLiteral("Select ResultValue From STU_ResultData Where Stu_ID = :Param0 and Result_ID = 99"), {id}), -1.0);
    QVERIFY(One(FHome->Dm, QStringLiteral("Select TotalNum From Stu_Main Where Stu_ID = :Param0"), {id}) > -1);
}

void TestGradeByObject::classAndSelectionNarrowTheRun()
{
    // Mark result 24 of everyone; a run only rewrites the students it takes.
    FHome->Dm.Exec(QStringLiteral("Update STU_ResultData Set ResultValue = 1234 Where Result_ID = 24"));
    // Grade 13 must have exactly two classes. The first class, by group number, is run, and its
    // size is read from the same query.
    const TDataSet klass = FHome->Dm.Open(QStringLiteral("Select GroupNo, Count(*) From Stu_Main Where Class_ID = 13 Group by GroupNo Order by GroupNo"));
    QVERIFY(klass.RecordCount() == 2);
    TGradeByObjectTarget target;
    target.ClassID = 13;
    target.GroupNo = klass.Value(0, 0).toString();
    TGradeRunOutcome outcome = TGradeByObject::Run(FHome->Dm, target, 24);
    QCOMPARE(outcome.Students, klass.Value(0, 1).toInt());
    QCOMPARE(int(One(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData A, Stu_Main B Where A.Stu_ID = B.Stu_ID and A.Result_ID = 24 "
                                    "and A.ResultValue = 1234 and B.Class_ID = 13 and B.GroupNo = :Param0"), {target.GroupNo})), 0);
    // Rows still marked are those of everyone outside the run: FTotals minus the first class's
    // size. This relies on init's full run having given every student a result-24 row.
    QCOMPARE(int(One(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData Where Result_ID = 24 and ResultValue = 1234"))),
             FTotals - klass.Value(0, 1).toInt());

    // Selected students: only those of the grade; another grade's student is left out.
    const int chosen = StudentOfGrade(14, 1);
    target = TGradeByObjectTarget();
    target.ClassID = 14;
    target.StuIDs = {chosen, StudentOfGrade(15)};
    outcome = TGradeByObject::Run(FHome->Dm, target, 24);
    QCOMPARE(outcome.Students, 1);
    QVERIFY(One(FHome->Dm, QStringLiteral("Select ResultValue From STU_ResultData Where Stu_ID = :Param0 and Result_ID = 24"), {chosen}) != 1234);
    QCOMPARE(One(FHome->Dm, QStringLiteral("Select ResultValue From STU_ResultData Where Stu_ID = :Param0 and Result_ID = 24"), {StudentOfGrade(15)}), 1234.0);
}

void TestGradeByObject::userRightsNarrowTheRun()
{
    FHome->Dm.Exec(QStringLiteral("Update STU_ResultData Set ResultValue = 1234 Where Result_ID = 24"));
    const QString groupNo = FHome->Dm.Open(QStringLiteral("Select GroupNo From Stu_Main Where Class_ID = 11 Order by GroupNo")).Value(0, 0).toString();
    FHome->Dm.Exec(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID,Class_ID,GroupNo,StuYear) Values(7, 11, :Param0, :Param1)"),
            QVariantList{groupNo, FHome->Dm.CurYear});
    // User 7 is granted only the first class of grade 11 for CurYear. The run may touch no other
    // class of the grade.
    FHome->Dm.UserID = 7;
    TGradeByObjectTarget target;
    target.ClassID = 11;
    const TGradeRunOutcome outcome = TGradeByObject::Run(FHome->Dm, target, 24);
    // UserID and the grant are reset before the checks, so a failing check cannot leave user 7's
    // right in place for later tests.
    FHome->Dm.UserID = 0;
    FHome->Dm.Exec(QStringLiteral("Delete From Sys_UserGroupDefine Where User_ID = 7"));
    QCOMPARE(outcome.Students, int(One(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main Where Class_ID = 11 and GroupNo = :Param0"), {groupNo})));
    QCOMPARE(int(One(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData A, Stu_Main B Where A.Stu_ID = B.Stu_ID and A.Result_ID = 24 "
                                    "and A.ResultValue = 1234 and B.Class_ID = 11 and B.GroupNo <> :Param0"), {groupNo})),
             int(One(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main Where Class_ID = 11 and GroupNo <> :Param0"), {groupNo})));
}

void TestGradeByObject::failedCheckStoresNothing()
{
    // The third student of grade 11 gets a height of 500, which the check must reject. Result 24
    // of everyone is marked so the snapshot shows whether any row was rewritten.
    const int id = StudentOfGrade(11, 2);
    FHome->Dm.Exec(QStringLiteral("Update STU_ObjectData Set ObjectValue = 500 Where Stu_ID = :Param0 and Object_ID = 1"), QVariantList{id});
    FHome->Dm.Exec(QStringLiteral("Update STU_ResultData Set ResultValue = 1234 Where Result_ID = 24"));
    const QStringList before = Results(FHome->Dm);
    TGradeByObjectTarget target;
    target.ClassID = 11;
    const TGradeRunOutcome outcome = TGradeByObject::Run(FHome->Dm, target, 24);
    QCOMPARE(outcome.Kind, TGradeRunOutcome::CheckFailed);
    QCOMPARE(FHome->Dialogs.ErrorLists.size(), 1);
    // The error list opens with the run's heading at index 0. The height message is expected in
    // the entry at index 2.
    QCOMPARE(FHome->Dialogs.ErrorLists.at(0).at(0), QStringLiteral("自动计算学生得分过程未完成！"));
    QVERIFY(FHome->Dialogs.ErrorLists.at(0).at(2).contains(QStringLiteral("身高数据超出标准值范围。")));
    QCOMPARE(Results(FHome->Dm), before);
    // Height 130 is put back so the full run in the next init passes its check.
    FHome->Dm.Exec(QStringLiteral("Update STU_ObjectData Set ObjectValue = 130 Where Stu_ID = :Param0 and Object_ID = 1"), QVariantList{id});
}

void TestGradeByObject::windowWithoutSettings()
{
    // Grade 16's item settings are saved to a temporary table and deleted. The window then has
    // nothing to offer, and OK must only hint while the window stays open. The rows are restored
    // at the end.
    FHome->Dm.Exec(QStringLiteral("Create Temp Table SavedInfo As Select * From Obj_Info Where Class_ID = 16"));
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Info Where Class_ID = 16"));
    TfmGradeByObject w(FHome->Dm);
    w.ClassID = 16;
    w.ClassName = QStringLiteral("六年级");
    w.show();
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("未设置测试项目！")});
    QCOMPARE(w.cbxObject->count(), 0);
    w.btnOK->click();
    QCOMPARE(FHome->Dialogs.Hints.last(), QStringLiteral("请选择测试项目。"));
    QVERIFY(w.isVisible());
    FHome->Dm.Exec(QStringLiteral("Insert Into Obj_Info Select * From SavedInfo"));
    FHome->Dm.Exec(QStringLiteral("Drop Table SavedInfo"));
}

// The item list starts with nothing selected. Choosing 24 by its item data and pressing OK must
// close the dialog as accepted and rewrite result 24 of every grade-11 student. Both buttons must
// be enabled again afterwards.
void TestGradeByObject::windowRuns()
{
    FHome->Dm.Exec(QStringLiteral("Update STU_ResultData Set ResultValue = 1234 Where Result_ID = 24"));
    TfmGradeByObject w(FHome->Dm);
    w.ClassID = 11;
    w.ClassName = QStringLiteral("一年级");
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("单项评分"));
    QVERIFY(w.cbxObject->count() >= 4);
    QCOMPARE(w.cbxObject->currentIndex(), -1);
    w.cbxObject->setCurrentIndex(w.cbxObject->findData(24));
    w.btnOK->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("自动计算学生得分完成。")});
    QCOMPARE(int(One(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData A, Stu_Main B Where A.Stu_ID = B.Stu_ID and B.Class_ID = 11 "
                                    "and A.Result_ID = 24 and A.ResultValue = 1234"))), 0);
    QVERIFY(w.btnOK->isEnabled() && w.btnCancel->isEnabled());
}

QTEST_MAIN(TestGradeByObject)
#include "tst_gradebyobject.moc"
