#include "utUserClass.h"

#include "utDM.h"
#include "utSQLDB.h"
#include "utUserDialogs.h"

bool TUserClass::HasRight(const QString &funcCode)
{
    if (DM->UserID == 0)
        return true;
    const TDataSet rows = OpenQuery(
        QStringLiteral("Select * from Sys_UserFuncDefine A Where A.FuncCode = :FuncCode and A.StuYear = :StuYear and A.User_ID = :User_ID "),
        TParams{{QStringLiteral("FuncCode"), funcCode.toUpper()}, {QStringLiteral("StuYear"), DM->ViewYear},
                {QStringLiteral("User_ID"), DM->UserID}});
    return !rows.IsEmpty();
}

bool TUserClass::CheckRight(const QString &funcCode)
{
    if (HasRight(funcCode))
        return true;
    MsgHint(NoRightMessage);
    return false;
}

int TUserClass::StudentCountOfUser(int userID)
{
    const TDataSet rows = OpenQuery(
        QStringLiteral("Select Count(A.Stu_ID) as FStuCount from Stu_Main A, Sys_UserGroupDefine B Where A.Class_ID = B.Class_ID "
                       "and A.GroupNo = B.GroupNo and B.StuYear = :StuYear and B.User_ID = :User_ID "),
        TParams{{QStringLiteral("StuYear"), DM->ViewYear}, {QStringLiteral("User_ID"), userID}});
    return rows.IsEmpty() ? 0 : rows.FieldByName(QStringLiteral("FStuCount")).toInt();
}
