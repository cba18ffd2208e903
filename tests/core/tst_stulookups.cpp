// The one-student look-ups of TStuPub: scored or not, the year of a grade, history membership.

#include "support/TTestHome.h"
#include "core/utSQLDB.h"
#include "core/utPubClass.h"

#include <QtTest>

#include <memory>

class TestStuLookups : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TTestHome> FHome;

    // Adds a current-year Stu_Main row in the class given as grade, with student number "C" plus
    // the ID (7 gives "C7") so that IDs stay distinct. The total is a QVariant so that -1, 0 and
    // fractional totals such as 85.5 can all be passed.
    void AddCurrent(int id, int grade, const QVariant &total)
    {
        FHome->Dm.Exec(QStringLiteral("Insert Into Stu_Main(STU_ID, StuName, Class_ID, GroupNo, Sex, StuNo, TotalNum) "
                               "Values(:ID, '学生', :Grade, '01', '男', :No, :Total)"),
                TParams{{QStringLiteral("ID"), id}, {QStringLiteral("Grade"), grade},
                        {QStringLiteral("No"), QStringLiteral("C%1").arg(id)}, {QStringLiteral("Total"), total}});
    }
    // Adds one history year for a student. HIS_Main uses Insert Or Ignore, so a second call for
    // the same student adds only the HIS_Year row. The student number is "0" plus the ID, so 7
    // gives "07", which inHistory relies on.
    void AddHistoryYear(int id, int year, int grade, double total)
    {
        FHome->Dm.Exec(QStringLiteral("Insert Or Ignore Into HIS_Main(Stu_ID, StuName, Sex, StuNo) Values(:ID, '学生', '男', :No)"),
                TParams{{QStringLiteral("ID"), id}, {QStringLiteral("No"), QStringLiteral("0%1").arg(id)}});
        FHome->Dm.Exec(QStringLiteral("Insert Into HIS_Year(Stu_ID, StuYear, Class_ID, GroupNo, TotalNum) Values(:ID, :Year, :Grade, '01', :Total)"),
                TParams{{QStringLiteral("ID"), id}, {QStringLiteral("Year"), year}, {QStringLiteral("Grade"), grade},
                        {QStringLiteral("Total"), total}});
    }

private Q_SLOTS:
    // The home is built once for the whole case with 2025 as its current year. The ViewYear
    // switches in the tests are measured against that year, and cleanup resets ViewYear to it.
    void initTestCase() { FHome = std::make_unique<TTestHome>(0, QStringLiteral("04"), 2025); }
    void cleanupTestCase() { FHome.reset(); }
    // Every test runs inside a transaction. cleanup rolls it back, so rows added by one test never
    // reach the next, even though the home is shared.
    void init() { FHome->Dm.ADOConn.BeginTrans(); }
    void cleanup()
    {
        FHome->Dm.ADOConn.RollbackTrans();
        // ViewYear is restored because some tests move it and the shared home outlives them.
        FHome->Dm.ViewYear = FHome->Dm.CurYear;
    }

    void isScoredInTheCurrentYear()
    {
        // A total of -1 is the one the tests treat as not scored. A total of 0 still counts as
        // scored, so the check is not a "greater than zero" test.
        AddCurrent(1, 11, -1);
        AddCurrent(2, 11, 85.5);
        AddCurrent(3, 11, 0);
        QVERIFY(!TStuPub::IsScored(FHome->Dm, 1));
        QVERIFY(TStuPub::IsScored(FHome->Dm, 2));
        QVERIFY(TStuPub::IsScored(FHome->Dm, 3));
        QVERIFY(TStuPub::IsScored(FHome->Dm, 99));   // not found counts as scored
    }

    // ViewYear picks the row that is read. The 2024 row holds -1, so that year is not scored. The
    // 2023 row holds 88. 2022 has no row and counts as scored, like an unknown student. 2025 is
    // the current year, so the current total of 70 is read.
    void isScoredInAHistoryYear()
    {
        AddCurrent(1, 12, 70);
        AddHistoryYear(1, 2024, 11, -1);
        AddHistoryYear(1, 2023, 11, 88);
        FHome->Dm.ViewYear = 2024;
        QVERIFY(!TStuPub::IsScored(FHome->Dm, 1));
        FHome->Dm.ViewYear = 2023;
        QVERIFY(TStuPub::IsScored(FHome->Dm, 1));
        FHome->Dm.ViewYear = 2022;
        QVERIFY(TStuPub::IsScored(FHome->Dm, 1));
        FHome->Dm.ViewYear = 2025;
        QVERIFY(TStuPub::IsScored(FHome->Dm, 1));
    }

    // Grade 13 is the current class, so it gives the current year, 2025. Grades 12 and 11 come
    // from the history rows. A grade the student never had, or an unknown student, gives -1.
    void yearInGrade()
    {
        AddCurrent(1, 13, -1);
        AddHistoryYear(1, 2023, 11, 80);
        AddHistoryYear(1, 2024, 12, 80);
        QCOMPARE(TStuPub::YearInGrade(FHome->Dm, 1, 13), 2025);
        QCOMPARE(TStuPub::YearInGrade(FHome->Dm, 1, 12), 2024);
        QCOMPARE(TStuPub::YearInGrade(FHome->Dm, 1, 11), 2023);
        QCOMPARE(TStuPub::YearInGrade(FHome->Dm, 1, 14), -1);
        QCOMPARE(TStuPub::YearInGrade(FHome->Dm, 2, 11), -1);
    }

    // Grade 12 appears in 2023, in 2024 and in the current year. The expected answer is 2023, the
    // earliest of the three.
    void yearInARepeatedGradeIsTheEarliest()
    {
        AddCurrent(1, 12, -1);
        AddHistoryYear(1, 2023, 12, 50);
        AddHistoryYear(1, 2024, 12, 55);
        QCOMPARE(TStuPub::YearInGrade(FHome->Dm, 1, 12), 2023);
    }

    void inHistory()
    {
        AddHistoryYear(7, 2024, 11, 80);   // student number "07"
        QVERIFY(TStuPub::InHistoryByID(FHome->Dm, 7));
        QVERIFY(!TStuPub::InHistoryByID(FHome->Dm, 8));
        QVERIFY(TStuPub::InHistoryByNo(FHome->Dm, QStringLiteral("07")));
        // The number is compared as stored text, so "7" does not match "07". An empty number is
        // never found.
        QVERIFY(!TStuPub::InHistoryByNo(FHome->Dm, QStringLiteral("7")));   // text, not a number
        QVERIFY(!TStuPub::InHistoryByNo(FHome->Dm, QString()));
    }
};

QTEST_GUILESS_MAIN(TestStuLookups)
#include "tst_stulookups.moc"
