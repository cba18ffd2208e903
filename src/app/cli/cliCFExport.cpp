// quellary-cli cf-export: the exercise prescription workbook of chosen students.
#include "cliCommon.h"

#include "core/utDM.h"
#include "core/utSQLDB.h"
#include "core/utUserClass.h"
#include "output/utCFExport.h"
#include "output/utExport.h"

#include <QFileInfo>
#include <QJsonObject>

// All option checks run before logging in. --ids and --grade exclude each other, and --class needs
// --grade. With neither set, every student the user can see in the current year is exported.
int RunCFExport(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("把学生运动处方导出为 Excel 文件"));
    AddCommonOptions(parser, true);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("导出的 Excel 文件（.xls）"));
    parser.addOption({QStringLiteral("grade"), QStringLiteral("年级编码"), QStringLiteral("G")});
    parser.addOption({QStringLiteral("class"), QStringLiteral("班级名"), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("ids"), QStringLiteral("学生ID，以逗号分隔"), QStringLiteral("1,2")});
    parser.process(arguments);
    if (parser.positionalArguments().size() != 1)
        throw TCliError{QStringLiteral("请给出一个导出文件。")};
    if (parser.isSet(QStringLiteral("ids")) && parser.isSet(QStringLiteral("grade")))
        throw TCliError{QStringLiteral("--ids 与 --grade 只能选择其一。")};
    if (parser.isSet(QStringLiteral("class")) && !parser.isSet(QStringLiteral("grade")))
        throw TCliError{QStringLiteral("--class 需要与 --grade 一起使用。")};
    const int grade = GradeFromOptions(parser);
    // The id list is parsed before the login, so a malformed list fails without opening the
    // database.
    const QVector<int> listed = parser.isSet(QStringLiteral("ids")) ? ParseIds(parser.value(QStringLiteral("ids"))) : QVector<int>();

    return RunLoggedIn(parser, TOpenMode::ReadOnly, [&](TDM &dm) {
        RequireRight(dm, QStringLiteral("utChuf"));

        // Only students the user may see: the class rights of the current year.
        QVector<int> ids;
        if (parser.isSet(QStringLiteral("ids"))) {
            ids = RequireVisibleStudents(dm, listed);
        } else if (parser.isSet(QStringLiteral("grade"))) {
            const QString className = parser.value(QStringLiteral("class"));
            const bool withClass = parser.isSet(QStringLiteral("class"));
            // The grade and class are checked before their students are gathered.
            CheckSelection(dm, grade, className, withClass);
            ids = StudentsOfNode(dm, grade, className, withClass);
        } else {
            const TVisibleStudents students = TUserClass::CurrentStudents(dm);
            // The visible students, ordered by class, then group name, then student number.
            const TDataSet rows = dm.Open(students.Select(QStringLiteral("A.Stu_ID"))
                                              + QStringLiteral(" Order by A.Class_ID, A.GroupName, A.StuNo"),
                                          students.Params);
            for (int row = 0; row < rows.RecordCount(); ++row)
                ids.append(rows.Value(row, 0).toInt());
        }
        // The given path is made absolute and then passed through TExport::FileNameOf; the
        // resulting path is both the file written and the one reported.
        const QString path = TExport::FileNameOf(QFileInfo(parser.positionalArguments().first()).absoluteFilePath());
        // The count this returns is what the JSON reports as "students", next to the view year.
        const int students = TCFExport::Run(dm, ids, path);
        PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("file"), path},
                                            {QStringLiteral("year"), dm.ViewYear},
                                            {QStringLiteral("students"), students}}));
        return ExitOK;
    });
}
