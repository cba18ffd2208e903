// quellary-cli: the command-line program over the same core as the windows.

#include "cliCommon.h"
#include "cliReport.h"

#include "core/utErrors.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
void PrintUsage()
{
    QTextStream(stdout) << "用法: quellary-cli <命令> [--home DIR] [选项]\n"
                           "命令:\n"
                           "  init   --school NAME --type 01|02|03|04 --year YYYY [--demo N]\n"
                           "  grade  [--all | --not-scored | --grade G [--class NAME] | --ids 1,2] [--user U --password P]\n"
                           "  show   --stuno NO [--year Y] [--user U --password P]\n"
                           "  envir  check [--user U --password P]\n"
                           "  upload [--user U --password P]\n";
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
        if (command == QStringLiteral("envir"))
            return RunEnvir(arguments);
        if (command == QStringLiteral("upload"))
            return RunUpload(arguments);
        PrintUsage();
        return 2;
    } catch (const TCliError &e) {
        err << e.Message << Qt::endl;
        return e.ExitCode;
    } catch (const EQuellaryError &e) {
        err << e.Message() << Qt::endl;
        return 1;
    }
}
