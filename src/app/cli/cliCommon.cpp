// Shared pieces of the command-line program.
#include "cliCommon.h"

#include <cstdio>

#include "core/utDM.h"
#include "core/utDatabaseUpgrade.h"
#include "core/utErrors.h"
#include "core/utSettings.h"
#include "core/utLoginCore.h"
#include "core/utSQLDB.h"
#include "core/utStandard.h"
#include "core/utUserClass.h"
#include "core/utObjInfoClass.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>


// Writes indented UTF-8 JSON to standard output. The stream flushes when it is destroyed at the
// end of the call.
void PrintJson(const QJsonDocument &document)
{
    QTextStream out(stdout);
    out << QString::fromUtf8(document.toJson(QJsonDocument::Indented));
}

// --user defaults to 管理员. --password takes a value whose default is empty. The login options are
// added only when logsIn is true.
void AddCommonOptions(QCommandLineParser &parser, bool logsIn)
{
    parser.addHelpOption();
    parser.addOption({QStringLiteral("home"), QStringLiteral("程序文件夹（含 DataBase）"), QStringLiteral("DIR")});
    if (logsIn) {
        parser.addOption({QStringLiteral("user"), QStringLiteral("用户名"), QStringLiteral("NAME"), QStringLiteral("管理员")});
        parser.addOption({QStringLiteral("password-stdin"), QStringLiteral("从标准输入读取口令（第一行）")});
        parser.addOption({QStringLiteral("password"), QStringLiteral("口令（其他用户可在进程列表中看到，请改用 --password-stdin 或环境变量 QUELLARY_PASSWORD）"),
                          QStringLiteral("PWD"), QString()});
    }
}

void ApplyHome(const QCommandLineParser &parser)
{
    if (parser.isSet(QStringLiteral("home")))
        SetProgramFolder(parser.value(QStringLiteral("home")));
}

// Checks --password-stdin first, then QUELLARY_PASSWORD, then --password. Only the first line of
// standard input is read, without its line end. Empty input gives an empty password.
QString PasswordFromOptions(const QCommandLineParser &parser)
{
    if (parser.isSet(QStringLiteral("password-stdin"))) {
        QTextStream in(stdin);
        return in.readLine();
    }
    if (qEnvironmentVariableIsSet("QUELLARY_PASSWORD"))
        return qEnvironmentVariable("QUELLARY_PASSWORD");
    return parser.value(QStringLiteral("password"));
}

// Returns ExitDatabase only for an EDatabaseError that reports itself as environmental. Every
// other error, including other database errors, gives ExitFailed.
int FailureExit(const EQuellaryError &error)
{
    const auto *database = dynamic_cast<const EDatabaseError *>(&error);
    return database && database->IsEnvironmental() ? ExitDatabase : ExitFailed;
}

void AddServerOptions(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("db-host"), QStringLiteral("数据库服务器地址"), QStringLiteral("HOST")});
    parser.addOption({QStringLiteral("db-port"), QStringLiteral("数据库服务器端口"), QStringLiteral("PORT")});
    parser.addOption({QStringLiteral("db-name"), QStringLiteral("服务器上的数据库名"), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("db-user"), QStringLiteral("数据库用户（口令取自 ~/.pgpass 或 PGPASSWORD）"), QStringLiteral("USER")});
    parser.addOption({QStringLiteral("sslmode"), QStringLiteral("与服务器连接的加密方式（libpq 的 sslmode）"), QStringLiteral("MODE")});
}

// Starts from the saved installation settings, so only the options given replace fields. The
// engine is always set to PostgreSQL.
TInstallSettings ServerSettingsFromOptions(const QCommandLineParser &parser)
{
    TInstallSettings settings = TInstallSettings::Load(ProgramFolder());
    settings.Engine = TEngine::PostgreSQL;
    const auto take = [&parser](const char *option, QString &field) {
        if (parser.isSet(QLatin1String(option)))
            field = parser.value(QLatin1String(option));
    };
    take("db-host", settings.Server.Host);
    take("db-name", settings.Server.Name);
    take("db-user", settings.Server.User);
    take("sslmode", settings.Server.SslMode);
    if (parser.isSet(QStringLiteral("db-port"))) {
        bool ok = false;
        settings.Server.Port = parser.value(QStringLiteral("db-port")).toInt(&ok);
        // "0", "70000" and "abc" are all usage errors. Only 1 to 65535 is accepted.
        if (!ok || settings.Server.Port <= 0 || settings.Server.Port > 65535)
            throw TCliError{QStringLiteral("--db-port 必须是 1 到 65535 的端口号。")};
    }
    return settings;
}

