#pragma once
// The rules a student's identity must satisfy: student number (学籍号), name, birth date, class,
// student source code (学生来源) and identity-card number (身份证号). The student editor applies
// them one at a time and stops at the first failure; the Excel import applies them with a few
// differences (TRuleSet::Import) and collects every failure of a row.

#include "core/utStandard.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

class TDM;

// What the student editor holds when the user saves; also what the save writes.
struct TStudentFields {
    int Class_ID = 0;      // grade code; 0 when no grade is chosen
    QString StuName;
    QString StuNo;
    QString Nation;        // ethnicity name; empty when none is chosen
    QDate Birthday;
    QString GroupName;     // class name
    QString GroupNo;       // class number
    QString Sex;           // "男" or "女"; empty when none is chosen
    QString Areacode;      // student source code
    QString IDCardNo;
    QString Address;
};

// Where the student is being saved.
struct TIdentityContext {
    int EditingStuID = 0;       // the edited student's id; 0 while a student is being added
    bool FromHistory = false;   // the new student was taken over from history ("关联")
    bool CurrentYear = true;    // the viewing year is the current school year
};

// The field a failure belongs to (the editor puts the focus there).
enum TStuField {
    sfNone = 0, sfGrade, sfName, sfStuNo, sfNation, sfBirthday, sfClassName, sfClassNo, sfSex,
    sfAreaCode, sfIDCard, sfAddress
};

// Every distinct failure, so that the import can word its own lines.
enum TIdentityFault {
    fkGradeMissing,
    fkNameMissing,
    fkNameInvalid,
    fkStuNoChars,             // not only ASCII letters and digits
    fkStuNoMissing,           // import only: empty number (the editor reports the length rule)
    fkStuNoLength,            // school grade: not 19 characters
    fkStuNoPrefix,            // school grade: not G, J or L first
    fkStuNoDate,              // G number: characters 8-15 no calendar date
    fkStuNoDateRange,         // G number: date outside 1900-01-01 .. 2100-01-01
    fkStuNoHex2to7,
    fkStuNoDigits8to15,
    fkStuNoHex16to18,
    fkStuNoLastChar,
    fkStuNoUniversityLength,  // university grade: empty or above 20 characters
    fkStuNoTaken,             // another student of the year has the number
    fkStuNoInHistory,         // a new student whose number is in history
    fkNationMissing,
    fkBirthdayImplausible,
    fkClassNameMissing,
    fkClassNoMissing,
    fkClassNoConflict,        // the class name already has another class number
    fkSexMissing,
    fkAreaLength,
    fkAreaInvalid,
    fkIDCardLength,
    fkIDCardProvince,         // import only: first two digits no province
    fkIDCardDate,
    fkIDCardCheckChar,
    fkIDCardTaken,
    fkAddressMissing
};

struct TRuleFailure {
    TIdentityFault Fault;
    TStuField Field;
    QString Message;
};

// Editor: the editor's rules and order. Import: the number rules by the import's grade lists
// (11-16, 21-23, 31-33 take the school rules, every other code only the 20-character limit),
// the identity card's province prefix checked, a non-digit in the identity card reported as a
// date-part failure, and the rules the import replaces by its own steps (uniqueness in the year,
// history, one number per class name) left out.
enum class TRuleSet { Editor, Import };

class TStuIdentity {
public:
    // Character classes; the empty text passes every one.
    static bool IsAlphaNumeric(const QString &text);
    static bool IsHexText(const QString &text);
    static bool IsDigitsOrX(const QString &text);
    static bool IsDigitText(const QString &text);
    // No ASCII digit and none of ! # $ % & ( ) * + , - . / : ; = ? ^ @.
    static bool IsValidName(const QString &text);
    // Exactly one of the 32 province-level codes (110000 ... 660000).
    static bool IsProvinceCode(const QString &text);
    // The first two characters of an identity-card number are a province (11-15, 21-23, 31-37,
    // 41-46, 50-54, 61-66). Throws EConvertError when they are no digits.
    static bool IsIDCardProvince(const QString &idCard);

    // The GB 11643-1999 check character of the first 17 digits. Throws EConvertError when the
    // text is shorter than 17 characters or one of the first 17 is no digit.
    static QChar IDCardCheckChar(const QString &idCard);

    // No current-year student has the identity card, or the first one that has it carries the
    // student number.
    static bool IDCardIsFree(TDM &session, const QString &stuNo, const QString &idCard);

    // The birth year is before this year and within ten years of the grade's nominal age.
    static bool BirthYearPlausible(const QDate &birthday, int gradeCode);

    static bool IsUniversityGrade(int gradeCode)
    {
        const TGradeDef *grade = GradeDefOf(gradeCode);
        return grade && !grade->School;
    }
    // The import's school grades: 11-16, 21-23 and 31-33.
    static bool IsImportSchoolGrade(int gradeCode);

    // The date of eight characters yyyymmdd; invalid when they are no digits or no calendar date.
    static QDate DateOfDigits(const QString &yyyymmdd);

    // The editor's rules in order; the first failure, none when every rule passes.
    static std::optional<TRuleFailure> FirstFailure(TDM &session, const TStudentFields &fields, const TIdentityContext &context);
    // Every failure of every rule the rule set applies, in rule order.
    static QVector<TRuleFailure> AllFailures(TDM &session, const TStudentFields &fields, const TIdentityContext &context,
                                             TRuleSet ruleSet);

    // Failures of the student-number format rules for a grade (every one, in order).
    static QVector<TIdentityFault> StuNoFaults(const QString &stuNo, int gradeCode, TRuleSet ruleSet);
    // Failures of the identity-card format (length, date, check character; the import also the
    // province prefix, in its own order). The editor order stops at the first failure.
    static QVector<TIdentityFault> IDCardFaults(const QString &idCard, TRuleSet ruleSet);

    // The message and field of a failure (the editor's texts; import-only failures carry the
    // import's wording without its row prefix).
    static QString MessageOf(TIdentityFault fault);
    static TStuField FieldOf(TIdentityFault fault);

private:
    static QVector<TRuleFailure> Check(TDM &session, const TStudentFields &fields, const TIdentityContext &context,
                                       TRuleSet ruleSet, bool stopAtFirst);
};
