// quellary-cli import: the Excel import of students and results.
#include "cliCommon.h"

#include "core/utDM.h"
#include "core/utUserDialogs.h"
#include "intake/utStuImport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Only integers from itPrimary to itUniversity pass. Text that is not a number leaves ok false, so
// "abc" and "7" get the same error.
int TemplateOf(const QString &text)
{
    bool ok = false;
    const int kind = text.toInt(&ok);
    if (!ok || kind < itPrimary || kind > itUniversity)
        throw TCliError{QStringLiteral("导入模板必须是 1（小学）、2（中学）或 3（大学）。")};
    return kind;
}

// Splits on any run of CR or LF and drops empty pieces, so text with no content gives an empty
// array.
QJsonArray Lines(const QString &text)
{
    QJsonArray lines;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
        lines.append(line);
    return lines;
}

// Gives the JSON name for each import outcome kind. The empty string is returned only for a value
// outside the six cases.
QString KindName(TImportOutcome::TKind kind)
{
    switch (kind) {
    case TImportOutcome::NoData: return QStringLiteral("no-data");
    case TImportOutcome::CheckFailed: return QStringLiteral("check-failed");
    case TImportOutcome::Imported: return QStringLiteral("imported");
    case TImportOutcome::Refused: return QStringLiteral("refused");
    case TImportOutcome::Failed: return QStringLiteral("failed");
    case TImportOutcome::Checked: return QStringLiteral("checked");
    }
    return QString();
}

} // namespace

