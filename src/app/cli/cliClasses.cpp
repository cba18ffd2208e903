// quellary-cli classes: the classes of the current year (list, add, delete) as the class
// management window keeps them, and moving students to another class or grade.

#include "cliCommon.h"
#include "core/utUserClass.h"

#include "core/utDM.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utStandard.h"
#include "students/utGroupDefineCore.h"
#include "students/utStuClassChangeCore.h"
#include "students/utStuInfoCore.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {


// Turns a refusal from the class core into a TCliError with ExitRefused and the refusal's message;
// TClassRefusal::None returns without throwing, so callers can wrap every core call in it.
void Refuse(TClassRefusal refusal)
{
    if (refusal != TClassRefusal::None)
        throw TCliError{RefusalMessage(refusal), ExitRefused};
}

// Prints the current year's grades, in the order GradeTree gives them, each with its classes and
// each class's student count. The JSON is shaped as {year, grades:[{grade, gradeName,
// classes:[{no, name, students}]}]}.
int ListClasses(TDM &dm)
{
    QJsonArray grades;
    for (const TGradeClasses &grade : TGroupDefine::GradeTree(dm)) {
        QJsonArray classes;
        for (const TClassDef &klass : grade.Classes)
            classes.append(QJsonObject{{QStringLiteral("no"), klass.GroupNo},
                                       {QStringLiteral("name"), klass.GroupName},
                                       {QStringLiteral("students"), StudentCountOfClass(dm, grade.Class_ID, klass.GroupNo)}});
        grades.append(QJsonObject{{QStringLiteral("grade"), grade.Class_ID},
                                  {QStringLiteral("gradeName"), grade.ClassName},
                                  {QStringLiteral("classes"), classes}});
    }
    // The year printed is dm.CurYear, the year the classes belong to. It is not dm.ViewYear.
    PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("year"), dm.CurYear}, {QStringLiteral("grades"), grades}}));
    return ExitOK;
}

// The class number and name are trimmed before checking and storing, so " 3 " is saved and echoed
// as "3". A problem text from CheckClassTexts is a usage error (ExitUsage, the TCliError default),
// while a refusal from the core exits with ExitRefused.
int AddClass(TDM &dm, const QCommandLineParser &parser)
{
    RequireRight(dm, QStringLiteral("utGroupDefine"));
    const int grade = RequireGradeOption(parser);
    const QString groupNo = parser.value(QStringLiteral("no")).trimmed();
    const QString groupName = parser.value(QStringLiteral("name")).trimmed();
    const QString problem = CheckClassTexts(groupNo, groupName);
    if (!problem.isEmpty())
        throw TCliError{problem};
    Refuse(TGroupDefine::AddClass(dm, grade, groupNo, groupName));
    PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("added"), QJsonObject{{QStringLiteral("grade"), grade},
                                                                                {QStringLiteral("no"), groupNo},
                                                                                {QStringLiteral("name"), groupName},
                                                                                {QStringLiteral("year"), dm.CurYear}}}}));
    return ExitOK;
}

// An empty --no is a usage error. A number with no class in this grade and year gets its own
// message and ExitRefused before the core is asked, so only an existing class reaches
// TGroupDefine::DeleteClass.
int DeleteClass(TDM &dm, const QCommandLineParser &parser)
{
    RequireRight(dm, QStringLiteral("utGroupDefine"));
    const int grade = RequireGradeOption(parser);
    const QString groupNo = parser.value(QStringLiteral("no")).trimmed();
    if (groupNo.isEmpty())
        throw TCliError{QStringLiteral("--no 必须填写班级号。")};
    if (dm.Open(QStringLiteral("Select GroupNo From Sys_GroupDefine Where Class_ID = :Class_ID and GroupNo = :GroupNo and StuYear = :StuYear"),
                  TParams{{QStringLiteral("Class_ID"), grade}, {QStringLiteral("GroupNo"), groupNo}, {QStringLiteral("StuYear"), dm.CurYear}})
            .IsEmpty())
        throw TCliError{QStringLiteral("年级 %1 没有班级号为 %2 的班级。").arg(grade).arg(groupNo), ExitRefused};
    Refuse(TGroupDefine::DeleteClass(dm, grade, groupNo));
    PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("deleted"), QJsonObject{{QStringLiteral("grade"), grade},
                                                                                  {QStringLiteral("no"), groupNo},
                                                                                  {QStringLiteral("year"), dm.CurYear}}}}));
    return ExitOK;
}

