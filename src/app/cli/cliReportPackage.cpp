// quellary-cli report-package: the report package for the national platform.
#include "cliCommon.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "report/utReportPackage.h"

#include <QDir>
#include <QJsonObject>
#include <QTextStream>

// Logs in, refuses unless this is the server edition and the user has the upload right, and checks
// the package preconditions. It then builds the report package and prints its path and the year as
// JSON.
int RunReportPackage(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("生成上报文件：五个 Excel 表格压缩加密为 Up/<学校代码>.zip"));
    AddCommonOptions(parser, true);
    parser.process(arguments);
    // The command takes no positional arguments.
    if (!parser.positionalArguments().isEmpty())
        throw TCliError{QStringLiteral("用法: quellary-cli report-package [--home DIR] [--user U --password-stdin]")};

    return RunLoggedIn(parser, TOpenMode::ReadWrite, [&](TDM &dm) {
        // The edition is told before any right is checked, as the window does.
        if (!dm.IsServer)
            throw TCliError{QStringLiteral("当前程序是客户端，不能使用数据上报功能，请登录服务器端程序。"), ExitRefused};
        RequireRight(dm, QStringLiteral("utUp"));

        // A refusal passes its message through unchanged. Missing environment records are prefixed
        // with a headline and run through ConsoleLines.
        const TPackageCheck check = CheckPackagePreconditions(dm);
        switch (check.Kind) {
        case TPackageCheck::Ok:
            break;
        case TPackageCheck::Refused:
            throw TCliError{check.Message, ExitRefused};
        case TPackageCheck::EnvirMissing:
            throw TCliError{QStringLiteral("测试环境信息不完整！不能生成上报数据。\n") + ConsoleLines(check.Message), ExitRefused};
        }

        // The file set is worked out before the build so that its package path can be printed
        // afterwards.
        const TPackageFiles files = TPackageFiles::OfSchool(dm);
        try {
            TNullProgress progress;
            BuildReportPackage(dm, files, progress);
        } catch (const EQuellaryError &e) {
            // Build errors are turned into CLI errors whose exit code comes from FailureExit.
            throw TCliError{ConsoleLines(QStringLiteral("生成上报文件时发生错误。\r提示: ") + ErrorReason(e)), FailureExit(e)};
        }
        // The success note goes to stderr, apart from the JSON.
        QTextStream(stderr) << QStringLiteral("生成上报文件成功。请上传文件！") << Qt::endl;
        PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("package"), QDir::toNativeSeparators(files.PackagePath())},
                                            {QStringLiteral("year"), dm.CurYear}}));
        return ExitOK;
    });
}
