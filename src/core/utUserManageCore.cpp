// Users and their rights.
#include "utUserManageCore.h"

#include "utDM.h"
#include "utErrors.h"
#include "utPassword.h"
#include "utPubFunction.h"
#include "utSQLDB.h"
#include "utTransaction.h"
#include "utUserClass.h"

// Built once on first call; the returned reference, and the pointers FindFunction hands out into
// it, stay valid for the rest of the run.
const QVector<TFuncDef> &FunctionList()
{
    static const QVector<TFuncDef> functions = {
        {QStringLiteral("测试项目设置"), QStringLiteral("utObject")},
        {QStringLiteral("班级管理"), QStringLiteral("utGroupDefine")},
        {QStringLiteral("用户管理"), QStringLiteral("utUser")},
        {QStringLiteral("修改口令"), QStringLiteral("utPassword")},
        {QStringLiteral("数据备份"), QStringLiteral("utBack")},
        {QStringLiteral("数据恢复"), QStringLiteral("utHF")},
        {QStringLiteral("仪器数据采集"), QStringLiteral("utMachine")},
        {QStringLiteral("数据导入"), QStringLiteral("utImport")},
        {QStringLiteral("数据导出"), QStringLiteral("utExport")},
        {QStringLiteral("学生新增"), QStringLiteral("utStuAdd")},
        {QStringLiteral("学生删除"), QStringLiteral("utStuDel")},
        {QStringLiteral("学生评分"), QStringLiteral("utStuGrade")},
        {QStringLiteral("登记卡打印"), QStringLiteral("utPrint")},
        {QStringLiteral("测试环境"), QStringLiteral("utEnvir")},
        {QStringLiteral("数据上报"), QStringLiteral("utUp")},
        {QStringLiteral("运动处方"), QStringLiteral("utChuf")},
        {QStringLiteral("报表统计"), QStringLiteral("utStatic")},
        {QStringLiteral("学年度升级"), QStringLiteral("utStuToHis")},
    };
    return functions;
}

// WriteFuncRights throws on any code it cannot find, and AddUser writes this list, so every code
// here must also appear in FunctionList.
const QStringList &DefaultFunctionCodes()
{
    static const QStringList codes = {
        QStringLiteral("utMachine"), QStringLiteral("utImport"), QStringLiteral("utExport"),
        QStringLiteral("utStuAdd"),  QStringLiteral("utStuDel"), QStringLiteral("utStuGrade"),
        QStringLiteral("utPassword"), QStringLiteral("utPrint"), QStringLiteral("utChuf"),
        QStringLiteral("utStatic")};
    return codes;
}

// A linear scan that ignores letter case, so the upper-case codes WriteFuncRights stores, such as
// "UTUSER", still find "utUser". The first match wins.
const TFuncDef *FindFunction(const QString &code)
{
    for (const TFuncDef &function : FunctionList())
        if (function.Code.compare(code, Qt::CaseInsensitive) == 0)
            return &function;
    return nullptr;
}

QVector<TUserRow> TUserManage::Users(TDM &session)
{
    QVector<TUserRow> users;
    // There is no Order by, so the rows come back in whatever order the database returns them.
    const TDataSet rows = session.Open(QStringLiteral("Select * from Sys_User"));
    for (int row = 0; row < rows.RecordCount(); ++row)
        users.append({rows.Value(row, QStringLiteral("User_ID")).toInt(),
                      rows.Value(row, QStringLiteral("UserName")).toString()});
    return users;
}

int TUserManage::UserIDOf(TDM &session, const QString &userName)
{
    const TDataSet rows = session.Open(QStringLiteral("Select * from Sys_User Where UserName = :userName"),
                                    TParams{{QStringLiteral("userName"), userName.trimmed()}});
    // Gives the first row's User_ID if several rows match the name.
    return rows.IsEmpty() ? -1 : rows.AsInteger(QStringLiteral("User_ID"));
}

