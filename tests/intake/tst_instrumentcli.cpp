// quellary-cli instrument: every record of a file through collect, one JSON row per record, and
// the good rows saved with --save (a failed save leaves the database as it was and exits non-zero).

#include "TMachineFixture.h"
#include "support/TTestHome.h"

#include "core/utSQLDB.h"
#include "intake/utStuMachineImport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <memory>

using namespace MachineFixture;

namespace {
// Holds what Run captures from one CLI process: the exit code, the JSON object parsed from
// standard output, and standard error as text, which is where the human-readable messages are
// checked.
struct TCliRun {
    int ExitCode = -1;
    QJsonObject Json;
    QString Err;
};

// The first record of the file. The first row's data field must match this text exactly, and the
// row must parse to student 2060101, object 11 and value 180.0.
const QString Example = QStringLiteral("2060101             113’00");
const QString Height = Record(QStringLiteral("2060101"), QStringLiteral("01"), QStringLiteral("172.5"));
const QString Unknown = Record(QStringLiteral("9999999"), QStringLiteral("01"), QStringLiteral("170"));
// A record for object 11 that the CLI does not collect: its row reports collected false, and it
// counts in records but not in collected.
const QString Zero = Record(QStringLiteral("2060101"), QStringLiteral("11"), QStringLiteral("0′00"));

} // namespace

class TInstrumentCliTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        FHome = std::make_unique<TTestHome>();
        FFile = FHome->FDir.filePath(QStringLiteral("records.txt"));
        QFile file(FFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Four records using every line-end form: CRLF, a blank CRLF line, a bare LF, and a last
        // line with no end. The blank line is no record, so records counts 4, not 5.
        file.write(ToGBBytes(Example) + "\r\n\r\n" + ToGBBytes(Unknown) + "\r\n" + ToGBBytes(Zero) + "\n" + ToGBBytes(Height));
        file.close();
        // A teacher without the instrument function.
        FHome->Dm.Exec(QStringLiteral("Insert Into Sys_User(User_ID, UserName, UserPWD) Values(5, '教师', '')"));
    }
    void init()
    {
        // Qt Test calls init before every test function, so each test starts from the student rows
        // ResetStudents leaves rather than from what an earlier --save wrote.
        ResetStudents(FHome->Dm);
    }
    void cleanupTestCase() { FHome.reset(); }

    void collectsEveryRecordWithoutSaving()
    {
        // Without --save nothing is written. Collected 3 is Example, Unknown and Height, since
        // Zero is not collected. Succeeded 2 is Example and Height. Failed 1 is Unknown, whose
        // student is not found.
        const TCliRun run = Run({FFile, QStringLiteral("--maker"), QStringLiteral("13")});
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Json.value(QStringLiteral("records")).toInt(), 4);
        QCOMPARE(run.Json.value(QStringLiteral("collected")).toInt(), 3);
        QCOMPARE(run.Json.value(QStringLiteral("succeeded")).toInt(), 2);
        QCOMPARE(run.Json.value(QStringLiteral("failed")).toInt(), 1);
        // Without --save the saved key is absent altogether, not present as false.
        QVERIFY(!run.Json.contains(QStringLiteral("saved")));
        const QJsonArray rows = run.Json.value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.size(), 4);
        const QJsonObject first = rows.at(0).toObject();
        QCOMPARE(first.value(QStringLiteral("data")).toString(), Example);
        QCOMPARE(first.value(QStringLiteral("stuNo")).toString(), QStringLiteral("2060101"));
        QCOMPARE(first.value(QStringLiteral("objectID")).toInt(), 11);
        QCOMPARE(first.value(QStringLiteral("objectName")).toString(), QStringLiteral("1000米跑"));
        QCOMPARE(first.value(QStringLiteral("objectValue")).toDouble(), 180.0);
        QCOMPARE(first.value(QStringLiteral("text")).toString(), MachineText::Success);
        QVERIFY(first.value(QStringLiteral("success")).toBool());
        QCOMPARE(rows.at(1).toObject().value(QStringLiteral("text")).toString(), MachineText::StudentNotFound);
        // A row whose student is not found carries objectID as JSON null, not 0.
        QVERIFY(rows.at(1).toObject().value(QStringLiteral("objectID")).isNull());
        QVERIFY(!rows.at(2).toObject().value(QStringLiteral("collected")).toBool());
        // Height's row keeps the record's value field as the raw text 172.5.
        QCOMPARE(rows.at(3).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("172.5"));
        QCOMPARE(ValueCount(FHome->Dm), 0);
    }

    void savesTheGoodRows()
    {
        const TCliRun run = Run({FFile, QStringLiteral("--maker"), QStringLiteral("13"), QStringLiteral("--save")});
        QCOMPARE(run.ExitCode, 0);
        QVERIFY(run.Json.value(QStringLiteral("saved")).toBool());
        QVERIFY(run.Err.contains(MachineText::Saved));
        // Only the two successful rows are written. Height lands as STU_ID 1, Object_ID 1 with
        // value 172.5.
        QCOMPARE(ValueCount(FHome->Dm), 2);
        QCOMPARE(FHome->Dm.Open(QStringLiteral("Select ObjectValue From STU_ObjectData Where STU_ID = 1 and Object_ID = 1"))
                     .AsFloat(QStringLiteral("ObjectValue")), 172.5);
    }

    void failedSaveExitsNonZero()
    {
        // With a value already stored for the same student and object and the totals locked, the
        // save fails. The count stays at this one row, so neither good row was written.
        FHome->Dm.Exec(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(1, 1, 150, 1)"));
        LockTotals(FHome->Dm);
        const TCliRun run = Run({FFile, QStringLiteral("--maker"), QStringLiteral("13"), QStringLiteral("--save")});
        // A failed save exits with 1, and the JSON still says saved false and gives the reason.
        QCOMPARE(run.ExitCode, 1);
        QVERIFY(!run.Json.value(QStringLiteral("saved")).toBool());
        QVERIFY(run.Json.value(QStringLiteral("reason")).toString().contains(QStringLiteral("total is locked")));
        QVERIFY(run.Err.contains(MachineText::SaveFailed));
        QCOMPARE(ValueCount(FHome->Dm), 1);
    }

    void overLongLineReported()
    {
        const QString path = FHome->FDir.filePath(QStringLiteral("long.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The 5000 digit bytes exceed the 4096-byte line limit named in the message. That line is
        // reported as record 2, counting from 1, and the Example record after it is still
        // collected.
        file.write(ToGBBytes(Height) + "\n" + QByteArray(5000, '7') + "\n" + ToGBBytes(Example) + "\n");
        file.close();
        const TCliRun run = Run({path, QStringLiteral("--maker"), QStringLiteral("13")});
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Json.value(QStringLiteral("records")).toInt(), 3);
        QCOMPARE(run.Json.value(QStringLiteral("tooLong")).toInt(), 1);
        const QJsonObject row = run.Json.value(QStringLiteral("rows")).toArray().at(1).toObject();
        QCOMPARE(row.value(QStringLiteral("record")).toInt(), 2);
        QCOMPARE(row.value(QStringLiteral("tooLong")).toBool(), true);
        QCOMPARE(row.value(QStringLiteral("collected")).toBool(), false);
        const QString text = QStringLiteral("第 2 条超过 4096 字节，不是有效的记录，未采集。");
        QCOMPARE(row.value(QStringLiteral("text")).toString(), text);
        QVERIFY2(run.Err.contains(text), qPrintable(run.Err));
        QCOMPARE(run.Json.value(QStringLiteral("rows")).toArray().at(2).toObject().value(QStringLiteral("success")).toBool(), true);
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Exit codes differ by cause: 2 for a missing or out-of-range argument, 1 for a file that
        // cannot be read or is over the size limit, and 3 for a user without the right.
        QTest::newRow("no maker") << QStringList{QStringLiteral("FILE")} << 2 << "--maker";
        QTest::newRow("maker out of range") << QStringList{QStringLiteral("FILE"), "--maker", "21"} << 2 << "--maker";
        QTest::newRow("no file") << QStringList{"--maker", "13"} << 2 << "记录文件";
        QTest::newRow("missing file") << QStringList{"/nonexistent/records.txt", "--maker", "13"} << 1 << "无法读取记录文件";
        // A file without end is refused at the size limit, not read until memory ends.
        QTest::newRow("endless file") << QStringList{"/dev/zero", "--maker", "13"} << 1 << "超过 16 MB";
        QTest::newRow("no right") << QStringList{QStringLiteral("FILE"), "--maker", "13", "--user", "教师"} << 3
                                  << "当前用户没有操作此功能的权限！";
    }
    void refusals()
    {
        QFETCH(QStringList, arguments);
        arguments.replaceInStrings(QStringLiteral("FILE"), FFile);
        const TCliRun run = Run(arguments);
        QTEST(run.ExitCode, "exitCode");
        QFETCH(QString, message);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        // No refusal writes anything to the database.
        QCOMPARE(ValueCount(FHome->Dm), 0);
    }

private:
    TCliRun Run(const QStringList &arguments) const
    {
        QProcess process;
        // The instrument subcommand and --home come ahead of the test's own arguments, so every
        // run works on the test home whose database FHome->Dm inspects.
        process.start(QStringLiteral(QUELLARY_CLI_PATH),
                      QStringList{QStringLiteral("instrument"), QStringLiteral("--home"), FHome->Path()} + arguments);
        // Waits at most 60 seconds for the CLI to finish.
        process.waitForFinished(60000);
        TCliRun run;
        run.ExitCode = process.exitCode();
        // Output that is not a JSON object yields an empty object, so lookups on a refused run
        // return 0, false or empty strings.
        run.Json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        run.Err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // Owns the temporary home and its database for the whole test case; cleanupTestCase releases
    // it.
    std::unique_ptr<TTestHome> FHome;
    QString FFile;
};

QTEST_GUILESS_MAIN(TInstrumentCliTest)
#include "tst_instrumentcli.moc"
