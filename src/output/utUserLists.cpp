/*
 * Gives the grades and the classes the session's user is granted in a school year, read from
 * Sys_UserGroupDefine. Grade names come from Code01Dict by class code, and class names come from
 * Sys_GroupDefine rows that match the grant on grade, class number and year.
 */
#include "utUserLists.h"

#include "core/utDM.h"
#include "core/utSQLDB.h"

QStringList UserGradeNames(TDM &session, int year)
{
    // Distinct grade codes come first, so a grade granted through several classes yields one name.
    // Names come back in the order the database returns them.
    const TDataSet rows = TSQLDB(&session.ADOConn)
                              .Open(QStringLiteral("Select B.* from (Select Distinct Class_ID from Sys_UserGroupDefine "
                                                   "Where User_ID = :User_ID and StuYear = :StuYear) as A, Code01Dict B "
                                                   "where A.Class_ID = B.Code "),
                                    TParams{{QStringLiteral("User_ID"), session.UserID}, {QStringLiteral("StuYear"), year}});
    QStringList names;
    for (int row = 0; row < rows.RecordCount(); ++row)
        names.append(rows.Value(row, QStringLiteral("Value")).toString());
    return names;
}

QStringList UserClassNames(TDM &session, int gradeCode, int year)
{
    // Class names are trimmed, unlike the grade names. A class granted twice in the grant table
    // appears twice.
    const TDataSet rows = TSQLDB(&session.ADOConn)
                              .Open(QStringLiteral("Select A.* from Sys_GroupDefine A, Sys_UserGroupDefine B where A.Class_ID = B.Class_ID "
                                                   "and A.GroupNo = B.GroupNo and A.StuYear = B.StuYear   and A.Class_ID = :Class_ID "
                                                   "and B.User_ID = :User_ID and B.StuYear = :StuYear "),
                                    TParams{{QStringLiteral("Class_ID"), gradeCode}, {QStringLiteral("User_ID"), session.UserID},
                                            {QStringLiteral("StuYear"), year}});
    QStringList names;
    for (int row = 0; row < rows.RecordCount(); ++row)
        names.append(rows.Value(row, QStringLiteral("GroupName")).toString().trimmed());
    return names;
}
