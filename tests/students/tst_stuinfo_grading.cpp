// Scoring a loaded student through the engine and storing what it returns: GradeAndSave,
// GradeObjectAndSave, and the editor's save-check-score sequence in one transaction.

#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"
#include "scoring/utStuGrade.h"
#include "students/utStuInfoClass.h"
#include "support/TTestHome.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Student number shared by every student these tests create, so each student row carries the same
// StuNo.
const QString PupilNo = QStringLiteral("G110105201801011234");

// Every student starts with totals already stored (AddNum 2, TotalNum 85.5, TotalCode '02'), so a
// test can tell whether grading overwrote them or left them. Nation_ID is the smallest one in
// Sys_Nation.
void AddStudent(TDM &session, int id, int grade, const QString &sex)
{
    session.Exec(QStringLiteral("Insert Into Stu_Main(STU_ID, StuName, Class_ID, GroupNo, GroupName, Sex, Nation_ID, StuNo, AddNum, TotalNum, TotalText, TotalCode) "
                           "Values(:Param0, '张三', :Param1, '01', '1班', :Param2, (Select Min(Nation_ID) From Sys_Nation), :Param3, 2, 85.5, '良好', '02')"),
            QVariantList{id, grade, sex, PupilNo});
}

// The Select takes ObjectType from Code03Dict, so an item code missing from that dictionary
// inserts no row at all and raises no error.
void AddValue(TDM &session, int id, int item, const QVariant &value)
{
    session.Exec(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) "
                           "Select :Param0, Code, :Param1, ObjectType From Code03Dict Where Code = :Param2"),
            QVariantList{id, value, item});
}

// A stored result with value 80 and code '02' and no ObjectValue; the partial-grading test relies
// on the 80 surviving for items that are not rescored.
void AddResult(TDM &session, int id, int resultID)
{
    session.Exec(QStringLiteral("Insert Into STU_ResultData(STU_ID, Result_ID, ResultValue, ResultCode, ResultText) Values(:Param0, :Param1, 80, '02', '良好')"),
            QVariantList{id, resultID});
}

// Values of a grade-11 boy that the standard scores in every item.
const QVector<QPair<int, double>> PrimaryBoyValues{{1, 120.0}, {2, 22.0}, {4, 1700}, {5, 10.2}, {7, 16.1}, {18, 109}};

// Columns are read by position in CompareWithResultSet (0 to 7), and the Order by Result_ID
// matches the sort done there.
TDataSet StoredResults(TDM &session, int id)
{
    return session.Open(QStringLiteral("Select Result_ID, ResultValue, ResultCode, ResultText, ObjectValue, ObjectType, AddValue, AddNum "
                                    "From STU_ResultData Where STU_ID = :Param0 Order by Result_ID"),
                     QVariantList{id});
}

// The stored rows equal the engine's result set, every column.
void CompareWithResultSet(const TDataSet &stored, TResultSet expected)
{
    // expected is taken by value, so sorting it into Result_ID order leaves the caller's set
    // untouched.
    std::sort(expected.begin(), expected.end(), [](const TResultRec &a, const TResultRec &b) { return a.Result_ID < b.Result_ID; });
    QCOMPARE(stored.RecordCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) {
        const TResultRec &want = expected.at(row);
        QCOMPARE(stored.Value(row, 0).toInt(), want.Result_ID);
        QCOMPARE(stored.Value(row, 1).toDouble(), want.ResultValue);
        QCOMPARE(stored.Value(row, 2).toString(), want.ResultCode);
        QCOMPARE(stored.Value(row, 3).toString(), want.ResultText);
        // Null is checked on its own because a null ObjectValue converts to 0.0 and would
        // otherwise match a stored 0.
        QCOMPARE(stored.Value(row, 4).isNull(), want.ObjectValue.isNull());
        QCOMPARE(stored.Value(row, 4).toDouble(), want.ObjectValue.toDouble());
        QCOMPARE(stored.Value(row, 5).toInt(), want.ObjectType);
        QCOMPARE(stored.Value(row, 6).toDouble(), want.AddValue);
        QCOMPARE(stored.Value(row, 7).toDouble(), want.AddNum);
    }
}

