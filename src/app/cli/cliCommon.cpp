#include "cliCommon.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utSettings.h"
#include "core/utUserClass.h"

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
    if (!TUserClass::CheckRight(funcCode))
        throw TCliError{QStringLiteral("当前用户没有操作此功能的权限！"), 3};
}
