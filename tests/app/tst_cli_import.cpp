// The command line's import and template commands: JSON outcome, exit codes, what is stored.

#include "core/utDBConnection.h"
#include "core/utSQLDB.h"
#include "sheets/N16ExcelObj.h"
#include "sheets/utExcelReader.h"
#include "support/TCliHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct TCliRun {
    int ExitCode = -1;
    QJsonObject Json;
    QString Err;
};

TCliRun RunCli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUELLARY_CLI_PATH), arguments);
    process.waitForFinished(120000);
    return {process.exitCode(), QJsonDocument::fromJson(process.readAllStandardOutput()).object(),
            QString::fromUtf8(process.readAllStandardError())};
}

QStringList Row(const QString &stuNo, const QString &name, const QString &height)
{
    return {"21", "2199", "测试班", stuNo, "1", name, "1", "2012-03-04", "北京市", height, "50", "3000",
            "8.1", "3′50", "10.2", "190", "5"};
}
} // namespace

class TCliImportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void templateCommand();
    void importCommand();
    void failedCheckExitsNonZero();
    void usageErrors();
    void dryRunStoresNothing();
    void byHeadingsWithMap();

private:
    QString WriteFile(const QString &name, const QVector<QStringList> &rows);
    int StudentCount();
    TCliHome FHome;
};

void TCliImportTest::initTestCase()
{
    const TCliRun run = RunCli(QStringList{"init", "--home", FHome.Path(), "--school", "示例学校", "--type", "04", "--year", "2025"}
                                + FHome.EngineArguments());
    QCOMPARE(run.ExitCode, 0);
    TDBConnection db;
    FHome.Open(db);
    TSQLDB(&db).RunSQL(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(21, '2199', '测试班', 2025)"));
    TSQLDB(&db).RunSQL(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID, Class_ID, GroupNo, StuYear) Values(0, 21, '2199', 2025)"));
    // The classes of the forgiving import's workbooks.
    TSQLDB(&db).RunSQL(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(21, '2101', '初一(1)班', 2025), (15, '1501', '五年级(1)班', 2025)"));
    TSQLDB(&db).RunSQL(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID, Class_ID, GroupNo, StuYear) Values(0, 21, '2101', 2025), (0, 15, '1501', 2025)"));
}

int TCliImportTest::StudentCount()
{
    TDBConnection db;
    FHome.Open(db, TOpenMode::ReadOnly);
    return TSQLDB(&db).OpenSQL(QStringLiteral("Select Count(*) From Stu_Main"))->first().first().toInt();
}

QString TCliImportTest::WriteFile(const QString &name, const QVector<QStringList> &rows)
{
    TExcelObj x;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            x.SetCellValue(r + 2, c + 1, rows.at(r).at(c));
    const QString path = FHome.FilePath(name);
    x.SaveAs(path);
    return path;
}

void TCliImportTest::templateCommand()
{
    const QString path = FHome.FilePath(QStringLiteral("模板.xls"));
    const TCliRun run = RunCli({"template", "3", path});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Json.value(QStringLiteral("columns")).toArray().size(), 19);
    QCOMPARE(TExcelReader::ReadFirstSheet(path).Cell(1, 10), QStringLiteral("身份证号"));
    QCOMPARE(RunCli({"template", "4", path}).ExitCode, 2);
}

void TCliImportTest::importCommand()
{
    const QString file = WriteFile(QStringLiteral("a.xls"), {Row("G110101201201010011", "张三", "160"),
                                                            Row("G110101201201010022", "李四", "161")});
    TCliRun run = RunCli({"import", file, "--home", FHome.Path(), "--template", "2", "--range", "1"});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Json.value(QStringLiteral("outcome")).toString(), QStringLiteral("imported"));
    QCOMPARE(run.Json.value(QStringLiteral("students")).toInt(), 2);

    // Again: existing students are kept unless overwriting is asked for.
    run = RunCli({"import", file, "--home", FHome.Path(), "--template", "2", "--range", "1"});
    QCOMPARE(run.Json.value(QStringLiteral("students")).toInt(), 0);
    run = RunCli({"import", file, "--home", FHome.Path(), "--template", "2", "--range", "1", "--existing", "overwrite"});
    QCOMPARE(run.Json.value(QStringLiteral("students")).toInt(), 2);

    // Range 3 with an unknown student: imported, the student listed.
    const QString items = WriteFile(QStringLiteral("b.xls"), {Row("G110101201201010011", "张三", "170"),
                                                             Row("G110101201201010099", "王五", "171")});
    run = RunCli({"import", items, "--home", FHome.Path(), "--template", "2", "--range", "3", "--items", "Obj_1"});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Json.value(QStringLiteral("students")).toInt(), 1);
    QCOMPARE(run.Json.value(QStringLiteral("notImported")).toArray().first().toString(),
             QStringLiteral("学籍号为 G110101201201010099 的学生未找到，测试结果未导入。"));
    TDBConnection db;
    FHome.Open(db, TOpenMode::ReadOnly);
    const auto value = TSQLDB(&db).OpenSQL(QStringLiteral("Select B.ObjectValue From Stu_Main A, STU_ObjectData B Where A.Stu_ID = B.Stu_ID and A.StuNo = 'G110101201201010011' and B.Object_ID = 1"));
    QCOMPARE(value->first().first().toDouble(), 170.0);
}

