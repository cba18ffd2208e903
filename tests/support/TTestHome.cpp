#include "TTestHome.h"

#include "core/utDatabaseBuilder.h"
#include "core/utSettings.h"

#include <QDir>

TTestHome::TTestHome(int demoStudents, const QString &schoolType, int year)
{
    TSchoolSetup setup;
    setup.SchoolName = QStringLiteral("示例学校");
    setup.SchoolType = schoolType;
    setup.CurYear = year;
    setup.DemoStudents = demoStudents;
    TDatabaseBuilder::Create(FDir.path(), setup);
    SetProgramFolder(FDir.path());
    Dm.ADOConn.Open(DatabaseFile());
    Dm.LoadSchoolYear();
    Dm.UserID = 0;
    Dm.UserName = QStringLiteral("管理员");
    Dm.ObjInfoList->Clear();
    Dm.ObjInfoList->Load();
}

TTestHome::~TTestHome()
{
    Dm.ADOConn.Close();
    SetProgramFolder(QString());
}

QString TTestHome::DatabaseFile() const
{
    return QDir(FDir.path()).filePath(QStringLiteral("DataBase/Mydb.mdb"));
}
