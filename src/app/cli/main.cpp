// quellary-cli: the command-line program over the same core as the windows.

#include "cliCommon.h"

#include "core/utErrors.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
void PrintUsage()
{
    QTextStream(stdout) << "用法: quellary-cli <命令> [--home DIR] [选项]\n"
                           "命令:\n"
                           "  init   --school NAME --type 01|02|03|04 --year YYYY [--demo N]\n"
                           "  grade  [--all | --not-scored | --grade G [--class NAME] | --ids 1,2]\n"
                           "  show   --stuno NO [--year Y]\n"
                           "  users  [add NAME | rights NAME [--func CODE...] [--class GRADE:NO...]]\n"
                           "  backup [--label TEXT]\n"
                           "  restore FILE\n"
                           "登录: --user U，口令用 --password-stdin 从标准输入读取，或设环境变量 QUELLARY_PASSWORD\n"
                           "退出码: 0 成功，1 运行失败，2 用法错误，3 被登录、权限或检查拒绝，4 数据库错误\n";
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quellary-cli"));
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2 || arguments.at(1).startsWith(QLatin1Char('-'))) {
        PrintUsage();
        return arguments.contains(QStringLiteral("--help")) ? 0 : 2;
    }
    const QString command = arguments.takeAt(1);
    QTextStream err(stderr);
    try {
        if (command == QStringLiteral("init"))
            return RunInit(arguments);
        if (command == QStringLiteral("grade"))
            return RunGrade(arguments);
        if (command == QStringLiteral("show"))
            return RunShow(arguments);
        if (command == QStringLiteral("users"))
            return RunUsers(arguments);
        if (command == QStringLiteral("backup"))
            return RunBackup(arguments);
        if (command == QStringLiteral("restore"))
            return RunRestore(arguments);
        PrintUsage();
        return 2;
    } catch (const TCliError &e) {
        err << e.Message << Qt::endl;
        return e.ExitCode;
    } catch (const EDatabaseError &e) {
        err << e.Reason() << Qt::endl;
        return ExitDatabase;
    } catch (const EQuellaryError &e) {
        err << e.Message() << Qt::endl;
        return ExitFailed;
    } catch (const std::exception &e) {
        err << QString::fromLocal8Bit(e.what()) << Qt::endl;
        return ExitFailed;
    }
}
