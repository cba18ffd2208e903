#pragma once
// Students for the instrument tests, and records in the instruments' format.

#include "core/utDM.h"
#include "support/TTestHome.h"
#include "core/utSQLDB.h"
#include "intake/utGBText.h"

#include <QString>

namespace MachineFixture {

// A student of the current year in a class; the class and the administrator's right on it are
// added when missing (withRight false leaves the administrator without a right on the class).
inline void AddStudent(TDM &session, int stuID, const QString &stuNo, int grade, const QString &groupNo, const QString &sex,
                       bool withRight = true)
{
    const int year = session.Open(QStringLiteral("Select CurYear From Info")).AsInteger(QStringLiteral("CurYear"));
    if (session.Open(QStringLiteral("Select * From Sys_GroupDefine Where Class_ID = :Param0 and GroupNo = :Param1 and StuYear = :Param2"),
                  QVariantList{grade, groupNo, year}).IsEmpty())
        session.Exec(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(:Param0, :Param1, :Param2, :Param3)"),
                QVariantList{grade, groupNo, groupNo + QStringLiteral("班"), year});
    if (withRight && session.Open(QStringLiteral("Select * From Sys_UserGroupDefine Where User_ID = 0 and Class_ID = :Param0 and "
                                              "GroupNo = :Param1 and StuYear = :Param2"),
                               QVariantList{grade, groupNo, year}).IsEmpty())
        session.Exec(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID, Class_ID, GroupNo, StuYear) Values(0, :Param0, :Param1, :Param2)"),
                QVariantList{grade, groupNo, year});
    session.Exec(QStringLiteral("Insert Into Stu_Main(STU_ID, StuName, Class_ID, GroupNo, GroupName, Sex, StuNo, TotalNum, TotalText, TotalCode) "
                           "Values(:Param0, '学生', :Param1, :Param2, :Param3, :Param4, :Param5, -1, '', '')"),
            QVariantList{stuID, grade, groupNo, groupNo + QStringLiteral("班"), sex, stuNo});
}

// Removes every student, class, right and value, so that each test starts from the same rows.
inline void ClearStudents(TDM &session)
{
    for (const char *table : {"Stu_Main", "STU_ObjectData", "STU_ResultData", "Sys_GroupDefine", "Sys_UserGroupDefine"})
        session.Exec(QStringLiteral("Delete From ") + QLatin1String(table));
}

// The students of the tests: 1 a senior-middle boy (2060101), 2 a girl of the same class
// (2060102), 3 a boy of a class the administrator holds no right on (3000001).
inline void AddStudents(TDM &session)
{
    AddStudent(session, 1, QStringLiteral("2060101"), 31, QStringLiteral("01"), QStringLiteral("男"));
    AddStudent(session, 2, QStringLiteral("2060102"), 31, QStringLiteral("01"), QStringLiteral("女"));
    AddStudent(session, 3, QStringLiteral("3000001"), 31, QStringLiteral("02"), QStringLiteral("男"), false);
}

// Makes every change of a student's total fail, so that a save fails after its first writes.
inline void LockTotals(TDM &session)
{
    RefuseWrites(session, QStringLiteral("NoTotalChange"), QStringLiteral("Stu_Main"), QStringLiteral("Update"),
                 QStringLiteral("total is locked"));
}

// The students of AddStudents and nothing else; totals unlocked.
inline void ResetStudents(TDM &session)
{
    AllowWrites(session, QStringLiteral("NoTotalChange"), QStringLiteral("Stu_Main"));
    ClearStudents(session);
    AddStudents(session);
}

// The stored value of a student's item; null when there is none.
inline QVariant ValueOf(TDM &session, int stuID, int item)
{
    const TDataSet rows = session.Open(QStringLiteral("Select ObjectValue From STU_ObjectData Where STU_ID = :Param0 and Object_ID = :Param1"),
                                    QVariantList{stuID, item});
    return rows.IsEmpty() ? QVariant() : rows.FieldByName(QStringLiteral("ObjectValue"));
}

inline int ValueCount(TDM &session)
{
    return session.Open(QStringLiteral("Select Count(*) as N From STU_ObjectData")).AsInteger(QStringLiteral("N"));
}

// A record of the 20-byte layout: the student number padded to 20 bytes, the item code, the
// value padded to 5 bytes (a full-width mark takes two).
inline QString Record(const QString &stuNo, const QString &item, const QString &value)
{
    QString number = stuNo;
    while (ToGBBytes(number).size() < 20)
        number.append(QLatin1Char(' '));
    QString padded = value;
    while (ToGBBytes(padded).size() < 5)
        padded.prepend(QLatin1Char(' '));
    return number + item + padded;
}

} // namespace MachineFixture
