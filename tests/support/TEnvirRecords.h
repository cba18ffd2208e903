#pragma once
// Test environment records for tests: every class of a school year gets one record per item
// that the edit window offers for its grade, which makes the year complete.

#include "core/utDM.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"
#include "intake/utObjEnvirClass.h"

inline void RecordEveryEnvirItem(TDM &session, int year)
{
    const TDataSet classes = session.Open(QStringLiteral("Select * From Sys_GroupDefine Where StuYear = :Param0"), QVariantList{year});
    // One commit for all, not one per record.
    TTransaction transaction(session.ADOConn);
    for (int row = 0; row < classes.RecordCount(); ++row) {
        const int grade = classes.Value(row, QStringLiteral("Class_ID")).toInt();
        for (const QString &item : EnvirItemNames(session, grade)) {
            TObjEnvir envir;
            envir.EnvirID = NewEnvirID();
            envir.Class_ID = grade;
            envir.GroupNo = classes.Value(row, QStringLiteral("GroupNo")).toString();
            envir.GroupName = classes.Value(row, QStringLiteral("GroupName")).toString();
            envir.ObjectName = item;
            envir.TestTeacher = QStringLiteral("王老师");
            envir.TestDate = QDateTime(QDate(year, 5, 1), QTime(0, 0));
            envir.TestAddress = QStringLiteral("操场");
            envir.StuYear = year;
            envir.Insert(session);
        }
    }
    transaction.Commit();
}
