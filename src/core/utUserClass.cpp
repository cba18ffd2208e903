// The logged-in user's rights.
#include "utUserClass.h"

#include "utDM.h"
#include "utSQLDB.h"
#include "utUserDialogs.h"

bool TUserClass::HasRight(TDM &session, const QString &funcCode)
{
    // User 0 holds every right without a query. Any other user needs a Sys_UserFuncDefine row for
    // the upper-cased code in the viewed year, not the current one.
    if (session.UserID == 0)
        return true;
    const TDataSet rows = session.Open(
        QStringLiteral("Select * from Sys_UserFuncDefine A Where A.FuncCode = :FuncCode and A.StuYear = :StuYear and A.User_ID = :User_ID "),
        TParams{{QStringLiteral("FuncCode"), funcCode.toUpper()}, {QStringLiteral("StuYear"), session.ViewYear},
                {QStringLiteral("User_ID"), session.UserID}});
    return !rows.IsEmpty();
}

bool TUserClass::CheckRight(TDM &session, const QString &funcCode)
{
    // The refusal message is shown here, so callers only test the result.
    if (HasRight(session, funcCode))
        return true;
    MsgHint(NoRightMessage);
    return false;
}

QString TVisibleStudents::Select(const QString &columns) const
{
    // Example: with "Count(A.Stu_ID) as FStuCount" this gives "Select Count(A.Stu_ID) as FStuCount
    // From Stu_MainRights A Where A.User_ID = :User_ID and A.StuYear = :StuYear". The caller binds
    // Params.
    return QStringLiteral("Select ") + columns + QStringLiteral(" From ") + From + QStringLiteral(" Where ") + Where;
}

TVisibleStudents TUserClass::VisibleStudents(int userID, int year, bool currentYear)
{
    // Both tables take the alias A, so the same Where clause and any columns written as A.x work
    // for either year.
    return {currentYear ? QStringLiteral("Stu_MainRights A") : QStringLiteral("His_MainRights A"),
            QStringLiteral("A.User_ID = :User_ID and A.StuYear = :StuYear"),
            TParams{{QStringLiteral("User_ID"), userID}, {QStringLiteral("StuYear"), year}}};
}

TVisibleStudents TUserClass::VisibleStudents(const TDM &session, int year)
{
    // The current-year table is read only when year equals CurYear; any other year, the viewed one
    // included, reads His_MainRights.
    return VisibleStudents(session.UserID, year, year == session.CurYear);
}

TVisibleStudents TUserClass::CurrentStudents(const TDM &session)
{
    // Takes the viewed year but always reads Stu_MainRights, even when ViewYear differs from
    // CurYear.
    return VisibleStudents(session.UserID, session.ViewYear, true);
}

bool TUserClass::HoldsClass(TDM &session, int gradeCode, const QString &groupNo, const QString &groupName, int year)
{
    // The user must hold the class in that year, and the class must match on both number and name.
    // The grade code is compared with Class_ID.
    return !session
                .Open(QStringLiteral("Select A.User_ID From Sys_UserGroupDefine A, Sys_GroupDefine B Where A.Class_ID = B.Class_ID "
                                     "and A.GroupNo = B.GroupNo and A.StuYear = B.StuYear and A.User_ID = :User_ID and A.StuYear = :StuYear "
                                     "and A.Class_ID = :Class_ID and A.GroupNo = :GroupNo and B.GroupName = :GroupName"),
                      TParams{{QStringLiteral("User_ID"), session.UserID}, {QStringLiteral("StuYear"), year},
                              {QStringLiteral("Class_ID"), gradeCode}, {QStringLiteral("GroupNo"), groupNo},
                              {QStringLiteral("GroupName"), groupName}})
                .IsEmpty();
}

int TUserClass::StudentCountOfUser(TDM &session, int userID)
{
    const TVisibleStudents visible = VisibleStudents(userID, session.ViewYear, true);
    // Always counts in Stu_MainRights with the viewed year. The count is read back under its alias
    // FStuCount, and an empty result gives 0.
    const TDataSet rows = session.Open(visible.Select(QStringLiteral("Count(A.Stu_ID) as FStuCount")), visible.Params);
    return rows.IsEmpty() ? 0 : rows.FieldByName(QStringLiteral("FStuCount")).toInt();
}

QVector<QPair<int, QString>> TUserClass::GradesOfUser(TDM &session, int year)
{
    // Distinct keeps a grade once however many of its classes the user holds. The rows come in
    // code order as (Code, Value) pairs.
    const TDataSet rows = session.Open(
        QStringLiteral("Select B.* from (Select Distinct Class_ID from Sys_UserGroupDefine Where User_ID = :User_ID and StuYear = :StuYear) as A, "
                       "Code01Dict B where A.Class_ID = B.Code Order by B.Code "),
        TParams{{QStringLiteral("User_ID"), session.UserID}, {QStringLiteral("StuYear"), year}});
    QVector<QPair<int, QString>> grades;
    for (int row = 0; row < rows.RecordCount(); ++row)
        grades.append({rows.Value(row, QStringLiteral("Code")).toInt(), rows.Value(row, QStringLiteral("Value")).toString()});
    return grades;
}

QStringList TUserClass::GradeNamesOfUser(TDM &session, int year)
{
    QStringList names;
    for (const auto &grade : GradesOfUser(session, year))
        names.append(grade.second);
    return names;
}

QStringList TUserClass::ClassNamesOfUser(TDM &session, int gradeCode, int year)
{
    // Each name has its surrounding blanks trimmed. The query has no Order By, so names come in
    // the order the database returns them.
    const TDataSet rows = session.Open(
        QStringLiteral("Select A.* from Sys_GroupDefine A, Sys_UserGroupDefine B where A.Class_ID = B.Class_ID and A.GroupNo = B.GroupNo "
                       "and A.StuYear = B.StuYear and A.Class_ID = :Class_ID and B.User_ID = :User_ID and B.StuYear = :StuYear "),
        TParams{{QStringLiteral("Class_ID"), gradeCode}, {QStringLiteral("User_ID"), session.UserID}, {QStringLiteral("StuYear"), year}});
    QStringList names;
    for (int row = 0; row < rows.RecordCount(); ++row)
        names.append(rows.Value(row, QStringLiteral("GroupName")).toString().trimmed());
    return names;
}
