#pragma once
// The standard's codes in one place: test items and results, the grades with their groups,
// stages and scoring tables.

#include <QString>
#include <QVector>

// Item codes (Code of Code03Dict) that carry a rule of their own.
enum TItemCode {
    icHeight = 1,
    icWeight = 2,
    icVitalCapacity = 4,
    icRun50 = 5,
    icStandingJump = 6,
    icSitAndReach = 7,
    icShuttleRun = 9,     // 50 m × 8
    icRun800 = 10,
    icRun1000 = 11,
    icSitUps = 12,
    icPullUps = 14,
    icRopeSkipping = 18,
    icLeftEye = 30,
    icRightEye = 31
};

// Result codes that are not an item's own.
enum TResultCode {
    rcBMI = 24,              // from height and weight
    rcVitalCapacity = 25,    // from item 4
    rcTotal = 99
};

// Timed runs, stored as seconds and shown as minutes and seconds.
bool IsMinuteSecondItem(int itemCode);
// Items that earn bonus points beyond the best threshold.
bool EarnsBonus(int itemCode);
// Results that are kept but never scored (eyesight).
bool IsNeverScored(int resultCode);
// The result code an item's value is scored into: 24 for height (with weight), 25 for vital
// capacity, the item's own code otherwise; weight has no result of its own (0).
int ResultIDOfObject(int itemCode);
// The item whose value row a result code is scored from (24: weight, read with height; 25:
// vital capacity); the code itself otherwise.
int ObjectIDOfResult(int resultCode);

// One grade of Code01Dict.
struct TGradeDef {
    int Code = 0;
    int Group = 0;            // the grade group whose weights, BMI and bonus tables it uses
    int ScoreTableGrade = 0;  // the grade whose scoring tables it uses (42 → 41, 44 → 43)
    int NominalAge = 0;       // the usual age of its pupils
    bool StageFinal = false;  // ends a school stage (16, 23, 33, 44)
    bool School = false;      // primary, junior or senior middle school (not university)
};

// The sixteen grades in code order.
const QVector<TGradeDef> &Grades();
// The grade of a code; nullptr for a code that is no grade.
const TGradeDef *GradeDefOf(int gradeCode);
// The grades of a school type (Info.cx): "01" primary school, "02" middle school, "03"
// university, "04" all sixteen; empty for any other text.
QVector<int> GradesOfSchoolType(const QString &schoolType);
// The grades that have scoring tables of their own (the university's years share in pairs).
QVector<int> ScoreTableGrades();

// The grade group of a grade (11, 13, 15, 21, 31, 41); 41 for a code that is no grade.
int GroupCodeOf(int gradeCode);
// "Sys_G11_Boy" ... for a grade code and sex code ("1" boy, otherwise girl); empty for a code
// that is no grade.
QString ScoreTableOf(int gradeCode, const QString &sexCode);
// The nominal age of a grade's pupils (7 for 一年级 ... 22 for 大四); 0 for other codes.
int NominalAgeOfGrade(int gradeCode);
bool IsStageFinalGrade(int gradeCode);

// Sex texts as stored, and their codes.
inline const QString SexMale = QStringLiteral("男");
inline const QString SexFemale = QStringLiteral("女");
