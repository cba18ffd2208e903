// The rules a student's identity must satisfy.
#include "utStuIdentity.h"

#include "core/utDM.h"
#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utPubClass.h"
#include "core/utPubFunction.h"
#include "core/utStandard.h"
#include "core/utSQLDB.h"

namespace {

// Accepts only ASCII '0' to '9'; full-width and other Unicode digits fail, unlike QChar::isDigit.
bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Accepts only unaccented ASCII letters; CJK and accented letters fail.
bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// True when every character passes. An empty text passes, so callers that need characters must
// also test the length.
template <typename Pred>
bool Every(const QString &text, Pred pred)
{
    for (const QChar c : text)
        if (!pred(c))
            return false;
    return true;
}

// Characters from..to (counting from 1, both included) of a text; shorter when the text ends.
QString Chars(const QString &text, int from, int to)
{
    // Example: Chars("abcdef", 2, 4) is mid(1, 3), "bcd". Past the end, mid returns whatever is
    // left or an empty text.
    return text.mid(from - 1, to - from + 1);
}

// Each code, the first and last included, is wrapped in commas, so a lookup of ",code," matches
// whole entries only.
const QString ProvinceCodes = QStringLiteral(
    ",110000,120000,130000,140000,150000,210000,220000,230000,310000,320000,330000,340000,350000,"
    "360000,370000,410000,420000,430000,440000,450000,460000,500000,510000,520000,530000,540000,"
    "610000,620000,630000,640000,650000,660000,");

} // namespace

// Accepts ASCII letters and digits only; an empty text passes.
bool TStuIdentity::IsAlphaNumeric(const QString &text)
{
    return Every(text, [](QChar c) { return IsAsciiDigit(c) || IsAsciiLetter(c); });
}

