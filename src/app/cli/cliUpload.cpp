// quellary-cli upload: the upload of the report package.
#include "cliCommon.h"

#include "core/utDM.h"
#include "report/utUpLoad.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

int RunUpload(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("上传上报文件（Up/<学校代码>.zip）到国家平台"));
    AddCommonOptions(parser, true);
    parser.process(arguments);

    return RunLoggedIn(parser, TOpenMode::ReadWrite, [&](TDM &dm) {
        // The edition is told before any right is checked, as the window does.
        if (!dm.IsServer)
            throw TCliError{QStringLiteral("当前程序是客户端，不能使用数据上报功能，请登录服务器端程序。"), ExitRefused};
        RequireRight(dm, QStringLiteral("utUp"));

        // The platform, secret and token key come from quellary.ini, never from the command line.
        const TUpLoadOutcome outcome = RunUpLoad(dm);
        QTextStream out(stderr);
        for (const QString &line : outcome.Lines)
            out << line << Qt::endl;
        PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("accepted"), outcome.Accepted},
                                            {QStringLiteral("lines"), QJsonArray::fromStringList(outcome.Lines)}}));
        return outcome.Accepted ? 0 : 1;
    });
}