void TCliImportTest::failedCheckExitsNonZero()
{
    const QString file = WriteFile(QStringLiteral("c.xls"), {Row("G110101201201010033", "赵六", "999")});
    const TCliRun run = RunCli({"import", file, "--home", FHome.Path(), "--template", "2", "--range", "1"});
    QCOMPARE(run.ExitCode, 1);
    QCOMPARE(run.Json.value(QStringLiteral("outcome")).toString(), QStringLiteral("check-failed"));
    QCOMPARE(run.Json.value(QStringLiteral("errors")).toArray().first().toString(),
             QStringLiteral("学籍号为 G110101201201010033 的学生数据中,身高超出标准值范围。标准值范围：80 - 220 厘米"));
    const TCliRun missing = RunCli({"import", FHome.FilePath(QStringLiteral("none.xls")), "--home", FHome.Path(),
                                    "--template", "2", "--range", "1"});
    QCOMPARE(missing.ExitCode, 1);
    QCOMPARE(missing.Json.value(QStringLiteral("outcome")).toString(), QStringLiteral("failed"));
    QVERIFY(missing.Err.contains(QStringLiteral("导入时发生异常。")));
}

void TCliImportTest::usageErrors()
{
    QCOMPARE(RunCli({"import", "x.xls", "--home", FHome.Path(), "--template", "5", "--range", "1"}).ExitCode, 2);
    QCOMPARE(RunCli({"import", "x.xls", "--home", FHome.Path(), "--template", "1", "--range", "3"}).ExitCode, 2);
    QCOMPARE(RunCli({"import", "x.xls", "--home", FHome.Path(), "--template", "1", "--range", "3", "--items", "Obj_99"}).ExitCode, 2);
}

void TCliImportTest::dryRunStoresNothing()
{
    const QString fixtures = QStringLiteral(QUELLARY_FIXTURES);
    {
        // The earlier cases stored a student of the fixtures' numbers in another class.
        TDBConnection db;
        FHome.Open(db);
        TSQLDB(&db).RunSQL(QStringLiteral("Delete From Stu_Main"));
        TSQLDB(&db).RunSQL(QStringLiteral("Delete From STU_ObjectData"));
    }
    const int before = StudentCount();
    // Every refused cell with its sheet row and column letter; nothing stored.
    TCliRun run = RunCli({"import", fixtures + "/refused.xlsx", "--home", FHome.Path(), "--dry-run"});
    QCOMPARE(run.ExitCode, 1);
    QCOMPARE(run.Json.value(QStringLiteral("outcome")).toString(), QStringLiteral("check-failed"));
    QStringList cells;
    for (const QJsonValue &cell : run.Json.value(QStringLiteral("preview")).toObject().value(QStringLiteral("refused")).toArray())
        cells.append(QString::number(cell.toObject().value(QStringLiteral("row")).toInt()) + cell.toObject().value(QStringLiteral("column")).toString());
    QCOMPARE(cells, (QStringList{"2D", "3H", "4J", "5G", "5U"}));
    QCOMPARE(run.Json.value(QStringLiteral("errors")).toArray().first().toString(),
             QStringLiteral("第2行 D列 学籍号 1.10101E+18 已被 Excel 改成科学计数法"));
    QCOMPARE(StudentCount(), before);

    // A file that passes: the preview, and still nothing stored.
    run = RunCli({"import", fixtures + "/platform.xls", "--home", FHome.Path(), "--dry-run"});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Json.value(QStringLiteral("outcome")).toString(), QStringLiteral("checked"));
    const QJsonObject preview = run.Json.value(QStringLiteral("preview")).toObject();
    QCOMPARE(preview.value(QStringLiteral("new")).toInt(), 6);
    QCOMPARE(preview.value(QStringLiteral("columns")).toArray().size(), 21);
    QCOMPARE(preview.value(QStringLiteral("columns")).toArray().at(20).toObject().value(QStringLiteral("field")).toString(),
             QStringLiteral("run800"));
    QCOMPARE(StudentCount(), before);

    // Without --dry-run the same file is stored.
    run = RunCli({"import", fixtures + "/platform.xls", "--home", FHome.Path()});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Json.value(QStringLiteral("students")).toInt(), 6);
    QCOMPARE(StudentCount(), before + 6);
}

void TCliImportTest::byHeadingsWithMap()
{
    TExcelObj x;
    const QStringList headings{"年级", "班号", "班级", "学号", "民族", "姓名", "性别", "出生日期", "身高cm"};
    const QStringList row{"21", "2199", "测试班", "G110101201201010077", "1", "钱七", "男", "2012-03-04", "171"};
    for (int c = 0; c < headings.size(); ++c) {
        x.SetCellValue(1, c + 1, headings.at(c));
        x.SetCellValue(2, c + 1, row.at(c));
    }
    const QString file = FHome.FilePath(QStringLiteral("map.xls"));
    x.SaveAs(file);
    TCliRun run = RunCli({"import", file, "--home", FHome.Path(), "--dry-run"});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Json.value(QStringLiteral("preview")).toObject().value(QStringLiteral("unknownColumns")).toArray(),
             QJsonArray{QStringLiteral("身高cm")});
    run = RunCli({"import", file, "--home", FHome.Path(), "--map", "身高cm=height"});
    QCOMPARE(run.ExitCode, 0);
    TDBConnection db;
    FHome.Open(db, TOpenMode::ReadOnly);
    const auto value = TSQLDB(&db).OpenSQL(QStringLiteral("Select B.ObjectValue From Stu_Main A, STU_ObjectData B Where A.Stu_ID = B.Stu_ID and A.StuNo = 'G110101201201010077' and B.Object_ID = 1"));
    QCOMPARE(value->first().first().toDouble(), 171.0);
    QCOMPARE(RunCli({"import", file, "--home", FHome.Path(), "--map", "身高cm=体温"}).ExitCode, 2);
    QCOMPARE(RunCli({"import", file, "--home", FHome.Path(), "--template", "2", "--map", "身高cm=height"}).ExitCode, 2);
}

QTEST_GUILESS_MAIN(TCliImportTest)
#include "tst_cli_import.moc"
