#pragma once
// A command-line installation's folder for a test: its database is the file DataBase/Mydb.mdb,
// or, when the tests run on the server (QUELLARY_TEST_ENGINE=postgresql), a database of its own
// on the test run's server that lives as long as the home. init writes quellary.ini, through
// which every later command finds the database.

#include "core/utDBConnection.h"
#include "support/TTestServer.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// init's arguments for the school 示例学校 of every grade with that many demonstration students.
QStringList InitArguments(const QString &home, int students, int year);
// init's options that put the database on the server's database.
QStringList OnServer(const TTestServer &server);

class TCliHome {
public:
    TCliHome();

    QString Path() const { return FDir.path(); }
    QString FilePath(const QString &name) const { return FDir.filePath(name); }
    bool IsValid() const { return FDir.isValid(); }
    bool IsOnServer() const { return FServer != nullptr; }
    // The home's server database (only on the server), whether or not init has put a school there.
    TServerAddress ServerAddress() const { return FServer->Address(); }
    // The database file of a file home.
    QString DatabaseFile() const { return FilePath(QStringLiteral("DataBase/Mydb.mdb")); }

    // init's options that choose this home's database: none for the file, the server's
    // database otherwise. Appended to an init command.
    QStringList EngineArguments() const;
    // On the server: quellary.ini names the home's own database as it is, without init (an
    // installation pointed at an empty or another program's database).
    void UseOwnServerDatabase() const;
    // Opens the home's database as its quellary.ini names it: the file, or the server.
    void Open(TDBConnection &db, TOpenMode mode = TOpenMode::ReadWrite) const;

private:
    QTemporaryDir FDir;
    std::unique_ptr<TTestServer> FServer;
};
