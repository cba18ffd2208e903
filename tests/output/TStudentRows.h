/*
 * Writes test rows straight into the tables of a session's database through Exec, which binds a
 * value list to the :Param0, :Param1, … placeholders in list order. Current-year students go to
 * the Stu_ tables and closed years to the HIS_ tables, each with a main row, object values and
 * results; classes and the user's class rights go to the Sys_ group tables. ClearStudents empties
 * exactly the nine tables these helpers write, while Sys_Param is only updated here, so a caller
 * that changes a parameter must set it back itself. RunCli starts the command-line program and
 * gathers its exit code and output.
 */
#pragma once
// Rows of students for the output tests, written straight into a test home's database: current
// students with values and results, closed years, classes and class rights.

#include "core/utDM.h"
#include "core/utSQLDB.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QVariant>

namespace TStudentRows {

// A new TSQLDB is built on the session's ADOConn for each statement, so nothing is kept between
// calls.
inline void Exec(TDM &session, const QString &sql, const QVariantList &params = {})
{
    TSQLDB(&session.ADOConn).RunSQL(sql, params);
}

// A class of a year, granted to the user.
inline void AddClass(TDM &session, int grade, const QString &groupNo, const QString &groupName, int year, int userID = 0)
{
    // The class row and its grant share grade, groupNo and year, so they match as a pair; the
    // grant goes to userID, which is 0 by default.
    Exec(session, QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(:Param0, :Param1, :Param2, :Param3)"),
         {grade, groupNo, groupName, year});
    Exec(session, QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID, Class_ID, GroupNo, StuYear) Values(:Param0, :Param1, :Param2, :Param3)"),
         {userID, grade, groupNo, year});
}

// A current-year student, not scored.
inline void AddStudent(TDM &session, int id, const QString &name, const QString &sex, int grade, const QString &groupNo,
                       const QString &groupName, const QString &stuNo = QString())
{
    // TotalNum starts at -1 with an empty total text and code until SetTotal writes a score. An
    // empty stuNo becomes G plus the id in eight zero-padded digits, so id 17 gives G00000017.
    Exec(session, QStringLiteral("Insert Into Stu_Main(STU_ID, StuName, Class_ID, GroupNo, GroupName, Sex, Birthday, Nation_ID, StuNo, "
                        "Address, CreateDate, AreaCode, IDCardNo, AddNum, TotalNum, TotalText, TotalCode) "
                        "Values(:Param0, :Param1, :Param2, :Param3, :Param4, :Param5, '2012-03-04 00:00:00', 1, :Param6, "
                        "'地址', '2025-09-01 00:00:00', '110101', '', 0, -1, '', '')"),
         {id, name, grade, groupNo, groupName, sex, stuNo.isEmpty() ? QStringLiteral("G%1").arg(id, 8, 10, QLatin1Char('0')) : stuNo});
}

// An Update only: an id with no Stu_Main row changes nothing.
inline void SetTotal(TDM &session, int id, double total, const QString &code, const QString &text)
{
    Exec(session, QStringLiteral("Update Stu_Main Set TotalNum = :Param0, TotalCode = :Param1, TotalText = :Param2 Where Stu_ID = :Param3"),
         {total, code, text, id});
}

inline void AddValue(TDM &session, int id, int item, const QVariant &value, int objectType)
{
    // Stores one object value for a current-year student, with objectType kept as given.
    Exec(session, QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(:Param0, :Param1, :Param2, :Param3)"),
         {id, item, value, objectType});
}

inline void AddResult(TDM &session, int id, int result, double score, const QString &code, const QString &text, const QVariant &value,
                      int objectType, double addValue = 0, double addNum = 0)
{
    // The placeholders follow the column list: score lands in ResultValue and value in
    // ObjectValue, while addValue and addNum default to 0.
    Exec(session, QStringLiteral("Insert Into STU_ResultData(STU_ID, Result_ID, ResultValue, ResultCode, ResultText, ObjectValue, ObjectType, "
                        "AddValue, AddNum) Values(:Param0, :Param1, :Param2, :Param3, :Param4, :Param5, :Param6, :Param7, :Param8)"),
         {id, result, score, code, text, value, objectType, addValue, addNum});
}

