// The student identity rules: character classes, province and identity-card checks, the
// student-number formats, birth-year plausibility, and the editor's fifteen rules (first failure
// wins) with their database look-ups; also the import's variant that collects every failure.

#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"
#include "core/utPubClass.h"
#include "students/utStuIdentity.h"
#include "support/TTestHome.h"

#include <QtTest>

#include <memory>

// Registering these three types with the meta-type system lets `QTest::addColumn` and `QFETCH`
// carry fault kinds, field identifiers and ordered fault lists as data-driven columns.
Q_DECLARE_METATYPE(TIdentityFault)
Q_DECLARE_METATYPE(TStuField)
Q_DECLARE_METATYPE(QVector<TIdentityFault>)

namespace {

// A school pupil (grade 11) who passes every rule when the clock reads 2025-09-15.
TStudentFields Pupil()
{
    // The number starts with G, and its characters 8 to 15 read 20180101, a valid date inside the
    // accepted range. The birthday makes the pupil 7 years old by the clock's year, which falls
    // within grade 11's window. `Areacode` and `IDCardNo` stay empty because school grades skip
    // those rules.
    TStudentFields f;
    f.Class_ID = 11;
    f.StuName = QStringLiteral("张三");
    f.StuNo = QStringLiteral("G110105201801011234");
    f.Nation = QStringLiteral("汉族");
    f.Birthday = QDate(2018, 3, 1);
    f.GroupName = QStringLiteral("一班");
    f.GroupNo = QStringLiteral("1");
    f.Sex = QStringLiteral("男");
    f.Address = QStringLiteral("北京市海淀区");
    return f;
}

// A university student (grade 41) who passes every rule.
TStudentFields Undergraduate()
{
    // Name, nation, sex, group and address are inherited from `Pupil()`. A 2004 birthday is 21
    // years before 2025. `Areacode` is a province-level code, and the identity card's check
    // character is 0, so the university-only rules also pass.
    TStudentFields f = Pupil();
    f.Class_ID = 41;
    f.StuNo = QStringLiteral("U2021001");
    f.Birthday = QDate(2004, 5, 1);
    f.Areacode = QStringLiteral("110000");
    f.IDCardNo = QStringLiteral("110101200001010010");
    return f;
}

// Drops each failure's message and field and keeps only the fault kinds in their original order.
// Import tests can then compare whole sequences with one `QCOMPARE`.
QVector<TIdentityFault> FaultsOf(const QVector<TRuleFailure> &failures)
{
    QVector<TIdentityFault> faults;
    for (const TRuleFailure &f : failures)
        faults.append(f.Fault);
    return faults;
}

// Binds `:Param0` to `:Param5` positionally from the `QVariantList`, in the order id, grade, group
// number, group name, school number, card. A null `QString` for the card is passed through as it
// stands.
void AddCurrentStudent(TDM &session, int id, const QString &stuNo, int grade, const QString &groupNo, const QString &groupName,
                       const QString &idCard = QString())
{
    session.Exec(QStringLiteral("Insert Into Stu_Main (Stu_ID, StuName, Class_ID, GroupNo, GroupName, Sex, Nation_ID, StuNo, IDCardNo, TotalNum) "
                           "Values (:Param0, '李四', :Param1, :Param2, :Param3, '男', 1, :Param4, :Param5, -1)"),
            QVariantList{id, grade, groupNo, groupName, stuNo, idCard});
}

// A history student takes two rows: the person and number in `His_Main`, and the class held in a
// given year in `His_Year`, linked by the same `Stu_ID`.
void AddHistoryStudent(TDM &session, int id, const QString &stuNo, int year, int grade, const QString &groupNo, const QString &groupName)
{
    session.Exec(QStringLiteral("Insert Into His_Main (Stu_ID, StuName, Sex, Nation_ID, StuNo) Values (:Param0, '王五', '女', 1, :Param1)"),
            QVariantList{id, stuNo});
    // Callers pass `CurYear - 1` as the year, so the history row always belongs to a year before
    // the current one.
    session.Exec(QStringLiteral("Insert Into His_Year (Stu_ID, StuYear, Class_ID, GroupNo, GroupName, TotalNum) Values (:Param0, :Param1, :Param2, :Param3, :Param4, -1)"),
            QVariantList{id, year, grade, groupNo, groupName});
}

} // namespace

