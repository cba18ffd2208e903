// The grading run as a whole: all or nothing whatever fails in its middle, the checks that name
// the student, the IDs it is given.

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"
#include "core/utUserDialogs.h"
#include "main/utBatchGrade.h"
#include "support/TFakeDialogs.h"
#include "support/TTestHome.h"

#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// A student counts as scored when TotalNum is not -1. A fresh home has none scored, which the
// checks below rely on.
int Scored(TDM &session)
{
    return session.Open(QStringLiteral("Select Count(*) From Stu_Main Where TotalNum <> -1")).Value(0, 0).toInt();
}

int ResultRows(TDM &session)
{
    return session.Open(QStringLiteral("Select Count(*) From STU_ResultData")).Value(0, 0).toInt();
}

QString StuNoOf(TDM &session, int id)
{
    return session.Open(QStringLiteral("Select StuNo From Stu_Main Where Stu_ID = :Param0"), QVariantList{id}).Value(0, 0).toString();
}

// A progress bar that fails at one step with something that is not one of the program's errors.
class TFailingProgress : public TNullProgress {
public:
    enum TKind { StdException, Foreign };
    // The constructor makes itself the current progress through SetProgress so the run's steps
    // reach Step. The destructor clears it, so a later run does not call a destroyed object.
    TFailingProgress(int failAt, TKind kind) : FFailAt(failAt), FKind(kind) { SetProgress(this); }
    ~TFailingProgress() override { SetProgress(nullptr); }
    // Counts the steps and throws on step FFailAt and no other: with failAt 10, the tenth step
    // throws. It throws either a std::runtime_error or the int 42.
    void Step() override
    {
        if (++FSteps != FFailAt)
            return;
        if (FKind == StdException)
            throw std::runtime_error("disk controller gone");
        throw 42;
    }

private:
    int FFailAt;
    TKind FKind;
    int FSteps = 0;
};

} // namespace