void RequireRight(TDM &session, const QString &funcCode)
{
    if (!TUserClass::HasRight(session, funcCode))
        throw TCliError{NoRightMessage, ExitRefused};
}

// The session is a local object, so it is destroyed whether the command returns or throws.
int RunLoggedIn(const QCommandLineParser &parser, TOpenMode mode, const std::function<int(TDM &)> &command)
{
    TDM dm;
    LoginFromOptions(parser, dm, mode);
    return command(dm);
}

QString NoSchoolYetMessage(const QString &situation)
{
    // init builds the school where the home's settings keep the database: the file, or the server.
    const QString home = QDir::toNativeSeparators(ProgramFolder());
    // An empty situation gives the default sentence naming the home folder. Otherwise the caller's
    // text is used as given, followed by the init hint.
    const QString what = situation.isEmpty() ? QStringLiteral("数据目录 %1 中还没有学校的数据库。").arg(home) : situation;
    return what
           + QStringLiteral("请先建立学校：\n"
                            "  quellary-cli init --home \"%1\" --school 学校名称 --type 01|02|03|04 --year 学年\n"
                            "（--type：01 小学，02 中学，03 大学，04 全部年级）")
                 .arg(home);
}

void LoginFromOptions(const QCommandLineParser &parser, TDM &dm, TOpenMode mode)
{
    // --home must be applied before the settings are loaded, because both the settings file and
    // the default database file are found through ProgramFolder().
    ApplyHome(parser);
    const TInstallSettings settings = TInstallSettings::Load(ProgramFolder());
    dm.ApplySettings(settings);
    const QString password = PasswordFromOptions(parser);
    // A new installation's empty home: the way to create the school, not an error of the file.
    if (settings.Engine == TEngine::SQLite && !QFileInfo::exists(DefaultDatabaseFile()))
        throw TCliError{NoSchoolYetMessage(), ExitDatabase};
    try {
        OpenInstalledDatabase(dm.ADOConn, settings, mode);
        // Upgrade notes go to standard error so that standard output carries only the command's
        // JSON.
        const TUpgradeOutcome upgrade = UpgradeDatabase(dm.ADOConn);
        if (upgrade.Upgraded)
            QTextStream(stderr) << upgrade.Message() << Qt::endl;
        dm.LoadSchoolYear();
    } catch (const EDatabaseError &e) {
        if (e.Code() == EDatabaseError::ServerDatabaseEmpty)
            throw TCliError{NoSchoolYetMessage(e.Reason()), ExitDatabase};
        throw TCliError{QStringLiteral("连接数据库失败。") + e.Reason(), ExitDatabase};
    }
    // The user is authenticated only after the database is open and upgraded, because the check
    // reads the users from it.
    switch (AuthenticateUser(dm, parser.value(QStringLiteral("user")), password)) {
    case TUserCheck::UnknownUser:
        throw TCliError{QStringLiteral("用户名错误！"), ExitRefused};
    case TUserCheck::WrongPassword:
        throw TCliError{QStringLiteral("口令错误！"), ExitRefused};
    case TUserCheck::Accepted:
        break;
    }
    // The item settings are reloaded for the logged-in session after authentication.
    dm.ObjInfoList->Clear();
    dm.ObjInfoList->Load();
}

// A grade (and class) the school has this year: defined classes, or students in it. A selection
// that names none is a mistake, not a run over no students.
void CheckSelection(TDM &session, int grade, const QString &className, bool withClass)
{
    // The grade code must first be a defined grade. Only then is the school's data looked at.
    if (!GradeDefOf(grade))
        throw TCliError{QStringLiteral("没有编码为 %1 的年级。").arg(grade), ExitRefused};
    QString sql = QStringLiteral("Select Class_ID From Sys_GroupDefine Where Class_ID = :ClassID and StuYear = :StuYear ");
    // The student check has no year condition, while the class definitions are filtered by
    // ViewYear.
    QString students = QStringLiteral("Select Class_ID From Stu_Main Where Class_ID = :ClassID ");
    TParams params{{QStringLiteral("ClassID"), grade}, {QStringLiteral("StuYear"), session.ViewYear}};
    TParams studentParams{{QStringLiteral("ClassID"), grade}};
    if (withClass) {
        sql += QStringLiteral(" and GroupName = :GroupName ");
        students += QStringLiteral(" and GroupName = :GroupName ");
        params.append({QStringLiteral("GroupName"), className});
        studentParams.append({QStringLiteral("GroupName"), className});
    }
    // Either a defined class or at least one student is enough for the selection to pass.
    if (!session.Open(sql, params).IsEmpty() || !session.Open(students, studentParams).IsEmpty())
        return;
    if (withClass)
        throw TCliError{QStringLiteral("年级 %1 没有名为“%2”的班级。").arg(grade).arg(className), ExitRefused};
    throw TCliError{QStringLiteral("学校本学年没有编码为 %1 的年级。").arg(grade), ExitRefused};
}

