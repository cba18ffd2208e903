// quellary-cli instrument FILE --maker CODE [--save]: runs every record of an instrument's record
// file through collect, as the collection windows do, and saves the good ones on request.

#include "cliCommon.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "intake/utInstrumentComponent.h"
#include "intake/utStuMachineImport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>

namespace {
// A null variant becomes JSON null rather than going through fromVariant.
QJsonValue JsonOf(const QVariant &value)
{
    return value.isNull() ? QJsonValue() : QJsonValue::fromVariant(value);
}

// JSON for a record that collect accepted. record is 1-based and a negative StuID is written as
// null.
QJsonObject RowJson(int record, const TMachineRow &row)
{
    return QJsonObject{{QStringLiteral("record"), record},
                       {QStringLiteral("data"), row.ResultStr},
                       {QStringLiteral("collected"), true},
                       {QStringLiteral("stuNo"), row.StuNo},
                       {QStringLiteral("stuID"), row.StuID < 0 ? QJsonValue() : QJsonValue(row.StuID)},
                       {QStringLiteral("objectID"), JsonOf(row.ObjectID)},
                       {QStringLiteral("objectName"), row.ObjectName},
                       {QStringLiteral("value"), row.ValueText},
                       {QStringLiteral("objectValue"), JsonOf(row.ObjectValue)},
                       {QStringLiteral("text"), row.Text},
                       {QStringLiteral("success"), row.Succeeded()}};
}

} // namespace

// Reads the record file before login, so a bad file fails without opening the database. It then
// feeds each record to Collect with the maker code, reports every record in the JSON, and saves
// the collected rows only with --save.
int RunInstrument(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("采集仪器数据记录文件"));
    AddCommonOptions(parser, true);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("记录文件（GB2312 编码，每行一条记录）"));
    parser.addOption({QStringLiteral("maker"), QStringLiteral("仪器厂商代码，01 到 20"), QStringLiteral("CODE")});
    parser.addOption({QStringLiteral("save"), QStringLiteral("保存采集成功的成绩")});
    parser.process(arguments);

    if (parser.positionalArguments().size() != 1)
        throw TCliError{QStringLiteral("请指定一个记录文件。")};
    const QString maker = parser.value(QStringLiteral("maker"));
    // Accepts exactly two digits from 01 to 20, so "1" and "21" are refused. The pattern is static
    // and built once.
    static const QRegularExpression makerCode(QStringLiteral("^(0[1-9]|1[0-9]|20)$"));
    if (!makerCode.match(maker).hasMatch())
        throw TCliError{QStringLiteral("--maker 必须是 01 到 20 的两位厂商代码。")};
    QVector<TRecordLine> records;
    // File errors become ExitFailed with the error's own message.
    try {
        records = TRecordFile::Read(parser.positionalArguments().first());
    } catch (const EFileError &e) {
        throw TCliError{e.Message(), ExitFailed};
    }

    return RunLoggedIn(parser, TOpenMode::ReadWrite, [&](TDM &dm) {
        RequireRight(dm, QStringLiteral("utMachine"));

        TMachineCollection list;
        QJsonArray rows;
        int tooLong = 0;
        // Each record ends up in rows exactly once: as too long, as collected or as not collected.
        for (int index = 0; index < records.size(); ++index) {
            const TRecordLine &record = records.at(index);
            if (record.TooLong) {
                // Named in the output and on stderr, never dropped unseen.
                ++tooLong;
                // index + 1 makes the record number 1-based, matching the "record" field.
                const QString text = TRecordFile::TooLongText(index + 1);
                QTextStream(stderr) << text << Qt::endl;
                rows.append(QJsonObject{{QStringLiteral("record"), index + 1},
                                        {QStringLiteral("data"), record.Text},
                                        {QStringLiteral("collected"), false},
                                        {QStringLiteral("tooLong"), true},
                                        {QStringLiteral("text"), text}});
            } else if (TStuMachineImport::Collect(dm, maker, record.Text, list)) {
                // Reads the last row of list, the one taken to have been appended by this record's
                // Collect call.
                rows.append(RowJson(index + 1, list.Row(list.Count() - 1)));
            } else {
                rows.append(QJsonObject{{QStringLiteral("record"), index + 1},
                                        {QStringLiteral("data"), record.Text},
                                        {QStringLiteral("collected"), false}});
            }
        }
        // Counts over the collected rows only. Too-long and uncollected records are in neither
        // "succeeded" nor "failed", and failed is collected minus succeeded.
        int succeeded = 0;
        for (int row = 0; row < list.Count(); ++row)
            succeeded += list.Row(row).Succeeded() ? 1 : 0;

        QJsonObject out{{QStringLiteral("maker"), maker},
                        {QStringLiteral("records"), records.size()},
                        {QStringLiteral("collected"), list.Count()},
                        {QStringLiteral("tooLong"), tooLong},
                        {QStringLiteral("succeeded"), succeeded},
                        {QStringLiteral("failed"), list.Count() - succeeded},
                        {QStringLiteral("rows"), rows}};
        int exitCode = 0;
        // "saved" is present only with --save. Save is given the whole list, and the exit code
        // stays 0 unless saving fails.
        if (parser.isSet(QStringLiteral("save"))) {
            QString reason;
            bool databaseFault = false;
            const bool saved = TStuMachineImport::Save(dm, list, {}, &reason, &databaseFault);
            out.insert(QStringLiteral("saved"), saved);
            if (!saved) {
                out.insert(QStringLiteral("reason"), reason);
                QTextStream(stderr) << reason << Qt::endl;
                exitCode = databaseFault ? ExitDatabase : ExitFailed;
            }
        }
        // The JSON is printed even after a failed save, and the reason also goes to stderr.
        PrintJson(QJsonDocument(out));
        return exitCode;
    });
}
