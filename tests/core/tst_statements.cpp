// Every statement the program issues, as written, prepared against the built database and run
// once with every placeholder bound to null (inside a transaction that is rolled back).
// Statements built from fragments appear once per variant. Append new units' statements to
// the table below, one section per unit.

#include "support/TTestHome.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"
#include "core/utPubClass.h"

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

QVector<TStatement> ScoringTableStatements();

QVector<TStatement> Statements()
{
    return QVector<TStatement>{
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

        // ---- item settings ----
        {"item settings load", QStringLiteral("Select A.*, B.Value as ObjectName, B.ObjectType from Obj_Info A, Code03Dict B Where A.Object_ID = B.Code ") + QStringLiteral(" Order by A.StuYear, A.Class_ID, A.Sex, B.ObjectType ")},
        {"item settings window grades", QStringLiteral("Select * from Code01Dict where 1=1 ")},

        // ---- scoring engine ----
        {"engine student current year", QStringLiteral("Select * From STU_Main where STU_ID = :StuID ")},
        {"engine student history year", QStringLiteral("Select A.*, B.Class_ID From HIS_Main A, His_Year B Where A.Stu_ID = B.Stu_ID and A.Stu_ID = :StuID and B.StuYear = :StuYear ")},
        {"values current year", QStringLiteral("Select A.*, B.Value, B.Field, B.DataLen From STU_ObjectData A, Code03Dict B where A.Object_ID = B.Code and A.STU_ID = :StuID ") + QStringLiteral(" Order by A.ObjectType ")},
        {"values history year", QStringLiteral("Select A.*, B.Value, B.Field, B.DataLen From HIS_ObjectData A, Code03Dict B where A.Object_ID = B.Code and A.STU_ID = :StuID and A.StuYear = :StuYear ") + QStringLiteral(" Order by A.ObjectType ")},
        {"stored results current year", QStringLiteral("Select * From STU_ResultData where STU_ID = :StuID ")},
        {"stored results history year", QStringLiteral("Select A.* From HIS_ResultData A Where A.Stu_ID = :StuID and A.StuYear = :StuYear ")},
        {"height-weight bands", QStringLiteral("Select * From Sys_HeftGrade where ClassType = :ClassID and Sex = :Sex ")},
        {"bonus steps", QStringLiteral("Select * from Sys_AddNum Where Object_ID = :Object_ID and Class_ID = :Class_ID and Sex = :Sex Order by AddValue ")},

        // ---- identity rules ----
        {"IDCardIsFree", QStringLiteral("Select A.StuNo, A.StuName From Stu_Main A Where A.IDCardNo = :IDCardNo")},
        {"StuNoInHistory", QStringLiteral("Select Stu_ID From His_Main Where StuNO = :StuNO")},
        {"unique number current year", QStringLiteral("Select Stu_ID from STU_Main Where StuNO = :StuNO  ")},
        {"unique number history year", QStringLiteral("Select Stu_ID from HIS_Main Where StuNO = :StuNO  ")},
        {"unique number current year, edited", QStringLiteral("Select Stu_ID from STU_Main Where StuNO = :StuNO  ") + QStringLiteral(" and Stu_ID <> :Stu_ID ")},
        {"unique number history year, edited", QStringLiteral("Select Stu_ID from HIS_Main Where StuNO = :StuNO  ") + QStringLiteral(" and Stu_ID <> :Stu_ID ")},
        {"class numbers of a class name, current year", QStringLiteral("Select GroupNo From Stu_Main Where Class_ID = :Class_ID and GroupName = :GroupName Group by GroupNo ")},
        {"class numbers of a class name, history year", QStringLiteral("Select GroupNo From His_Year Where Class_ID = :Class_ID and GroupName = :GroupName Group by GroupNo ")},

        // ---- student record ----
        {"record student current year", QStringLiteral("Select a.*,b.Value,c.Nation from STU_Main a, code01Dict b, Sys_nation c where a.Class_ID = b.Code and a.Nation_ID=c.nation_ID and a.STU_ID = :STUID ")},
        {"record student history year", QStringLiteral("Select a.*,y.Class_ID,y.StuYear, y.GroupName,y.GroupNo,y.AddNum,y.TotalNum,y.TotalText,y.TotalCode,b.Value,c.Nation from HIS_Main a, HIS_Year y, code01Dict b, Sys_nation c where a.Stu_ID = y.Stu_ID and y.Class_ID = b.Code and a.Nation_ID=c.nation_ID and a.STU_ID = :STUID and y.StuYear = :StuYear ")},
        {"new student current year", QStringLiteral("Insert Into STU_Main (Stu_ID,STUName,Class_ID,GroupNo,GroupName,Sex,Birthday,Nation_ID,StuNO,Address, AreaCode, IDCardNo, CreateDate,TotalNum,Totaltext,TotalCode) Values(:Param0,:Param1,:Param2,:Param3,:Param4,:Param5,:Param6,:Param7,:Param8,:Param9,:Param10,:param11,:Param12,-1, '', '')")},
        {"edited student current year", QStringLiteral("Update STU_Main Set STUName=:Param1,Class_ID=:param2,GroupNo=:Param3,GroupName=:param4,Sex=:Param5,Birthday=:Param6,Nation_ID=:param7,StuNO=:Param8,Address=:param9, AreaCode=:param10, IDCardNo=:Param11, TotalNum=-1,Totaltext='',TotalCode='' Where STU_ID = :Param0")},
        {"edited student: delete values", QStringLiteral("Delete From STU_ObjectData where STU_ID = :Param0")},
        {"edited student: delete results", QStringLiteral("Delete From STU_ResultData where STU_ID = :Param0")},
        {"value row current year", QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(:Param0,:Param1,:Param2,:Param3)")},
        {"new student history year: person", QStringLiteral("Insert Into HIS_Main (Stu_ID,STUName,Sex,Birthday,Nation_ID,StuNO,Address, AreaCode, IDCardNo, CreateDate) Values(:Param0,:Param1,:Param2,:Param3,:Param4,:Param5,:Param6,:Param7,:Param8,:Param9)")},
        {"new student history year: year", QStringLiteral("Insert Into HIS_Year (Stu_ID,StuYear,Class_ID,GroupNo,GroupName,TotalNum,Totaltext,TotalCode) Values(:Param0,:Param1,:Param2,:Param3,:Param4,-1, '', '')")},
        {"edited student history year: person", QStringLiteral("Update HIS_Main Set STUName=:Param1,Sex=:Param2,Birthday=:Param3,Nation_ID=:param4,StuNO=:Param5,Address=:param6, AreaCode=:param7, IDCardNo=:param8 Where STU_ID = :Param0")},
        {"edited student history year: year", QStringLiteral("Update HIS_Year Set Class_ID=:param2,GroupNo=:Param3,GroupName=:param4,TotalNum=-1,Totaltext='',TotalCode='' Where STU_ID = :Param0 and StuYear = :Param1 ")},
        {"edited student history year: delete values", QStringLiteral("Delete From HIS_ObjectData where STU_ID = :Param0 and StuYear = :Param1 ")},
        {"edited student history year: delete results", QStringLiteral("Delete From HIS_ResultData where STU_ID = :Param0 and StuYear = :Param1 ")},
        {"value row history year", QStringLiteral("Insert Into HIS_ObjectData(STU_ID, StuYear, Object_ID, ObjectValue, ObjectType) Values(:Param0,:Param1,:Param2,:Param3,:Param4)")},
        {"check: history grades", QStringLiteral("Select A.Stu_ID, B.Class_ID From His_Main A, His_Year B Where A.Stu_ID = B.Stu_ID and A.StuNo = :StuNO")},
        {"check: history name", QStringLiteral("Select A.Stu_ID, A.StuName From His_Main A Where A.StuNo = :StuNO")},
        {"check: ranges", QStringLiteral("Select * from Code03Dict ")},
        {"store: delete results current year", QStringLiteral("Delete From STU_ResultData Where STU_ID=:Param0 ")},
        {"store: delete results history year", QStringLiteral("Delete From HIS_ResultData Where STU_ID=:Param0 and StuYear = :StuYear ")},
        {"store: result current year", QStringLiteral("Insert Into STU_ResultData(STU_ID, Result_ID, ResultValue, ResultCOde, ResultText, ObjectValue, ObjectType, AddValue, AddNum) Values(:Param0,:Param1,:Param2, :param3, :param4, :Param5, :param6, :param7, :param8)")},
        {"store: result history year", QStringLiteral("Insert Into HIS_ResultData(STU_ID, Result_ID, ResultValue, ResultCOde, ResultText, StuYear, ObjectValue, ObjectType, AddValue, AddNum) Values(:Param0,:Param1,:Param2, :param3, :param4, :StuYear, :Param5, :param6, :param7, :param8)")},
        {"store: totals current year", QStringLiteral("Update STU_Main Set TotalNum=:param1,TotalCode=:param2,Totaltext=:param3,AddNum=:param4 where STU_ID = :Param0")},
        {"store: totals history year", QStringLiteral("Update HIS_Year Set TotalNum=:param1,TotalCode=:param2,Totaltext=:param3,AddNum=:param4 where STU_ID = :Param0 and StuYear = :StuYear ")},

        // ---- grading runs ----
        {"grading run: all", QStringLiteral("Select Stu_ID, StuNO From Stu_MainRights Where User_ID = :User_ID and StuYear = :StuYear ")},
        {"grading run: not scored", QStringLiteral("Select Stu_ID, StuNO From Stu_MainRights Where User_ID = :User_ID and StuYear = :StuYear ") + QStringLiteral(" and TotalNum = -1 ")},
        {"grading run: list", QStringLiteral("Select Stu_ID, StuNO From Stu_MainRights Where User_ID = :User_ID and StuYear = :StuYear ") + QStringLiteral(" and Stu_ID in (") + QStringLiteral("1,2,3") + QStringLiteral(") ")},
    } + ScoringTableStatements();
}

// The engine's threshold read, on every scoring table and threshold column.
QVector<TStatement> ScoringTableStatements()
{
    static QVector<QByteArray> names;
    QVector<TStatement> statements;
    const int grades[] = {11, 12, 13, 14, 15, 16, 21, 22, 23, 31, 32, 33, 41, 43};
    const int items[] = {4, 5, 6, 7, 9, 10, 11, 12, 14, 18};
    for (int grade : grades)
        for (const char *sex : {"Boy", "Girl"})
            for (int item : items) {
                const QString table = QStringLiteral("Sys_G%1_%2").arg(grade).arg(QLatin1String(sex));
                const QString field = QStringLiteral("Obj_%1").arg(item);
                if (names.size() <= statements.size())
                    names.append(QStringLiteral("thresholds %1.%2").arg(table, field).toUtf8());
                statements.append({names.at(statements.size()).constData(),
                                   QStringLiteral("Select GradeNum, GradeText, ") + field + QStringLiteral(" From ") + table
                                       + QStringLiteral(" Order by GradeNum ")});
            }
    return statements;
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