// The students of a grade (and class) that the user may see, in student-number order, as the
// student list of a tree node shows them.
QVector<int> StudentsOfNode(TDM &session, int grade, const QString &className, bool withClass)
{
    const TVisibleStudents students = TUserClass::CurrentStudents(session);
    // Adds the grade, and optionally the class, to the rights query, so only students the user may
    // see are returned.
    QString sql = students.Select(QStringLiteral("A.Stu_ID")) + QStringLiteral(" and A.Class_ID = :ClassID");
    TParams params = students.Params;
    params.append({QStringLiteral("ClassID"), grade});
    if (withClass) {
        sql += QStringLiteral(" and A.GroupName = :GroupName");
        params.append({QStringLiteral("GroupName"), className});
    }
    sql += QStringLiteral(" Order by A.StuNo");
    QVector<int> ids;
    const TDataSet rows = session.Open(sql, params);
    for (int row = 0; row < rows.RecordCount(); ++row)
        ids.append(rows.Value(row, 0).toInt());
    return ids;
}

// Parses a comma-separated ID list. " 1, 2 ,,3" gives [1,2,3], and repeats are kept. An empty text
// or ",," is a usage error, so the result is never empty.
QVector<int> ParseIds(const QString &text)
{
    QVector<int> ids;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok)
            throw TCliError{QStringLiteral("--ids 只能是以逗号分隔的学生ID。")};
        ids.append(id);
    }
    if (ids.isEmpty())
        throw TCliError{QStringLiteral("--ids 只能是以逗号分隔的学生ID。")};
    return ids;
}

// A missing --grade becomes 0 through GradeFromOptions. It passes only if GradeDefOf accepts 0.
int RequireGradeOption(const QCommandLineParser &parser)
{
    const int grade = GradeFromOptions(parser);
    if (!GradeDefOf(grade))
        throw TCliError{QStringLiteral("--grade 必须是年级编码。")};
    return grade;
}

// Checks only that the value is a number; whether that grade exists is left to callers. A missing
// option returns 0 rather than failing.
int GradeFromOptions(const QCommandLineParser &parser)
{
    if (!parser.isSet(QStringLiteral("grade")))
        return 0;
    bool ok = false;
    const int grade = parser.value(QStringLiteral("grade")).toInt(&ok);
    if (!ok)
        throw TCliError{QStringLiteral("--grade 必须是年级编码。")};
    return grade;
}

// Runs one rights query per ID and stops at the first one the user cannot see, naming that ID. The
// input is returned unchanged, repeats included.
QVector<int> RequireVisibleStudents(TDM &session, const QVector<int> &ids)
{
    const TVisibleStudents students = TUserClass::CurrentStudents(session);
    const QString sql = students.Select(QStringLiteral("A.Stu_ID")) + QStringLiteral(" and A.Stu_ID = :Stu_ID");
    for (const int id : ids) {
        TParams params = students.Params;
        params.append({QStringLiteral("Stu_ID"), id});
        const TDataSet row = session.Open(sql, params);
        if (row.IsEmpty())
            throw TCliError{QStringLiteral("ID 为 %1 的学生不存在，或不在当前用户有权限的班级中。").arg(id), ExitRefused};
    }
    return ids;
}

// Without --year, ViewYear keeps the value it had after login.
void ApplyYearOption(const QCommandLineParser &parser, TDM &dm)
{
    if (!parser.isSet(QStringLiteral("year")))
        return;
    bool ok = false;
    const int year = parser.value(QStringLiteral("year")).toInt(&ok);
    if (!ok)
        throw TCliError{QStringLiteral("--year 必须是学年。")};
    // Only the administrator may look at a closed year.
    if (year != dm.CurYear && dm.UserID != 0)
        throw TCliError{QStringLiteral("只有管理员可以查看历史学年的数据。"), ExitRefused};
    dm.ViewYear = year;
}

// Resets the count, so the same object can report a second run.
void TStderrProgress::Start(int parts)
{
    FParts = parts;
    FDone = 0;
}

// Prints a line every max(1, parts/10) steps and at the last step. For 25 parts that is every 2
// steps, with lines at 2, 4, …, 24 and 25, thirteen lines in all. For 5 parts or fewer, every step
// prints.
void TStderrProgress::Step()
{
    ++FDone;
    // About ten lines for a long run, one for a short one.
    const int every = qMax(1, FParts / 10);
    if (FDone % every == 0 || FDone == FParts)
        std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("%1：已完成 %2/%3").arg(FWhat).arg(FDone).arg(FParts)));
}