// A closed year of a student (the identity row is written once).
inline void AddHistoryYear(TDM &session, int id, const QString &name, const QString &sex, int year, int grade, const QString &groupNo,
                           const QString &groupName, double total, const QString &code = QString(), const QString &text = QString())
{
    // Insert Or Ignore lets each closed year of one id call this; a repeated call keeps the first
    // call's name and sex. The student number is always G plus the eight-digit id.
    Exec(session, QStringLiteral("Insert Or Ignore Into HIS_Main(Stu_ID, StuName, Sex, Birthday, Nation_ID, StuNo, Address, CreateDate, "
                        "AreaCode, IDCardNo) Values(:Param0, :Param1, :Param2, '2012-03-04 00:00:00', 1, :Param3, '', "
                        "'2020-09-01 00:00:00', '', '')"),
         {id, name, sex, QStringLiteral("G%1").arg(id, 8, 10, QLatin1Char('0'))});
    // One HIS_Year row per call with AddNum fixed at 0. Text is bound before code to follow
    // TotalText, TotalCode in the column list, and tests pass a total of -1 for a year without a
    // score.
    Exec(session, QStringLiteral("Insert Into HIS_Year(Stu_ID, StuYear, Class_ID, GroupName, GroupNo, AddNum, TotalNum, TotalText, TotalCode) "
                        "Values(:Param0, :Param1, :Param2, :Param3, :Param4, 0, :Param5, :Param6, :Param7)"),
         {id, year, grade, groupName, groupNo, total, text, code});
}

inline void AddHistoryValue(TDM &session, int id, int year, int item, const QVariant &value, int objectType)
{
    Exec(session, QStringLiteral("Insert Into HIS_ObjectData(Stu_ID, StuYear, Object_ID, ObjectValue, ObjectType) "
                        "Values(:Param0, :Param1, :Param2, :Param3, :Param4)"),
         {id, year, item, value, objectType});
}

inline void AddHistoryResult(TDM &session, int id, int year, int result, double score, const QString &code, const QString &text,
                             const QVariant &value, int objectType, double addValue = 0, double addNum = 0)
{
    // ResultText comes before ResultCode here, the reverse of STU_ResultData, so text is bound
    // before code.
    Exec(session, QStringLiteral("Insert Into HIS_ResultData(Stu_ID, StuYear, Result_ID, ResultValue, ResultText, ResultCode, ObjectValue, "
                        "ObjectType, AddValue, AddNum) Values(:Param0, :Param1, :Param2, :Param3, :Param4, :Param5, :Param6, "
                        ":Param7, :Param8, :Param9)"),
         {id, year, result, score, text, code, value, objectType, addValue, addNum});
}

inline void SetParam(TDM &session, const QString &name, const QString &value)
{
    // An Update only: a name without a Sys_Param row is not added, and the value is stored as
    // text.
    Exec(session, QStringLiteral("Update Sys_Param Set ParamValue = :Param0 Where ParamName = :Param1"), {value, name});
}

inline void ClearStudents(TDM &session)
{
    // Deletes every row of the nine tables the helpers above write; Sys_Param is left as it is.
    for (const char *table : {"Stu_Main", "STU_ObjectData", "STU_ResultData", "HIS_Main", "HIS_Year", "HIS_ObjectData",
                              "HIS_ResultData", "Sys_GroupDefine", "Sys_UserGroupDefine"})
        Exec(session, QStringLiteral("Delete From %1").arg(QString::fromLatin1(table)));
}

// Runs quellary-cli as the administrator: exit code, JSON of stdout, stderr.
struct TCliRun {
    // Stays -1 only when a TCliRun is built without RunCli.
    int ExitCode = -1;
    QJsonObject Json;
    QString Err;
};
// Waits at most two minutes. Output that is not a JSON object gives an empty Json, and stderr is
// read as UTF-8.
inline TCliRun RunCli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUELLARY_CLI_PATH), arguments);
    process.waitForFinished(120000);
    return {process.exitCode(), QJsonDocument::fromJson(process.readAllStandardOutput()).object(),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace TStudentRows
