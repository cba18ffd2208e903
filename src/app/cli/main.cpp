// quellary-cli: the command-line program over the same core as the windows.

#include "cliCommon.h"

#include "core/utErrors.h"
#include "utVersion.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// One row per command. Run receives the arguments with the command's name removed but the program
// name kept, and Usage is the text shown after the name in the help.
struct TCommand {
    const char *Name;
    std::function<int(const QStringList &)> Run;
    const char *Usage;
    bool Draws = false;   // draws pages (fonts need a GUI application, run offscreen)
};

// The help lists the commands in table order, and lookup takes the first row whose name matches.
const TCommand Commands[] = {
    {"init", RunInit, "--school NAME --type 01|02|03|04 --year YYYY [--demo N]"},
    {"migrate", RunMigrate, "FILE [--db-host H --db-port P --db-name N --db-user U --sslmode M]"},
    {"grade", RunGrade, "[--all | --not-scored | --grade G [--class NAME] | --ids 1,2]"},
    {"show", RunShow, "--stuno NO [--year Y]"},
    {"users", RunUsers, "[add NAME | rights NAME [--func CODE...] [--class GRADE:NO...]]"},
    {"backup", RunBackup, "[--label TEXT]"},
    {"restore", RunRestore, "FILE"},
    {"import", RunImport, "FILE --template 1|2|3 --range 1|2|3 [--items Obj_1,Obj_2] [--existing overwrite|skip]"},
    {"template", RunTemplate, "1|2|3 FILE"},
    {"instrument", RunInstrument, "FILE --maker CODE [--save]"},
    {"envir", RunEnvir, "check | import FILE"},
    {"report-package", RunReportPackage, ""},
    {"upload", RunUpload, ""},
    {"delete", RunDelete, "(--ids 1,2 | --grade G [--class NAME] | --school) --yes"},
    {"classes", RunClasses, "[add --grade G --no NO --name NAME | delete --grade G --no NO | move --ids 1,2 --grade G --name NAME]"},
    {"rollover", RunRollover, "--yes"},
    {"cards", RunCards, "(--ids 1,2 | --grade G [--class NAME]) --pdf FILE", true},
    {"stats", RunStats, "[--grade G [--class NAME]] [--year Y]"},
    {"export", RunExport, "FILE --template 1|2|3 [--grade G [--class NAME] | --ids 1,2] [--year Y]"},
    {"cf-export", RunCFExport, "FILE [--grade G [--class NAME] | --ids 1,2]"},
};

void PrintUsage()
{
    QTextStream out(stdout);
    out << "用法: quellary-cli <命令> [--home DIR] [选项]\n"
           "学生体质健康测试数据管理的命令行程序，结果以 JSON 写到标准输出。\n命令:\n";
    for (const TCommand &command : Commands)
        out << "  " << QString::fromLatin1(command.Name).leftJustified(10) << ' ' << command.Usage << '\n';
    out << "数据目录: --home DIR，否则环境变量 QUELLARY_HOME；安装的程序用用户的数据目录（~/.local/share/Quellary）\n"
           "登录: --user U，口令用 --password-stdin 从标准输入读取，或设环境变量 QUELLARY_PASSWORD\n"
           "退出码: 0 成功，1 运行失败，2 用法错误，3 被登录、权限或检查拒绝，4 数据库错误\n"
           "  --version  显示版本\n  --help     显示本帮助\n";
}

} // namespace

int main(int argc, char *argv[])
{
    // argv is scanned before any Qt application exists, because the platform variable must be set
    // before QGuiApplication is built. Draws is true only when argv[1] exactly names a drawing
    // command; in the table that is only "cards".
    bool draws = false;
    for (const TCommand &command : Commands)
        draws = draws || (argc > 1 && std::strcmp(argv[1], command.Name) == 0 && command.Draws);
    // A QT_QPA_PLATFORM that the user has already set is kept.
    if (draws && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Both application types are held through the QCoreApplication base, so either one is
    // destroyed when main returns.
    const std::unique_ptr<QCoreApplication> app(draws ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("quellary-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELLARY_VERSION));
    QStringList arguments = QCoreApplication::arguments();
    // --version counts only as the sole argument; otherwise it falls into the usage branch below.
    if (arguments.size() == 2 && arguments.at(1) == QStringLiteral("--version")) {
        QTextStream(stdout) << "quellary-cli " << QCoreApplication::applicationVersion() << '\n';
        return ExitOK;
    }
    // With no command, or a first argument that starts with '-', the usage is printed. The exit is
    // ExitOK only if --help appears anywhere, e.g. "quellary-cli --help", and ExitUsage otherwise.
    if (arguments.size() < 2 || arguments.at(1).startsWith(QLatin1Char('-'))) {
        PrintUsage();
        return arguments.contains(QStringLiteral("--help")) ? ExitOK : ExitUsage;
    }
    // Removing the name leaves the command's own parser with the program name followed by that
    // command's options.
    const QString name = arguments.takeAt(1);
    QTextStream err(stderr);
    try {
        for (const TCommand &command : Commands)
            if (name == QLatin1String(command.Name))
                return command.Run(arguments);
        // A name that matches no row prints the usage and exits with ExitUsage.
        PrintUsage();
        return ExitUsage;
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
