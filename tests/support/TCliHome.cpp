/*
 * Builds command-line arguments for init, and when server tests are requested, owns a test server
 * for the home. Open and UseOwnServerDatabase both go through the settings saved in the home
 * folder: the settings choose between the server and the file.
 */
#include "TCliHome.h"

#include "core/utDBConnection.h"
#include "core/utSettings.h"

QStringList InitArguments(const QString &home, int students, int year)
{
    return {QStringLiteral("init"), QStringLiteral("--home"), home, QStringLiteral("--school"), QStringLiteral("示例学校"),
            QStringLiteral("--type"), QStringLiteral("04"), QStringLiteral("--year"), QString::number(year),
            QStringLiteral("--demo"), QString::number(students)};
}

QStringList OnServer(const TTestServer &server)
{
    return {QStringLiteral("--engine"), QStringLiteral("postgresql"), QStringLiteral("--db-name"), server.DatabaseName()};
}

TCliHome::TCliHome()
{
    // The server is created only when requested; without it, EngineArguments adds nothing and the
    // file database is used.
    if (TTestServer::Requested())
        FServer = std::make_unique<TTestServer>();
}

QStringList TCliHome::EngineArguments() const
{
    return FServer ? OnServer(*FServer) : QStringList();
}

void TCliHome::Open(TDBConnection &db, TOpenMode mode) const
{
    const TInstallSettings settings = TInstallSettings::Load(Path());
    // The saved settings decide, not IsOnServer, so a home holding a file database opens the file
    // even during a server run.
    if (settings.Engine == TEngine::PostgreSQL)
        db.OpenServer(settings.Server, mode);
    else
        db.Open(DatabaseFile(), mode);
}

void TCliHome::UseOwnServerDatabase() const
{
    TInstallSettings settings;
    settings.Engine = TEngine::PostgreSQL;
    settings.Server = ServerAddress();
    settings.Save(Path());
}
