// quellary-cli show: one student with values and results, as the main window lists them.
#include "cliCommon.h"

#include "core/utDM.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utStandard.h"
#include "core/utUserClass.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace {
// Null gives JSON null and anything else becomes a double.
QJsonValue JsonNumber(const QVariant &v)
{
    return v.isNull() ? QJsonValue() : QJsonValue(v.toDouble());
}

// A student of the classes the user holds in the year, as the main window's list shows them.
TDataSet FindStudent(TDM &dm, const QString &stuNo, bool currentYear)
{
    // The visible-student query limits rows to the user's classes in the view year, so a student
    // outside them is reported as not found. The student number is added as one more parameter.
    const TVisibleStudents visible = TUserClass::VisibleStudents(dm.UserID, dm.ViewYear, currentYear);
    TParams params = visible.Params;
    params.append({QStringLiteral("StuNo"), stuNo});
    // Left joins keep the student even when the class or nation code has no dictionary row; the
    // name then comes back null.
    return dm.Open(QStringLiteral("Select A.*, B.Value as ClassName, C.Nation From ") + visible.From
                       + QStringLiteral(" left join Code01Dict B on A.Class_ID = B.Code left join Sys_Nation C on A.Nation_ID = C.Nation_ID "
                                        "Where ")
                       + visible.Where + QStringLiteral(" and A.StuNo = :StuNo"),
                   params);
}

QJsonArray ValuesOf(TDM &dm, int stuID, bool currentYear)
{
    // The current year reads the live STU table. Any other year reads HIS rows filtered by the
    // view year, and both are ordered by item type and then item id.
    const TDataSet rows = currentYear
        ? dm.Open(QStringLiteral("Select A.Object_ID, A.ObjectValue, B.Value, B.Unit From STU_ObjectData A left join Code03Dict B "
                                   "on A.Object_ID = B.Code Where A.STU_ID = :StuID Order by A.ObjectType, A.Object_ID "),
                    TParams{{QStringLiteral("StuID"), stuID}})
        : dm.Open(QStringLiteral("Select A.Object_ID, A.ObjectValue, B.Value, B.Unit From HIS_ObjectData A left join Code03Dict B "
                                   "on A.Object_ID = B.Code Where A.Stu_ID = :StuID and A.StuYear = :StuYear Order by A.ObjectType, A.Object_ID "),
                    TParams{{QStringLiteral("StuID"), stuID}, {QStringLiteral("StuYear"), dm.ViewYear}});
    QJsonArray values;
    for (int row = 0; row < rows.RecordCount(); ++row) {
        const int item = rows.Value(row, QStringLiteral("Object_ID")).toInt();
        const QVariant value = rows.Value(row, QStringLiteral("ObjectValue"));
        QJsonObject entry{{QStringLiteral("item"), item},
                          {QStringLiteral("name"), rows.Value(row, QStringLiteral("Value")).toString()},
                          {QStringLiteral("unit"), rows.Value(row, QStringLiteral("Unit")).toString()},
                          {QStringLiteral("value"), JsonNumber(value)}};
        // A readable minutes-and-seconds text is added only for minute-second items that have a
        // value.
        if (IsMinuteSecondItem(item) && !value.isNull())
            entry.insert(QStringLiteral("text"), SecondsToMinSec(value.toDouble()));
        values.append(entry);
    }
    return values;
}

QJsonArray ResultsOf(TDM &dm, int stuID, bool currentYear)
{
    // Rows with Result_ID 99 are left out in both years.
    const TDataSet rows = currentYear
        ? dm.Open(QStringLiteral("Select A.*, B.Value From STU_ResultData A left join Code03Dict B on A.Result_ID = B.Code "
                                   "Where A.STU_ID = :StuID and A.Result_ID <> 99 Order by A.ObjectType, A.Result_ID "),
                    TParams{{QStringLiteral("StuID"), stuID}})
        : dm.Open(QStringLiteral("Select A.*, B.Value From HIS_ResultData A left join Code03Dict B on A.Result_ID = B.Code "
                                   "Where A.Stu_ID = :StuID and A.StuYear = :StuYear and A.Result_ID <> 99 Order by A.ObjectType, A.Result_ID "),
                    TParams{{QStringLiteral("StuID"), stuID}, {QStringLiteral("StuYear"), dm.ViewYear}});
    QJsonArray results;
    for (int row = 0; row < rows.RecordCount(); ++row) {
        // -1 marks an unscored result. A null ResultValue converts to 0 and so counts as scored.
        const double score = rows.Value(row, QStringLiteral("ResultValue")).toDouble();
        results.append(QJsonObject{
            {QStringLiteral("result"), rows.Value(row, QStringLiteral("Result_ID")).toInt()},
            {QStringLiteral("name"), rows.Value(row, QStringLiteral("Value")).toString()},
            {QStringLiteral("scored"), score != -1},
            {QStringLiteral("score"), score},
            {QStringLiteral("levelCode"), rows.Value(row, QStringLiteral("ResultCode")).toString()},
            {QStringLiteral("levelText"), rows.Value(row, QStringLiteral("ResultText")).toString()},
            {QStringLiteral("value"), JsonNumber(rows.Value(row, QStringLiteral("ObjectValue")))},
            {QStringLiteral("addValue"), rows.Value(row, QStringLiteral("AddValue")).toDouble()},
            {QStringLiteral("addNum"), rows.Value(row, QStringLiteral("AddNum")).toDouble()}});
    }
    return results;
}
} // namespace

