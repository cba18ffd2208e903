#pragma once
// Test environment records (Obj_Envir): who tested a class in an item, when, where, with which
// equipment and how. The national report needs one record per class and item of the school
// year; the completeness check lists the missing ones.

#include "core/utSQLDB.h"
#include "core/utInfoBase.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class TDM;

// Test kinds.
constexpr int EnvirKindByHand = 1;        // "手工"
constexpr int EnvirKindByInstrument = 2;  // "仪器"

class TObjEnvir : public TInfoBase {
public:
    TObjEnvir() = default;
    // Sets the ID and loads the record; Found tells whether it exists.
    TObjEnvir(TDM &session, const QString &id);

    // Reads the row of EnvirID; false when there is none.
    bool Load(TDM &session);
    void Insert(TDM &session) const;
    void UpdateByID(TDM &session) const;
    // Updates the record of the same grade, class number, item name and school year; the ID of
    // the stored record stays.
    void UpdateByKey(TDM &session) const;
    void Delete(TDM &session) const;
    // Copies the columns of the result's current row.
    void CopyCurrentRow(const TDataSet &rows);

    QString EnvirID;
    int Class_ID = 0;
    QString GroupNo;
    QString GroupName;
    int Object_ID = 0;     // never set by this program: the item is identified by its name
    QString ObjectName;
    QString TestTeacher;
    QDateTime TestDate;
    QString TestAddress;
    QString TestMachine;
    int TestKind = EnvirKindByHand;
    int StuYear = 0;
    bool Found = false;

private:
    TParams Params() const;
};

// A new record ID: a new GUID's 32 hexadecimal digits (upper case) without braces or hyphens.
QString NewEnvirID();

class TObjEnvirList : public TInfoBaseList {
public:
    // Appends the records matching Filter in grade, class number and item order; false when
    // there are none.
    bool Load(TDM &session);
    void Clear() { Items.clear(); }
    QVector<const TObjEnvir *> Envirs() const;

    // The records of a school year.
    void SetYearFilter(int year);
    // One record of a school year; its ID is bound, never written into the statement.
    void SetRecordFilter(int year, const QString &id);

    // Values bound to the placeholders of Filter.
    TParams FilterParams;
};

// Completeness: one line "缺少环境测试信息：年级:.. 班级号:.. 项目名称:.." (with a line break)
// per class of the current year and item of its grade's settings that has no record. Empty
// when complete.
QString MissingEnvirLines(TDM &session);

// ---- The edit window's rules --------------------------------------------------------------

// Grades offered: (code, name) of every grade in code order.
QVector<QPair<int, QString>> EnvirGrades(TDM &session);
// The item names the edit window offers for a grade, in display order (ObjectType).
QStringList EnvirItemNames(TDM &session, int gradeCode);
// The class names (trimmed) of a grade in a school year.
QStringList EnvirClassNames(TDM &session, int gradeCode, int year);
// The class number of a class name; empty when there is no such class.
QString EnvirClassNo(TDM &session, int gradeCode, const QString &className, int year);

// Which control a failed check concerns.
enum class TEnvirField { None, Grade, GroupName, ObjectName, TestTeacher, TestDate, TestAddress };

struct TEnvirCheck {
    TEnvirField Field = TEnvirField::None;
    QString Message;
    bool Ok() const { return Field == TEnvirField::None; }
};

// The checks of OK in order, stopping at the first failure. A grade code of 0 means no grade
// chosen. The duplicate test applies to new records only.
TEnvirCheck CheckEnvirRecord(TDM &session, const TObjEnvir &record, bool isNew);

// Stores the record for the current year in one transaction: the day of the test date, the
// kind 1 or 2; updated by ID (existing) or inserted (new). Throws on failure (rolled back).
void SaveEnvirRecord(TDM &session, TObjEnvir &record, bool isNew);
