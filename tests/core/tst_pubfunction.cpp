// The shared routines: ID allocation, dictionary look-ups, counts and value conversions.

#include "support/TTestHome.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"

#include <QtTest>

#include <memory>

// Tests the shared routines against one test home that initTestCase builds for the whole run and
// cleanupTestCase destroys. Before each test, init empties Stu_Main outside any transaction and
// then opens one; cleanup rolls that transaction back, so rows written by a test, including the
// allocators' counter writes, vanish before the next test. The helpers AddStudent, SetMaxID and
// MaxIDText use the same Dm and so work inside that transaction. The tests cover ID allocation,
// the grade, item, nation and class look-ups and the student counts, which all read the database,
// and finally the value conversions, which are plain functions driven by data tables.
class TestPubFunction : public QObject {
    Q_OBJECT

private:
    // Created in initTestCase and reset in cleanupTestCase, so the home lasts exactly as long as
    // this class's run.
    std::unique_ptr<TTestHome> FHome;

    // Inserts one Stu_Main row. The grade code goes to Class_ID and classNo to GroupNo, the two
    // fields the count tests vary; the other values are fixed.
    void AddStudent(int id, int grade, const QString &classNo)
    {
        FHome->Dm.Exec(QStringLiteral("Insert Into Stu_Main(STU_ID, StuName, Class_ID, GroupNo, GroupName, Sex, TotalNum) "
                               "Values(:ID, :Name, :Grade, :GroupNo, :GroupName, :Sex, -1)"),
                TParams{{QStringLiteral("ID"), id}, {QStringLiteral("Name"), QStringLiteral("学生%1").arg(id)},
                        {QStringLiteral("Grade"), grade}, {QStringLiteral("GroupNo"), classNo},
                        {QStringLiteral("GroupName"), QStringLiteral("班") + classNo},
                        {QStringLiteral("Sex"), QStringLiteral("男")}});
    }
    // The delete always runs, so a null value leaves no MAXID row at all, which is the state
    // allocStudentIDWithoutCounter needs.
    void SetMaxID(const QVariant &value)
    {
        FHome->Dm.Exec(QStringLiteral("Delete From Sys_Param Where ParamName = 'MAXID'"));
        if (!value.isNull())
            FHome->Dm.Exec(QStringLiteral("Insert Into Sys_Param(ParamName, ParamValue) Values('MAXID', :V)"),
                    TParams{{QStringLiteral("V"), value}});
    }
    // Returns the counter's stored text, or a null QVariant when there is no MAXID row, so a
    // missing counter can be told apart from any stored value.
    QVariant MaxIDText()
    {
        const TDataSet rows = FHome->Dm.Open(QStringLiteral("Select ParamValue From Sys_Param Where ParamName = 'MAXID'"));
        return rows.IsEmpty() ? QVariant() : rows.FieldByName(QStringLiteral("ParamValue"));
    }

private Q_SLOTS:
    void initTestCase() { FHome = std::make_unique<TTestHome>(); }
    void cleanupTestCase() { FHome.reset(); }
    // Every test works inside a transaction that is rolled back afterwards, so each one starts
    // from the freshly built database.
    void init()
    {
        FHome->Dm.Exec(QStringLiteral("Delete From Stu_Main"));   // outside: a clean current year for all
        FHome->Dm.ADOConn.BeginTrans();
    }
    void cleanup() { FHome->Dm.ADOConn.RollbackTrans(); }

    // ---- IDs ---------------------------------------------------------------------------------

    void allocStudentIDWithoutCounter()
    {
        SetMaxID(QVariant());
        // Without a MAXID row the allocator starts at 1.
        QCOMPARE(AllocStudentID(FHome->Dm, 1), 1);
        // Every attempt collides with the student 1; after the last attempt 1 is returned.
        AddStudent(1, 11, QStringLiteral("01"));
        QCOMPARE(AllocStudentID(FHome->Dm, 1), 1);
        QVERIFY(MaxIDText().isNull());   // the counter is not created
    }

