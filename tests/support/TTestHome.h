#pragma once
// A program folder in a temporary directory with a freshly built database, a data module
// connected to it as the administrator (user 0), and the fake dialogs installed.

#include "TFakeDialogs.h"
#include "core/utDM.h"
#include "core/utObjInfoClass.h"

#include <QTemporaryDir>

class TTestHome {
public:
    explicit TTestHome(int demoStudents = 0, const QString &schoolType = QStringLiteral("04"), int year = 2025);
    ~TTestHome();

    QString Path() const { return FDir.path(); }
    QString DatabaseFile() const;

    QTemporaryDir FDir;
    TDM Dm;
    TFakeDialogs Dialogs;
};
