#pragma once
// The student record: one student of the viewing year with all raw values, the check before
// scoring, scoring with storing of the results, and the statements that write a student the
// editor saved.

#include "scoring/utStuGrade.h"
#include "core/utItemDict.h"
#include "students/utStuIdentity.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>
#include <vector>


// Ends every line of an accumulated error text (the error list shows one complaint a line).
inline const QString ErrorLineBreak = QStringLiteral("\r\n");

class TDM;

// A row of the history that shares a student's number: the history student's name and the grade
// of one of its years (Null when it has none), by history student.
struct THistoryRow {
    QVariant StuName;
    QVariant Class_ID;
};
using TNumberHistory = QVector<THistoryRow>;

class TStuInfo {
public:
    // Loads the student of the session's viewing year with its values and stored results, in
    // one place for the editor, the checks and the engine. A student that is not found leaves
    // the fields empty (Found() is false).
    TStuInfo(TDM &session, int stuID);

    bool Found() const { return FFound; }

    // Loads the students of the session's viewing year as the constructor does, in the order of
    // the IDs, together with the history of their numbers for the check: three statements
    // whatever the number of students (a run reads its students a block at a time).
    static std::vector<TStuInfo> LoadMany(TDM &session, const QVector<int> &ids);

    // The checks before scoring: history grade, history name, sex, values that are no number,
    // plausible ranges of the values. Appends one line per failure to errorText; true when
    // every check passed.
    bool CheckForGrading(QString &errorText) const;
    // An engine for this student as loaded.
    TStuGrade Engine() const;
    // Scores every item and stores the results and the total (viewing year's tables). Runs in
    // the caller's transaction.
    void GradeAndSave();
    // Scores one item (or result code) and stores the results; current-year tables only. Runs in
    // the caller's transaction.
    void GradeObjectAndSave(int code);

    // Stores a result set as GradeAndSave does, in the viewing year's tables: deletes the
    // student's stored results and inserts every record, writing the total right after the
    // total's record (99); an empty set stores nothing. Kept apart from the engine so that the
    // storing can be driven with a known set. Runs in the caller's transaction.
    static void SaveGradeResult(TDM &session, int stuID, const TResultSet &result);
    // Stores a result set as GradeObjectAndSave does: current-year results only, the student's
    // stored total, level and bonus points untouched. Runs in the caller's transaction.
    static void SaveObjectGradeResult(TDM &session, int stuID, const TResultSet &result);

    int Stu_ID = 0;
    int Class_ID = 0;
    QString ClassName;   // the grade's name
    QString StuNo;
    QString StuName;
    int SexCode = 0;
    QString Sex;
    QDate Birthday;
    QString GroupNo;
    QString GroupName;
    int Nation_ID = 0;
    QString Nation;
    QString Address;
    QString Areacode;
    double AddNum = 0;
    double TotalNum = 0;
    QString TotalText;
    // Loaded as well, for the report package.
    QString IDCardNo;
    QString TotalCode;
    QVector<TObjectRec> Values;    // in item-type order
    // The results as stored, read when first asked for (a grading run rarely needs them).
    const TResultSet &StoredResults() const;

private:
    struct TNotLoaded {};
    TStuInfo(TDM &session, int stuID, TNotLoaded) : Stu_ID(stuID), FSession(session) {}
    void Load();
    // Fills the fields from a student row of the load statements.
    void ReadRow(const QVariantList &row);
    // Whether scoring every item keeps a stored result: eyesight is never scored, and height
    // without weight gives no body-mass result.
    bool FullScoringKeepsStoredResults() const;

    TDM &FSession;
    bool FFound = false;
    mutable std::optional<TResultSet> FStoredResults;
    // The history of the student's number when it was read with others (LoadMany).
    std::optional<TNumberHistory> FNumberHistory;
};

// One value row of the editor's item grid.
struct TValueEntry {
    int Object_ID = 0;
    int ObjectType = 0;
    QVariant Value;   // Null, empty or blank text for no value; otherwise a number (or its text)
};

// A student as the editor saves it.
struct TStudentEdit {
    int Stu_ID = 0;             // the student being edited, or the history student taken over
    bool FromHistory = false;   // a new student taken over from history keeps Stu_ID
    TStudentFields Fields;
    QVector<TValueEntry> Values;   // in the item grid's order
};

// The value stored for an entry: Null for no value, otherwise rounded by the item's DataLen.
// Throws EConvertError for a text that is no number.
QVariant StoredObjectValue(TDM &session, int objectID, const QVariant &value);
// The same with the item dictionary as read once for a run of values.
QVariant StoredObjectValue(const TItemDefs &items, int objectID, const QVariant &value);

// Writes a new student (current year or, away from it, the history tables) with its value rows
// and returns its id: the history student's when taken over, otherwise a newly allocated one.
// Runs inside the caller's transaction.
int SaveNewStudent(TDM &session, const TStudentEdit &student);
// Rewrites an existing student, marks it not scored, deletes its values and results and writes
// the new value rows. Returns the id.
int SaveExistingStudent(TDM &session, const TStudentEdit &student);
