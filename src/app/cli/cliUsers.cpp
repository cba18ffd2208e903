// quellary-cli users: the users and their rights of the current year, over the user manager's core.

#include "cliCommon.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"
#include "core/utUserClass.h"
#include "core/utUserManageCore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

namespace {

// Writes a class key in the "grade:number" form that ParseClasses reads back, e.g. ClassID 11 and
// GroupNo "03" give "11:03".
QString GroupText(const TGroupKey &group)
{
    return QStringLiteral("%1:%2").arg(group.ClassID).arg(group.GroupNo);
}

// Builds one user's record for the session's view year: the function codes from FuncRights and the
// class keys from GroupRights. The administrator flag is true only for user ID 0.
QJsonObject UserJson(TDM &dm, int userID, const QString &userName)
{
    QJsonArray functions;
    for (const QString &code : TUserManage::FuncRights(dm, userID, dm.ViewYear))
        functions.append(code);
    QJsonArray classes;
    for (const TGroupKey &group : TUserManage::GroupRights(dm, userID, dm.ViewYear))
        classes.append(GroupText(group));
    return {{QStringLiteral("id"), userID},
            {QStringLiteral("name"), userName},
            // The administrator passes every function check without rows.
            {QStringLiteral("administrator"), userID == 0},
            {QStringLiteral("year"), dm.ViewYear},
            {QStringLiteral("functions"), functions},
            {QStringLiteral("classes"), classes}};
}

// Only user ID 0 passes. Adding users and setting rights need this on top of the "utUser" right,
// while listing needs only the right.
void RequireAdministrator(TDM &dm)
{
    if (dm.UserID != 0)
        throw TCliError{NoRightMessage, ExitRefused};
}

// Values of a repeatable option, each of which may also hold several separated by commas.
QStringList OptionValues(const QCommandLineParser &parser, const QString &option)
{
    // Example: "--func a,b --func ' c'" gives [a, b, c]. Empty parts are skipped, so "--func ''"
    // gives an empty list, which SetRights writes as "no function rights".
    QStringList values;
    for (const QString &value : parser.values(option))
        for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
            values.append(part.trimmed());
    return values;
}

// Each code is looked up with FindFunction, and an unknown one stops the whole command with a
// usage error. The result keeps the table's own Function->Code, in first-seen order, without
// duplicates.
QStringList ParseFunctions(const QStringList &codes)
{
    QStringList result;
    for (const QString &code : codes) {
        const TFuncDef *function = FindFunction(code);
        if (!function)
            throw TCliError{QStringLiteral("没有此功能：%1").arg(code)};
        if (!result.contains(function->Code))
            result.append(function->Code);
    }
    return result;
}

// "GRADE:NO" of classes defined in the year.
QVector<TGroupKey> ParseClasses(TDM &dm, const QStringList &texts, int year)
{
    // The year's classes are read once and checked against every text.
    const QVector<TGroupRow> groups = TUserManage::Groups(dm, year);
    QVector<TGroupKey> result;
    for (const QString &text : texts) {
        // Requiring colon > 0 rejects texts with no colon or a leading colon. Examples: "11:03"
        // gives grade 11 and number "03"; "11:" leaves the number empty; "x:03" fails toInt, so ok
        // stays false.
        const int colon = text.indexOf(QLatin1Char(':'));
        bool ok = false;
        const int grade = colon > 0 ? text.left(colon).toInt(&ok) : 0;
        const QString number = colon > 0 ? text.mid(colon + 1).trimmed() : QString();
        TGroupKey key{grade, number};
        bool defined = false;
        // A text counts as defined when any of the year's class rows equals its key.
        for (const TGroupRow &group : groups)
            if (TGroupKey{group.ClassID, group.GroupNo} == key) {
                key.GroupNo = group.GroupNo;
                defined = true;
            }
        // All three checks run after the search, so a malformed text and an undefined class get
        // the same message, which shows the expected form.
        if (!ok || number.isEmpty() || !defined)
            throw TCliError{QStringLiteral("没有此班级：%1（请写作 年级编码:班级编号）").arg(text)};
        if (!result.contains(key))
            result.append(key);
    }
    return result;
}

// Lists every user from TUserManage::Users, each with the rights of the view year, under a single
// "users" array.
int ListUsers(TDM &dm)
{
    QJsonArray users;
    for (const TUserRow &user : TUserManage::Users(dm))
        users.append(UserJson(dm, user.UserID, user.UserName));
    PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("users"), users}}));
    return 0;
}

