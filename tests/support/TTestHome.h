#pragma once
// A program folder in a temporary directory with a freshly built database, a data module
// connected to it as the administrator (user 0), and the fake dialogs installed. Under
// QUELLARY_TEST_ENGINE=postgresql the database is built on the test run's PostgreSQL server
// instead, and the folder's quellary.ini points there.

#include "TFakeDialogs.h"
#include "TTestServer.h"
#include "core/utDM.h"
#include "core/utObjInfoClass.h"

#include <QTemporaryDir>

#include <memory>

// The same on any session's database (see TTestHome::RefuseWrites).
void RefuseWrites(TDM &session, const QString &name, const QString &table, const QString &event, const QString &message,
                  const QString &condition = QString());
void AllowWrites(TDM &session, const QString &name, const QString &table);

class TTestHome {
public:
    explicit TTestHome(int demoStudents = 0, const QString &schoolType = QStringLiteral("04"), int year = 2025);
    ~TTestHome();

    QString Path() const { return FDir.path(); }
    QString DatabaseFile() const;
    bool OnServer() const { return Server != nullptr; }
    // Connects connection to the home's database (the file, or the same server database): as
    // another installation's session, or the home's own again after it was closed.
    void Connect(TDBConnection &connection, TOpenMode mode = TOpenMode::ReadWrite) const;

    // Makes each row's `event` ("Insert", "Update" or "Delete") on table fail with message while
    // condition (on NEW or OLD; empty: always) holds, on either engine: a write that fails part
    // way through a run. AllowWrites(name, table) takes it back.
    void RefuseWrites(const QString &name, const QString &table, const QString &event, const QString &message,
                      const QString &condition = QString())
    {
        ::RefuseWrites(Dm, name, table, event, message, condition);
    }
    void AllowWrites(const QString &name, const QString &table) { ::AllowWrites(Dm, name, table); }

    QTemporaryDir FDir;
    std::unique_ptr<TTestServer> Server;   // set when the database is on the server
    TDM Dm;
    TFakeDialogs Dialogs;
};