// Checks every option before login so that a bad command line fails without touching the database.
// It then runs the import with console dialogs answering its questions, prints the counts, line
// lists and any preview as JSON, and maps the outcome kind to an exit code.
int RunImport(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("从Excel文件导入学生及测试成绩"));
    AddCommonOptions(parser, true);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Excel文件（.xls 或 .xlsx）"));
    parser.addOption({QStringLiteral("template"), QStringLiteral("导入模板：1 小学，2 中学，3 大学；不给出时按列标题识别各列"),
                      QStringLiteral("1|2|3")});
    parser.addOption({QStringLiteral("range"), QStringLiteral("导入范围：1 全部（默认），2 基本信息，3 项目选择"), QStringLiteral("1|2|3"),
                      QStringLiteral("1")});
    parser.addOption({QStringLiteral("dry-run"), QStringLiteral("只读取和检查，以JSON列出预览（列的对应、新增、已存在和被拒绝的单元格），不保存")});
    parser.addOption({QStringLiteral("map"), QStringLiteral("指定一列的对应，如 '成绩1=身高' 或 '成绩1=height'（可多次给出）"),
                      QStringLiteral("heading=field")});
    parser.addOption({QStringLiteral("items"), QStringLiteral("项目选择时导入的项目，如 Obj_1,Obj_2"), QStringLiteral("Obj_1,...")});
    parser.addOption({QStringLiteral("existing"), QStringLiteral("已存在的学生：overwrite 覆盖，skip 忽略（默认）"),
                      QStringLiteral("overwrite|skip"), QStringLiteral("skip")});
    parser.process(arguments);

    if (parser.positionalArguments().size() != 1)
        throw TCliError{QStringLiteral("请给出一个要导入的Excel文件。")};
    // Without --template the kind is itByHeadings, which is also the only kind that accepts --map.
    const int kind = parser.isSet(QStringLiteral("template")) ? TemplateOf(parser.value(QStringLiteral("template"))) : itByHeadings;
    bool ok = false;
    // --range defaults to "1", so ok is false only for a value that is not a number.
    const int range = parser.value(QStringLiteral("range")).toInt(&ok);
    if (!ok || range < irAll || range > irItems)
        throw TCliError{QStringLiteral("导入范围必须是 1（全部）、2（基本信息）或 3（项目选择）。")};
    QStringList items;
    // Each key is trimmed and checked by SlotOfItemKey, where zero means unknown. Empty pieces are
    // skipped, so "Obj_1,,Obj_2" gives two items.
    for (const QString &key : parser.value(QStringLiteral("items")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (TImportParams::SlotOfItemKey(key.trimmed()) == 0)
            throw TCliError{QStringLiteral("未知的项目：%1").arg(key)};
        items.append(key.trimmed());
    }
    // Items are collected for any range, but only irItems requires at least one.
    if (range == irItems && items.isEmpty())
        throw TCliError{QStringLiteral("请选择至少一个项目。")};
    QHash<QString, QString> columnMap;
    for (const QString &map : parser.values(QStringLiteral("map"))) {
        // lastIndexOf keeps any '=' in the heading, so "A=B=height" gives heading "A=B" and field
        // "height". With no '=' equals is -1, and equals <= 0 catches that case as well as a
        // leading '='.
        const qsizetype equals = map.lastIndexOf(QLatin1Char('='));
        const QString heading = map.left(equals).trimmed();
        const QString field = map.mid(equals + 1).trimmed();
        if (equals <= 0 || heading.isEmpty() || !ImportColumns::FieldNamed(field))
            throw TCliError{QStringLiteral("--map 应为 '列标题=字段'，字段是字段代码（如 height）或已知的列标题：%1").arg(map)};
        // A repeated heading replaces the field given earlier.
        columnMap.insert(heading, field);
    }
    if (!columnMap.isEmpty() && kind != itByHeadings)
        throw TCliError{QStringLiteral("--map 只用于按列标题识别（不给出 --template）。")};
    const QString existing = parser.value(QStringLiteral("existing"));
    if (existing != QLatin1String("overwrite") && existing != QLatin1String("skip"))
        throw TCliError{QStringLiteral("--existing 只能是 overwrite 或 skip。")};

    return RunLoggedIn(parser, TOpenMode::ReadWrite, [&](TDM &dm) {
        RequireRight(dm, QStringLiteral("utImport"));
        // Checked after login because the current year comes from the database.
        if (!dm.IsCurrentYear())
            throw TCliError{QStringLiteral("只能向当前学年导入数据。"), ExitRefused};

        // Existing students are overwritten or kept all alike, as the option says.
        TConsoleDialogs dialogs(existing == QLatin1String("overwrite"));
        // The console dialogs answer RunStuImport's questions about existing students. The pointer
        // is cleared before the lambda returns because dialogs lives in this stack frame.
        SetUserDialogs(&dialogs);
        // Make takes the kind, range, items and file. The column map and the dry-run flag are set
        // on the result afterwards.
        TImportParams params = TImportParams::Make(kind, range, items, parser.positionalArguments().first());
        params.ColumnMap = columnMap;
        params.DryRun = parser.isSet(QStringLiteral("dry-run"));
        const TImportOutcome outcome = RunStuImport(dm, params);
        SetUserDialogs(nullptr);

        QJsonObject out{{QStringLiteral("outcome"), KindName(outcome.Kind)},
                        {QStringLiteral("rows"), outcome.Rows},
                        {QStringLiteral("students"), outcome.Stored},
                        {QStringLiteral("notImported"), Lines(outcome.NotImported)},
                        {QStringLiteral("errors"), Lines(outcome.ErrorText)}};
        // message is added only for Failed and Refused; the other kinds leave it out.
        if (outcome.Kind == TImportOutcome::Failed || outcome.Kind == TImportOutcome::Refused)
            out.insert(QStringLiteral("message"), outcome.Message);
        if (!outcome.Preview.isEmpty())
            out.insert(QStringLiteral("preview"), outcome.Preview);
        PrintJson(QJsonDocument(out));
        // Checked is the dry-run result and counts as success. NoData and CheckFailed fall to the
        // default and give ExitFailed.
        switch (outcome.Kind) {
        case TImportOutcome::Imported:
        case TImportOutcome::Checked: return ExitOK;
        case TImportOutcome::Refused: return ExitRefused;
        case TImportOutcome::Failed: return outcome.DatabaseFault ? ExitDatabase : ExitFailed;
        default: return ExitFailed;
        }
    });
}

// Writes an empty template without logging in. It prints the kind, the file and the template's
// column headings as JSON.
int RunTemplate(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("保存空白的Excel导入模板"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("TEMPLATE"), QStringLiteral("1 小学，2 中学，3 大学"));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("保存的文件（.xls）"));
    parser.process(arguments);
    if (parser.positionalArguments().size() != 2)
        throw TCliError{QStringLiteral("用法: quellary-cli template 1|2|3 FILE")};
    const int kind = TemplateOf(parser.positionalArguments().at(0));
    const QString file = parser.positionalArguments().at(1);
    TStuImport::WriteTemplate(kind, file);
    PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("template"), kind}, {QStringLiteral("file"), file},
                                        {QStringLiteral("columns"), QJsonArray::fromStringList(TStuImport::TemplateHeadings(kind))}}));
    return 0;
}