QString TUserManage::UserNameOf(TDM &session, int userID)
{
    const TDataSet rows = session.Open(QStringLiteral("Select * from Sys_User where User_ID = :Param0"), QVariantList{userID});
    // An empty string when no user has that ID.
    return rows.IsEmpty() ? QString() : rows.AsString(QStringLiteral("UserName"));
}

QVector<TGroupRow> TUserManage::Groups(TDM &session, int year)
{
    QVector<TGroupRow> groups;
    // The inner join drops any class whose Class_ID has no Code01Dict entry, so such classes are
    // never listed.
    const TDataSet rows = session.Open(
        QStringLiteral("Select A.*, B.Value as ClassName from Sys_GroupDefine A Inner join Code01Dict B on A.Class_ID = B.Code "
                       "Where A.StuYear = :StuYear Order by Class_ID, GroupNo "),
        TParams{{QStringLiteral("StuYear"), year}});
    for (int row = 0; row < rows.RecordCount(); ++row)
        groups.append({rows.Value(row, QStringLiteral("Class_ID")).toInt(), rows.Value(row, QStringLiteral("GroupNo")).toString(),
                       rows.Value(row, QStringLiteral("GroupName")).toString(),
                       rows.Value(row, QStringLiteral("ClassName")).toString()});
    return groups;
}

QStringList TUserManage::FuncRights(TDM &session, int userID, int year)
{
    QStringList codes;
    const TDataSet rows = session.Open(QStringLiteral("Select * from Sys_UserFuncDefine Where StuYear = :Param0 and User_ID = :Param1 "),
                                    QVariantList{year, userID});
    for (int row = 0; row < rows.RecordCount(); ++row)
        codes.append(rows.Value(row, QStringLiteral("FuncCode")).toString().toUpper());
    return codes;
}

QVector<TGroupKey> TUserManage::GroupRights(TDM &session, int userID, int year)
{
    QVector<TGroupKey> groups;
    const TDataSet rows = session.Open(QStringLiteral("Select * from Sys_UserGroupDefine Where StuYear = :Param0 and User_ID = :Param1 "),
                                    QVariantList{year, userID});
    for (int row = 0; row < rows.RecordCount(); ++row)
        groups.append({rows.Value(row, QStringLiteral("Class_ID")).toInt(), rows.Value(row, QStringLiteral("GroupNo")).toString()});
    return groups;
}

QString TUserManage::NameProblem(TDM &session, const QString &name, int exceptID)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("用户名必须填写。");
    QString sql = QStringLiteral("Select * from Sys_User Where UserName = :userName");
    TParams params{{QStringLiteral("userName"), trimmed}};
    // Leaving out the renamed user's own row keeps an unchanged name from reading as taken.
    // Example: renaming user 3 to his current name finds only row 3, which is excluded, so the
    // result is empty. With -1 every user is checked.
    if (exceptID >= 0) {
        sql += QStringLiteral(" and User_ID <> :UserID");
        params.append({QStringLiteral("UserID"), exceptID});
    }
    return session.Open(sql, params).IsEmpty() ? QString() : QStringLiteral("用户名已经存在。");
}

QString TUserManage::RenameProblem(int userID)
{
    // User 0 is the administrator everywhere in this file: here, in RequireAdministrator and in
    // the password rules.
    return userID == 0 ? QStringLiteral("管理员用户不允许修改。") : QString();
}

QString TUserManage::DeleteProblem(TDM &session, int userID)
{
    if (userID == 0)
        return QStringLiteral("管理员用户不允许删除。");
    // Any current-year student in the user's classes blocks deletion.
    if (TUserClass::StudentCountOfUser(session, userID) > 0)
        return QStringLiteral("该用户所拥有的班级权限下，存在多个学生信息。用户不允许删除。");
    return QString();
}

