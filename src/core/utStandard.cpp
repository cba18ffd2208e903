// The standard's codes in one place.
#include "utStandard.h"

#include <algorithm>

bool IsMinuteSecondItem(int itemCode)
{
    // Only these three codes are shown as minutes and seconds; every other code is false.
    return itemCode == icShuttleRun || itemCode == icRun800 || itemCode == icRun1000;
}

bool EarnsBonus(int itemCode)
{
    return itemCode == icRun800 || itemCode == icRun1000 || itemCode == icSitUps || itemCode == icPullUps
           || itemCode == icRopeSkipping;
}

bool IsNeverScored(int resultCode)
{
    // Eyesight items score into their own codes (ResultIDOfObject's default), so the item codes 30
    // and 31 serve as result codes here.
    return resultCode == icLeftEye || resultCode == icRightEye;
}

// Weight gives 0 because height's result 24 covers both values. The two mappings are not inverses
// for height: 1 → 24 → 2, the weight item.
int ResultIDOfObject(int itemCode)
{
    switch (itemCode) {
    case icHeight:
        return rcBMI;
    case icWeight:
        return 0;
    case icVitalCapacity:
        return rcVitalCapacity;
    default:
        return itemCode;
    }
}

int ObjectIDOfResult(int resultCode)
{
    switch (resultCode) {
    case rcBMI:
        return icWeight;
    case rcVitalCapacity:
        return icVitalCapacity;
    default:
        return resultCode;
    }
}

// Grades 42 and 44 borrow the scoring tables of 41 and 43, and all four university grades share
// group 41.
const QVector<TGradeDef> &Grades()
{
    // code, group, scoring-table grade, nominal age, ends a stage, school grade
    static const QVector<TGradeDef> grades = {
        {11, 11, 11, 7, false, true},  {12, 11, 12, 8, false, true},   {13, 13, 13, 9, false, true},
        {14, 13, 14, 10, false, true}, {15, 15, 15, 11, false, true},  {16, 15, 16, 12, true, true},
        {21, 21, 21, 13, false, true}, {22, 21, 22, 14, false, true},  {23, 21, 23, 15, true, true},
        {31, 31, 31, 16, false, true}, {32, 31, 32, 17, false, true},  {33, 31, 33, 18, true, true},
        {41, 41, 41, 19, false, false}, {42, 41, 41, 20, false, false}, {43, 41, 43, 21, false, false},
        {44, 41, 43, 22, true, false},
    };
    return grades;
}

const TGradeDef *GradeDefOf(int gradeCode)
{
    // A linear search over the static table; the returned pointer stays valid for the program's
    // life.
    for (const TGradeDef &grade : Grades())
        if (grade.Code == gradeCode)
            return &grade;
    return nullptr;
}

QVector<int> ScoreTableGrades()
{
    // Keeps the grades whose scoring grade is their own code: fourteen of the sixteen, leaving out
    // 42 and 44.
    QVector<int> codes;
    for (const TGradeDef &grade : Grades())
        if (grade.ScoreTableGrade == grade.Code)
            codes.append(grade.Code);
    return codes;
}

int GroupCodeOf(int gradeCode)
{
    const TGradeDef *grade = GradeDefOf(gradeCode);
    return grade ? grade->Group : 41;
}

QString ScoreTableOf(int gradeCode, const QString &sexCode)
{
    const TGradeDef *grade = GradeDefOf(gradeCode);
    if (!grade)
        return QString();
    // Example: (42, "1") gives "Sys_G41_Boy". Any sex code other than "1", the empty text
    // included, gives "_Girl".
    return QStringLiteral("Sys_G%1").arg(grade->ScoreTableGrade)
           + (sexCode == QStringLiteral("1") ? QStringLiteral("_Boy") : QStringLiteral("_Girl"));
}

int NominalAgeOfGrade(int gradeCode)
{
    const TGradeDef *grade = GradeDefOf(gradeCode);
    return grade ? grade->NominalAge : 0;
}

bool IsStageFinalGrade(int gradeCode)
{
    const TGradeDef *grade = GradeDefOf(gradeCode);
    return grade && grade->StageFinal;
}

QVector<int> GradesOfSchoolType(const QString &schoolType)
{
    // The first digit of a grade code is its stage: 1 primary, 2 junior and 3 senior middle
    // school, 4 university.
    const auto ofStages = [](std::initializer_list<int> stages) {
        QVector<int> codes;
        for (const TGradeDef &grade : Grades())
            if (std::find(stages.begin(), stages.end(), grade.Code / 10) != stages.end())
                codes.append(grade.Code);
        return codes;
    };
    if (schoolType == QLatin1String("01"))
        return ofStages({1});
    if (schoolType == QLatin1String("02"))
        return ofStages({2, 3});
    if (schoolType == QLatin1String("03"))
        return ofStages({4});
    if (schoolType == QLatin1String("04"))
        return ofStages({1, 2, 3, 4});
    return {};
}
