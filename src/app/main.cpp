// The desktop program: edition and program folder, the data module, the login, the main window.

#include "core/ui/utChangePWD.h"
#include "core/ui/utGuardedRun.h"
#include "core/ui/utGuiDialogs.h"
#include "core/ui/utLogin.h"
#include "core/ui/utNewSchool.h"
#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utLoginCore.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"
#include "main/ui/utMain.h"
#include "utVersion.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(QUELLARY_VERSION));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quellary")));

    // Qt's own texts (standard buttons, file dialogs, print preview) and dates in Chinese,
    // whatever the system's language.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    QTranslator qtTranslator;
    if (qtTranslator.load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption serverOption(QStringLiteral("server"), QStringLiteral("本次以服务端（上报版）启动。"));
    const QCommandLineOption clientOption(QStringLiteral("client"), QStringLiteral("本次以客户端（管理版）启动。"));
    const QCommandLineOption homeOption(QStringLiteral("home"), QStringLiteral("程序目录（DataBase 与 quellary.ini 所在）。"),
                                        QStringLiteral("DIR"));
    parser.addOption(serverOption);
    parser.addOption(clientOption);
    parser.addOption(homeOption);
    parser.process(app);

    if (parser.isSet(homeOption))
        SetProgramFolder(parser.value(homeOption));

    TGuiDialogs dialogs;
    SetUserDialogs(&dialogs);
    // A new installation's empty home: create the school, or choose the shared school folder.
    TfmNewSchool::AskWhenEmpty();

    // The edition and build are fixed for the run: the installation's settings, or the option.
    TInstallSettings settings = TInstallSettings::Load(ProgramFolder());
    if (parser.isSet(serverOption))
        settings.IsServer = true;
    else if (parser.isSet(clientOption))
        settings.IsServer = false;

    TDM dm;
    dm.ApplySettings(settings);
    QCoreApplication::setApplicationName(ApplicationTitle(dm));

    int exitCode = 0;
    {
        TfmLogin login(dm, settings);
        if (login.exec() != QDialog::Accepted) {
            SetUserDialogs(nullptr);
            return 0;
        }
    }
    if (PrepareMainWindow(dm) != TLoginResult::Success) {
        SetUserDialogs(nullptr);
        return 0;
    }

    try {
        TfmMain mainWindow(dm);
        mainWindow.show();
        // Once the window is up: a user still without a password is asked to set one.
        QTimer::singleShot(0, &mainWindow, [&mainWindow, &dm] { GuardedRun(dm, [&mainWindow, &dm] { AskForPasswordChange(dm, &mainWindow); }); });
        exitCode = QApplication::exec();
    } catch (const EQuellaryError &error) {
        // Every entry has its own guard; what still escapes ends the program with its reason
        // rather than an abort.
        dm.ADOConn.RollbackTrans();
        MsgFailure(error);
        exitCode = 1;
    } catch (const std::exception &error) {
        dm.ADOConn.RollbackTrans();
        MsgWarning(UnexpectedFailureText(QString::fromLocal8Bit(error.what())));
        exitCode = 1;
    }
    dm.ADOConn.Close();
    SetUserDialogs(nullptr);
    return exitCode;
}