    void allocStudentIDIncrementsAndSkipsTakenIDs()
    {
        // A counter of '100' gives 101, and the new value is written back to the counter.
        SetMaxID(QStringLiteral("100"));
        QCOMPARE(AllocStudentID(FHome->Dm, 1), 101);
        QCOMPARE(MaxIDText().toString(), QStringLiteral(" 101"));   // written through Str
        AddStudent(102, 11, QStringLiteral("01"));
        AddStudent(103, 11, QStringLiteral("01"));
        // With 102 and 103 taken by students, the next call steps past both to 104 and stores it;
        // the call after gives 105 with no collision.
        QCOMPARE(AllocStudentID(FHome->Dm, 1), 104);
        QCOMPARE(AllocStudentID(FHome->Dm, 1), 105);
        QCOMPARE(MaxIDText().toString(), QStringLiteral(" 105"));
    }

    void getNewID()
    {
        // With Sys_User empty the result is 0; after that it is one more than the largest ID
        // present. 0 gives 1, and with 0 and 5 present the gap from 1 to 4 is not reused, giving
        // 6.
        FHome->Dm.Exec(QStringLiteral("Delete From Sys_User"));
        QCOMPARE(GetNewID(FHome->Dm, QStringLiteral("User_ID"), QStringLiteral("Sys_User")), 0);
        FHome->Dm.Exec(QStringLiteral("Insert Into Sys_User(User_ID, UserName) Values(0, 'a')"));
        QCOMPARE(GetNewID(FHome->Dm, QStringLiteral("User_ID"), QStringLiteral("Sys_User")), 1);
        FHome->Dm.Exec(QStringLiteral("Insert Into Sys_User(User_ID, UserName) Values(5, 'b')"));
        QCOMPARE(GetNewID(FHome->Dm, QStringLiteral("User_ID"), QStringLiteral("Sys_User")), 6);

        // Outside a write transaction another installation could take the same number.
        FHome->Dm.ADOConn.RollbackTrans();
        // Once the test's transaction has been rolled back, both allocators throw ELogicError
        // instead of returning a number.
        QVERIFY_THROWS_EXCEPTION(ELogicError, GetNewID(FHome->Dm, QStringLiteral("User_ID"), QStringLiteral("Sys_User")));
        QVERIFY_THROWS_EXCEPTION(ELogicError, AllocStudentID(FHome->Dm, 1));
    }

    // ---- look-ups and counts -------------------------------------------------------------------

    void gradeLookUps()
    {
        // Grade 11 must have a name in the built dictionary, and looking up that name gives 11
        // back; grade 44 round-trips the same way.
        const QString name = GradeNameOf(FHome->Dm, 11);
        QVERIFY(!name.isEmpty());
        QCOMPARE(GradeCodeOf(FHome->Dm, name), 11);
        QCOMPARE(GradeCodeOf(FHome->Dm, GradeNameOf(FHome->Dm, 44)), 44);
        // An unknown name gives code 0 and the unknown code 99 gives an empty name, so 0 and empty
        // text mean not found.
        QCOMPARE(GradeCodeOf(FHome->Dm, QStringLiteral("没有这个年级")), 0);
        QCOMPARE(GradeNameOf(FHome->Dm, 99), QString());
    }

    // ClassCaption joins grade and class with one blank, unless the class name already holds that
    // grade or the grade is empty.
    void classCaption_data()
    {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption");
        QTest::newRow("plain class") << QStringLiteral("二年级") << QStringLiteral("1班") << QStringLiteral("二年级 1班");
        QTest::newRow("class holds its grade") << QStringLiteral("一年级") << QStringLiteral("一年级(1)班")
                                               << QStringLiteral("一年级(1)班");
        // A class named after another grade (kept from before a rollover) shows both.
        QTest::newRow("class of another grade") << QStringLiteral("二年级") << QStringLiteral("一年级(1)班")
                                                << QStringLiteral("二年级 一年级(1)班");
        // An empty grade gives the class name alone, with no leading blank.
        QTest::newRow("unknown grade") << QString() << QStringLiteral("1班") << QStringLiteral("1班");
    }