QString TUserManage::FuncRightsProblem(TDM &session, int userID)
{
    if (userID == 0)
        return QStringLiteral("管理员用户的功能权限不允许修改和保存！");
    // After the administrator check, a non-administrator's rights may be saved only while the
    // current year is viewed.
    return HistoryProblem(session);
}

QString TUserManage::GroupRightsProblem(TDM &session, int userID)
{
    // The window never offers it (its save button is disabled for the administrator); the
    // command line is told why.
    if (userID == 0)
        return QStringLiteral("管理员用户的班级权限不允许修改和保存！");
    return HistoryProblem(session);
}

QString TUserManage::HistoryProblem(TDM &session)
{
    return session.IsCurrentYear() ? QString() : QStringLiteral("历史数据不允许修改和保存！");
}

void TUserManage::RequireAdministrator(TDM &session)
{
    // Throws instead of returning a message, so each changing method below stops before it opens a
    // transaction.
    if (session.UserID != 0)
        throw ELogicError(NoRightMessage);
}

int TUserManage::AddUser(TDM &session, const QString &name, const QString &password)
{
    RequireAdministrator(session);
    // If any step below throws, Commit is never reached, so the user row, the rights and the
    // password are not committed separately.
    TTransaction transaction(session.ADOConn);
    const int userID = GetNewID(session, QStringLiteral("User_ID"), QStringLiteral("Sys_User"));
    session.Exec(QStringLiteral("Insert Into Sys_User(User_ID, UserName) Values(:Param0,:Param1)"), QVariantList{userID, name.trimmed()});
    // The default rights go to ViewYear, the year being viewed, which need not be the current
    // year.
    WriteFuncRights(session, userID, session.ViewYear, DefaultFunctionCodes());
    // A password that is blank after TrimBlanks leaves UserPWD as the insert left it.
    if (!TrimBlanks(password).isEmpty())
        SetPassword(session, userID, password);
    transaction.Commit();
    return userID;
}

void TUserManage::RenameUser(TDM &session, int userID, const QString &name)
{
    RequireAdministrator(session);
    session.Exec(QStringLiteral("Update Sys_User SEt USerName=:Param1 where User_ID =:Param0"), QVariantList{userID, name.trimmed()});
}

void TUserManage::DeleteUser(TDM &session, int userID)
{
    RequireAdministrator(session);
    if (userID == 0)
        throw ELogicError(DeleteProblem(session, userID));
    TTransaction transaction(session.ADOConn);
    // All three tables are cleared for every year, so no right row is left under this User_ID.
    session.Exec(QStringLiteral("Delete From Sys_User where User_ID =:Param0"), QVariantList{userID});
    session.Exec(QStringLiteral("Delete From Sys_UserFuncDefine where User_ID =:Param0"), QVariantList{userID});
    session.Exec(QStringLiteral("Delete From Sys_UserGroupDefine where User_ID =:Param0"), QVariantList{userID});
    transaction.Commit();
}

void TUserManage::WriteFuncRights(TDM &session, int userID, int year, const QStringList &codes)
{
    // These writes must run inside the caller's transaction, so that the delete and the inserts
    // after it stand or fall together.
    RequireTransaction(session.ADOConn);
    // The year's rows are replaced rather than merged, so an empty list clears every function
    // right of that year. A code listed twice is inserted twice.
    session.Exec(QStringLiteral("Delete From Sys_UserFuncDefine where StuYear = :Param0 and User_ID =:Param1"), QVariantList{year, userID});
    for (const QString &code : codes) {
        const TFuncDef *function = FindFunction(code);
        if (!function)
            throw ELogicError(QStringLiteral("没有此功能：%1").arg(code));
        session.Exec(QStringLiteral("Insert Into Sys_UserFuncDefine(User_ID,FuncCode,FuncName,StuYear) Values(:Param0,:Param1,:Param2,:Param3)"),
                QVariantList{userID, function->Code.toUpper(), function->Name, year});
    }
}

