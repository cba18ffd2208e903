#include "cliCommon.h"

#include "core/utDM.h"
#include "core/utDatabaseUpgrade.h"
#include "core/utErrors.h"
#include "core/utSettings.h"
#include "core/utLoginCore.h"
#include "core/utUserClass.h"
#include "scoring/utObjInfoClass.h"

#include <QTextStream>

void PrintJson(const QJsonDocument &document)
{
    QTextStream out(stdout);
    out << QString::fromUtf8(document.toJson(QJsonDocument::Indented));
}

void AddCommonOptions(QCommandLineParser &parser, bool logsIn)
{
    parser.addHelpOption();
    parser.addOption({QStringLiteral("home"), QStringLiteral("程序文件夹（含 DataBase）"), QStringLiteral("DIR")});
    if (logsIn) {
        parser.addOption({QStringLiteral("user"), QStringLiteral("用户名"), QStringLiteral("NAME"), QStringLiteral("管理员")});
        parser.addOption({QStringLiteral("password-stdin"), QStringLiteral("从标准输入读取口令（第一行）")});
        parser.addOption({QStringLiteral("password"), QStringLiteral("口令（其他用户可在进程列表中看到，请改用 --password-stdin 或环境变量 QUELLARY_PASSWORD）"),
                          QStringLiteral("PWD"), QString()});
    }
}

void ApplyHome(const QCommandLineParser &parser)
{
    if (parser.isSet(QStringLiteral("home")))
        SetProgramFolder(parser.value(QStringLiteral("home")));
}

QString PasswordFromOptions(const QCommandLineParser &parser)
{
    if (parser.isSet(QStringLiteral("password-stdin"))) {
        QTextStream in(stdin);
        return in.readLine();
    }
    if (qEnvironmentVariableIsSet("QUELLARY_PASSWORD"))
        return qEnvironmentVariable("QUELLARY_PASSWORD");
    return parser.value(QStringLiteral("password"));
}

void RequireRight(const QString &funcCode)
{
    if (!TUserClass::HasRight(funcCode))
        throw TCliError{NoRightMessage, ExitRefused};
}

void LoginFromOptions(const QCommandLineParser &parser, TDM &dm, TOpenMode mode)
{
    ApplyHome(parser);
    dm.ApplySettings(TInstallSettings::Load(ProgramFolder()));
    const QString password = PasswordFromOptions(parser);
    try {
        dm.ADOConn.Open(DefaultDatabaseFile(), mode);
        UpgradeDatabase(dm.ADOConn);
        dm.LoadSchoolYear();
    } catch (const EDatabaseError &e) {
        throw TCliError{QStringLiteral("连接数据库失败。") + e.Reason(), ExitDatabase};
    }
    switch (AuthenticateUser(parser.value(QStringLiteral("user")), password)) {
    case TUserCheck::UnknownUser:
        throw TCliError{QStringLiteral("用户名错误！"), ExitRefused};
    case TUserCheck::WrongPassword:
        throw TCliError{QStringLiteral("口令错误！"), ExitRefused};
    case TUserCheck::Accepted:
        break;
    }
    dm.ObjInfoList->Clear();
    dm.ObjInfoList->Load();
}