// GradeAndSave and GradeObjectAndSave run inside a run's transaction.
void InTransaction(TDM &session, const std::function<void()> &work)
{
    // Commit runs only when work returns normally.
    TTransaction transaction(session.ADOConn);
    work();
    transaction.Commit();
}

} // namespace

class TestStuInfoGrading : public QObject {
    Q_OBJECT

private slots:
    // One home serves the whole test case; init clears its tables before each test.
    void initTestCase() { FHome = std::make_unique<TTestHome>(); }
    void cleanupTestCase() { FHome.reset(); }
    void init()
    {
        for (const char *table : {"Stu_Main", "STU_ObjectData", "STU_ResultData", "His_Main", "His_Year"})
            FHome->Dm.Exec(QStringLiteral("Delete From ") + QLatin1String(table));
        // ViewYear is put back to CurYear so the students loaded below belong to the year being
        // edited.
        FHome->Dm.ViewYear = FHome->Dm.CurYear;
    }

    // The student has stored results (items 1 and 99) but no value rows. Grading removes both
    // results and leaves the totals written by AddStudent as they were.
    void noValueRowsKeepsTotals()
    {
        AddStudent(FHome->Dm, 10, 11, QStringLiteral("男"));
        AddResult(FHome->Dm, 10, 1);
        AddResult(FHome->Dm, 10, 99);
        TStuInfo student(FHome->Dm, 10);
        InTransaction(FHome->Dm, [&] { student.GradeAndSave(); });
        QCOMPARE(StoredResults(FHome->Dm, 10).RecordCount(), 0);
        const TStuInfo after(FHome->Dm, 10);
        QCOMPARE(after.TotalNum, 85.5);
        QCOMPARE(after.TotalText, QStringLiteral("良好"));
        QCOMPARE(after.TotalCode, QStringLiteral("02"));
        QCOMPARE(after.AddNum, 2.0);
    }

    void gradeAndSaveStoresTheEngineResult()
    {
        AddStudent(FHome->Dm, 20, 11, QStringLiteral("男"));
        for (const auto &value : PrimaryBoyValues)
            AddValue(FHome->Dm, 20, value.first, value.second);
        // Result 30 must vanish: CompareWithResultSet demands the stored rows equal the new set
        // exactly, in count and content.
        AddResult(FHome->Dm, 20, 30);   // a stale result that the new set does not carry

        // The expected set comes from a separate TStuInfo loaded from the same rows before
        // anything is saved, so it cannot be affected by the save under test.
        const TResultSet expected = TStuInfo(FHome->Dm, 20).Engine().Score(-1);
        QCOMPARE(expected.size(), PrimaryBoyValues.size());   // weight has none, the total is added
        QCOMPARE(expected.last().Result_ID, 99);

        TStuInfo student(FHome->Dm, 20);
        QString errors;
        // Grading is only attempted after the check passes; on failure the collected error text
        // becomes the test message.
        QVERIFY2(student.CheckForGrading(errors), qPrintable(errors));
        InTransaction(FHome->Dm, [&] { student.GradeAndSave(); });

        CompareWithResultSet(StoredResults(FHome->Dm, 20), expected);
        const TResultRec &total = expected.last();
        const TStuInfo after(FHome->Dm, 20);
        QCOMPARE(after.TotalNum, total.ResultValue);
        QCOMPARE(after.TotalCode, total.ResultCode);
        QCOMPARE(after.TotalText, total.ResultText);
        QCOMPARE(after.AddNum, total.AddNum);
        QVERIFY(after.TotalNum > 0);
        // The stored total code must agree with LevelCodeOf applied to the stored total.
        QCOMPARE(after.TotalCode, LevelCodeOf(after.TotalNum));
    }