void TUserManage::WriteGroupRights(TDM &session, int userID, int year, const QVector<TGroupKey> &groups)
{
    RequireTransaction(session.ADOConn);
    // Same replace-all rule as the function rights. GroupNo is stored as given, with no check
    // against the year's classes.
    session.Exec(QStringLiteral("Delete From Sys_UserGroupDefine where StuYear = :Param0 and User_ID =:Param1"), QVariantList{year, userID});
    for (const TGroupKey &group : groups)
        session.Exec(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID,Class_ID,GroupNo,StuYear) Values(:Param0,:Param1,:Param2,:Param3)"),
                QVariantList{userID, group.ClassID, group.GroupNo, year});
}

void TUserManage::SaveFuncRights(TDM &session, int userID, const QStringList &codes)
{
    RequireAdministrator(session);
    TTransaction transaction(session.ADOConn);
    WriteFuncRights(session, userID, session.ViewYear, codes);
    transaction.Commit();
}

void TUserManage::SaveGroupRights(TDM &session, int userID, const QVector<TGroupKey> &groups)
{
    RequireAdministrator(session);
    TTransaction transaction(session.ADOConn);
    WriteGroupRights(session, userID, session.ViewYear, groups);
    transaction.Commit();
}

// Example: the administrator (0) changing user 5 gives false, so no old password is asked. The
// administrator changing his own password, or user 5 changing his own, gives true.
bool TUserManage::OldPasswordRequired(TDM &session, int targetID)
{
    return !(session.UserID == 0 && targetID != 0);
}

bool TUserManage::MayChangePassword(TDM &session, int targetID)
{
    return session.UserID == 0 || session.UserID == targetID;
}

TPasswordOutcome TUserManage::ChangePassword(TDM &session, int targetID, const QString &oldPassword, const QString &newPassword,
                                             const QString &repeated)
{
    // The right is checked before the row is read, so a user without the right learns nothing
    // about whether the target exists.
    if (!MayChangePassword(session, targetID))
        throw ELogicError(NoRightMessage);
    const TDataSet rows = session.Open(QStringLiteral("Select * from Sys_User where User_ID = :Param0"), QVariantList{targetID});
    if (rows.IsEmpty())
        throw ELogicError(QStringLiteral("用户不存在。"));
    // A wrong old password is returned as an outcome, not thrown, with Focus set so the dialog can
    // put the cursor in that box. It is reported before any mismatch of the new passwords.
    if (OldPasswordRequired(session, targetID) && !CheckPassword(oldPassword, rows.AsString(QStringLiteral("UserPWD"))))
        return {false, QStringLiteral("原口令不正确。"), TPasswordField::Old};
    // UpperCaseAZ on both sides makes "abc" and "ABC" agree.
    if (UpperCaseAZ(newPassword) != UpperCaseAZ(repeated))
        return {false, QStringLiteral("两次输入的新口令不同。"), TPasswordField::New1};
    SetPassword(session, targetID, newPassword);
    return {true, PasswordChangedMessage, TPasswordField::None};
}

void TUserManage::SetPassword(TDM &session, int userID, const QString &password)
{
    const QString trimmed = TrimBlanks(password);
    // A blank password is stored as an empty string, which LoggedInUserHasEmptyPassword then reads
    // as empty.
    session.Exec(QStringLiteral("Update Sys_User Set UserPWD=:Param1 where User_ID =:Param0"),
            QVariantList{userID, trimmed.isEmpty() ? QString() : HashPassword(trimmed)});
}

bool TUserManage::LoggedInUserHasEmptyPassword(TDM &session)
{
    const TDataSet rows = session.Open(QStringLiteral("Select * from Sys_User where User_ID = :Param0"), QVariantList{session.UserID});
    // A missing user row gives false, not true.
    return !rows.IsEmpty() && rows.AsString(QStringLiteral("UserPWD")).isEmpty();
}
