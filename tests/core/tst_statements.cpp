// Every statement the program issues, as written, prepared against the built database and run
// once with every placeholder bound to null (inside a transaction that is rolled back).
// Statements built from fragments appear once per variant. Append new units' statements to
// the table below, one section per unit.

#include "support/TTestHome.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"
#include "main/utPubClass.h"

#include <QtTest>
#include <sqlite3.h>

#include <memory>

namespace {

struct TStatement {
    const char *Name;
    QString Sql;
};

// The current year written into statements as a number (the test home's year).
const QString Year = QStringLiteral("2025");

QVector<TStatement> Statements()
{
    return {
        // ---- shared routines: new IDs, look-ups, counts (utPubFunction) ----
        {"GetNewID Sys_User", QStringLiteral("Select Max(User_ID)+1 as NewID From Sys_User")},
        {"AllocStudentID step", QStringLiteral("Update Sys_Param Set ParamValue = Str(Val(ParamValue) + :IDCount) Where ParamName = :ParamName ")},
        {"AllocStudentID read", QStringLiteral("Select * from Sys_Param Where ParamName = :ParamName ")},
        {"AllocStudentID check", QStringLiteral("Select Stu_ID From Stu_Main Where Stu_ID = :StuID ")},
        {"GradeCodeOf", QStringLiteral("Select Code From Code01Dict where Value = :Value ")},
        {"GradeNameOf", QStringLiteral("Select Value From Code01Dict where Code = :Code ")},
        {"ItemCodeOf", QStringLiteral("Select Code From Code03Dict where Value = :Value ")},
        {"GetNationID", QStringLiteral("Select * From Sys_Nation where Nation = :NID ")},
        {"ClassNoOf", QStringLiteral("Select GroupNo From Sys_GroupDefine where Class_ID = :Class_ID and GroupName = :GroupName and StuYear = :StuYear ")},
        {"RoundForItem", QStringLiteral("Select * From Code03Dict where Code = :Code ")},
        {"StudentCountOfGrade all", QStringLiteral("Select Count(Stu_ID) as StuCount From Stu_Main ")},
        {"StudentCountOfGrade grade", QStringLiteral("Select Count(Stu_ID) as StuCount From Stu_Main ") + QStringLiteral(" Where Class_ID = :ClassID")},
        {"StudentCountOfClass all", QStringLiteral("Select Count(Stu_ID) as StuCount From Stu_Main where 1=1 ")},
        {"StudentCountOfClass grade", QStringLiteral("Select Count(Stu_ID) as StuCount From Stu_Main where 1=1 ") + QStringLiteral(" and Class_ID = :ClassID")},
        {"StudentCountOfClass class", QStringLiteral("Select Count(Stu_ID) as StuCount From Stu_Main where 1=1 ") + QStringLiteral(" and GroupNo = :GroupNo")},
        {"StudentCountOfClass grade and class", QStringLiteral("Select Count(Stu_ID) as StuCount From Stu_Main where 1=1 ") + QStringLiteral(" and Class_ID = :ClassID") + QStringLiteral(" and GroupNo = :GroupNo")},

        // ---- one-student look-ups (TStuPub) ----
        {"IsScored current year", QStringLiteral("Select STU_ID,TotalNum From Stu_Main Where Stu_ID = :Stu_ID ")},
        {"IsScored history year", QStringLiteral("Select B.STU_ID,B.TotalNum,A.StuNo From HIS_Main A, HIS_Year B Where A.Stu_ID = B.Stu_ID and A.Stu_ID = :Stu_ID and B.StuYear = :StuYear ")},
        {"YearInGrade", QStringLiteral("Select ") + Year + QStringLiteral(" as StuYear from Stu_Main Where Stu_ID = :Param0 and Class_ID = :Param1 ") + QStringLiteral(" Union ") + QStringLiteral("Select StuYear From HIS_Year Where Stu_ID = :Param2 and Class_ID = :Param3 ")},
        {"InHistoryByID", QStringLiteral("Select Stu_ID From His_Main Where Stu_ID = :StuID")},
        {"InHistoryByNo", QStringLiteral("Select Stu_ID From His_Main Where StuNO = :StuNO")},

        // ---- start-up and login ----
        {"school row", QStringLiteral("Select * from Info")},
        {"login users", QStringLiteral("Select * from Sys_User")},

        // ---- common dialogs: earlier records of a student number ----
        {"ChooseHistoryRecord", QStringLiteral("Select A.Stu_ID, A.StuName, A.StuNo, A.Sex, A.Birthday, B.StuYear, C.Value, B.Class_ID,B.Groupname,B.GroupNo, A.AddRess, A.AreaCode,D.Nation From HIS_Main A, HIS_Year B, Code01Dict C, Sys_Nation D where A.Stu_ID = B.Stu_ID and B.Class_ID = C.Code and A.Nation_ID = D.Nation_ID   and A.StuNo = :StuNo1   and B.StuYear <= :StuYear  Union Select A.Stu_ID, A.StuName, A.StuNo, A.Sex, A.Birthday, ") + Year + QStringLiteral(", C.Value, A.Class_ID,A.Groupname,A.GroupNo, A.AddRess, A.AreaCode,D.Nation ") + QStringLiteral("From Stu_Main A, Code01Dict C, Sys_Nation D ") + QStringLiteral("where A.Class_ID = C.Code and A.Nation_ID = D.Nation_ID ") + QStringLiteral("  and A.StuNo = :StuNo2 ") + QStringLiteral("Order by B.StuYear ")},

        // ---- users, function rights and class rights ----
        {"CheckRight", QStringLiteral("Select * from Sys_UserFuncDefine A Where A.FuncCode = :FuncCode and A.StuYear = :StuYear and A.User_ID = :User_ID ")},
        {"StudentCountOfUser", QStringLiteral("Select Count(A.Stu_ID) as FStuCount from Stu_Main A, Sys_UserGroupDefine B Where A.Class_ID = B.Class_ID and A.GroupNo = B.GroupNo and B.StuYear = :StuYear and B.User_ID = :User_ID ")},
        {"user manager users", QStringLiteral("Select * from Sys_User")},
        {"user manager classes", QStringLiteral("Select A.*, B.Value as ClassName from Sys_GroupDefine A Inner join Code01Dict B on A.Class_ID = B.Code Where A.StuYear = :StuYear Order by Class_ID, GroupNo ")},
        {"function rights of a user", QStringLiteral("Select * from Sys_UserFuncDefine Where StuYear = :Param0 and User_ID = :Param1 ")},
        {"class rights of a user", QStringLiteral("Select * from Sys_UserGroupDefine Where StuYear = :Param0 and User_ID = :Param1 ")},
        {"save function rights: delete", QStringLiteral("Delete From Sys_UserFuncDefine where StuYear = :Param0 and User_ID =:Param1")},
        {"save function rights: insert", QStringLiteral("Insert Into Sys_UserFuncDefine(User_ID,FuncCode,FuncName,StuYear) Values(:Param0,:Param1,:Param2,:Param3)")},
        {"save class rights: delete", QStringLiteral("Delete From Sys_UserGroupDefine where StuYear = :Param0 and User_ID =:Param1")},
        {"save class rights: insert", QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID,Class_ID,GroupNo,StuYear) Values(:Param0,:Param1,:Param2,:Param3)")},
        {"add user", QStringLiteral("Insert Into Sys_User(User_ID, UserName) Values(:Param0,:Param1)")},
        {"rename user", QStringLiteral("Update Sys_User SEt USerName=:Param1 where User_ID =:Param0")},
        {"delete user", QStringLiteral("Delete From Sys_User where User_ID =:Param0")},
        {"user name taken (new user)", QStringLiteral("Select * from Sys_User Where UserName = :userName")},
        {"user name taken (renamed user)", QStringLiteral("Select * from Sys_User Where UserName = :userName") + QStringLiteral(" and User_ID <> :UserID")},
        {"password: read user", QStringLiteral("Select * from Sys_User where User_ID = :Param0")},
        {"password: store", QStringLiteral("Update Sys_User Set UserPWD=:Param1 where User_ID =:Param0")},
    };
}

} // namespace

