#pragma once
// A database of its own on the PostgreSQL server that the test run started (make test runs
// ctest under pg_virtualenv, which sets PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE).
// Created empty, dropped at the end. Without a server the constructor throws: a test that
// needs one fails, it is never skipped.

#include "core/utPgConnection.h"

#include <QString>

class TTestServer {
public:
    TTestServer();
    ~TTestServer();
    TTestServer(const TTestServer &) = delete;
    TTestServer &operator=(const TTestServer &) = delete;

    // The new database's address (host, port and user from the environment).
    TServerAddress Address() const;
    QString DatabaseName() const { return FName; }

    // True when the tests are asked to run on the server (QUELLARY_TEST_ENGINE=postgresql).
    static bool Requested();

private:
    QString FName;
};
