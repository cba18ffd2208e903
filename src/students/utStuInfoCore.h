#pragma once
// What the student editor shows and does, without the window: the rows of its item and result
// grids, its pick lists, value entry, taking a student over from history, and saving with the
// immediate scoring in one transaction.

#include "students/utStuInfoClass.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

class TDM;

// One row of the item grid: the item, its label and the value as entered (Null when empty).
struct TItemGridRow {
    int Object_ID = 0;
    int ObjectType = 0;
    QString Label;
    QVariant Value;
};

// One row of the result grid as shown; Spacer rows are empty.
// "05 50米跑 (秒)": the code in two digits, the item's name and unit; empty name and unit for an
// item the dictionary does not know.
QString ItemLabel(TDM &session, int itemCode);
// The empty item rows of a grade and sex (item settings refreshed first).
QVector<TItemGridRow> ItemRowsOfGrade(TDM &session, int gradeCode, const QString &sex);
// The student's stored value rows.
QVector<TItemGridRow> ItemRowsOfStudent(TDM &session, const TStuInfo &student);

// The ethnic groups of the pick list.
QStringList NationNames(TDM &session);

// The value a grid cell keeps when the user confirms a text: Null for an empty or blank text,
// otherwise the number rounded by the item's decimals. Nothing when the text is no number or
// outside -100 .. 9999 (the cell is refused with EntryRefusedMessage).
inline const QString EntryRefusedMessage = QStringLiteral("数据超出范围！");
std::optional<QVariant> EnteredValue(TDM &session, int itemCode, const QString &text);

// The grade a student taken over from history joins: the next grade, or the stage-final grade
// itself when the viewing year lies before the year the student was in it. Nothing when the
// student finished the stage in or before the viewing year (graduated).
std::optional<int> TakeOverGrade(TDM &session, int stuID, int lastGrade, int viewYear);
inline const QString GraduatedMessage = QStringLiteral("该学生已经毕业，不能关联增加。");

struct TStuSaveOutcome {
    enum TKind { Saved, CheckFailed };
    TKind Kind = Saved;
    int Stu_ID = 0;
    QString ErrorText;   // the check's lines when CheckFailed
};

// Saves the student (new or existing) and scores it at once, in one transaction: the check
// before scoring refuses (everything rolled back) or the results are stored and all committed.
// Database and conversion errors are thrown after the rollback.
TStuSaveOutcome SaveStudentAndGrade(TDM &session, const TStudentEdit &student, bool newStudent);
