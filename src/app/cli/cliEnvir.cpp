// quellary-cli envir: checking and importing test environment records.
#include "cliCommon.h"

#include "core/utDM.h"
#include "intake/utEnvirImport.h"
#include "intake/utObjEnvirClass.h"
#include "sheets/utExcelReader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

namespace {
// The usage text shown when the positional arguments match neither the check form nor the import
// form.
const QString EnvirUsage = QStringLiteral("用法: quellary-cli envir check|import FILE [--home DIR] [--user U --password-stdin]");

int EnvirCheck(TDM &dm)
{
    // The missing entries come as one text separated by '\r'. Empty pieces are dropped, and each
    // remaining line goes both to standard error and into the JSON.
    const QStringList missing = MissingEnvirLines(dm).split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    QTextStream err(stderr);
    for (const QString &line : missing)
        err << line << Qt::endl;
    PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("year"), dm.CurYear},
                                        {QStringLiteral("complete"), missing.isEmpty()},
                                        {QStringLiteral("missing"), QJsonArray::fromStringList(missing)}}));
    // An incomplete environment still prints its JSON but exits with ExitFailed, so a script can
    // test the exit code alone.
    return missing.isEmpty() ? ExitOK : ExitFailed;
}

// The import of the list window: every row tested (complaints on stderr through the console
// dialogs, nothing written), then all rows written in one transaction.
int EnvirImport(TDM &dm, const QString &file)
{
    // Only the first sheet of the Excel file is read. Its rows go to the importer as they are.
    TEnvirImport import(TExcelReader::ReadFirstSheet(file).Rows);
    const TEnvirImport::TOutcome outcome = import.Run(dm);
    // The array is indexed by the outcome value, so its order must follow the outcome enum:
    // refused, imported, failed.
    static const char *const names[] = {"refused", "imported", "failed"};
    QJsonObject result{{QStringLiteral("year"), dm.CurYear}, {QStringLiteral("outcome"), QString::fromLatin1(names[outcome])}};
    // The row count is reported only for a successful import. The failure text goes only to
    // standard error.
    if (outcome == TEnvirImport::Imported)
        result.insert(QStringLiteral("rows"), import.DataRowCount());
    if (outcome == TEnvirImport::Failed)
        QTextStream(stderr) << import.FailureText() << Qt::endl;
    PrintJson(QJsonDocument(result));
    switch (outcome) {
    case TEnvirImport::Imported: return ExitOK;
    case TEnvirImport::Refused: return ExitRefused;
    default: return ExitFailed;
    }
}
} // namespace

int RunEnvir(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("测试环境信息：check 列出缺少的测试环境信息；import FILE 从 Excel 文件导入"));
    AddCommonOptions(parser, true);
    parser.addPositionalArgument(QStringLiteral("check|import"), QStringLiteral("检查是否完整，或导入"));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("要导入的 Excel 文件（import）"));
    parser.process(arguments);
    const QStringList positional = parser.positionalArguments();
    // Check needs exactly the single word "check". Import needs exactly "import" and a file, so
    // any extra argument is a usage error.
    const bool check = positional == QStringList{QStringLiteral("check")};
    const bool import = positional.size() == 2 && positional.first() == QStringLiteral("import");
    if (!check && !import)
        throw TCliError{EnvirUsage};

    // Both check and import open the database read-write and need the utEnvir right.
    return RunLoggedIn(parser, TOpenMode::ReadWrite, [&](TDM &dm) {
        RequireRight(dm, QStringLiteral("utEnvir"));
        return check ? EnvirCheck(dm) : EnvirImport(dm, positional.at(1));
    });
}
