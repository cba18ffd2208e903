// The two waits of starting the program, for a school of demonstration students (init --demo N,
// 10,000 by default), offscreen:
//   - start: from starting the program's process to the painted login window (loading the
//     libraries, the application, the installation's settings, the login window);
//   - login: from the login (the administrator with an empty password, the database file) to the
//     painted main window (connecting, the user and school checks, the item settings, the main
//     window built, shown and painted with its tree and the first class's students).
// Each start is a new process (this program run with --child), taken `runs` times; the best of
// each wait is printed.
//
//   bench_startup [students] [runs]

#include "../support/TBenchSchool.h"
#include "core/ui/utLogin.h"
#include "core/utDM.h"
#include "core/utLoginCore.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"
#include "main/ui/utMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QProcess>
#include <QTextStream>
#include <QTranslator>

namespace {

// Notes the first paint of a window.
class TFirstPaint : public QObject {
public:
    explicit TFirstPaint(QWidget *window) { window->installEventFilter(this); }
    bool Painted() const { return FPainted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            FPainted = true;
        return QObject::eventFilter(watched, event);
    }

private:
    bool FPainted = false;
};

void ShowAndWaitForPaint(QWidget &window)
{
    TFirstPaint paint(&window);
    window.show();
    while (!paint.Painted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Whatever the paint posted (the rest of the first frame) runs too.
    QCoreApplication::processEvents();
}

// One start of the program in this process, as the program starts, then the login. Prints
// "login window" when the login window is painted and "main window MS" with the wait from the
// login to the painted main window.
int RunChild(int argc, char *argv[], const QString &home)
{
    QApplication app(argc, argv);
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    SetProgramFolder(home);
    TInstallSettings settings = TInstallSettings::Load(ProgramFolder());
    settings.IsServer = true;
    TDM dm;
    dm.ApplySettings(settings);
    QCoreApplication::setApplicationName(ApplicationTitle(dm));
    TConsoleDialogs dialogs(true);
    SetUserDialogs(&dialogs);

    QTextStream out(stdout);
    TfmLogin login(dm, settings);
    ShowAndWaitForPaint(login);
    out << "login window" << Qt::endl;

    QElapsedTimer timer;
    timer.start();
    TLoginInput input;
    input.AddressMode = false;
    input.DBPath = DefaultDatabaseFile();
    input.UserName = QStringLiteral("管理员");
    if (login.Core().Login(input) != TLoginResult::Success || PrepareMainWindow(dm) != TLoginResult::Success) {
        out << "login failed" << Qt::endl;
        return 1;
    }
    login.hide();
    int exitCode = 0;
    {
        TfmMain mainWindow(dm);
        ShowAndWaitForPaint(mainWindow);
        out << "main window " << timer.elapsed() << Qt::endl;
        mainWindow.close();
    }
    dm.ADOConn.Close();
    SetUserDialogs(nullptr);
    return exitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return RunChild(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int students = args.size() > 1 ? args.at(1).toInt() : 10000;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 3;
    QTextStream out(stdout);

    QElapsedTimer timer;
    timer.start();
    TBenchSchool school(students);
    school.Dm.ADOConn.Close();
    out << "init --demo " << students << ": " << timer.elapsed() << " ms" << Qt::endl;

    // The login keeps its settings under the user's configuration: the children keep theirs here.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), school.Dir.filePath(QStringLiteral("config")));

    qint64 bestStart = -1;
    qint64 bestLogin = -1;
    for (int run = 1; run <= runs; ++run) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        timer.restart();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), school.Dir.path()});
        qint64 start = -1;
        qint64 login = -1;
        while (login < 0 && child.waitForReadyRead(60000)) {
            while (child.canReadLine()) {
                const QString line = QString::fromUtf8(child.readLine()).trimmed();
                if (line == QStringLiteral("login window"))
                    start = timer.elapsed();
                else if (line.startsWith(QStringLiteral("main window ")))
                    login = line.mid(12).toLongLong();
                else
                    out << "  child: " << line << Qt::endl;
            }
        }
        child.waitForFinished(60000);
        if (start < 0 || login < 0) {
            out << "run " << run << " failed" << Qt::endl;
            return 1;
        }
        bestStart = bestStart < 0 ? start : qMin(bestStart, start);
        bestLogin = bestLogin < 0 ? login : qMin(bestLogin, login);
        out << "run " << run << ": start to login window " << start << " ms, login to painted main window " << login
            << " ms" << Qt::endl;
    }
    out << "best: start to login window " << bestStart << " ms, login to painted main window " << bestLogin << " ms"
        << Qt::endl;
    return 0;
}