// Checks run in this order: the administrator, then NameProblem (ExitFailed), then the trimmed
// length. The name is therefore rejected before anything is read from standard input.
int AddUser(TDM &dm, const QString &name)
{
    RequireAdministrator(dm);
    const QString problem = TUserManage::NameProblem(dm, name);
    if (!problem.isEmpty())
        throw TCliError{problem, ExitFailed};
    if (name.trimmed().size() > MaxUserNameLength)
        throw TCliError{QStringLiteral("用户名不能超过%1个字符。").arg(MaxUserNameLength)};
    // The new user's password: the first line of standard input (none: an empty password).
    QTextStream in(stdin);
    // At end of input readLine gives an empty text, so the new user gets an empty password. The
    // line's length is checked after trimming, but the line is passed on as it was read.
    const QString password = in.readLine();
    if (password.trimmed().size() > MaxPasswordLength)
        throw TCliError{QStringLiteral("口令不能超过%1个字符。").arg(MaxPasswordLength)};
    const int userID = TUserManage::AddUser(dm, name, password);
    if (password.trimmed().isEmpty())
        QTextStream(stderr) << NewUserPasswordMessage << Qt::endl;
    // The record shows the trimmed name.
    PrintJson(QJsonDocument(UserJson(dm, userID, name.trimmed())));
    return 0;
}

// Only the kinds of rights whose option is present are written. An absent --func or --class leaves
// those rights as they were, while a present but empty one clears them.
int SetRights(TDM &dm, const QCommandLineParser &parser, const QString &name)
{
    RequireAdministrator(dm);
    const int userID = TUserManage::UserIDOf(dm, name);
    if (userID < 0)
        throw TCliError{QStringLiteral("没有此用户：%1").arg(name), ExitFailed};
    const bool setFunctions = parser.isSet(QStringLiteral("func"));
    const bool setClasses = parser.isSet(QStringLiteral("class"));
    // The FuncRightsProblem and GroupRightsProblem refusals come before any parsing or writing,
    // with ExitRefused.
    if (setFunctions) {
        const QString problem = TUserManage::FuncRightsProblem(dm, userID);
        if (!problem.isEmpty())
            throw TCliError{problem, ExitRefused};
    }
    if (setClasses) {
        const QString problem = TUserManage::GroupRightsProblem(dm, userID);
        if (!problem.isEmpty())
            throw TCliError{problem, ExitRefused};
    }
    // Both lists are parsed before the transaction opens, even when their option is absent, where
    // they come out empty. A bad code or class therefore throws before anything is written.
    const QStringList functions = ParseFunctions(OptionValues(parser, QStringLiteral("func")));
    const QVector<TGroupKey> classes = ParseClasses(dm, OptionValues(parser, QStringLiteral("class")), dm.ViewYear);
    if (setFunctions || setClasses) {
        // Both writes share one transaction, and Commit is reached only if neither write throws.
        TTransaction transaction(dm.ADOConn);
        if (setFunctions)
            TUserManage::WriteFuncRights(dm, userID, dm.ViewYear, functions);
        if (setClasses)
            TUserManage::WriteGroupRights(dm, userID, dm.ViewYear, classes);
        transaction.Commit();
    }
    // The name is read back by ID for the output record.
    PrintJson(QJsonDocument(UserJson(dm, userID, TUserManage::UserNameOf(dm, userID))));
    return 0;
}

} // namespace

int RunUsers(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("用户与权限：列出用户；add NAME 增加用户（新用户的口令从标准输入读取）；"
                                                    "rights NAME 设置本学年的功能权限和班级权限"));
    AddCommonOptions(parser, true);
    parser.addOption({QStringLiteral("func"), QStringLiteral("功能编码（可重复，或以逗号分隔；空值取消全部功能权限）"), QStringLiteral("CODE")});
    parser.addOption({QStringLiteral("class"), QStringLiteral("班级：年级编码:班级编号（可重复，或以逗号分隔；空值取消全部班级权限）"),
                      QStringLiteral("GRADE:NO")});
    parser.addPositionalArgument(QStringLiteral("action"), QStringLiteral("add 或 rights；省略时列出用户"));
    parser.addPositionalArgument(QStringLiteral("name"), QStringLiteral("用户名"));
    parser.process(arguments);

    const QStringList positional = parser.positionalArguments();
    const QString action = positional.value(0);
    // Three forms are accepted: no positional arguments to list, or exactly two with "add" or
    // "rights". For example, "users add" with no name is a usage error.
    if (!(positional.isEmpty() || (positional.size() == 2 && (action == QStringLiteral("add") || action == QStringLiteral("rights")))))
        throw TCliError{QStringLiteral("用法：users | users add NAME | users rights NAME [--func CODE...] [--class GRADE:NO...]")};
    // --func and --class are refused outside "rights" before the login, so "users add X --func a"
    // never touches the database.
    if (action != QStringLiteral("rights") && (parser.isSet(QStringLiteral("func")) || parser.isSet(QStringLiteral("class"))))
        throw TCliError{QStringLiteral("--func 和 --class 只用于 users rights。")};

    return RunLoggedIn(parser, TOpenMode::ReadWrite, [&](TDM &dm) {
        // The "utUser" right is checked for every action, listing included.
        RequireRight(dm, QStringLiteral("utUser"));
        if (action == QStringLiteral("add"))
            return AddUser(dm, positional.at(1));
        if (action == QStringLiteral("rights"))
            return SetRights(dm, parser, positional.at(1));
        return ListUsers(dm);
    });
}