    void classCaption()
    {
        QFETCH(QString, grade);
        QFETCH(QString, className);
        QFETCH(QString, caption);
        QCOMPARE(ClassCaption(grade, className), caption);
    }

    void itemLookUps_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::newRow("身高") << "身高" << 1;
        QTest::newRow("体重") << "体重" << 2;
        QTest::newRow("肺活量") << "肺活量" << 4;
        QTest::newRow("50米跑") << "50米跑" << 5;
        QTest::newRow("1000米跑") << "1000米跑" << 11;
        // As with grades, a name missing from the item dictionary gives code 0.
        QTest::newRow("unknown") << "没有这个项目" << 0;
    }
    void itemLookUps()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        QCOMPARE(ItemCodeOf(FHome->Dm, name), code);
    }

    void nationLookUp()
    {
        const TDataSet nations = FHome->Dm.Open(QStringLiteral("Select Nation_ID, Nation From Sys_Nation"));
        QVERIFY(!nations.IsEmpty());
        // Each Sys_Nation row's name must look up to that row's own ID; an unknown name gives 0.
        for (int row = 0; row < nations.RecordCount(); ++row)
            QCOMPARE(GetNationID(FHome->Dm, nations.Value(row, QStringLiteral("Nation")).toString()),
                     nations.Value(row, QStringLiteral("Nation_ID")).toInt());
        QCOMPARE(GetNationID(FHome->Dm, QStringLiteral("没有这个民族")), 0);
    }

    void classNumberLookUp()
    {
        // Two grade 11 classes, one in ViewYear and one in the year before. ClassNoOf must match
        // grade, name and the viewed year together.
        FHome->Dm.Exec(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(11, '0901', '九一班', :Y)"),
                TParams{{QStringLiteral("Y"), FHome->Dm.ViewYear}});
        FHome->Dm.Exec(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(11, '0902', '九二班', :Y)"),
                TParams{{QStringLiteral("Y"), FHome->Dm.ViewYear - 1}});
        QCOMPARE(ClassNoOf(FHome->Dm, 11, QStringLiteral("九一班")), QStringLiteral("0901"));   // text, zeros kept
        QCOMPARE(ClassNoOf(FHome->Dm, 12, QStringLiteral("九一班")), QString());
        QCOMPARE(ClassNoOf(FHome->Dm, 11, QStringLiteral("九二班")), QString());               // another year
        // Moving ViewYear back a year finds the other class. ViewYear is then restored, because it
        // is a field of the shared Dm and the rollback does not undo it.
        FHome->Dm.ViewYear -= 1;
        QCOMPARE(ClassNoOf(FHome->Dm, 11, QStringLiteral("九二班")), QStringLiteral("0902"));
        FHome->Dm.ViewYear += 1;
    }

    void roundForItem()
    {
        // RoundForItem must agree with RoundByDataLen for each item's DataLen. The value 9.96
        // tells the lengths apart: DataLen 0 gives 9, 1 gives 10 and 2 gives 9.96.
        const TDataSet items = FHome->Dm.Open(QStringLiteral("Select Code, DataLen From Code03Dict"));
        QVERIFY(!items.IsEmpty());
        for (int row = 0; row < items.RecordCount(); ++row) {
            const int code = items.Value(row, QStringLiteral("Code")).toInt();
            const int dataLen = items.Value(row, QStringLiteral("DataLen")).toInt();
            QCOMPARE(RoundForItem(FHome->Dm, code, 9.96), RoundByDataLen(dataLen, 9.96));
        }
        // An unknown item has DataLen 0: cut to a whole number.
        QCOMPARE(RoundForItem(FHome->Dm, 9999, 9.96), 9.0);
    }

    void studentCounts()
    {
        // Five students: grade 11 has three, two in class '01' and one in '02'; grade 12 has two,
        // in '01' and '0901'.
        AddStudent(1, 11, QStringLiteral("01"));
        AddStudent(2, 11, QStringLiteral("01"));
        AddStudent(3, 11, QStringLiteral("02"));
        AddStudent(4, 12, QStringLiteral("01"));
        AddStudent(5, 12, QStringLiteral("0901"));
        // Grade -1 means all grades, giving 5; a grade with no students gives 0.
        QCOMPARE(StudentCountOfGrade(FHome->Dm, -1), 5);
        QCOMPARE(StudentCountOfGrade(FHome->Dm, 11), 3);
        QCOMPARE(StudentCountOfGrade(FHome->Dm, 13), 0);
        // An empty class number counts every class of the grade. Grade -1 with '01' counts across
        // grades: 2 from grade 11 plus 1 from grade 12 gives 3.
        QCOMPARE(StudentCountOfClass(FHome->Dm, -1, QString()), 5);
        QCOMPARE(StudentCountOfClass(FHome->Dm, 11, QString()), 3);
        QCOMPARE(StudentCountOfClass(FHome->Dm, 11, QStringLiteral("01")), 2);
        QCOMPARE(StudentCountOfClass(FHome->Dm, -1, QStringLiteral("01")), 3);
        QCOMPARE(StudentCountOfClass(FHome->Dm, 12, QStringLiteral("0901")), 1);
        // Class numbers are compared as text, so '901' does not find '0901'.
        QCOMPARE(StudentCountOfClass(FHome->Dm, 12, QStringLiteral("901")), 0);
    }

    // ---- conversions ---------------------------------------------------------------------------

    void levels_data()
    {
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        // Each lower bound belongs to its level: 90, 80 and 60 go to the higher level, and
        // anything just below drops a level, down to code 04.
        QTest::newRow("100") << 100.0 << "01" << "优秀";
        QTest::newRow("90 belongs to the higher level") << 90.0 << "01" << "优秀";
        QTest::newRow("89.99") << 89.99 << "02" << "良好";
        QTest::newRow("80") << 80.0 << "02" << "良好";
        QTest::newRow("79.99") << 79.99 << "03" << "及格";
        QTest::newRow("60") << 60.0 << "03" << "及格";
        QTest::newRow("59.99") << 59.99 << "04" << "不及格";
        QTest::newRow("0") << 0.0 << "04" << "不及格";
    }
    void levels()
    {
        QFETCH(double, score);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(LevelCodeOf(score), code);
        QCOMPARE(LevelTextOf(score), text);
        // LevelTextOfCode gives the same text from the code alone, so all three routines agree on
        // every row.
        QCOMPARE(LevelTextOfCode(code), text);
    }

    void roundByDataLen_data()
    {
        QTest::addColumn<int>("dataLen");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        // DataLen 0 truncates toward zero, so -9.99 gives -9 rather than -10.
        QTest::newRow("0 cuts 9.99") << 0 << 9.99 << 9.0;
        QTest::newRow("0 cuts toward zero") << 0 << -9.99 << -9.0;
        QTest::newRow("1 rounds 9.96 up") << 1 << 9.96 << 10.0;
        QTest::newRow("1 half away from zero as written") << 1 << 12.35 << 12.4;
        QTest::newRow("1 negative half") << 1 << -2.25 << -2.3;
        QTest::newRow("1 down") << 1 << 170.24 << 170.2;
        // DataLen 1 and 2 round half away from zero as the number is written: 1.005 and 12.35 are
        // held as doubles a little below those values, yet they give 1.01 and 12.4.
        QTest::newRow("2 half as written") << 2 << 1.005 << 1.01;
        QTest::newRow("2 down") << 2 << 7.654 << 7.65;
        QTest::newRow("2 whole") << 2 << 3.0 << 3.0;
        // Both 3 and -1 give 0, whatever x is.
        QTest::newRow("3 gives 0") << 3 << 9.96 << 0.0;
        QTest::newRow("-1 gives 0") << -1 << 5.0 << 0.0;
    }
    void roundByDataLen()
    {
        QFETCH(int, dataLen);
        QFETCH(double, x);
        QFETCH(double, expected);
        QCOMPARE(RoundByDataLen(dataLen, x), expected);
    }

    void minuteSecondToSeconds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("toSeconds");
        QTest::addColumn<QString>("expected");
        // Several kinds of minute and second marks are accepted, blanks included; 3′25〞 is 3×60+25
        // = 205.
        QTest::newRow("prime marks") << "3′25〞" << true << "205";
        QTest::newRow("straight quotes") << "3'25\"" << true << "205";
        QTest::newRow("typographic quotes") << "3’25”" << true << "205";
        QTest::newRow("opening quotes") << "3‘25“" << true << "205";
        QTest::newRow("double prime") << "3′25″" << true << "205";
        QTest::newRow("blanks") << " 3 ′ 25 〞" << true << "205";
        QTest::newRow("leading zero seconds") << "1′05〞" << true << "65";
        // A single seconds digit counts as tens: 1′5〞 is 1 minute 50 seconds, which is 110, while
        // 1′05〞 is 65.
        QTest::newRow("one digit counts as tens") << "1′5〞" << true << "110";
        QTest::newRow("1′15〞") << "1′15〞" << true << "75";
        QTest::newRow("minutes only") << "4′" << true << "240";
        // Text with no minute mark comes back unchanged in either mode; a mark around non-numbers
        // gives '0'.
        QTest::newRow("no prime is unchanged") << "12.5" << true << "12.5";
        QTest::newRow("no prime, minutes") << "12.5" << false << "12.5";
        QTest::newRow("not a number") << "a′b" << true << "0";
        QTest::newRow("not a number, minutes") << "a′b" << false << "0";
        // With toSeconds false the result is minutes with the seconds after the point, so 3′25〞
        // gives 3.25, and trailing zeros are dropped, so 4′00〞 gives 4.
        QTest::newRow("minutes") << "3′25〞" << false << "3.25";
        QTest::newRow("minutes, shortest form") << "4′00〞" << false << "4";
    }
    void minuteSecondToSeconds()
    {
        QFETCH(QString, text);
        QFETCH(bool, toSeconds);
        QFETCH(QString, expected);
        QCOMPARE(MinuteSecondToSeconds(text, toSeconds), expected);
    }

    void secondsToMinSec_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        // Seconds always get two digits and minutes at least one, so 65 gives 1′05〞 and 0 gives
        // 0′00〞.
        QTest::newRow("205") << 205.0 << "3′25〞";
        QTest::newRow("65") << 65.0 << "1′05〞";
        QTest::newRow("60") << 60.0 << "1′00〞";
        QTest::newRow("59") << 59.0 << "0′59〞";
        QTest::newRow("0") << 0.0 << "0′00〞";
    }
    void secondsToMinSec()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(SecondsToMinSec(seconds), expected);
        // Back again.
        QCOMPARE(MinuteSecondToSeconds(expected, true).toDouble(), seconds);
    }

    void smallConversions()
    {
        // TwoDigits pads to two digits but never cuts: 123 stays 123.
        QCOMPARE(TwoDigits(1), QStringLiteral("01"));
        QCOMPARE(TwoDigits(0), QStringLiteral("00"));
        QCOMPARE(TwoDigits(12), QStringLiteral("12"));
        QCOMPARE(TwoDigits(123), QStringLiteral("123"));
        // YearOfText reads the leading number and ignores the text after it; empty text gives 0.
        QCOMPARE(YearOfText(QStringLiteral("2025 (当前学年)")), 2025);
        QCOMPARE(YearOfText(QStringLiteral("2019")), 2019);
        QCOMPARE(YearOfText(QString()), 0);
        // IsBlank holds for a null variant or all-blank text, but the number 0 is a value, not
        // blank.
        QVERIFY(IsBlank(QVariant()));
        QVERIFY(IsBlank(QStringLiteral("   ")));
        QVERIFY(!IsBlank(QStringLiteral(" x ")));
        QVERIFY(!IsBlank(0));
    }
};

// These tests show no widgets, so the test main needs no GUI application.
QTEST_GUILESS_MAIN(TestPubFunction)
#include "tst_pubfunction.moc"
