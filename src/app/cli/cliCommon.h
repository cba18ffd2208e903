#pragma once
// Shared pieces of the command-line program: options, JSON output, logging in.

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include "core/utDBConnection.h"

class TDM;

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

// Adds --home, and for commands that log in --user, --password-stdin and --password.
void AddCommonOptions(QCommandLineParser &parser, bool logsIn);
// Sets the program folder from --home; without it QUELLARY_HOME, else the program's folder.
void ApplyHome(const QCommandLineParser &parser);
// The password: the first line of standard input with --password-stdin, else the environment
// variable QUELLARY_PASSWORD, else --password (visible to other users in the process list).
QString PasswordFromOptions(const QCommandLineParser &parser);
// Connects the data module to the program folder's database and logs in with --user and the
// password, as the login window does; loads the school year and the item settings. Commands
// that only read open the file read-only.
void LoginFromOptions(const QCommandLineParser &parser, TDM &dm, TOpenMode mode = TOpenMode::ReadWrite);
// Refuses when the logged-in user lacks the function right.
void RequireRight(const QString &funcCode);

int RunInit(const QStringList &arguments);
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
