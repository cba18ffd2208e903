#pragma once
// Shared pieces of the command-line program: options, JSON output, logging in.

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "core/utDBConnection.h"

#include "core/utUserDialogs.h"

class TDM;
struct TInstallSettings;

// Exit codes: a script tells a wrong call, a refusal and a database failure apart.
enum TCliExit {
    ExitOK = 0,
    ExitFailed = 1,     // the run failed (its reason on stderr)
    ExitUsage = 2,      // wrong options
    ExitRefused = 3,    // refused by the login, a right or a check
    ExitDatabase = 4    // the database cannot be opened, is locked, full or read-only
};

// Thrown for a usage error or a refused action; main prints the message and exits with code.
struct TCliError {
    QString Message;
    int ExitCode = ExitUsage;
};

void PrintJson(const QJsonDocument &document);

class EQuellaryError;
// The exit code of a failed run: ExitDatabase when the database was locked, full, read-only or
// unreadable, else ExitFailed.
int FailureExit(const EQuellaryError &error);
// Progress of a long command on standard error: "已完成 N/M" at every tenth and at the end.
class TStderrProgress final : public TProgress {
public:
    explicit TStderrProgress(const QString &what) : FWhat(what) {}
    void Start(int parts) override;
    void Step() override;
    void SetPercent(int) override {}
    void Finish() override {}

private:
    QString FWhat;
    int FParts = 0;
    int FDone = 0;
};

// Adds --home, and for commands that log in --user, --password-stdin and --password.
void AddCommonOptions(QCommandLineParser &parser, bool logsIn);
// Sets the program folder from --home; without it QUELLARY_HOME, else the program's folder.
void ApplyHome(const QCommandLineParser &parser);
// The password: the first line of standard input with --password-stdin, else the environment
// variable QUELLARY_PASSWORD, else --password (visible to other users in the process list).
QString PasswordFromOptions(const QCommandLineParser &parser);
// The hint for a home without a school: where it is (situation says so for a server database;
// empty: the home's folder) and the init command that creates the school.
QString NoSchoolYetMessage(const QString &situation = QString());
// Connects the data module to the program folder's database and logs in with --user and the
// password, as the login window does; loads the school year and the item settings. Commands
// that only read open the file read-only.
void LoginFromOptions(const QCommandLineParser &parser, TDM &dm, TOpenMode mode = TOpenMode::ReadWrite);
// Logs in on a new session (LoginFromOptions with the mode) and runs the command on it; the
// session is closed when the command returns or throws.
int RunLoggedIn(const QCommandLineParser &parser, TOpenMode mode, const std::function<int(TDM &)> &command);
// --db-host, --db-port, --db-name, --db-user and --sslmode: where a server database is.
void AddServerOptions(QCommandLineParser &parser);
// The installation's settings pointed at the server the options name (fields not given keep
// the settings' values).
TInstallSettings ServerSettingsFromOptions(const QCommandLineParser &parser);
// Refuses when the logged-in user lacks the function right.
void RequireRight(TDM &session, const QString &funcCode);

// Selections of students: --ids as a list (usage error when it is not one), --grade as a grade
// code (0 when not given); a grade (and class) the school has this year, refused otherwise; the
// students of a grade (and class) the user may see, in student-number order; listed students,
// refused when one is not visible to the user.
QVector<int> ParseIds(const QString &text);
// --grade as a grade code that exists; a usage error otherwise.
int RequireGradeOption(const QCommandLineParser &parser);
int GradeFromOptions(const QCommandLineParser &parser);
void CheckSelection(TDM &session, int grade, const QString &className, bool withClass);
QVector<int> StudentsOfNode(TDM &session, int grade, const QString &className, bool withClass);
QVector<int> RequireVisibleStudents(TDM &session, const QVector<int> &ids);
// --year: the year to view; only the administrator may view a closed year.
void ApplyYearOption(const QCommandLineParser &parser, TDM &dm);

int RunInit(const QStringList &arguments);
int RunMigrate(const QStringList &arguments);
int RunGrade(const QStringList &arguments);
int RunShow(const QStringList &arguments);
int RunUsers(const QStringList &arguments);
int RunBackup(const QStringList &arguments);
int RunRestore(const QStringList &arguments);
int RunImport(const QStringList &arguments);
int RunTemplate(const QStringList &arguments);
int RunInstrument(const QStringList &arguments);
int RunEnvir(const QStringList &arguments);
int RunReportPackage(const QStringList &arguments);
int RunUpload(const QStringList &arguments);
int RunDelete(const QStringList &arguments);
int RunClasses(const QStringList &arguments);
int RunRollover(const QStringList &arguments);
int RunCards(const QStringList &arguments);
int RunStats(const QStringList &arguments);
int RunExport(const QStringList &arguments);
int RunCFExport(const QStringList &arguments);