// The students of the list that the user may see, in list order.
QVector<int> VisibleStudents(TDM &dm, const QVector<int> &ids)
{
    // Starts from the rights query of the current user, so a student outside the user's classes
    // never appears in rows.
    const TVisibleStudents students = TUserClass::CurrentStudents(dm);
    TParams params = students.Params;
    // The whole ID list goes as one text parameter that json_each unpacks into rows, so the SQL
    // stays the same length however many IDs are given.
    params.append({QStringLiteral("IDs"), IdListText(ids)});
    const TDataSet rows = dm.Open(students.Select(QStringLiteral("A.Stu_ID"))
                                      + QStringLiteral(" and A.Stu_ID in (Select value From json_each(:IDs))"),
                                  params);
    // Keeps the caller's order and drops repeats. For example, ids [5,3,5] with rows {3,5} gives
    // [5,3]. Every pair of id and row is compared, so the cost grows with the list size times the
    // row count.
    QVector<int> visible;
    for (int id : ids)
        for (int row = 0; row < rows.RecordCount(); ++row)
            if (rows.Value(row, 0).toInt() == id && !visible.contains(id))
                visible.append(id);
    return visible;
}

// Access is decided by the grade and class grants of the user for ViewYear and by the
// visible-students query. No function right is checked here.
int MoveStudents(TDM &dm, const QCommandLineParser &parser)
{
    const int grade = RequireGradeOption(parser);
    const QString groupName = parser.value(QStringLiteral("name")).trimmed();
    QVector<int> ids;
    // Empty parts are skipped, so "1,,2" gives [1,2]. Any part that is not a whole number, such as
    // "a", is a usage error.
    for (const QString &part : parser.value(QStringLiteral("ids")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        ids.append(part.trimmed().toInt(&ok));
        if (!ok)
            throw TCliError{QStringLiteral("--ids 只能是以逗号分隔的学生ID。")};
    }
    if (ids.isEmpty())
        throw TCliError{QStringLiteral("--ids 只能是以逗号分隔的学生ID。")};
    bool gradeGranted = false;
    // The grade passes only when it appears as the first member of one of the user's granted
    // pairs.
    for (const auto &granted : TUserClass::GradesOfUser(dm, dm.ViewYear))
        gradeGranted = gradeGranted || granted.first == grade;
    // The target class is matched by name among the classes the user may use in that grade, not by
    // class number.
    if (!gradeGranted || !TUserClass::ClassNamesOfUser(dm, grade, dm.ViewYear).contains(groupName))
        throw TCliError{QStringLiteral("年级 %1 没有您可以使用的名为“%2”的班级。").arg(grade).arg(groupName), ExitRefused};
    const QVector<int> visible = VisibleStudents(dm, ids);
    // Any student missing from the visible list refuses the whole move, so nothing is moved in
    // part. Because repeats are dropped, "--ids 4,4" gives one visible student against two IDs and
    // is refused as well.
    if (visible.size() != ids.size())
        throw TCliError{QStringLiteral("有学生不存在或不在您的班级权限之内。"), ExitRefused};
    TStuClassChange::Run(dm, visible, grade, groupName);
    QJsonArray moved;
    for (int id : visible)
        moved.append(id);
    PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("moved"), moved},
                                        {QStringLiteral("grade"), grade},
                                        {QStringLiteral("name"), groupName},
                                        {QStringLiteral("no"), ClassNoOf(dm, grade, groupName)}}));
    return ExitOK;
}

} // namespace

// Parses the classes command and chooses one of its four actions. Listing is the default when no
// action word is given.
int RunClasses(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("本学年的班级：列出；add 增加班级；delete 删除没有学生的班级；move 将学生调至某年级的班级"));
    AddCommonOptions(parser, true);
    parser.addOption({QStringLiteral("grade"), QStringLiteral("年级编码"), QStringLiteral("G")});
    parser.addOption({QStringLiteral("no"), QStringLiteral("班级号"), QStringLiteral("NO")});
    parser.addOption({QStringLiteral("name"), QStringLiteral("班级名称"), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("ids"), QStringLiteral("学生ID，以逗号分隔（move）"), QStringLiteral("1,2")});
    parser.addPositionalArgument(QStringLiteral("action"), QStringLiteral("add、delete 或 move；省略时列出班级"));
    parser.process(arguments);

    const QStringList positional = parser.positionalArguments();
    const QString action = positional.value(0);
    const QStringList actions{QStringLiteral("add"), QStringLiteral("delete"), QStringLiteral("move")};
    // Usage is checked before logging in, so a wrong action word fails with ExitUsage without
    // touching the database.
    if (positional.size() > 1 || (!action.isEmpty() && !actions.contains(action)))
        throw TCliError{QStringLiteral("用法：classes | classes add --grade G --no NO --name NAME | classes delete --grade G --no NO | "
                                       "classes move --ids 1,2 --grade G --name NAME")};

    // Listing opens the database read-only. Add, delete and move open it read-write.
    return RunLoggedIn(parser, action.isEmpty() ? TOpenMode::ReadOnly : TOpenMode::ReadWrite, [&](TDM &dm) {
        if (action == QStringLiteral("add"))
            return AddClass(dm, parser);
        if (action == QStringLiteral("delete"))
            return DeleteClass(dm, parser);
        if (action == QStringLiteral("move"))
            return MoveStudents(dm, parser);
        // Listing needs the utGroupDefine right, the same right that add and delete check for
        // themselves.
        RequireRight(dm, QStringLiteral("utGroupDefine"));
        return ListClasses(dm);
    });
}
