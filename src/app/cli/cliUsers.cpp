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

QString GroupText(const TGroupKey &group)
{
    return QStringLiteral("%1:%2").arg(group.ClassID).arg(group.GroupNo);
}

QJsonObject UserJson(int userID, const QString &userName)
{
    QJsonArray functions;
    for (const QString &code : TUserManage::FuncRights(userID, DM->ViewYear))
        functions.append(code);
    QJsonArray classes;
    for (const TGroupKey &group : TUserManage::GroupRights(userID, DM->ViewYear))
        classes.append(GroupText(group));
    return {{QStringLiteral("id"), userID},
            {QStringLiteral("name"), userName},
            // The administrator passes every function check without rows.
            {QStringLiteral("administrator"), userID == 0},
            {QStringLiteral("year"), DM->ViewYear},
            {QStringLiteral("functions"), functions},
            {QStringLiteral("classes"), classes}};
}

void RequireAdministrator()
{
    if (DM->UserID != 0)
        throw TCliError{NoRightMessage, ExitRefused};
}

// Values of a repeatable option, each of which may also hold several separated by commas.
QStringList OptionValues(const QCommandLineParser &parser, const QString &option)
{
    QStringList values;
    for (const QString &value : parser.values(option))
        for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
            values.append(part.trimmed());
    return values;
}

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
QVector<TGroupKey> ParseClasses(const QStringList &texts, int year)
{
    const QVector<TGroupRow> groups = TUserManage::Groups(year);
    QVector<TGroupKey> result;
    for (const QString &text : texts) {
        const int colon = text.indexOf(QLatin1Char(':'));
        bool ok = false;
        const int grade = colon > 0 ? text.left(colon).toInt(&ok) : 0;
        const QString number = colon > 0 ? text.mid(colon + 1).trimmed() : QString();
        TGroupKey key{grade, number};
        bool defined = false;
        for (const TGroupRow &group : groups)
            if (TGroupKey{group.ClassID, group.GroupNo} == key) {
                key.GroupNo = group.GroupNo;
                defined = true;
            }
        if (!ok || number.isEmpty() || !defined)
            throw TCliError{QStringLiteral("没有此班级：%1（请写作 年级编码:班级编号）").arg(text)};
        if (!result.contains(key))
            result.append(key);
    }
    return result;
}

int ListUsers()
{
    QJsonArray users;
    for (const TUserRow &user : TUserManage::Users())
        users.append(UserJson(user.UserID, user.UserName));
    PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("users"), users}}));
    return 0;
}

int AddUser(const QString &name)
{
    RequireAdministrator();
    const QString problem = TUserManage::NameProblem(name);
    if (!problem.isEmpty())
        throw TCliError{problem, ExitFailed};
    if (name.trimmed().size() > MaxUserNameLength)
        throw TCliError{QStringLiteral("用户名不能超过%1个字符。").arg(MaxUserNameLength)};
    // The new user's password: the first line of standard input (none: an empty password).
    QTextStream in(stdin);
    const QString password = in.readLine();
    if (password.trimmed().size() > MaxPasswordLength)
        throw TCliError{QStringLiteral("口令不能超过%1个字符。").arg(MaxPasswordLength)};
    const int userID = TUserManage::AddUser(name, password);
    if (password.trimmed().isEmpty())
        QTextStream(stderr) << NewUserPasswordMessage << Qt::endl;
    PrintJson(QJsonDocument(UserJson(userID, name.trimmed())));
    return 0;
}

int SetRights(const QCommandLineParser &parser, const QString &name)
{
    RequireAdministrator();
    const int userID = TUserManage::UserIDOf(name);
    if (userID < 0)
        throw TCliError{QStringLiteral("没有此用户：%1").arg(name), ExitFailed};
    const bool setFunctions = parser.isSet(QStringLiteral("func"));
    const bool setClasses = parser.isSet(QStringLiteral("class"));
    if (setFunctions) {
        const QString problem = TUserManage::FuncRightsProblem(userID);
        if (!problem.isEmpty())
            throw TCliError{problem, ExitRefused};
    }
    if (setClasses) {
        const QString problem = TUserManage::GroupRightsProblem(userID);
        if (!problem.isEmpty())
            throw TCliError{problem, ExitRefused};
    }
    const QStringList functions = ParseFunctions(OptionValues(parser, QStringLiteral("func")));
    const QVector<TGroupKey> classes = ParseClasses(OptionValues(parser, QStringLiteral("class")), DM->ViewYear);
    if (setFunctions || setClasses) {
        TTransaction transaction(DM->ADOConn);
        if (setFunctions)
            TUserManage::WriteFuncRights(userID, DM->ViewYear, functions);
        if (setClasses)
            TUserManage::WriteGroupRights(userID, DM->ViewYear, classes);
        transaction.Commit();
    }
    PrintJson(QJsonDocument(UserJson(userID, TUserManage::UserNameOf(userID))));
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
    if (!(positional.isEmpty() || (positional.size() == 2 && (action == QStringLiteral("add") || action == QStringLiteral("rights")))))
        throw TCliError{QStringLiteral("用法：users | users add NAME | users rights NAME [--func CODE...] [--class GRADE:NO...]")};
    if (action != QStringLiteral("rights") && (parser.isSet(QStringLiteral("func")) || parser.isSet(QStringLiteral("class"))))
        throw TCliError{QStringLiteral("--func 和 --class 只用于 users rights。")};

    TDM dm;
    LoginFromOptions(parser, dm);
    RequireRight(QStringLiteral("utUser"));
    if (action == QStringLiteral("add"))
        return AddUser(positional.at(1));
    if (action == QStringLiteral("rights"))
        return SetRights(parser, positional.at(1));
    return ListUsers();
}
