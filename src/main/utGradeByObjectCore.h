#pragma once
// Single-item grading: one item (or result code) rescored for the selected students, a class or a
// whole grade of the current year, within the user's class rights, in one transaction.

#include "main/utBatchGrade.h"

#include <QPair>
#include <QString>
#include <QVector>

class TDM;

inline const QString NoItemSettingsMessage = QStringLiteral("未设置测试项目！");

// Whose item is rescored: the students of the grade, narrowed to the listed IDs when there are
// any, otherwise to the class number when one is given.
struct TGradeByObjectTarget {
    int ClassID = 0;
    QString GroupNo;
    QVector<int> StuIDs;
};

class TGradeByObject {
public:
    // The items the grade's settings name, (code, name) in the dictionary's order, each once.
    static QVector<QPair<int, QString>> ItemChoices(TDM &session, int gradeCode);
    // Checks every student and rescores the item of those that pass; stores nothing when any
    // check failed. Reports through the installed dialogs as the grading runs do and steps the
    // installed progress per student. The students' totals in Stu_Main stay as they were.
    static TGradeRunOutcome Run(TDM &session, const TGradeByObjectTarget &target, int itemCode);
};