class TestIdentity : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Pins "now" to 2025-09-15 10:00 for the whole run. The birth-year windows and the "born
        // this year" cases below are computed against 2025, so the expectations hold on any real
        // date.
        TClock::SetNow([] { return QDateTime(QDate(2025, 9, 15), QTime(10, 0)); });
    }
    void cleanupTestCase()
    {
        // Releases the database home first, then passes an empty function to clear the clock
        // override set in `initTestCase()`.
        FHome.reset();
        TClock::SetNow({});
    }

    // ---- character classes and small checks (no database) ----

    void characterClasses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("passes");
        // One row per kind checks that every character-class test accepts empty text. Length and
        // presence are left to the callers' own rules.
        for (const char *kind : {"alnum", "hex", "digitsOrX", "digits", "name"})
            QTest::addRow("%s: empty", kind) << QString::fromLatin1(kind) << QString() << true;
        QTest::newRow("alnum: letters and digits") << "alnum" << "Gz09AZaz" << true;
        QTest::newRow("alnum: blank") << "alnum" << "G1 2" << false;
        QTest::newRow("alnum: hyphen") << "alnum" << "G1-2" << false;
        QTest::newRow("alnum: chinese") << "alnum" << QStringLiteral("G张") << false;
        QTest::newRow("alnum: full-width digit") << "alnum" << QStringLiteral("G１") << false;
        QTest::newRow("hex: all hex") << "hex" << "09afAF" << true;
        QTest::newRow("hex: G") << "hex" << "12G4" << false;
        QTest::newRow("hex: z") << "hex" << "12z4" << false;
        QTest::newRow("digitsOrX: digits X x") << "digitsOrX" << "12Xx" << true;
        QTest::newRow("digitsOrX: Y") << "digitsOrX" << "Y" << false;
        QTest::newRow("digits: digits") << "digits" << "20180101" << true;
        QTest::newRow("digits: letter") << "digits" << "2018O101" << false;
        QTest::newRow("name: chinese") << "name" << QStringLiteral("张三") << true;
        // Blanks, apostrophes, the middle dot, the full-width stop and underscores are accepted
        // inside names. ASCII digits, the ASCII full stop, the hyphen and the signs generated
        // below are refused.
        QTest::newRow("name: blank inside") << "name" << "Zhang San" << true;
        QTest::newRow("name: apostrophe") << "name" << "O'Neil" << true;
        QTest::newRow("name: middle dot") << "name" << QStringLiteral("阿卜杜·热合曼") << true;
        QTest::newRow("name: full-width full stop") << "name" << QStringLiteral("张。三") << true;
        QTest::newRow("name: underscore") << "name" << "a_b" << true;
        QTest::newRow("name: digit") << "name" << QStringLiteral("张三1") << false;
        QTest::newRow("name: full stop") << "name" << QStringLiteral("张.三") << false;
        QTest::newRow("name: hyphen") << "name" << QStringLiteral("张-三") << false;
        // Each sign in the string is appended to 张 and must be refused. `toLatin1()` is safe for
        // the row name because every sign listed is ASCII.
        for (const QChar c : QStringLiteral("!#$%&()*+,-./:;=?^@"))
            QTest::addRow("name: sign %c", c.toLatin1()) << "name" << (QStringLiteral("张") + c) << false;
    }
    void characterClasses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, passes);
        bool result = false;
        // The kind column selects which static predicate runs. Any kind not matched earlier falls
        // through to `IsValidName`.
        if (kind == QLatin1String("alnum"))
            result = TStuIdentity::IsAlphaNumeric(text);
        else if (kind == QLatin1String("hex"))
            result = TStuIdentity::IsHexText(text);
        else if (kind == QLatin1String("digitsOrX"))
            result = TStuIdentity::IsDigitsOrX(text);
        else if (kind == QLatin1String("digits"))
            result = TStuIdentity::IsDigitText(text);
        else
            result = TStuIdentity::IsValidName(text);
        QCOMPARE(result, passes);
    }

    void provinceCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("passes");
        // Only province-level codes pass: the last four digits are zero and the code appears in
        // the accepted list, which includes 660000 but not 810000.
        QTest::newRow("Beijing") << "110000" << true;
        QTest::newRow("Xinjiang corps") << "660000" << true;
        QTest::newRow("Chongqing") << "500000" << true;
        // 110100 has the right length and digits but is a city-level code, so it fails. The whole
        // text must equal exactly one listed code, which the partial, joined and comma rows
        // confirm.
        QTest::newRow("city level") << "110100" << false;
        QTest::newRow("Hong Kong not listed") << "810000" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("part of a code") << "11000" << false;
        QTest::newRow("two codes") << "110000,120000" << false;
        QTest::newRow("comma inside") << "0,1200" << false;
    }
    void provinceCode()
    {
        QFETCH(QString, text);
        QFETCH(bool, passes);
        QCOMPARE(TStuIdentity::IsProvinceCode(text), passes);
    }

    void idCardCheckChar_data()
    {
        QTest::addColumn<QString>("idCard");
        QTest::addColumn<QString>("check");
        // The expected characters follow the weighted mod-11 scheme for identity cards. The first
        // 17 digits are multiplied by the weights 7,9,10,5,8,4,2,1,6,3,7,9,10,5,8,4,2 and summed.
        // The sum modulo 11 indexes "10X98765432", so remainder 0 gives '1' and remainder 2 gives
        // 'X'.
        QTest::newRow("standard's example X") << "11010519491231002X" << "X";
        QTest::newRow("standard's example 4") << "440524188001010014" << "4";
        QTest::newRow("remainder 0 gives 1") << "650102199901010071" << "1";
        // Traced: the weighted sum of 11010120000101001 is 7+9+5+4+4+9+5+2 = 45. Then 45 mod 11 =
        // 1, which maps to '0'.
        QTest::newRow("check 0") << "110101200001010010" << "0";
        // Only the first 17 characters are used. Here digit 17 is 0 instead of 1, so the sum drops
        // by its weight 2 to 43. Then 43 mod 11 = 10, which maps to '2'.
        QTest::newRow("17 digits only") << "11010120000101000" << "2";
    }
    void idCardCheckChar()
    {
        QFETCH(QString, idCard);
        QFETCH(QString, check);
        QCOMPARE(QString(TStuIdentity::IDCardCheckChar(idCard)), check);
    }

    void idCardCheckCharRefusesNonDigits_data()
    {
        QTest::addColumn<QString>("idCard");
        // A non-digit among the first 17 characters, or fewer than 17 characters in all, makes
        // `IDCardCheckChar` throw `EConvertError` instead of returning a character.
        QTest::newRow("letter in place 3") << "11A10120000101001X";
        QTest::newRow("letter in place 17") << "1101012000010100X0";
        QTest::newRow("too short") << "1101012000";
    }
    void idCardCheckCharRefusesNonDigits()
    {
        QFETCH(QString, idCard);
        // The exception type matters: callers catch `EConvertError` to turn a malformed number
        // into a date fault rather than a check-character fault.
        QVERIFY_THROWS_EXCEPTION(EConvertError, TStuIdentity::IDCardCheckChar(idCard));
    }

    void stuNoFaults_data()
    {
        QTest::addColumn<QString>("stuNo");
        QTest::addColumn<int>("grade");
        QTest::addColumn<bool>("import");
        QTest::addColumn<QVector<TIdentityFault>>("faults");
        using F = QVector<TIdentityFault>;
        // A school number has 19 characters and starts with G, J or L. For G only characters 8 to
        // 15 are checked, as a date YYYYMMDD. For J and L each position group has its own
        // character class.
        QTest::newRow("G valid") << "G110105201801011234" << 11 << false << F{};
        // The middle of a G number may hold any characters, even lower-case letters. Grade 21
        // still takes the school rules.
        QTest::newRow("G: only the date is checked") << "GabcXYZ20180101zzzz" << 21 << false << F{};
        // The G date range is inclusive at both ends: 1900-01-01 and 2100-01-01 pass, while one
        // day outside either bound gives `fkStuNoDateRange` instead of `fkStuNoDate`.
        QTest::newRow("G dated 2100-01-01") << "G12345621000101ABCD" << 31 << false << F{};
        QTest::newRow("G dated 2100-01-02") << "G12345621000102ABCD" << 31 << false << F{fkStuNoDateRange};
        QTest::newRow("G dated 1900-01-01") << "G12345619000101ABCD" << 11 << false << F{};
        QTest::newRow("G dated 1899-12-31") << "G12345618991231ABCD" << 11 << false << F{fkStuNoDateRange};
        // An impossible calendar date, a letter among the eight date characters, or year 0 gives
        // `fkStuNoDate`. The range check is never reached.
        QTest::newRow("G dated 30 February") << "G12345620180230ABCD" << 11 << false << F{fkStuNoDate};
        QTest::newRow("G dated month 13") << "G12345620181301ABCD" << 11 << false << F{fkStuNoDate};
        QTest::newRow("G date with a letter") << "G1234562018O101ABCD" << 11 << false << F{fkStuNoDate};
        QTest::newRow("G dated year 0") << "G12345600000101ABCD" << 11 << false << F{fkStuNoDate};
        QTest::newRow("18 characters") << "G11010520180101123" << 11 << false << F{fkStuNoLength};
        QTest::newRow("20 characters") << "G1101052018010112345" << 11 << false << F{fkStuNoLength};
        QTest::newRow("empty school number") << "" << 11 << false << F{fkStuNoLength};
        // The school number is trimmed before its length is checked, so surrounding blanks leave
        // 19 characters. `Areacode` is not trimmed (see case 25 below).
        QTest::newRow("blanks around are trimmed") << "  G110105201801011234 " << 11 << false << F{};
        QTest::newRow("wrong first letter") << "A110105201801011234" << 11 << false << F{fkStuNoPrefix};
        // The first-letter test is case-sensitive: only upper-case G, J and L are accepted.
        QTest::newRow("lower-case g") << "g110105201801011234" << 11 << false << F{fkStuNoPrefix};
        QTest::newRow("J valid") << "J1A2B3C20180101ABC9" << 21 << false << F{};
        // J and L numbers accept lower-case hex in characters 2 to 7 and 16 to 18. The last
        // character may be a digit, X or x.
        QTest::newRow("L valid lower-case hex") << "L1a2b3c20180101abcx" << 21 << false << F{};
        QTest::newRow("J with G in 2-7") << "J1G2B3C20180101ABC9" << 21 << false << F{fkStuNoHex2to7};
        QTest::newRow("J with z in 2-7") << "Jz2B3C420180101ABC9" << 21 << false << F{fkStuNoHex2to7};
        QTest::newRow("L letter in 8-15") << "L1234562018A101ABC9" << 21 << false << F{fkStuNoDigits8to15};
        QTest::newRow("L G in 16-18") << "L12345620180101AGC9" << 21 << false << F{fkStuNoHex16to18};
        QTest::newRow("L last X") << "L12345620180101ABCX" << 21 << false << F{};
        QTest::newRow("L last Y") << "L12345620180101ABCY" << 21 << false << F{fkStuNoLastChar};
        // A J or L number's characters 8 to 15 need only be digits. Unlike the G format, no date
        // or range is checked.
        QTest::newRow("J number: date not checked") << "J12345699999999ABC1" << 21 << false << F{};
        // Grades 41 to 44 skip the school format. They only need a non-empty number of at most 20
        // characters, so "X1" passes and 21 characters fail.
        QTest::newRow("university 20 characters") << "ABCDEFGHIJ0123456789" << 41 << false << F{};
        QTest::newRow("university 21 characters") << "ABCDEFGHIJ01234567890" << 44 << false << F{fkStuNoUniversityLength};
        QTest::newRow("university any format") << "X1" << 42 << false << F{};
        QTest::newRow("university empty") << "" << 41 << false << F{fkStuNoUniversityLength};
        // In the editor a grade outside the university range falls back to the school rules, so
        // "X1" fails the 19-character length for grade 99.
        QTest::newRow("editor: grade 99 takes school rules") << "X1" << 99 << false << F{fkStuNoLength};
        // The import treats grade 99 differently and accepts "X1" with no fault.
        QTest::newRow("import: grade 99 takes the length limit") << "X1" << 99 << true << F{};
        QTest::newRow("import: grade 41 above 20") << "ABCDEFGHIJ01234567890" << 41 << true << F{fkStuNoUniversityLength};
        // The import reports every failing J position group in order 2–7, 8–15, 16–18, last. The
        // editor stops at the first, as the next row shows.
        QTest::newRow("import: every J failure")
            << "JZZZZZZ2018A101GGGY" << 21 << true << F{fkStuNoHex2to7, fkStuNoDigits8to15, fkStuNoHex16to18, fkStuNoLastChar};
        QTest::newRow("editor: first J failure only")
            << "JZZZZZZ2018A101GGGY" << 21 << false << F{fkStuNoHex2to7};
        // In the import a length failure does not stop the G date check, so "G123" gives two
        // faults. "A12" likewise gives length then prefix.
        QTest::newRow("import: short G number") << "G123" << 11 << true << F{fkStuNoLength, fkStuNoDate};
        QTest::newRow("import: wrong length and first letter") << "A12" << 33 << true << F{fkStuNoLength, fkStuNoPrefix};
    }
    void stuNoFaults()
    {
        QFETCH(QString, stuNo);
        QFETCH(int, grade);
        QFETCH(bool, import);
        QFETCH(QVector<TIdentityFault>, faults);
        QCOMPARE(TStuIdentity::StuNoFaults(stuNo, grade, import ? TRuleSet::Import : TRuleSet::Editor), faults);
    }

    void idCardFaults_data()
    {
        QTest::addColumn<QString>("idCard");
        QTest::addColumn<bool>("import");
        QTest::addColumn<QVector<TIdentityFault>>("faults");
        using F = QVector<TIdentityFault>;
        QTest::newRow("valid") << "110101200001010010" << false << F{};
        QTest::newRow("valid ending X") << "11010519491231002X" << false << F{};
        // The check character must be an upper-case X. A lower-case x counts as a wrong check
        // character, not a wrong date.
        QTest::newRow("lower-case x") << "11010519491231002x" << false << F{fkIDCardCheckChar};
        QTest::newRow("wrong check digit") << "110101200001010011" << false << F{fkIDCardCheckChar};
        QTest::newRow("17 characters") << "11010120000101001" << false << F{fkIDCardLength};
        QTest::newRow("19 characters") << "1101012000010100100" << false << F{fkIDCardLength};
        QTest::newRow("empty") << "" << false << F{fkIDCardLength};
        QTest::newRow("30 February") << "110101200002300015" << false << F{fkIDCardDate};
        // In the editor any non-digit among the first 17 characters is reported as a date fault,
        // even when it lies outside the birth-date digits.
        QTest::newRow("letter outside the date") << "11A10120000101001X" << false << F{fkIDCardDate};
        QTest::newRow("letter in place 17") << "1101012000010100A0" << false << F{fkIDCardDate};
        QTest::newRow("import: valid") << "110101200001010010" << true << F{};
        // Only the import checks the province (the first two digits as a province code). It then
        // still checks the check character, so one card yields two faults.
        QTest::newRow("import: province 99") << "990101200001010010" << true << F{fkIDCardProvince, fkIDCardCheckChar};
        QTest::newRow("import: province 16") << "16010120000101001X" << true << F{fkIDCardProvince};
        QTest::newRow("import: letter ends with the date line") << "11A10120000101001X" << true << F{fkIDCardDate};
        QTest::newRow("import: letter in the province") << "A10101200001010010" << true << F{fkIDCardDate};
        // With 17 digits the import still computes the check character and finds the missing 18th
        // does not match. It reports length then check character.
        QTest::newRow("import: 17 digits") << "11010120000101001" << true << F{fkIDCardLength, fkIDCardCheckChar};
        // With only four characters the check character cannot be computed, and the import reports
        // a date fault after the length.
        QTest::newRow("import: short") << "1101" << true << F{fkIDCardLength, fkIDCardDate};
        // In the import the check-character fault is listed before the date fault, the reverse of
        // the editor's order.
        QTest::newRow("import: 30 February goes on to the date") << "110101200002300015" << true << F{fkIDCardCheckChar, fkIDCardDate};
    }
    void idCardFaults()
    {
        QFETCH(QString, idCard);
        QFETCH(bool, import);
        QFETCH(QVector<TIdentityFault>, faults);
        QCOMPARE(TStuIdentity::IDCardFaults(idCard, import ? TRuleSet::Import : TRuleSet::Editor), faults);
    }

    void birthYearPlausible_data()
    {
        QTest::addColumn<int>("grade");
        QTest::addColumn<QDate>("birthday");
        QTest::addColumn<bool>("passes");
        // The clock reads 2025-09-15.
        QTest::newRow("grade 11 born 17 years before") << 11 << QDate(2008, 12, 31) << true;
        QTest::newRow("grade 11 born 18 years before") << 11 << QDate(2007, 1, 1) << false;
        QTest::newRow("grade 11 born this year") << 11 << QDate(2025, 1, 1) << false;
        QTest::newRow("grade 11 born last year") << 11 << QDate(2024, 1, 1) << true;
        // The expected windows, taken from the rows: grade 11 allows 1–17 years, grade 16 up to
        // 22, grade 23 at least 5, grade 31 up to 26, grade 44 up to 32.
        QTest::newRow("grade 16 lower bound") << 16 << QDate(2003, 1, 1) << true;
        QTest::newRow("grade 16 below") << 16 << QDate(2002, 1, 1) << false;
        QTest::newRow("grade 23 upper bound") << 23 << QDate(2020, 6, 1) << true;
        QTest::newRow("grade 23 above") << 23 << QDate(2021, 6, 1) << false;
        QTest::newRow("grade 31 lower bound") << 31 << QDate(1999, 6, 1) << true;
        QTest::newRow("grade 31 below") << 31 << QDate(1998, 6, 1) << false;
        QTest::newRow("grade 44 lower bound") << 44 << QDate(1993, 6, 1) << true;
        QTest::newRow("grade 44 below") << 44 << QDate(1992, 6, 1) << false;
        // A grade outside the listed ones only requires a year before the current one.
        QTest::newRow("other grade any past year") << 99 << QDate(1900, 1, 1) << true;
        QTest::newRow("other grade this year") << 99 << QDate(2025, 1, 1) << false;
        // A null `QDate` never passes.
        QTest::newRow("no date") << 11 << QDate() << false;
    }
    void birthYearPlausible()
    {
        QFETCH(int, grade);
        QFETCH(QDate, birthday);
        QFETCH(bool, passes);
        QCOMPARE(TStuIdentity::BirthYearPlausible(birthday, grade), passes);
    }

    // ---- the editor's rules against a database ----

    void init()
    {
        // `init()` runs before every test function. The home is created on first use and kept, so
        // the database is not rebuilt for each test.
        if (!FHome)
            FHome = std::make_unique<TTestHome>();
        // Empties the three student tables so rows inserted by one test never affect the
        // uniqueness, history or class-number rules of the next.
        for (const char *table : {"Stu_Main", "His_Main", "His_Year"})
            FHome->Dm.Exec(QStringLiteral("Delete From ") + QLatin1String(table));
        // Resets the viewed year to the current year, so each test starts from that state whatever
        // an earlier test did.
        FHome->Dm.ViewYear = FHome->Dm.CurYear;
    }

    void validStudentsPass()
    {
        // An empty `TIdentityContext` stands for a new student in the default context. Both
        // fixtures must pass against empty tables.
        QVERIFY(!TStuIdentity::FirstFailure(FHome->Dm, Pupil(), {}).has_value());
        QVERIFY(!TStuIdentity::FirstFailure(FHome->Dm, Undergraduate(), {}).has_value());
        // School grades ignore the source and identity card.
        TStudentFields pupil = Pupil();
        // The identity-card fields would fail for a university student, but the pupil still passes
        // because school grades skip those rules.
        pupil.Areacode = QStringLiteral("1");
        pupil.IDCardNo = QStringLiteral("x");
        QVERIFY(!TStuIdentity::FirstFailure(FHome->Dm, pupil, {}).has_value());
    }

    void firstFailureWins_data()
    {
        QTest::addColumn<int>("caseNo");
        QTest::addColumn<QString>("message");
        QTest::addColumn<TStuField>("field");
        QTest::newRow("nothing entered") << 0 << QStringLiteral("学生年级必须填写。") << sfGrade;
        QTest::newRow("blank name before bad number") << 1 << QStringLiteral("学生姓名必须填写。") << sfName;
        QTest::newRow("name with digit before bad number") << 2 << QStringLiteral("学生姓名只能是汉字或字母。") << sfName;
        QTest::newRow("sign in number before its length") << 3 << QStringLiteral("学籍号只能是字母和数字的组合。") << sfStuNo;
        QTest::newRow("school number length") << 4 << QStringLiteral("学生学籍号必须填写,且长度为19位。") << sfStuNo;
        QTest::newRow("first letter") << 5 << QStringLiteral("学籍号数据不合法, 必须是G、J、L开头。") << sfStuNo;
        QTest::newRow("G date") << 6 << QStringLiteral("学籍号数据中日期部分不合法。") << sfStuNo;
        QTest::newRow("G date range") << 7 << QStringLiteral("学籍号数据中日期部分超出合理区间。") << sfStuNo;
        QTest::newRow("J 2-7") << 8 << QStringLiteral("学籍号2至7位数据不合法, 必须是字母(A..F)或数字(0..9)的组合") << sfStuNo;
        QTest::newRow("J 8-15") << 9 << QStringLiteral("学籍号8至15位数据不合法, 必须是数字(0..9)的组合") << sfStuNo;
        QTest::newRow("J 16-18") << 10 << QStringLiteral("学籍号16至18位数据不合法, 必须是字母(A..F)或数字(0..9)的组合。") << sfStuNo;
        QTest::newRow("J last") << 11 << QStringLiteral("学籍号最后一位数据不合法, 必须是字母X或数字(0..9)。") << sfStuNo;
        QTest::newRow("university length") << 12 << QStringLiteral("学生学籍号必须填写,且长度小于20位。") << sfStuNo;
        QTest::newRow("nation before birthday") << 13 << QStringLiteral("学生民族必须填写。") << sfNation;
        QTest::newRow("birthday before class") << 14 << QStringLiteral("学生出生日期超出正常逻辑值范围。") << sfBirthday;
        QTest::newRow("class name before sex") << 15 << QStringLiteral("学生班级名必须填写。") << sfClassName;
        QTest::newRow("new student's class number") << 16 << QStringLiteral("学生班级号必须填写。") << sfClassNo;
        QTest::newRow("sex before address") << 17 << QStringLiteral("学生性别必须填写。") << sfSex;
        QTest::newRow("source length") << 18 << QStringLiteral("学生来源代码必须填写，且长度是6位。") << sfAreaCode;
        QTest::newRow("source city level") << 19 << QStringLiteral("学生来源代码不合法。") << sfAreaCode;
        QTest::newRow("identity card length") << 20 << QStringLiteral("身份证号必须填写，且长度是18位。") << sfIDCard;
        QTest::newRow("identity card date") << 21 << QStringLiteral("身份证号内容中日期部分不合法。") << sfIDCard;
        QTest::newRow("identity card letter") << 22 << QStringLiteral("身份证号内容中日期部分不合法。") << sfIDCard;
        QTest::newRow("identity card lower-case x") << 23 << QStringLiteral("身份证号校验码不合法。") << sfIDCard;
        QTest::newRow("address") << 24 << QStringLiteral("家庭地址必须填写。") << sfAddress;
        QTest::newRow("source blank-padded") << 25 << QStringLiteral("学生来源代码必须填写，且长度是6位。") << sfAreaCode;
    }
    void firstFailureWins()
    {
        QFETCH(int, caseNo);
        QFETCH(QString, message);
        QFETCH(TStuField, field);
        // Cases 18 to 23 and 25 exercise the source and identity-card rules, which only run for
        // university grades, so they start from `Undergraduate()`. Case 24 uses `Pupil()`. Each
        // case breaks one field and also a later one, to show the earlier rule is reported.
        TStudentFields f = caseNo >= 18 && caseNo != 24 ? Undergraduate() : Pupil();
        switch (caseNo) {
        // A default `TStudentFields` has no grade, and the grade rule is the first one checked.
        case 0: f = TStudentFields(); break;
        case 1: f.StuName = QStringLiteral("  "); f.StuNo = QStringLiteral("bad-no"); break;
        case 2: f.StuName = QStringLiteral("张3"); f.StuNo = QStringLiteral("bad-no"); break;
        // The character-class check on the school number runs before its length check: "G-1" is
        // also too short, but the hyphen is reported.
        case 3: f.StuNo = QStringLiteral("G-1"); f.Nation.clear(); break;
        case 4: f.StuNo = QStringLiteral("G1101052018010112"); f.Nation.clear(); break;
        case 5: f.StuNo = QStringLiteral("K110105201801011234"); break;
        case 6: f.StuNo = QStringLiteral("G110105201802301234"); break;
        case 7: f.StuNo = QStringLiteral("G110105210001021234"); break;
        case 8: f.StuNo = QStringLiteral("J1G2B3C2018A101GGGY"); break;
        case 9: f.StuNo = QStringLiteral("J1A2B3C2018A101GGGY"); break;
        case 10: f.StuNo = QStringLiteral("J1A2B3C20180101GGGY"); break;
        case 11: f.StuNo = QStringLiteral("J1A2B3C20180101ABCY"); break;
        // Reassigns `f` because case 12 is below 18 and would otherwise start from a pupil. The
        // university length fault must win over the missing nation.
        case 12: f = Undergraduate(); f.StuNo = QStringLiteral("ABCDEFGHIJ01234567890"); f.Nation.clear(); break;
        case 13: f.Nation.clear(); f.Birthday = QDate(2025, 1, 1); break;
        case 14: f.Birthday = QDate(2025, 1, 1); f.GroupName.clear(); break;
        // A blank-only class name counts as missing and is reported before the missing class
        // number and sex.
        case 15: f.GroupName = QStringLiteral(" "); f.GroupNo.clear(); f.Sex.clear(); break;
        case 16: f.GroupNo = QStringLiteral(" "); f.Sex.clear(); break;
        case 17: f.Sex.clear(); f.Address.clear(); break;
        case 18: f.Areacode = QStringLiteral("11000"); f.IDCardNo.clear(); break;
        case 19: f.Areacode = QStringLiteral("110100"); f.IDCardNo.clear(); break;
        case 20: f.IDCardNo = QStringLiteral("11010120000101001"); f.Address.clear(); break;
        case 21: f.IDCardNo = QStringLiteral("110101200002300015"); break;
        case 22: f.IDCardNo = QStringLiteral("11A10120000101001X"); break;
        case 23: f.IDCardNo = QStringLiteral("11010519491231002x"); break;
        case 24: f.Address = QStringLiteral("   "); break;
        // A leading blank makes seven characters. The source code is not trimmed, so this fails on
        // length rather than on the province check.
        case 25: f.Areacode = QStringLiteral(" 110000"); break;
        }
        const std::optional<TRuleFailure> failure = TStuIdentity::FirstFailure(FHome->Dm, f, {});
        QVERIFY(failure.has_value());
        QCOMPARE(failure->Message, message);
        QCOMPARE(failure->Field, field);
    }

    void existingStudentNeedsNoClassNumber()
    {
        TStudentFields f = Pupil();
        f.GroupNo.clear();
        TIdentityContext editing;
        // A non-zero `EditingStuID` marks an existing student. Only a new student must give a
        // class number, so the cleared `GroupNo` passes.
        editing.EditingStuID = 77;
        QVERIFY(!TStuIdentity::FirstFailure(FHome->Dm, f, editing).has_value());
    }

    void stuNoUnique_data()
    {
        QTest::addColumn<bool>("currentYear");
        QTest::addColumn<int>("editingID");
        QTest::addColumn<bool>("taken");
        QTest::newRow("current year, new student") << true << 0 << true;
        QTest::newRow("current year, the student itself") << true << 500 << false;
        QTest::newRow("current year, another student") << true << 501 << true;
        QTest::newRow("history year, new student") << false << 0 << true;
        QTest::newRow("history year, the student itself") << false << 700 << false;
    }
    void stuNoUnique()
    {
        QFETCH(bool, currentYear);
        QFETCH(int, editingID);
        QFETCH(bool, taken);
        const QString no = QStringLiteral("G110105201801011234");
        // The clash is placed either in the current-year table or in last year's history, matching
        // the context's `CurrentYear` flag set below.
        if (currentYear)
            AddCurrentStudent(FHome->Dm, 500, no, 11, QStringLiteral("1"), QStringLiteral("一班"));
        else
            AddHistoryStudent(FHome->Dm, 700, no, FHome->Dm.CurYear - 1, 11, QStringLiteral("1"), QStringLiteral("一班"));
        TStudentFields f = Pupil();
        f.StuNo = no;
        TIdentityContext context;
        context.EditingStuID = editingID;
        context.CurrentYear = currentYear;
        // Without this, a history row with the same number would fail the "in history" rule
        // instead of the uniqueness rule being tested.
        context.FromHistory = !currentYear;   // keeps the history rule out of the way
        const auto failure = TStuIdentity::FirstFailure(FHome->Dm, f, context);
        if (taken) {
            QVERIFY(failure.has_value());
            QCOMPARE(failure->Message, QStringLiteral("学生学籍号重复。"));
            QCOMPARE(failure->Field, sfStuNo);
        } else {
            QVERIFY2(!failure.has_value(), qPrintable(failure ? failure->Message : QString()));
        }
    }

    void stuNoInHistory_data()
    {
        QTest::addColumn<int>("editingID");
        QTest::addColumn<bool>("fromHistory");
        QTest::addColumn<bool>("refused");
        QTest::newRow("new student") << 0 << false << true;
        QTest::newRow("taken over from history") << 0 << true << false;
        QTest::newRow("existing student") << 42 << false << false;
    }
    void stuNoInHistory()
    {
        QFETCH(int, editingID);
        QFETCH(bool, fromHistory);
        QFETCH(bool, refused);
        const QString no = QStringLiteral("G110105201801011234");
        // A row in last year's history with the same number. `InHistoryByNo` is expected to find
        // it by number alone and to return false for an unknown number.
        AddHistoryStudent(FHome->Dm, 700, no, FHome->Dm.CurYear - 1, 11, QStringLiteral("1"), QStringLiteral("一班"));
        QVERIFY(TStuPub::InHistoryByNo(FHome->Dm, no));
        QVERIFY(!TStuPub::InHistoryByNo(FHome->Dm, QStringLiteral("G000000201801010000")));
        TStudentFields f = Pupil();
        // Grade 12 differs from the history row's grade 11. With a different grade the
        // class-number check does not refuse, so only the history rule is left to fail.
        f.Class_ID = 12;
        f.StuNo = no;
        TIdentityContext context;
        context.EditingStuID = editingID;
        context.FromHistory = fromHistory;
        const auto failure = TStuIdentity::FirstFailure(FHome->Dm, f, context);
        if (refused) {
            QVERIFY(failure.has_value());
            QCOMPARE(failure->Message, QStringLiteral("学生学籍号在历史中已经存在，请使用关联增加。"));
        } else {
            QVERIFY2(!failure.has_value(), qPrintable(failure ? failure->Message : QString()));
        }
    }

    void oneClassNumberPerClassName_data()
    {
        QTest::addColumn<bool>("currentYear");
        QTest::addColumn<int>("grade");
        QTest::addColumn<QString>("groupNo");
        QTest::addColumn<bool>("refused");
        // The existing student has class 一班 with number 1 in grade 11. The same name with another
        // number is refused within that grade, while another grade may reuse the name.
        QTest::newRow("current: same number") << true << 11 << "1" << false;
        // The class number is trimmed before comparing, so " 1 " matches the stored "1".
        QTest::newRow("current: same number with blanks") << true << 11 << " 1 " << false;
        QTest::newRow("current: other number") << true << 11 << "2" << true;
        QTest::newRow("current: other grade") << true << 12 << "2" << false;
        QTest::newRow("history: other number") << false << 11 << "2" << true;
        QTest::newRow("history: same number") << false << 11 << "1" << false;
    }
    void oneClassNumberPerClassName()
    {
        QFETCH(bool, currentYear);
        QFETCH(int, grade);
        QFETCH(QString, groupNo);
        QFETCH(bool, refused);
        // The existing class is placed either in the current-year tables or in last year's
        // history. The rule is expected to look at whichever `CurrentYear` selects.
        if (currentYear)
            AddCurrentStudent(FHome->Dm, 500, QStringLiteral("G999999201801019999"), 11, QStringLiteral("1"), QStringLiteral("一班"));
        else
            AddHistoryStudent(FHome->Dm, 700, QStringLiteral("G999999201801019999"), FHome->Dm.CurYear - 1, 11, QStringLiteral("1"),
                              QStringLiteral("一班"));
        TStudentFields f = Pupil();
        f.Class_ID = grade;
        f.GroupNo = groupNo;
        TIdentityContext context;
        context.CurrentYear = currentYear;
        const auto failure = TStuIdentity::FirstFailure(FHome->Dm, f, context);
        if (refused) {
            QVERIFY(failure.has_value());
            QCOMPARE(failure->Message, QStringLiteral("同一班级名称对应的班级号只能有一个。"));
            QCOMPARE(failure->Field, sfClassNo);
        } else {
            QVERIFY2(!failure.has_value(), qPrintable(failure ? failure->Message : QString()));
        }
    }

    void idCardUnique()
    {
        const QString card = QStringLiteral("110101200001010010");
        AddCurrentStudent(FHome->Dm, 600, QStringLiteral("U1"), 41, QStringLiteral("1"), QStringLiteral("一班"), card);
        // `IDCardIsFree` treats a card as free when no row holds it or when the only holder has
        // the given school number. Here U1 holds the card, so it is free for U1 but not for U2.
        QVERIFY(TStuIdentity::IDCardIsFree(FHome->Dm, QStringLiteral("U1"), card));
        QVERIFY(!TStuIdentity::IDCardIsFree(FHome->Dm, QStringLiteral("U2"), card));
        QVERIFY(TStuIdentity::IDCardIsFree(FHome->Dm, QStringLiteral("U2"), QStringLiteral("11010519491231002X")));

        TStudentFields f = Undergraduate();
        f.StuNo = QStringLiteral("U2");
        f.IDCardNo = card;
        // A new student U2 reusing U1's card reaches the uniqueness rule, since every format rule
        // passes.
        auto failure = TStuIdentity::FirstFailure(FHome->Dm, f, {});
        QVERIFY(failure.has_value());
        QCOMPARE(failure->Message, QStringLiteral("该身份证号已经存在，不能重复。"));
        QCOMPARE(failure->Field, sfIDCard);

        // The student who holds the card may keep it.
        f.StuNo = QStringLiteral("U1");
        TIdentityContext editing;
        editing.EditingStuID = 600;
        // With the holder's own number and `Stu_ID` the card counts as the student's own, and no
        // failure is reported.
        failure = TStuIdentity::FirstFailure(FHome->Dm, f, editing);
        QVERIFY2(!failure.has_value(), qPrintable(failure ? failure->Message : QString()));
    }

    // ---- the import's variant ----

    void importCollectsEveryFailure()
    {
        TStudentFields f = Pupil();
        f.Class_ID = 21;
        f.StuName.clear();
        f.StuNo = QStringLiteral("JZZZZZZ2018A101GGGY");
        f.Nation.clear();
        // The only school-grade birthday window tested here excludes the current year, so a 2025
        // birthday is expected to fail as implausible, as the test expects.
        f.Birthday = QDate(2025, 2, 1);
        f.GroupName.clear();
        f.GroupNo.clear();
        f.Sex.clear();
        f.Address.clear();
        const QVector<TRuleFailure> failures = TStuIdentity::AllFailures(FHome->Dm, f, {}, TRuleSet::Import);
        // The list follows the editor's rule order but omits the grade fault: the grade is set,
        // and the import reports every failure instead of stopping at the first.
        const QVector<TIdentityFault> expected{fkNameMissing, fkStuNoHex2to7, fkStuNoDigits8to15, fkStuNoHex16to18,
                                               fkStuNoLastChar, fkNationMissing, fkBirthdayImplausible,
                                               fkClassNameMissing, fkClassNoMissing, fkSexMissing, fkAddressMissing};
        QCOMPARE(FaultsOf(failures), expected);
        QCOMPARE(failures.at(1).Field, sfStuNo);
        QCOMPARE(failures.last().Message, QStringLiteral("家庭地址必须填写。"));
    }

    void importUniversityRow()
    {
        TStudentFields f = Undergraduate();
        f.Class_ID = 43;
        // A 2003 birthday is 22 years before 2025, expected to be plausible for grade 43. Only the
        // number, source and card faults remain.
        f.Birthday = QDate(2003, 1, 1);
        f.StuNo = QStringLiteral("ABCDEFGHIJ01234567890");
        // A five-digit source fails on length and, because the import keeps going, also on the
        // province check.
        f.Areacode = QStringLiteral("11000");
        f.IDCardNo = QStringLiteral("990101200001010010");
        const QVector<TIdentityFault> expected{fkStuNoUniversityLength, fkAreaLength, fkAreaInvalid, fkIDCardProvince,
                                               fkIDCardCheckChar};
        QCOMPARE(FaultsOf(TStuIdentity::AllFailures(FHome->Dm, f, {}, TRuleSet::Import)), expected);
    }

    void importLeavesOutTheYearAndHistoryRules()
    {
        const QString no = QStringLiteral("G110105201801011234");
        // The same number appears in the current year with class number 9 under 一班 and in last
        // year's history with number 1, giving three database conflicts for the editor.
        AddCurrentStudent(FHome->Dm, 500, no, 11, QStringLiteral("9"), QStringLiteral("一班"));
        AddHistoryStudent(FHome->Dm, 700, no, FHome->Dm.CurYear - 1, 11, QStringLiteral("1"), QStringLiteral("一班"));
        TStudentFields f = Pupil();
        // The import's rule set skips uniqueness, history and class-number look-ups, so the
        // clashing rows produce no faults.
        QVERIFY(TStuIdentity::AllFailures(FHome->Dm, f, {}, TRuleSet::Import).isEmpty());
        // The editor's rules see all three: number taken, in history, class number in use.
        const QVector<TIdentityFault> editor{fkStuNoTaken, fkStuNoInHistory, fkClassNoConflict};
        QCOMPARE(FaultsOf(TStuIdentity::AllFailures(FHome->Dm, f, {}, TRuleSet::Editor)), editor);
    }

    void importEmptyNumber()
    {
        TStudentFields f = Pupil();
        f.StuNo = QStringLiteral("  ");
        // A blank-only number in the import gives the single fault `fkStuNoMissing` and no length
        // or date faults. The editor reports an empty number as a length fault instead.
        QCOMPARE(FaultsOf(TStuIdentity::AllFailures(FHome->Dm, f, {}, TRuleSet::Import)), QVector<TIdentityFault>{fkStuNoMissing});
    }

private:
    // Created lazily in `init()`, shared by every database test, and released in
    // `cleanupTestCase()`.
    std::unique_ptr<TTestHome> FHome;
};

// Runs the tests without a GUI application object. The included moc file supplies the meta-object
// code for the `Q_OBJECT` class defined in this source file.
QTEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"
