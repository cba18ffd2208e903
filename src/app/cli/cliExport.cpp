// quellary-cli export: the Excel export of chosen students.
#include "cliCommon.h"

#include "core/utDM.h"
#include "output/utExport.h"

#include <QFileInfo>
#include <QJsonObject>

int RunExport(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("把学生信息、测试成绩与得分导出为 Excel 文件"));
    AddCommonOptions(parser, true);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("导出的 Excel 文件（.xls）"));
    parser.addOption({QStringLiteral("template"), QStringLiteral("1 小学模板，2 中学模板，3 大学模板"), QStringLiteral("1|2|3")});
    parser.addOption({QStringLiteral("grade"), QStringLiteral("年级编码"), QStringLiteral("G")});
    parser.addOption({QStringLiteral("class"), QStringLiteral("班级名"), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("ids"), QStringLiteral("学生ID，以逗号分隔"), QStringLiteral("1,2")});
    parser.addOption({QStringLiteral("year"), QStringLiteral("学年（默认当前学年）"), QStringLiteral("Y")});
    parser.process(arguments);
    if (parser.positionalArguments().size() != 1)
        throw TCliError{QStringLiteral("请给出一个导出文件。")};
    // A missing or non-numeric --template becomes 0, which is outside the range and is a usage
    // error.
    const int templateKind = parser.value(QStringLiteral("template")).toInt();
    if (templateKind < etPrimary || templateKind > etUniversity)
        throw TCliError{QStringLiteral("--template 必须是 1、2 或 3。")};
    // Giving neither --ids nor --grade leaves the selection as it was constructed by default.
    if (parser.isSet(QStringLiteral("ids")) && parser.isSet(QStringLiteral("grade")))
        throw TCliError{QStringLiteral("--ids 与 --grade 只能选择其一。")};
    if (parser.isSet(QStringLiteral("class")) && !parser.isSet(QStringLiteral("grade")))
        throw TCliError{QStringLiteral("--class 需要与 --grade 一起使用。")};

    TExportSelection selection;
    if (parser.isSet(QStringLiteral("ids"))) {
        selection.Kind = TExportSelection::List;
        selection.Ids = ParseIds(parser.value(QStringLiteral("ids")));
    } else if (parser.isSet(QStringLiteral("grade"))) {
        // GradeFromOptions only checks that the value is a number. An unknown grade code is not
        // rejected here, unlike the delete and classes commands, which use RequireGradeOption.
        selection.GradeCode = GradeFromOptions(parser);
        selection.Kind = parser.isSet(QStringLiteral("class")) ? TExportSelection::Class : TExportSelection::Grade;
        selection.GroupName = parser.value(QStringLiteral("class"));
    }

    // The export only reads, so the database is opened read-only. --year is applied after the
    // right check, so an unknown user's year is never looked at.
    return RunLoggedIn(parser, TOpenMode::ReadOnly, [&](TDM &dm) {
        RequireRight(dm, QStringLiteral("utExport"));
        ApplyYearOption(parser, dm);

        // The rights views decide which students are exported: students of other classes are left out.
        const QString path = TExport::FileNameOf(QFileInfo(parser.positionalArguments().first()).absoluteFilePath());
        // The count printed is what TExport::Run returns, after the rights views have left out
        // students the user may not see.
        const int students = TExport::Run(dm, templateKind, selection, path);
        PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("file"), path},
                                            {QStringLiteral("template"), templateKind},
                                            {QStringLiteral("year"), dm.ViewYear},
                                            {QStringLiteral("students"), students}}));
        return ExitOK;
    });
}
