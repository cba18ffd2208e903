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

class TTestHome {
public:
    explicit TTestHome(int demoStudents = 0, const QString &schoolType = QStringLiteral("04"), int year = 2025);
    ~TTestHome();

    QString Path() const { return FDir.path(); }
    QString DatabaseFile() const;

    QTemporaryDir FDir;
    std::unique_ptr<TTestServer> Server;   // set when the database is on the server
    TDM Dm;
    TFakeDialogs Dialogs;
};
