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

    static void AddCurrent(int id, int grade, const QVariant &total)
    {
        ExecSQL(QStringLiteral("Insert Into Stu_Main(STU_ID, StuName, Class_ID, GroupNo, Sex, StuNo, TotalNum) "
                               "Values(:ID, '学生', :Grade, '01', '男', :No, :Total)"),
                TParams{{QStringLiteral("ID"), id}, {QStringLiteral("Grade"), grade},
                        {QStringLiteral("No"), QStringLiteral("C%1").arg(id)}, {QStringLiteral("Total"), total}});
    }
    static void AddHistoryYear(int id, int year, int grade, double total)
    {
        ExecSQL(QStringLiteral("Insert Or Ignore Into HIS_Main(Stu_ID, StuName, Sex, StuNo) Values(:ID, '学生', '男', :No)"),
                TParams{{QStringLiteral("ID"), id}, {QStringLiteral("No"), QStringLiteral("0%1").arg(id)}});
        ExecSQL(QStringLiteral("Insert Into HIS_Year(Stu_ID, StuYear, Class_ID, GroupNo, TotalNum) Values(:ID, :Year, :Grade, '01', :Total)"),
                TParams{{QStringLiteral("ID"), id}, {QStringLiteral("Year"), year}, {QStringLiteral("Grade"), grade},
                        {QStringLiteral("Total"), total}});
    }

private Q_SLOTS:
    void initTestCase() { FHome = std::make_unique<TTestHome>(0, QStringLiteral("04"), 2025); }
    void cleanupTestCase() { FHome.reset(); }
    void init() { DM->ADOConn.BeginTrans(); }
    void cleanup()
    {
        DM->ADOConn.RollbackTrans();
        DM->ViewYear = DM->CurYear;
    }

    void isScoredInTheCurrentYear()
    {
        AddCurrent(1, 11, -1);
        AddCurrent(2, 11, 85.5);
        AddCurrent(3, 11, 0);
        QVERIFY(!TStuPub::IsScored(1));
        QVERIFY(TStuPub::IsScored(2));
        QVERIFY(TStuPub::IsScored(3));
        QVERIFY(TStuPub::IsScored(99));   // not found counts as scored
    }

    void isScoredInAHistoryYear()
    {
        AddCurrent(1, 12, 70);
        AddHistoryYear(1, 2024, 11, -1);
        AddHistoryYear(1, 2023, 11, 88);
        DM->ViewYear = 2024;
        QVERIFY(!TStuPub::IsScored(1));
        DM->ViewYear = 2023;
        QVERIFY(TStuPub::IsScored(1));
        DM->ViewYear = 2022;
        QVERIFY(TStuPub::IsScored(1));
        DM->ViewYear = 2025;
        QVERIFY(TStuPub::IsScored(1));
    }

    void yearInGrade()
    {
        AddCurrent(1, 13, -1);
        AddHistoryYear(1, 2023, 11, 80);
        AddHistoryYear(1, 2024, 12, 80);
        QCOMPARE(TStuPub::YearInGrade(1, 13), 2025);
        QCOMPARE(TStuPub::YearInGrade(1, 12), 2024);
        QCOMPARE(TStuPub::YearInGrade(1, 11), 2023);
        QCOMPARE(TStuPub::YearInGrade(1, 14), -1);
        QCOMPARE(TStuPub::YearInGrade(2, 11), -1);
    }

    void yearInARepeatedGradeIsTheEarliest()
    {
        AddCurrent(1, 12, -1);
        AddHistoryYear(1, 2023, 12, 50);
        AddHistoryYear(1, 2024, 12, 55);
        QCOMPARE(TStuPub::YearInGrade(1, 12), 2023);
    }

    void inHistory()
    {
        AddHistoryYear(7, 2024, 11, 80);   // student number "07"
        QVERIFY(TStuPub::InHistoryByID(7));
        QVERIFY(!TStuPub::InHistoryByID(8));
        QVERIFY(TStuPub::InHistoryByNo(QStringLiteral("07")));
        QVERIFY(!TStuPub::InHistoryByNo(QStringLiteral("7")));   // text, not a number
        QVERIFY(!TStuPub::InHistoryByNo(QString()));
    }
};

QTEST_GUILESS_MAIN(TestStuLookups)
#include "tst_stulookups.moc"
