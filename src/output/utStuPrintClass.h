#pragma once
// What one column of a registration card shows: a student's base information and the scored
// results of the school year in which the student was in a grade; the graduation result of the
// last grades of a stage; and the texts card values are printed as.

#include "scoring/utStuGrade.h"

#include <QDate>
#include <QPair>
#include <QString>
#include <QVector>

class TDM;

// One student and grade, loaded on construction. An empty column (no year in that grade, an
// unscored year, or another grade in form mode) has an empty name and no results.
class TStuPrintInfo {
public:
    TStuPrintInfo(TDM &session, int stuID, int gradeCode);

    int Stu_ID = 0;
    int GradeCode = 0;        // the grade asked for
    int FoundGradeCode = 0;   // the grade of the base-information row found
    QString StuNo;
    QString StuName;
    int SexCode = 2;          // 1 for "男", else 2
    QString Sex;
    QDate Birthday;
    QString GroupNo;
    QString GroupName;
    int Nation_ID = 0;
    QString Nation;
    QVector<TObjectRec> Objects;   // left empty
    TResultSet Results;            // in ascending Result_ID; the total (99) last

private:
    void Load(TDM &session);
};

// The graduation result of a student: (value text, level text), both empty unless the print
// parameter "PrintOver" is "1" and the student has a total in the final year.
QPair<QString, QString> GraduationResult(TDM &session, int stuID);

// The level text of a score by its integer part: 90 "优秀", 80 "良好", 60 "及格", else "不及格".
QString LevelTextOfScore(double score);
// 0: integer part; 1: one decimal ("0.0" read back); 2: two decimals ("0.00" read back).
double RoundByKind(int kind, double x);
// A score, bonus or raw value as a card prints it: "0.#" (at most one decimal).
QString CardNumberText(double x);
// A raw value as a card prints it: items 9, 10, 11 and 13 as minutes'seconds" (225 → 3'45"),
// every other item "0.#". Empty for a missing value.
QString CardValueText(int itemCode, const QVariant &value);
