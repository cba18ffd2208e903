// quellary-cli init: a new database for a school, with demonstration students on request.
#include "cliCommon.h"

#include "students/utDemoData.h"
#include "core/utErrors.h"
#include "core/utSettings.h"

#include <QFileInfo>
#include <QJsonObject>

// Creates a school's database either as a file or on a PostgreSQL server without logging in,
// because AddCommonOptions is given false. It then records which engine the installation uses and
// prints the setup as JSON.
int RunInit(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("建立新的数据库 DataBase/Mydb.mdb"));
    AddCommonOptions(parser, false);
    parser.addOption({QStringLiteral("school"), QStringLiteral("学校名称"), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("type"), QStringLiteral("学校类型 01 小学、02 中学、03 大学、04 全部年级"), QStringLiteral("TYPE")});
    parser.addOption({QStringLiteral("year"), QStringLiteral("当前学年"), QStringLiteral("YYYY")});
    parser.addOption({QStringLiteral("demo"), QStringLiteral("示例学生人数"), QStringLiteral("N"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("engine"),
                      QStringLiteral("数据库：sqlite（数据库文件）或 postgresql（数据库服务器）；默认为数据目录设置（quellary.ini）中的数据库，没有设置时为 sqlite"),
                      QStringLiteral("ENGINE")});
    AddServerOptions(parser);
    parser.process(arguments);
    // Applied before ProgramFolder is first read below.
    ApplyHome(parser);

    TSchoolSetup setup;
    setup.SchoolName = parser.value(QStringLiteral("school"));
    setup.SchoolType = parser.value(QStringLiteral("type"));
    bool yearOk = false;
    // With --year absent the value is an empty string and toInt fails, so --year is effectively
    // required. --demo defaults to "0".
    setup.CurYear = parser.value(QStringLiteral("year")).toInt(&yearOk);
    bool demoOk = false;
    setup.DemoStudents = parser.value(QStringLiteral("demo")).toInt(&demoOk);
    // A negative student count such as --demo -5 is refused with the same message.
    if (!yearOk || !demoOk || setup.DemoStudents < 0)
        throw TCliError{QStringLiteral("--year 和 --demo 必须是数字。")};

    // A home set up for a server builds the school there, never a file beside the settings
    // that the installation would not use.
    const bool serverHome = TInstallSettings::Load(ProgramFolder()).Engine == TEngine::PostgreSQL;
    // An explicit --engine wins and is compared in lowercase, so "SQLite" is accepted. Otherwise
    // saved settings naming PostgreSQL choose postgresql, and anything else chooses sqlite.
    const QString engine = parser.isSet(QStringLiteral("engine")) ? parser.value(QStringLiteral("engine")).toLower()
                           : serverHome                           ? QStringLiteral("postgresql")
                                                                  : QStringLiteral("sqlite");
    if (engine != QStringLiteral("sqlite") && engine != QStringLiteral("postgresql"))
        throw TCliError{QStringLiteral("--engine 只能是 sqlite 或 postgresql。")};
    QString database;
    // The settings are saved only after CreateSchoolOnServer returns, and they come from the
    // server options.
    if (engine == QStringLiteral("postgresql")) {
        // The schema goes onto the server; the installation's settings point there.
        TInstallSettings settings = ServerSettingsFromOptions(parser);
        TDemoData::CreateSchoolOnServer(settings.Server, setup);
        settings.Save(ProgramFolder());
        database = settings.Server.Describe();
    } else {
        // The path that CreateSchool returns is what the JSON reports as the database.
        database = TDemoData::CreateSchool(ProgramFolder(), setup);
        // A new installation gets its settings file beside the database.
        if (!QFileInfo::exists(SettingsFile(ProgramFolder())))
            TInstallSettings().Save(ProgramFolder());
    }
    QJsonObject out{{QStringLiteral("database"), database},
                    {QStringLiteral("school"), setup.SchoolName},
                    {QStringLiteral("type"), setup.SchoolType},
                    {QStringLiteral("year"), setup.CurYear},
                    {QStringLiteral("students"), setup.DemoStudents}};
    PrintJson(QJsonDocument(out));
    return 0;
}
