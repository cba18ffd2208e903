/*
 * Sets up each test home, either by copying a template database file built once per process or by
 * building the school in a fresh database on the test server, and then opens the home's data
 * module on it as user 0. RefuseWrites and AllowWrites add and drop a failing trigger in the form
 * each engine needs, and Connect opens a further connection to the same database. The program
 * folder points at the home from construction until destruction.
 */
#include "TTestHome.h"

#include "core/utClock.h"
#include "students/utDemoData.h"
#include "core/utSettings.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <memory>

namespace {
// A database is built once per setup, day and process (the demo data is seeded, so every build of
// a setup is the same but for the creation date of its students); each home gets a copy of it.
QString TemplateDatabase(const TSchoolSetup &setup)
{
    // Each template folder is kept until the process exits, so later homes with the same key copy
    // its file again. The key holds the demo count, school type, year and today's ISO date, e.g.
    // 0/04/2025/ followed by the date.
    static QHash<QString, std::shared_ptr<QTemporaryDir>> templates;
    const QString key = QStringLiteral("%1/%2/%3/%4")
                            .arg(setup.DemoStudents)
                            .arg(setup.SchoolType)
                            .arg(setup.CurYear)
                            .arg(TClock::Today().toString(Qt::ISODate));
    // operator[] inserts a null pointer for a new key, so the test below builds each template only
    // once.
    auto &dir = templates[key];
    if (!dir) {
        dir = std::make_shared<QTemporaryDir>();
        TDemoData::CreateSchool(dir->path(), setup);
    }
    return QDir(dir->path()).filePath(QStringLiteral("DataBase/Mydb.mdb"));
}
} // namespace

TTestHome::TTestHome(int demoStudents, const QString &schoolType, int year)
{
    TSchoolSetup setup;
    setup.SchoolName = QStringLiteral("示例学校");
    setup.SchoolType = schoolType;
    setup.CurYear = year;
    setup.DemoStudents = demoStudents;
    // QFile::copy does not create folders, so the DataBase folder must exist before the copy.
    QDir(FDir.path()).mkpath(QStringLiteral("DataBase"));
    SetProgramFolder(FDir.path());
    if (TTestServer::Requested()) {
        Server = std::make_unique<TTestServer>();
        TDemoData::CreateSchoolOnServer(Server->Address(), setup);
        TInstallSettings settings;
        settings.Engine = TEngine::PostgreSQL;
        settings.Server = Server->Address();
        settings.Save(FDir.path());
        Dm.ADOConn.OpenServer(Server->Address());
    } else {
        // If the copy fails, the school is built directly in the home's folder instead.
        if (!QFile::copy(TemplateDatabase(setup), DatabaseFile()))
            TDemoData::CreateSchool(FDir.path(), setup);
        Dm.ADOConn.Open(DatabaseFile());
    }
    Dm.LoadSchoolYear();
    Dm.UserID = 0;
    Dm.UserName = QStringLiteral("管理员");
    Dm.ObjInfoList->Clear();
    Dm.ObjInfoList->Load();
}

TTestHome::~TTestHome()
{
    Dm.ADOConn.Close();
    // FDir is removed after this body runs, so the program folder is cleared before its path stops
    // existing.
    SetProgramFolder(QString());
}

void RefuseWrites(TDM &session, const QString &name, const QString &table, const QString &event, const QString &message,
                  const QString &condition)
{
    TDBConnection &connection = session.ADOConn;
    if (connection.Engine() == TEngine::SQLite) {
        // An empty condition gives no When clause, so every row is refused.
        const QString when = condition.isEmpty() ? QString() : QStringLiteral(" When ") + condition;
        connection.ExecScript(QStringLiteral("Create Trigger %1 Before %2 On %3%4 Begin Select Raise(Abort, '%5'); End;")
                                  .arg(name, event, table, when, message));
        return;
    }
    // A server trigger's condition may not hold a subquery: the function tests it.
    const QString test = condition.isEmpty() ? QStringLiteral("true") : condition;
    // The function returns OLD for deletes and NEW otherwise, so writes go ahead while the test is
    // false; AllowWrites drops it by the same name with _f added.
    connection.ExecScript(QStringLiteral("Create Function %1_f() Returns trigger Language plpgsql As $$ Begin "
                                         "If %2 Then Raise Exception '%3'; End If; "
                                         "If TG_OP = 'DELETE' Then Return OLD; End If; Return NEW; End $$; "
                                         "Create Trigger %1 Before %4 On %5 For Each Row Execute Function %1_f();")
                              .arg(name, test, message, event, table));
}

void AllowWrites(TDM &session, const QString &name, const QString &table)
{
    TDBConnection &connection = session.ADOConn;
    // PostgreSQL needs the table to drop a trigger, and the helper function is dropped separately.
    if (connection.Engine() == TEngine::SQLite)
        connection.ExecScript(QStringLiteral("Drop Trigger If Exists %1;").arg(name));
    else
        connection.ExecScript(QStringLiteral("Drop Trigger If Exists %1 On %2; Drop Function If Exists %1_f();").arg(name, table));
}

QString TTestHome::DatabaseFile() const
{
    return QDir(FDir.path()).filePath(QStringLiteral("DataBase/Mydb.mdb"));
}

void TTestHome::Connect(TDBConnection &connection, TOpenMode mode) const
{
    if (Server)
        connection.OpenServer(Server->Address(), mode);
    else
        connection.Open(DatabaseFile(), mode);
}