    void gradeObjectAndSaveKeepsStudentTotals()
    {
        AddStudent(FHome->Dm, 30, 11, QStringLiteral("男"));
        for (const auto &value : PrimaryBoyValues)
            AddValue(FHome->Dm, 30, value.first, value.second);
        AddResult(FHome->Dm, 30, 5);
        AddResult(FHome->Dm, 30, 7);

        // Only item 4 is rescored. Items 5 and 7 already have stored results, and the loop checks
        // that they keep the value 80 written by AddResult.
        const TResultSet expected = TStuInfo(FHome->Dm, 30).Engine().Score(4);
        // Vital capacity scored anew; the stored 50 m run and sit-and-reach results stand.
        QCOMPARE(expected.size(), PrimaryBoyValues.size());
        for (const TResultRec &result : expected) {
            if (result.Result_ID == 25)
                QVERIFY(result.ResultValue >= 0);
            if (result.Result_ID == 5 || result.Result_ID == 7)
                QCOMPARE(result.ResultValue, 80.0);
        }
        TStuInfo student(FHome->Dm, 30);
        // Scoring one item writes the result rows only: the student's totals stay at 85.5 and '02'
        // from AddStudent.
        InTransaction(FHome->Dm, [&] { student.GradeObjectAndSave(4); });
        CompareWithResultSet(StoredResults(FHome->Dm, 30), expected);
        const TStuInfo after(FHome->Dm, 30);
        QCOMPARE(after.TotalNum, 85.5);
        QCOMPARE(after.TotalCode, QStringLiteral("02"));
    }

    // The editor's save: write, check, score, all in one transaction.
    void newStudentWithoutValuesHasNoTotal()
    {
        // The editor record mirrors a new entry; every item is added with an empty value, so
        // nothing can be scored.
        TStudentEdit s;
        s.Fields.Class_ID = 11;
        s.Fields.StuName = QStringLiteral("张三");
        s.Fields.StuNo = PupilNo;
        s.Fields.Nation = QStringLiteral("汉族");
        s.Fields.Birthday = QDate(2018, 3, 1);
        s.Fields.GroupName = QStringLiteral("1班");
        s.Fields.GroupNo = QStringLiteral("01");
        s.Fields.Sex = QStringLiteral("男");
        s.Fields.Address = QStringLiteral("北京市");
        for (const auto &value : PrimaryBoyValues)
            s.Values.append({value.first, 0, QVariant()});

        // The transaction is opened by hand, so the save, the check and the scoring share it just
        // as they do in the editor.
        FHome->Dm.ADOConn.BeginTrans();
        const int id = SaveNewStudent(FHome->Dm, s);
        TStuInfo student(FHome->Dm, id);
        QString errors;
        QVERIFY(student.CheckForGrading(errors));
        student.GradeAndSave();
        FHome->Dm.ADOConn.CommitTrans();

        const TStuInfo after(FHome->Dm, id);
        // A TotalNum of -1 and an empty TotalCode mean no total was computed; all six empty value
        // rows are still stored.
        QCOMPARE(after.TotalNum, -1.0);
        QCOMPARE(after.TotalCode, QString());
        QCOMPARE(after.Values.size(), PrimaryBoyValues.size());
    }

    void outOfRangeValuePreventsTheSave()
    {
        TStudentEdit s;
        s.Fields.Class_ID = 11;
        s.Fields.StuName = QStringLiteral("张三");
        s.Fields.StuNo = PupilNo;
        s.Fields.Nation = QStringLiteral("汉族");
        s.Fields.Birthday = QDate(2018, 3, 1);
        s.Fields.Sex = QStringLiteral("男");
        // A single value of 999 for item 1 must fail the range check.
        s.Values = {{1, 1, QVariant(999.0)}};

        FHome->Dm.ADOConn.BeginTrans();
        const int id = SaveNewStudent(FHome->Dm, s);
        TStuInfo student(FHome->Dm, id);
        QString errors;
        const bool ok = student.CheckForGrading(errors);
        // The rollback comes before the asserts, so a failing assert cannot leave the transaction
        // open. It must also undo SaveNewStudent's rows, which the two counts below confirm.
        FHome->Dm.ADOConn.RollbackTrans();
        QVERIFY(!ok);
        QVERIFY(errors.contains(QStringLiteral("数据超出标准值范围")));
        QCOMPARE(FHome->Dm.Open(QStringLiteral("Select Stu_ID From Stu_Main")).RecordCount(), 0);
        QCOMPARE(FHome->Dm.Open(QStringLiteral("Select STU_ID From STU_ObjectData")).RecordCount(), 0);
    }

private:
    std::unique_ptr<TTestHome> FHome;
};

// No window is used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestStuInfoGrading)
#include "tst_stuinfo_grading.moc"
