#pragma once
// Shared pieces of the command-line program: options, JSON output, logging in.

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

class TDM;

// Thrown for a usage error or a refused action; main prints the message and exits with code.
struct TCliError {
    QString Message;
    int ExitCode = 2;
};

void PrintJson(const QJsonDocument &document);

// Adds --home, --user and --password.
void AddCommonOptions(QCommandLineParser &parser, bool logsIn);
// Sets the program folder from --home (default: the program's folder).
void ApplyHome(const QCommandLineParser &parser);
// Connects the data module to the program folder's database and logs in with --user and
// --password, as the login window does; loads the school year and the item settings.
void LoginFromOptions(const QCommandLineParser &parser, TDM &dm);
// Refuses when the logged-in user lacks the function right.
void RequireRight(const QString &funcCode);

int RunInit(const QStringList &arguments);
int RunGrade(const QStringList &arguments);
int RunShow(const QStringList &arguments);