// Accepts digits and A to F in either case.
bool TStuIdentity::IsHexText(const QString &text)
{
    return Every(text, [](QChar c) {
        return IsAsciiDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

// Accepts digits and X in either case; it is used for the last character of a student number.
bool TStuIdentity::IsDigitsOrX(const QString &text)
{
    return Every(text, [](QChar c) { return IsAsciiDigit(c) || c == QLatin1Char('X') || c == QLatin1Char('x'); });
}

bool TStuIdentity::IsDigitText(const QString &text)
{
    return Every(text, IsAsciiDigit);
}

// Rejects ASCII digits and the listed punctuation. Everything else passes, including spaces,
// letters of any script and other symbols, and so does an empty text.
bool TStuIdentity::IsValidName(const QString &text)
{
    static const QString forbidden = QStringLiteral("!#$%&()*+,-./:;=?^@");
    return Every(text, [](QChar c) { return !IsAsciiDigit(c) && !forbidden.contains(c); });
}

bool TStuIdentity::IsProvinceCode(const QString &text)
{
    // Exactly one code of the list: a text holding a comma could otherwise match across codes.
    if (text.isEmpty() || text.contains(QLatin1Char(',')))
        return false;
    // Example: "110000" matches ",110000,", while a fragment such as "1100" fails because every
    // entry is six characters between commas.
    return ProvinceCodes.contains(QLatin1Char(',') + text + QLatin1Char(','));
}

// Reads the first two characters as a number. Fewer than two characters, or a non-digit, throws
// EConvertError, which IDCardFaults turns into a date fault. The passing ranges include their
// ends: 15 passes and 16 fails.
bool TStuIdentity::IsIDCardProvince(const QString &idCard)
{
    const QString prefix = idCard.left(2);
    if (prefix.size() < 2 || !IsDigitText(prefix))
        throw EConvertError(QStringLiteral("“%1”不是有效的整数。").arg(prefix));
    const int p = prefix.toInt();
    return (p >= 11 && p <= 15) || (p >= 21 && p <= 23) || (p >= 31 && p <= 37) || (p >= 41 && p <= 46) ||
           (p >= 50 && p <= 54) || (p >= 61 && p <= 66);
}

// Each of the first 17 characters must be a digit, and the weighted sum modulo 11 indexes
// checkChars. Example: seventeen '1's sum to the weights' total, 100, and 100 % 11 = 1 selects
// '0'; a remainder of 2 would select 'X'. The 18th character is not read here.
QChar TStuIdentity::IDCardCheckChar(const QString &idCard)
{
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checkChars[] = "10X98765432";
    if (idCard.size() < 17)
        throw EConvertError(QStringLiteral("'%1' is too short for an identity-card number").arg(idCard));
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        const QChar c = idCard.at(i);
        if (!IsAsciiDigit(c))
            throw EConvertError(QStringLiteral("“%1”不是有效的整数。").arg(c));
        sum += (c.unicode() - '0') * weights[i];
    }
    return QLatin1Char(checkChars[sum % 11]);
}

// The card counts as free when no Stu_Main row holds it, or when the first row found has the same
// student number, so a student keeps their own card on save.
bool TStuIdentity::IDCardIsFree(TDM &session, const QString &stuNo, const QString &idCard)
{
    const TDataSet rows = session.Open(QStringLiteral("Select A.StuNo, A.StuName From Stu_Main A Where A.IDCardNo = :IDCardNo"),
                                    TParams{{QStringLiteral("IDCardNo"), idCard}});
    return rows.IsEmpty() || rows.Value(0, QStringLiteral("StuNo")).toString() == stuNo;
}

// Compares years only. Example: with today's year Y and nominal age 7, birth years Y-17 to Y-3
// pass. A birth year of Y or later fails, an invalid date fails, and a nominal age of 0 skips the
// range test.
bool TStuIdentity::BirthYearPlausible(const QDate &birthday, int gradeCode)
{
    if (!birthday.isValid())
        return false;
    const int y = TClock::Today().year();
    const int b = birthday.year();
    if (b >= y)
        return false;
    const int age = NominalAgeOfGrade(gradeCode);
    if (age == 0)
        return true;
    return b >= y - age - 10 && b <= y - age + 10;
}

// A grade code with no definition counts as not a school grade.
bool TStuIdentity::IsImportSchoolGrade(int gradeCode)
{
    const TGradeDef *grade = GradeDefOf(gradeCode);
    return grade && grade->School;
}

// Parses only exactly eight ASCII digits. QDate turns month 13, or day 31 of a 30-day month, into
// an invalid date, which callers test for.
QDate TStuIdentity::DateOfDigits(const QString &yyyymmdd)
{
    if (yyyymmdd.size() != 8 || !IsDigitText(yyyymmdd))
        return QDate();
    // QDate has no year 0, like the calendar the numbers are written in.
    return QDate(yyyymmdd.left(4).toInt(), yyyymmdd.mid(4, 2).toInt(), yyyymmdd.mid(6, 2).toInt());
}

// Works on the trimmed number. The rule set decides which grades use school rules (import: the
// grade definition's School flag; editor: any grade that is not a university grade). It also
// decides whether the checks stop at the first fault: the editor stops, the import collects all
// faults.
QVector<TIdentityFault> TStuIdentity::StuNoFaults(const QString &stuNo, int gradeCode, TRuleSet ruleSet)
{
    QVector<TIdentityFault> faults;
    const QString no = stuNo.trimmed();
    const bool schoolRules =
        ruleSet == TRuleSet::Import ? IsImportSchoolGrade(gradeCode) : !IsUniversityGrade(gradeCode);
    if (!schoolRules) {
        // University numbers only need a length of at most 20; the editor also refuses an empty
        // number.
        if (ruleSet == TRuleSet::Import ? no.size() > 20 : (no.isEmpty() || no.size() > 20))
            faults.append(fkStuNoUniversityLength);
        return faults;
    }
    const bool stopAtFirst = ruleSet == TRuleSet::Editor;
    auto fail = [&](TIdentityFault fault) {
        faults.append(fault);
        return stopAtFirst;
    };
    // In the editor a wrong length ends the test, while the import goes on. For example, "J12"
    // yields the length fault and then all four segment faults.
    if (no.size() != 19 && fail(fkStuNoLength))
        return faults;
    // An empty number has no first character, so it falls through to the prefix fault.
    const QChar first = no.isEmpty() ? QChar() : no.at(0);
    if (first == QLatin1Char('G')) {
        // For G numbers, only characters 8 to 15 are tested, read as year, month and day; the
        // other characters are not checked. Both range bounds in the code are themselves accepted.
        const QDate date = DateOfDigits(Chars(no, 8, 15));
        if (!date.isValid())
            fail(fkStuNoDate);
        else if (date < QDate(1900, 1, 1) || date > QDate(2100, 1, 1))
            fail(fkStuNoDateRange);
    } else if (first == QLatin1Char('J') || first == QLatin1Char('L')) {
        // A short number is missing characters, which fail like wrong ones.
        if (!(IsHexText(Chars(no, 2, 7)) && no.size() >= 7) && fail(fkStuNoHex2to7))
            return faults;
        // Each segment test also needs the number to be long enough to hold the segment, because
        // Chars past the end gives an empty text, which would pass.
        if (!(IsDigitText(Chars(no, 8, 15)) && no.size() >= 15) && fail(fkStuNoDigits8to15))
            return faults;
        if (!(IsHexText(Chars(no, 16, 18)) && no.size() >= 18) && fail(fkStuNoHex16to18))
            return faults;
        if (!(IsDigitsOrX(Chars(no, 19, 19)) && no.size() >= 19))
            fail(fkStuNoLastChar);
    } else {
        fail(fkStuNoPrefix);
    }
    return faults;
}

// The editor and the import order their tests differently: the editor reports at most one fault,
// while the import may report several.
QVector<TIdentityFault> TStuIdentity::IDCardFaults(const QString &idCard, TRuleSet ruleSet)
{
    QVector<TIdentityFault> faults;
    if (ruleSet == TRuleSet::Editor) {
        // Editor order is length, then the date in characters 7 to 14, then the check character.
        // Each later test runs only when the earlier ones passed, so at(17) is always in range.
        if (idCard.size() != 18)
            faults.append(fkIDCardLength);
        else if (!DateOfDigits(Chars(idCard, 7, 14)).isValid())
            faults.append(fkIDCardDate);
        else {
            try {
                if (idCard.at(17) != IDCardCheckChar(idCard))
                    faults.append(fkIDCardCheckChar);
            } catch (const EConvertError &) {
                // A letter among the first 17 characters: reported as a broken date part rather
                // than as a bare conversion error.
                faults.append(fkIDCardDate);
            }
        }
        return faults;
    }

    // The import goes on after each failure; a missing digit ends the test as a date failure.
    if (idCard.size() != 18)
        faults.append(fkIDCardLength);
    try {
        // Either call throws on a short card or a non-digit; the catch records a date fault and
        // returns, so the later date test is skipped. A card with a letter in its first two
        // characters therefore gets no province fault.
        if (!IsIDCardProvince(idCard))
            faults.append(fkIDCardProvince);
        const QChar check = IDCardCheckChar(idCard);
        if (idCard.size() < 18 || idCard.at(17) != check)
            faults.append(fkIDCardCheckChar);
    } catch (const EConvertError &) {
        faults.append(fkIDCardDate);
        return faults;
    }
    // The date is tested last, so one import card can collect length, province, check-character
    // and date faults together.
    if (!DateOfDigits(Chars(idCard, 7, 14)).isValid())
        faults.append(fkIDCardDate);
    return faults;
}

// Returns one message per fault; a value not listed gives an empty text.
QString TStuIdentity::MessageOf(TIdentityFault fault)
{
    switch (fault) {
    case fkGradeMissing: return QStringLiteral("学生年级必须填写。");
    case fkNameMissing: return QStringLiteral("学生姓名必须填写。");
    case fkNameInvalid: return QStringLiteral("学生姓名只能是汉字或字母。");
    case fkStuNoChars: return QStringLiteral("学籍号只能是字母和数字的组合。");
    case fkStuNoMissing: return QStringLiteral("学籍号列有空值，数据不合法。");
    case fkStuNoLength: return QStringLiteral("学生学籍号必须填写,且长度为19位。");
    case fkStuNoPrefix: return QStringLiteral("学籍号数据不合法, 必须是G、J、L开头。");
    case fkStuNoDate: return QStringLiteral("学籍号数据中日期部分不合法。");
    case fkStuNoDateRange: return QStringLiteral("学籍号数据中日期部分超出合理区间。");
    case fkStuNoHex2to7: return QStringLiteral("学籍号2至7位数据不合法, 必须是字母(A..F)或数字(0..9)的组合");
    case fkStuNoDigits8to15: return QStringLiteral("学籍号8至15位数据不合法, 必须是数字(0..9)的组合");
    case fkStuNoHex16to18: return QStringLiteral("学籍号16至18位数据不合法, 必须是字母(A..F)或数字(0..9)的组合。");
    case fkStuNoLastChar: return QStringLiteral("学籍号最后一位数据不合法, 必须是字母X或数字(0..9)。");
    case fkStuNoUniversityLength: return QStringLiteral("学生学籍号必须填写,且长度小于20位。");
    case fkStuNoTaken: return QStringLiteral("学生学籍号重复。");
    case fkStuNoInHistory: return QStringLiteral("学生学籍号在历史中已经存在，请使用关联增加。");
    case fkNationMissing: return QStringLiteral("学生民族必须填写。");
    case fkBirthdayImplausible: return QStringLiteral("学生出生日期超出正常逻辑值范围。");
    case fkClassNameMissing: return QStringLiteral("学生班级名必须填写。");
    case fkClassNoMissing: return QStringLiteral("学生班级号必须填写。");
    case fkClassNoConflict: return QStringLiteral("同一班级名称对应的班级号只能有一个。");
    case fkSexMissing: return QStringLiteral("学生性别必须填写。");
    case fkAreaLength: return QStringLiteral("学生来源代码必须填写，且长度是6位。");
    case fkAreaInvalid: return QStringLiteral("学生来源代码不合法。");
    case fkIDCardLength: return QStringLiteral("身份证号必须填写，且长度是18位。");
    case fkIDCardProvince: return QStringLiteral("身份证号列的值,省份代码不正确。");
    case fkIDCardDate: return QStringLiteral("身份证号内容中日期部分不合法。");
    case fkIDCardCheckChar: return QStringLiteral("身份证号校验码不合法。");
    case fkIDCardTaken: return QStringLiteral("该身份证号已经存在，不能重复。");
    case fkAddressMissing: return QStringLiteral("家庭地址必须填写。");
    }
    return QString();
}

// Gives the field to mark for a fault; every student-number fault falls through to the default.
TStuField TStuIdentity::FieldOf(TIdentityFault fault)
{
    switch (fault) {
    case fkGradeMissing: return sfGrade;
    case fkNameMissing:
    case fkNameInvalid: return sfName;
    case fkNationMissing: return sfNation;
    case fkBirthdayImplausible: return sfBirthday;
    case fkClassNameMissing: return sfClassName;
    case fkClassNoMissing:
    case fkClassNoConflict: return sfClassNo;
    case fkSexMissing: return sfSex;
    case fkAreaLength:
    case fkAreaInvalid: return sfAreaCode;
    case fkIDCardLength:
    case fkIDCardProvince:
    case fkIDCardDate:
    case fkIDCardCheckChar:
    case fkIDCardTaken: return sfIDCard;
    case fkAddressMissing: return sfAddress;
    default: return sfStuNo;
    }
}

// Runs the editor rules with stopping enabled, so the list holds at most one failure.
std::optional<TRuleFailure> TStuIdentity::FirstFailure(TDM &session, const TStudentFields &fields, const TIdentityContext &context)
{
    const QVector<TRuleFailure> failures = Check(session, fields, context, TRuleSet::Editor, true);
    if (failures.isEmpty())
        return std::nullopt;
    return failures.first();
}

// Collects every failure of the rule set. With the editor rule set, StuNoFaults still stops at its
// first fault, so at most one student-number fault comes from it.
QVector<TRuleFailure> TStuIdentity::AllFailures(TDM &session, const TStudentFields &fields, const TIdentityContext &context,
                                                TRuleSet ruleSet)
{
    return Check(session, fields, context, ruleSet, false);
}

// Runs the numbered steps in order. With stopAtFirst the first failure ends the check; otherwise
// every step runs. The database steps 6, 7 and 11 run only for the editor rule set, and steps 13
// and 14 only for university grades.
QVector<TRuleFailure> TStuIdentity::Check(TDM &session, const TStudentFields &fields, const TIdentityContext &context,
                                          TRuleSet ruleSet, bool stopAtFirst)
{
    QVector<TRuleFailure> failures;
    // Adds the failure; true when checking has to stop here.
    auto fail = [&](TIdentityFault fault) {
        failures.append({fault, FieldOf(fault), MessageOf(fault)});
        return stopAtFirst;
    };
    const bool editor = ruleSet == TRuleSet::Editor;
    const QString stuNo = fields.StuNo.trimmed();
    // An EditingStuID of 0 marks a new student.
    const bool isNew = context.EditingStuID == 0;
    const bool university = IsUniversityGrade(fields.Class_ID);

    // 1. Grade.
    if (fields.Class_ID <= 0 && fail(fkGradeMissing))
        return failures;
    // 2. Name.
    if (fields.StuName.trimmed().isEmpty()) {
        if (fail(fkNameMissing))
            return failures;
    } else if (!IsValidName(fields.StuName) && fail(fkNameInvalid)) {
        return failures;
    }
    // 3. to 5. Student number.
    if (!editor && stuNo.isEmpty()) {
        if (fail(fkStuNoMissing))
            return failures;
    } else {
        // The character test uses the untrimmed text, so surrounding spaces fail here even though
        // the later rules trim.
        if (!IsAlphaNumeric(fields.StuNo) && fail(fkStuNoChars))
            return failures;
        for (const TIdentityFault fault : StuNoFaults(stuNo, fields.Class_ID, ruleSet))
            if (fail(fault))
                return failures;
    }
    if (editor) {
        // 6. Unique in the viewing year.
        QString sql = context.CurrentYear ? QStringLiteral("Select Stu_ID from STU_Main Where StuNO = :StuNO  ")
                                          : QStringLiteral("Select Stu_ID from HIS_Main Where StuNO = :StuNO  ");
        TParams params{{QStringLiteral("StuNO"), stuNo}};
        if (!isNew) {
            sql += QStringLiteral(" and Stu_ID <> :Stu_ID ");
            params.append({QStringLiteral("Stu_ID"), context.EditingStuID});
        }
        if (!session.Open(sql, params).IsEmpty() && fail(fkStuNoTaken))
            return failures;
        // 7. A new number must not belong to a history student unless taken over from there.
        if (isNew && !context.FromHistory && TStuPub::InHistoryByNo(session, stuNo) && fail(fkStuNoInHistory))
            return failures;
    }
    // 8. Nation.
    if (fields.Nation.trimmed().isEmpty() && fail(fkNationMissing))
        return failures;
    // 9. Birth date.
    if (!BirthYearPlausible(fields.Birthday, fields.Class_ID) && fail(fkBirthdayImplausible))
        return failures;
    // 10. Class name and, for a new student, class number.
    const QString className = fields.GroupName.trimmed();
    const QString classNo = fields.GroupNo.trimmed();
    // The class number is required only for a new student.
    if (className.isEmpty() && fail(fkClassNameMissing))
        return failures;
    if (isNew && classNo.isEmpty() && fail(fkClassNoMissing))
        return failures;
    // 11. One class number per class name.
    if (editor) {
        // Lists the distinct class numbers already used with this grade and class name in the
        // viewing year.
        const QString sql =
            context.CurrentYear
                ? QStringLiteral("Select GroupNo From Stu_Main Where Class_ID = :Class_ID and GroupName = :GroupName Group by GroupNo ")
                : QStringLiteral("Select GroupNo From His_Year Where Class_ID = :Class_ID and GroupName = :GroupName Group by GroupNo ");
        const TDataSet used = session.Open(sql, TParams{{QStringLiteral("Class_ID"), fields.Class_ID},
                                                     {QStringLiteral("GroupName"), className}});
        // With no students under the name, any number passes. Otherwise the entered number must
        // equal one already in use, compared after trimming. Example: if the name is used only
        // with "3", entering "4" fails.
        bool found = used.IsEmpty();
        for (int row = 0; row < used.RecordCount() && !found; ++row)
            found = used.Value(row, QStringLiteral("GroupNo")).toString().trimmed() == classNo;
        if (!found && fail(fkClassNoConflict))
            return failures;
    }
    // 12. Sex.
    if (fields.Sex.trimmed().isEmpty() && fail(fkSexMissing))
        return failures;
    // The source code and the identity card are checked only for university grades.
    if (university) {
        // 13. Student source.
        if (fields.Areacode.size() != 6 && fail(fkAreaLength))
            return failures;
        if (!IsProvinceCode(fields.Areacode.trimmed()) && fail(fkAreaInvalid))
            return failures;
        // 14. Identity card.
        const QVector<TIdentityFault> cardFaults = IDCardFaults(fields.IDCardNo, ruleSet);
        for (const TIdentityFault fault : cardFaults)
            if (fail(fault))
                return failures;
        // The editor checks uniqueness only when the card had no faults; the import checks it
        // whenever the card is not blank. In both cases the student number decides whether a
        // matching row is the student's own.
        if ((editor ? cardFaults.isEmpty() : !fields.IDCardNo.trimmed().isEmpty()) &&
            !IDCardIsFree(session, stuNo, fields.IDCardNo.trimmed()) && fail(fkIDCardTaken))
            return failures;
    }
    // 15. Address.
    if (fields.Address.trimmed().isEmpty())
        fail(fkAddressMissing);
    return failures;
}