class TestStatements : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TTestHome> FHome;

private Q_SLOTS:
    void initTestCase()
    {
        FHome = std::make_unique<TTestHome>(0, QStringLiteral("04"), Year.toInt());
        QCOMPARE(DM->CurYear, Year.toInt());
    }
    void cleanupTestCase() { FHome.reset(); }
    void init() { DM->ADOConn.BeginTrans(); }
    void cleanup() { DM->ADOConn.RollbackTrans(); }

    void statementRuns_data()
    {
        QTest::addColumn<QString>("sql");
        for (const TStatement &statement : Statements())
            QTest::newRow(statement.Name) << statement.Sql;
    }
    void statementRuns()
    {
        QFETCH(QString, sql);
        sqlite3_stmt *stmt = nullptr;
        try {
            stmt = DM->ADOConn.Prepare(sql);
        } catch (const EDatabaseError &e) {
            QFAIL(qPrintable(QStringLiteral("prepare: ") + e.Message()));
        }
        QVERIFY(stmt);
        // Run once with every placeholder null: what the engine only finds while running shows.
        TParams nulls;
        for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
            const char *name = sqlite3_bind_parameter_name(stmt, i);
            QVERIFY2(name && name[0] == ':', "every placeholder is a named one");
            nulls.append({QString::fromUtf8(name + 1), QVariant()});
        }
        try {
            TSQLDB(&DM->ADOConn).Open(sql, nulls);
        } catch (const EDatabaseError &e) {
            QFAIL(qPrintable(QStringLiteral("run: ") + e.Message()));
        }
    }

    void namesAreUnique()
    {
        QSet<QString> names;
        for (const TStatement &statement : Statements()) {
            QVERIFY2(!names.contains(QString::fromUtf8(statement.Name)), statement.Name);
            names.insert(QString::fromUtf8(statement.Name));
        }
    }

    // The program builds the earlier-record statement itself; it must be the one listed above.
    void historyRecordStatementAsListed()
    {
        for (const TStatement &statement : Statements())
            if (QByteArray(statement.Name) == "ChooseHistoryRecord")
                QCOMPARE(TStuPub::HistoryRecordSQL(Year.toInt()), statement.Sql);
    }
};

QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