// init builds a fresh home of 30 students and fake dialogs for each test, so no state passes
// between tests.
class TestGradingRun : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        FHome = std::make_unique<TTestHome>(30);
        FDialogs = std::make_unique<TFakeDialogs>();
    }
    void cleanup()
    {
        FDialogs.reset();
        FHome.reset();
    }

    void failureInTheMiddleStoresNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("standard exception") << int(TFailingProgress::StdException);
        QTest::newRow("foreign exception") << int(TFailingProgress::Foreign);
    }
    void failureInTheMiddleStoresNothing()
    {
        QFETCH(int, kind);
        {
            // The failing progress lives only inside these braces, so the second run below goes
            // through without it.
            TFailingProgress failing(10, TFailingProgress::TKind(kind));
            if (kind == TFailingProgress::StdException) {
                const TGradeRunOutcome outcome = TGradeRun::Run(FHome->Dm, TGradeTarget::All);
                // A standard exception ends as Failed. Its own text appears in FailureMessage, and
                // exactly one hint is shown.
                QCOMPARE(outcome.Kind, TGradeRunOutcome::Failed);
                QVERIFY(outcome.FailureMessage.contains(QStringLiteral("disk controller gone")));
                QCOMPARE(FDialogs->Hints.size(), 1);
                QVERIFY(FDialogs->Hints.first().startsWith(QStringLiteral("自动计算学生得分失败。")));
            } else {
                // Not the program's own: it goes on up to whoever started the run, but the
                // transaction is undone on the way.
                bool thrown = false;
                try {
                    TGradeRun::Run(FHome->Dm, TGradeTarget::All);
                } catch (int) {
                    thrown = true;
                }
                QVERIFY(thrown);
            }
        }
        // Whichever way the run failed, no transaction stays open, no student is scored and no
        // result row is left.
        QVERIFY(!FHome->Dm.ADOConn.InTransaction());
        QCOMPARE(Scored(FHome->Dm), 0);
        QCOMPARE(ResultRows(FHome->Dm), 0);

        // The next run is not refused with a transaction left open.
        FDialogs->Reset();
        // The retry must commit all 30 students and show only the completion hint.
        const TGradeRunOutcome again = TGradeRun::Run(FHome->Dm, TGradeTarget::All);
        QCOMPARE(again.Kind, TGradeRunOutcome::Committed);
        QCOMPARE(again.Students, 30);
        QCOMPARE(Scored(FHome->Dm), 30);
        QCOMPARE(FDialogs->Hints, QStringList{QStringLiteral("自动计算学生得分完成。")});
    }

    // Stored data another program or an old file put there: every fault names the student.
    void checksNameTheStudent_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("line");
        // A database server's typed columns refuse text in a number column: there the change
        // itself fails and such a fault cannot arise.
        QTest::addColumn<bool>("typedRefuses");
        // Two changes are made, but only one line is expected: the height one. The Nation_ID of 0
        // is not expected to add a line of its own.
        QTest::newRow("unknown ethnic group and height out of range")
            << "Update Stu_Main Set Nation_ID = 0 Where Stu_ID = :Param0; Update STU_ObjectData Set ObjectValue = 999 Where Stu_ID = :Param0 and Object_ID = 1"
            << "的学生数据中,身高数据超出标准值范围。标准值范围：80 - 220 厘米" << false;
        QTest::newRow("text value") << "Update STU_ObjectData Set ObjectValue = 'abc' Where Stu_ID = :Param0 and Object_ID = 1"
                                    << "的学生数据中,身高数据不是有效的数值。" << true;
        QTest::newRow("NaN text") << "Update STU_ObjectData Set ObjectValue = 'NaN' Where Stu_ID = :Param0 and Object_ID = 2"
                                  << "的学生数据中,体重数据不是有效的数值。" << false;
        QTest::newRow("decimal comma") << "Update STU_ObjectData Set ObjectValue = '1,5' Where Stu_ID = :Param0 and Object_ID = 1"
                                       << "的学生数据中,身高数据不是有效的数值。" << true;
        QTest::newRow("blob") << "Update STU_ObjectData Set ObjectValue = X'0102' Where Stu_ID = :Param0 and Object_ID = 2"
                              << "的学生数据中,体重数据不是有效的数值。" << true;
        QTest::newRow("empty sex") << "Update Stu_Main Set Sex = '' Where Stu_ID = :Param0" << "的学生的性别不是“男”或“女”，不能评分。" << false;
        QTest::newRow("other sex text") << "Update Stu_Main Set Sex = 'M' Where Stu_ID = :Param0" << "的学生的性别不是“男”或“女”，不能评分。" << false;
    }
    void checksNameTheStudent()
    {
        QFETCH(QString, change);
        QFETCH(QString, line);
        QFETCH(bool, typedRefuses);
        const int id = FHome->Dm.Open(QStringLiteral("Select Min(Stu_ID) From Stu_Main")).Value(0, 0).toInt();
        // On PostgreSQL, the rows marked typedRefuses expect the update itself to throw
        // EDatabaseError, and the test stops there.
        if (typedRefuses && FHome->Dm.ADOConn.Engine() == TEngine::PostgreSQL) {
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, FHome->Dm.Exec(change, QVariantList{id}));
            return;
        }
        // The change text can hold several statements separated by "; ", and each is run with the
        // same student ID.
        for (const QString &statement : change.split(QStringLiteral("; ")))
            FHome->Dm.Exec(statement, QVariantList{id});
        const TGradeRunOutcome outcome = TGradeRun::Run(FHome->Dm, TGradeTarget::All);
        QCOMPARE(outcome.Kind, TGradeRunOutcome::CheckFailed);
        // Error lines are separated by "\r\n". The single line must name the student by StuNo and
        // end with the expected text, and nobody is scored.
        const QStringList lines = outcome.ErrorText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        const QString stuNo = StuNoOf(FHome->Dm, id);
        QVERIFY(!stuNo.isEmpty());
        QVERIFY2(lines.first().contains(QStringLiteral("学籍号为 ") + stuNo + QStringLiteral(" 的学生")), qPrintable(lines.first()));
        QVERIFY2(lines.first().endsWith(line), qPrintable(lines.first()));
        QCOMPARE(FDialogs->ErrorLists.size(), 1);
        QCOMPARE(Scored(FHome->Dm), 0);
    }

    void idsListedTwiceAreGradedOnce()
    {
        const TDataSet ids = FHome->Dm.Open(QStringLiteral("Select Stu_ID From Stu_Main Order by Stu_ID"));
        const int first = ids.Value(0, 0).toInt();
        const int second = ids.Value(1, 0).toInt();
        // The list names two students twice and an ID with no student. Only the two real students
        // are graded, once each.
        const TGradeRunOutcome outcome = TGradeRun::Run(FHome->Dm, TGradeTarget::List, {second, first, second, first, 999999});
        QCOMPARE(outcome.Kind, TGradeRunOutcome::Committed);
        QCOMPARE(outcome.Students, 2);
        QCOMPARE(Scored(FHome->Dm), 2);
    }

private:
    std::unique_ptr<TTestHome> FHome;
    std::unique_ptr<TFakeDialogs> FDialogs;
};

QTEST_MAIN(TestGradingRun)
#include "tst_gradingrun.moc"
