#pragma once
// Exercise prescriptions (运动处方): what one student's prescription shows in the year being
// viewed, and how its four texts are chosen from Sys_CFDefine by the student's result in each
// area, school stage, grade and sex.
//
// The four areas and the results they rest on:
//   1 身高标准体重 (height-standard weight): the BMI result 24, with the height and weight values;
//   2 耐力 (endurance): the runs 1000 m (11), 800 m (10) and 50 m × 8 (9);
//   3 柔韧、力量 (flexibility and strength): sit-and-reach (7), sit-ups (12), pull-ups (14);
//   4 速度灵巧 (speed and agility): 50 m (5), rope skipping (18), standing long jump (6).
// A student tested in several items of an area is advised on the one with the weakest level
// (the first in the order above among equals). In area 3 the kind is 1 for sit-and-reach and
// sit-ups and 2 for pull-ups. A level "01" (优秀; for area 1 正常) earns the praise text.

#include <QDate>
#include <QVariant>
#include <QString>
#include <QVector>

class TDM;

enum TCFArea { cfHeightWeight = 1, cfEndurance = 2, cfFlexStrength = 3, cfSpeedAgility = 4 };

inline const QString CFPraiseText = QStringLiteral("您好棒啊！望继续保持。");
// The text of area 2 in grades 11 to 14, which are not tested in endurance.
inline const QString CFNoneText = QStringLiteral("无");

// The results an area rests on, in order of preference among equal levels.
const QVector<int> &CFAreaResults(int area);
// The school stage of a grade: 1 primary (11-16), 2 junior (21-23), 3 senior (31-33),
// 4 university (41-44), else 0.
int CFStageOf(int gradeCode);
// The kind of an area's chosen result: 2 for area 3 answered by a strength item other than
// sit-and-reach and sit-ups, else 1.
int CFKindOf(int area, int resultID);
// Whether grade's area-2 text is "无" (grades 11 to 14).
bool CFEnduranceNotTested(int gradeCode);
// A stored text as shown: "，" becomes ", ", then "," becomes ", ", then "|" a line break.
QString PrepareCFText(const QString &text);

// One row of Sys_CFDefine.
struct TCFDefineRow {
    QVariant ID;          // null for a row not stored yet
    int CFType = 1;
    int CFKind = 1;
    QString ResultCode;
    int CFLevel = 1;
    QString ClassList;
    int Sex = 9;
    QString CFText;
};

// The prescription texts, read once per run.
class TCFDefineTable {
public:
    TCFDefineTable() = default;
    explicit TCFDefineTable(QVector<TCFDefineRow> rows) : FRows(std::move(rows)) {}
    // Every row, in ID order.
    static TCFDefineTable Load(TDM &session);

    // The stored text for a student of the grade and sex code (1 male, 2 female) whose area
    // result has the level code: the praise for "01"; otherwise the first row with the area,
    // kind, level code, stage, the sex or 9, and a ClassList holding the grade; "无" instead of
    // it for area 2 in grades 11 to 14; empty when no row matches or the level is empty.
    QString Choose(int area, int kind, const QString &resultCode, int gradeCode, int sexCode) const;

    const QVector<TCFDefineRow> &Rows() const { return FRows; }

private:
    QVector<TCFDefineRow> FRows;
};

// One section of the page and of the workbook.
struct TCFSection {
    int Result_ID = 0;      // the result the section answers; 0 when the student has none
    QString ItemName;       // areas 2 to 4: the item's name
    QString ValueText;      // areas 2 to 4: the value as printed (minutes and seconds for runs), with its unit
    QString StoredValue;    // areas 2 to 4: the stored value followed by the unit, as exported
    QString Score;          // "0.#"; empty when not scored
    QString Level;          // the level text
    QString ResultCode;
    QString Text;           // the chosen text as stored ("|" for line breaks)
};

// One student's prescription in the year being viewed.
class TStuCFInfo {
public:
    int Stu_ID = 0;
    int Class_ID = 0;
    int SexCode = 2;
    QString StuName;
    QString Sex;
    QDate Birthday;
    QString ClassName;      // the grade's name
    QString GroupNo;
    QString GroupName;
    QString TotalNum;       // "0.#"; empty when not scored
    QString TotalText;
    QString Height;         // printed: rounded, "0.##", with the unit
    QString Heft;
    QString StoredHeight;   // exported: as stored
    QString StoredHeft;
    TCFSection Sections[4]; // areas 1 to 4

    const TCFSection &Section(int area) const { return Sections[area - 1]; }

    // The students of the list that have a row in the year being viewed, in the list's order.
    // Three statements for all of them (students, values, results) and one for the texts.
    static QVector<TStuCFInfo> Load(TDM &session, const QVector<int> &stuIDs);
};
