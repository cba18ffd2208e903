#include "cliCommon.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utSettings.h"
#include "core/utLoginCore.h"
#include "core/utUserClass.h"
#include "scoring/utObjInfoClass.h"

#include <QCoreApplication>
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
        parser.addOption({QStringLiteral("password"), QStringLiteral("口令"), QStringLiteral("PWD"), QString()});
    }
}

void ApplyHome(const QCommandLineParser &parser)
{
    SetProgramFolder(parser.isSet(QStringLiteral("home")) ? parser.value(QStringLiteral("home"))
                                                          : QCoreApplication::applicationDirPath());
}

void RequireRight(const QString &funcCode)
{
    if (!TUserClass::HasRight(funcCode))
        throw TCliError{NoRightMessage, 3};
}

void LoginFromOptions(const QCommandLineParser &parser, TDM &dm)
{
    ApplyHome(parser);
    dm.ApplySettings(TInstallSettings::Load(ProgramFolder()));
    try {
        dm.ADOConn.Open(DefaultDatabaseFile());
        dm.LoadSchoolYear();
    } catch (const EDatabaseError &e) {
        throw TCliError{QStringLiteral("连接数据库失败。") + e.Message(), 1};
    }
    switch (AuthenticateUser(parser.value(QStringLiteral("user")), parser.value(QStringLiteral("password")))) {
    case TUserCheck::UnknownUser:
        throw TCliError{QStringLiteral("用户名错误！"), 3};
    case TUserCheck::WrongPassword:
        throw TCliError{QStringLiteral("口令错误！"), 3};
    case TUserCheck::Accepted:
        break;
    }
    dm.ObjInfoList->Clear();
    dm.ObjInfoList->Load();
}
