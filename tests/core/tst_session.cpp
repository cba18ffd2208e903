// Two sessions in one process: each works on its own database, year and user, and a run on one
// leaves the other untouched.

#include "support/TTestHome.h"
#include "core/utPubClass.h"
#include "core/utUserManageCore.h"
#include "main/utBatchGrade.h"

#include <QtTest>

class TestSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoSessionsKeepToTheirOwnDatabases()
    {
        TTestHome primary(20, QStringLiteral("01"), 2025);
        TTestHome middle(30, QStringLiteral("02"), 2023);

        QCOMPARE(primary.Dm.CurYear, 2025);
        QCOMPARE(middle.Dm.CurYear, 2023);
        for (const TGradeBranch &grade : TStuPub::ClassTree(primary.Dm))
            QVERIFY2(grade.GradeCode < 20, qPrintable(grade.GradeName));
        for (const TGradeBranch &grade : TStuPub::ClassTree(middle.Dm))
            QVERIFY2(grade.GradeCode > 20 && grade.GradeCode < 40, qPrintable(grade.GradeName));
        QCOMPARE(TStuPub::StudentRows(primary.Dm, TTreeNode::School(), -1, 2025).size(), 20);
        QCOMPARE(TStuPub::StudentRows(middle.Dm, TTreeNode::School(), -1, 2023).size(), 30);

        // A user added through one session exists only in its database.
        const int id = TUserManage::AddUser(primary.Dm, QStringLiteral("甲老师"));
        QCOMPARE(TUserManage::UserIDOf(primary.Dm, QStringLiteral("甲老师")), id);
        QCOMPARE(TUserManage::UserIDOf(middle.Dm, QStringLiteral("甲老师")), -1);

        // A grading run on one session scores its students only.
        const TGradeRunOutcome outcome = TGradeRun::Run(primary.Dm, TGradeTarget::All);
        QCOMPARE(outcome.Kind, TGradeRunOutcome::Committed);
        QCOMPARE(outcome.Students, 20);
        const auto scored = [](TDM &session) {
            return session.Open(QStringLiteral("Select Count(*) From Stu_Main Where TotalNum > -1")).Value(0, 0).toInt();
        };
        QCOMPARE(scored(primary.Dm), 20);
        QCOMPARE(scored(middle.Dm), 0);

        // Viewing another year is the session's own state.
        primary.Dm.ViewYear = 2024;
        QCOMPARE(middle.Dm.ViewYear, 2023);
        QVERIFY(!primary.Dm.IsCurrentYear());
        QVERIFY(middle.Dm.IsCurrentYear());
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