// Opens the database read-only, applies --year and finds the student among the user's classes. It
// prints the student's details, measured values, results and total as JSON.
int RunShow(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("显示一名学生的测试数据与成绩"));
    AddCommonOptions(parser, true);
    parser.addOption({QStringLiteral("stuno"), QStringLiteral("学籍号"), QStringLiteral("NO")});
    parser.addOption({QStringLiteral("year"), QStringLiteral("学年（默认当前学年）"), QStringLiteral("Y")});
    parser.process(arguments);
    if (!parser.isSet(QStringLiteral("stuno")))
        throw TCliError{QStringLiteral("请用 --stuno 给出学籍号。")};

    return RunLoggedIn(parser, TOpenMode::ReadOnly, [&](TDM &dm) {
        // Sets the view year first, because IsCurrentYear and all the queries below depend on it.
        ApplyYearOption(parser, dm);
        const bool currentYear = dm.IsCurrentYear();
        const TDataSet student = FindStudent(dm, parser.value(QStringLiteral("stuno")), currentYear);
        // An unknown student number exits with ExitFailed.
        if (student.IsEmpty())
            throw TCliError{QStringLiteral("找不到学籍号为 %1 的学生。").arg(parser.value(QStringLiteral("stuno"))), ExitFailed};

        const int stuID = student.AsInteger(QStringLiteral("Stu_ID"));
        // A total of -1 means unscored; the JSON then has scored false and score -1.
        const double total = student.AsFloat(QStringLiteral("TotalNum"));
        // "grade" and "gradeName" come from Class_ID and its dictionary value, and the class
        // fields come from GroupNo and GroupName. A null birthday formats as an empty string.
        QJsonObject out{
            {QStringLiteral("year"), dm.ViewYear},
            {QStringLiteral("student"),
             QJsonObject{{QStringLiteral("id"), stuID},
                         {QStringLiteral("stuNo"), student.AsString(QStringLiteral("StuNo"))},
                         {QStringLiteral("name"), student.AsString(QStringLiteral("StuName"))},
                         {QStringLiteral("sex"), student.AsString(QStringLiteral("Sex"))},
                         {QStringLiteral("grade"), student.AsInteger(QStringLiteral("Class_ID"))},
                         {QStringLiteral("gradeName"), student.AsString(QStringLiteral("ClassName"))},
                         {QStringLiteral("classNo"), student.AsString(QStringLiteral("GroupNo"))},
                         {QStringLiteral("className"), student.AsString(QStringLiteral("GroupName"))},
                         {QStringLiteral("birthday"), student.FieldByName(QStringLiteral("Birthday")).toDate().toString(QStringLiteral("yyyy-MM-dd"))},
                         {QStringLiteral("nation"), student.AsString(QStringLiteral("Nation"))}}},
            {QStringLiteral("values"), ValuesOf(dm, stuID, currentYear)},
            {QStringLiteral("results"), ResultsOf(dm, stuID, currentYear)},
            {QStringLiteral("total"),
             QJsonObject{{QStringLiteral("scored"), total != -1},
                         {QStringLiteral("score"), total},
                         {QStringLiteral("levelCode"), student.AsString(QStringLiteral("TotalCode"))},
                         {QStringLiteral("levelText"), student.AsString(QStringLiteral("TotalText"))},
                         {QStringLiteral("bonus"), student.AsFloat(QStringLiteral("AddNum"))}}}};
        PrintJson(QJsonDocument(out));
        return 0;
    });
}
