#pragma once
// Users and their rights: the list of functions, adding, renaming and deleting users, the
// function and class rights of a school year, and password changes. The user manager window and
// the command line both run these, so the rules and their messages live here.

#include <QString>
#include <QStringList>
#include <QVector>

class TDM;

// One function a user may be granted: its caption and its code as the program writes it.
struct TFuncDef {
    QString Name;
    QString Code;
};

// The eighteen functions in the order the user manager lists them.
const QVector<TFuncDef> &FunctionList();
// The functions a new user starts with (codes as written).
const QStringList &DefaultFunctionCodes();
// The function of a code (any letter case); nullptr when there is none.
const TFuncDef *FindFunction(const QString &code);

struct TUserRow {
    int UserID = 0;
    QString UserName;
};

// A class of a school year, as the class-rights page lists it.
struct TGroupRow {
    int ClassID = 0;
    QString GroupNo;
    QString GroupName;
    QString ClassName;   // the grade's name
};

// A class right: grade and class number.
struct TGroupKey {
    int ClassID = 0;
    QString GroupNo;
    bool operator==(const TGroupKey &other) const
    {
        return ClassID == other.ClassID && GroupNo.compare(other.GroupNo, Qt::CaseInsensitive) == 0;
    }
};

// What went wrong with a password change, and which box gets the focus.
enum class TPasswordField { None, Old, New1 };
struct TPasswordOutcome {
    bool Changed = false;
    QString Message;                            // the hint to show
    TPasswordField Focus = TPasswordField::None;
};

inline const QString SaveSucceededMessage = QStringLiteral("数据保存成功！");
inline const QString SaveFailedMessage = QStringLiteral("数据保存失败！");
inline const QString NewUserPasswordMessage = QStringLiteral("新增用户口令为空，请及时修改口令。");
inline const QString PasswordChangedMessage = QStringLiteral("口令修改成功。");
// Asked after a login whose user still has no password.
inline const QString EmptyPasswordQuestion = QStringLiteral("当前用户口令为空，请及时修改口令。\n是否现在修改口令？");

// The longest name and password the windows accept.
inline constexpr int MaxUserNameLength = 10;
inline constexpr int MaxPasswordLength = 10;

class TUserManage {
public:
    // "Select * from Sys_User", in the order returned.
    static QVector<TUserRow> Users(TDM &session);
    // The user's ID by name (letter case of a to z ignored); -1 when there is none.
    static int UserIDOf(TDM &session, const QString &userName);
    static QString UserNameOf(TDM &session, int userID);
    // The classes of a school year with their grade names, by grade and class number.
    static QVector<TGroupRow> Groups(TDM &session, int year);

    // The user's function codes (upper case) and class rights in the year.
    static QStringList FuncRights(TDM &session, int userID, int year);
    static QVector<TGroupKey> GroupRights(TDM &session, int userID, int year);

    // Why a name cannot be given to a user (exceptID: the user being renamed, -1 for a new one):
    // "用户名必须填写。" or "用户名已经存在。"; empty when it can.
    static QString NameProblem(TDM &session, const QString &name, int exceptID = -1);
    // Why the user cannot be renamed or deleted; empty when he can.
    static QString RenameProblem(int userID);
    static QString DeleteProblem(TDM &session, int userID);
    // Why the rights of the user cannot be saved in the viewing year; empty when they can.
    static QString FuncRightsProblem(TDM &session, int userID);
    static QString GroupRightsProblem(TDM &session, int userID);
    // "历史数据不允许修改和保存！" while a closed year is viewed; empty otherwise.
    static QString HistoryProblem(TDM &session);

    // Adds a user with the trimmed name and the default function rights of the viewing year,
    // in one transaction; the password stays empty unless one is given (stored hashed).
    // Returns the new ID. Administrator only.
    static int AddUser(TDM &session, const QString &name, const QString &password = QString());
    // Gives the user the trimmed name. Administrator only.
    static void RenameUser(TDM &session, int userID, const QString &name);
    // Deletes the user with his function and class rights of every year, in one transaction,
    // so that a later user who gets the same ID inherits nothing. Administrator only.
    static void DeleteUser(TDM &session, int userID);

    // Replace the user's rights of the viewing year, each in one transaction. Administrator only.
    static void SaveFuncRights(TDM &session, int userID, const QStringList &codes);
    static void SaveGroupRights(TDM &session, int userID, const QVector<TGroupKey> &groups);
    // The same inside the caller's transaction (one run that sets both).
    static void WriteFuncRights(TDM &session, int userID, int year, const QStringList &codes);
    static void WriteGroupRights(TDM &session, int userID, int year, const QVector<TGroupKey> &groups);

    // Whether the logged-in user must give the target's old password: always, except the
    // administrator changing another user's password.
    static bool OldPasswordRequired(TDM &session, int targetID);
    // Whether the logged-in user may change the target's password at all: the administrator
    // anyone's, every other user his own.
    static bool MayChangePassword(TDM &session, int targetID);
    // The password change of the password dialog: checks the old password (when required) and
    // that both new ones agree (letters a to z in either case), then stores the trimmed new
    // password hashed (an empty one stays empty).
    static TPasswordOutcome ChangePassword(TDM &session, int targetID, const QString &oldPassword, const QString &newPassword,
                                           const QString &repeated);
    // Stores the trimmed password hashed (an empty one stays empty), without other checks.
    static void SetPassword(TDM &session, int userID, const QString &password);
    // True when the logged-in user's stored password is empty.
    static bool LoggedInUserHasEmptyPassword(TDM &session);

    // Throws ELogicError with the no-right message unless the administrator is logged in.
    static void RequireAdministrator(TDM &session);
};
