#pragma once
// A new demonstration school in a temporary folder (init --demo N), with the administrator
// logged in and the console answering every question, for the benchmarks. Given a server
// address, the school is built in that (empty) server database instead.

#include "core/utDM.h"
#include "students/utDemoData.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"
#include "core/utObjInfoClass.h"

#include <QTemporaryDir>

class TBenchSchool {
public:
    explicit TBenchSchool(int students, const QString &schoolName = QStringLiteral("示例学校"),
                          const TServerAddress *server = nullptr)
    {
        TSchoolSetup setup;
        setup.SchoolName = schoolName;
        setup.SchoolType = QStringLiteral("04");
        setup.CurYear = 2025;
        setup.DemoStudents = students;
        SetProgramFolder(Dir.path());
        SetUserDialogs(&FQuiet);
        if (server) {
            TDemoData::CreateSchoolOnServer(*server, setup);
            Dm.ADOConn.OpenServer(*server);
        } else {
            TDemoData::CreateSchool(Dir.path(), setup);
            Dm.ADOConn.Open(DefaultDatabaseFile());
        }
        Dm.LoadSchoolYear();
        Dm.UserID = 0;
        Dm.UserName = QStringLiteral("管理员");
        Dm.ObjInfoList->Load();
    }
    ~TBenchSchool()
    {
        Dm.ADOConn.Close();
        SetUserDialogs(nullptr);
    }
    TBenchSchool(const TBenchSchool &) = delete;
    TBenchSchool &operator=(const TBenchSchool &) = delete;

    QTemporaryDir Dir;

private:
    TConsoleDialogs FQuiet{true};

public:
    TDM Dm;
};
