// quellary-cli migrate: a school's database file copied onto the PostgreSQL server the
// installation then uses.

#include "cliCommon.h"

#include "core/utErrors.h"
#include "core/utMigrate.h"
#include "core/utSettings.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

// Copies all data from a database file into an empty database on the server. Only after that
// returns does it save settings that point the installation at the server, and it prints the row
// counts per table.
int RunMigrate(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("把数据库文件中的全部数据迁移到 PostgreSQL 数据库服务器上的空数据库"));
    AddCommonOptions(parser, false);
    AddServerOptions(parser);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("要迁移的数据库文件（Mydb.mdb）"));
    parser.process(arguments);
    ApplyHome(parser);
    if (parser.positionalArguments().size() != 1)
        throw TCliError{QStringLiteral("请指定一个要迁移的数据库文件。")};
    const QString file = parser.positionalArguments().first();
    // A missing file is reported as ExitDatabase before any connection is made.
    if (!QFileInfo(file).isFile())
        throw TCliError{QStringLiteral("找不到数据库文件：%1").arg(file), ExitDatabase};

    TInstallSettings settings = ServerSettingsFromOptions(parser);
    QVector<TMigratedTable> tables;
    // Database errors give ExitDatabase and other program errors give ExitRefused. The first
    // matching handler is taken, so the order of the two clauses decides which exit an error gets.
    try {
        tables = MigrateToServer(file, settings.Server);
    } catch (const EDatabaseError &e) {
        throw TCliError{QStringLiteral("迁移失败，服务器上的数据库没有改变。") + e.Reason(), ExitDatabase};
    } catch (const EQuellaryError &e) {
        throw TCliError{e.Message(), ExitRefused};
    }
    // The installation works on the server from now on.
    settings.Save(ProgramFolder());

    // For each table, the row count read from the file is listed next to the count on the server.
    QJsonArray counts;
    for (const TMigratedTable &table : tables)
        counts.append(QJsonObject{{QStringLiteral("table"), table.Table},
                                  {QStringLiteral("file"), table.FileRows},
                                  {QStringLiteral("server"), table.ServerRows}});
    PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("database"), settings.Server.Describe()},
                                        {QStringLiteral("tables"), counts}}));
    return ExitOK;
}
