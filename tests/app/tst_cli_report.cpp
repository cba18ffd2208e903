// quellary-cli envir check and import, report-package and upload, end to end: the missing
// environment lines, the import of a workbook, the package's refusals and build, and the upload
// through the shipped library to a local stand-in of the platform with the settings of
// quellary.ini.

#include "support/TEnvirRecords.h"
#include "support/TTestHome.h"
#include "report/TFakePlatform.h"

#include "core/utSQLDB.h"
#include "core/utSettings.h"
#include "intake/utObjEnvirClass.h"
#include "sheets/N16ExcelObj.h"
#include "report/utReportPackage.h"
#include "report/utUpLoad.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
struct TCliRun {
    int ExitCode = -1;
    QJsonObject Json;
    QString Out;
    QString Err;
};
} // namespace

class TCliReportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void envirCheckListsTheMissing();
    void envirCheckUsage();
    void uploadAccepted();
    void uploadRefusedAnswer();
    void uploadInTheManagementEdition();
    void envirImport();
    void envirImportRefused();
    // After the upload tests, which send the package written at the start.
    void reportPackageRefused();
    void reportPackageMissingEnvironment();
    void reportPackageBuilt();
    void reportPackageInTheManagementEdition();

private:
    // Runs the program while this process's event loop serves the stand-in platform.
    TCliRun Run(const QStringList &arguments);
    void WriteSettings(bool reporting);
    QString WriteEnvirWorkbook(const QString &name, const QVector<QVariantList> &rows);

    std::unique_ptr<TTestHome> FHome;
    std::unique_ptr<TFakePlatform> FPlatform;
    QTemporaryDir FFiles;
    const QString FSecret = QStringLiteral("Cli-Secret-77");
    const QString FKey = QStringLiteral("cli-key8");
};

void TCliReportTest::initTestCase()
{
    FHome = std::make_unique<TTestHome>(4);
    FPlatform = std::make_unique<TFakePlatform>();
    const TPackageFiles files = TPackageFiles::OfSchool(FHome->Dm);
    QVERIFY(QDir().mkpath(files.Folder));
    QFile package(files.PackagePath());
    QVERIFY(package.open(QIODevice::WriteOnly));
    package.write("the package");
}

void TCliReportTest::cleanupTestCase()
{
    FPlatform.reset();
    FHome.reset();
}

TCliRun TCliReportTest::Run(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUELLARY_CLI_PATH), arguments + QStringList{QStringLiteral("--home"), FHome->Path()});
    TCliRun run;
    if (!process.waitForStarted())
        return run;
    QDeadlineTimer deadline(60000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    run.ExitCode = process.exitCode();
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Json = QJsonDocument::fromJson(run.Out.toUtf8()).object();
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void TCliReportTest::WriteSettings(bool reporting)
{
    // The home's database (the file, or the server of its quellary.ini) stays.
    TInstallSettings settings = TInstallSettings::Load(FHome->Path());
    settings.IsServer = reporting;
    settings.PlatformServer = FPlatform->HostAndPort();
    settings.PlatformSecret = FSecret;
    settings.TokenKey = FKey;
    settings.Save(FHome->Path());
}

void TCliReportTest::envirCheckListsTheMissing()
{
    TCliRun run = Run({QStringLiteral("envir"), QStringLiteral("check")});
    QCOMPARE(run.ExitCode, 1);
    QCOMPARE(run.Json.value(QStringLiteral("complete")).toBool(), false);
    const QJsonArray missing = run.Json.value(QStringLiteral("missing")).toArray();
    QVERIFY(!missing.isEmpty());
    QCOMPARE(missing.size(), MissingEnvirLines(FHome->Dm).count(QLatin1Char('\r')));
    QVERIFY(missing.first().toString().startsWith(QStringLiteral("缺少环境测试信息：年级:")));
    QVERIFY(run.Err.contains(missing.first().toString()));

    // Every class with the items of the edit window: complete.
    RecordEveryEnvirItem(FHome->Dm, FHome->Dm.CurYear);
    run = Run({QStringLiteral("envir"), QStringLiteral("check")});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Json.value(QStringLiteral("complete")).toBool(), true);
    QVERIFY(run.Json.value(QStringLiteral("missing")).toArray().isEmpty());
}

void TCliReportTest::envirCheckUsage()
{
    const TCliRun run = Run({QStringLiteral("envir"), QStringLiteral("delete")});
    QCOMPARE(run.ExitCode, 2);
    QVERIFY(run.Err.contains(QStringLiteral("envir check")));
}

void TCliReportTest::uploadAccepted()
{
    WriteSettings(true);
    FPlatform->ExpectedToken = UpLoadToken(FSecret, QStringLiteral("示例学校"), FKey);
    FPlatform->Body = QStringLiteral("{\"status\": 1, \"messages\": [\"已接收\", \"共 4 名学生\"]}").toUtf8();
    const TCliRun run = Run({QStringLiteral("upload")});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Json.value(QStringLiteral("accepted")).toBool(), true);
    QCOMPARE(run.Json.value(QStringLiteral("lines")).toArray(), (QJsonArray{QStringLiteral("已接收"), QStringLiteral("共 4 名学生")}));
    QVERIFY(run.Err.contains(QStringLiteral("上报成功！")));
    QCOMPARE(FPlatform->Fields.value(QStringLiteral("file")), QByteArray("the package"));
    // The secret and the key are read from the settings and never printed.
    for (const QString &text : {run.Out, run.Err}) {
        QVERIFY(!text.contains(FSecret));
        QVERIFY(!text.contains(FKey));
    }
}

void TCliReportTest::uploadRefusedAnswer()
{
    WriteSettings(true);
    FPlatform->ExpectedToken = QStringLiteral("SOMETHING-ELSE");
    const TCliRun run = Run({QStringLiteral("upload")});
    QCOMPARE(run.ExitCode, 1);
    QCOMPARE(run.Json.value(QStringLiteral("accepted")).toBool(), false);
    QCOMPARE(run.Json.value(QStringLiteral("lines")).toArray(), QJsonArray{QStringLiteral("令牌错误")});
}

void TCliReportTest::uploadInTheManagementEdition()
{
    WriteSettings(false);
    const int before = FPlatform->Requests;
    const TCliRun run = Run({QStringLiteral("upload")});
    QCOMPARE(run.ExitCode, 3);
    QVERIFY(run.Err.contains(QStringLiteral("当前程序是客户端，不能使用数据上报功能，请登录服务器端程序。")));
    QCOMPARE(FPlatform->Requests, before);
}

QString TCliReportTest::WriteEnvirWorkbook(const QString &name, const QVector<QVariantList> &rows)
{
    TExcelObj excel;
    const QStringList headings = {QStringLiteral("年级"), QStringLiteral("班号"), QStringLiteral("班级名"), QStringLiteral("项目名称"),
                                  QStringLiteral("测试老师"), QStringLiteral("测试时间"), QStringLiteral("测试地点"),
                                  QStringLiteral("测试器材"), QStringLiteral("测试方式")};
    for (int col = 1; col <= headings.size(); ++col)
        excel.SetCellValue(1, col, headings.at(col - 1));
    for (int row = 0; row < rows.size(); ++row) {
        excel.FormatRange(row + 2, 2, row + 2, 2, -1, -1, false, false, QStringLiteral("-1"), 0, false, false, NumberFormatText);
        for (int col = 1; col <= rows.at(row).size(); ++col)
            excel.SetCellValue(row + 2, col, rows.at(row).at(col - 1));
    }
    const QString file = QDir(FFiles.path()).filePath(name);
    excel.SaveAs(file);
    return file;
}

void TCliReportTest::envirImport()
{
    const TDataSet klass = FHome->Dm.Open(QStringLiteral("Select Class_ID, GroupNo, GroupName From Sys_GroupDefine Where StuYear = :Param0 Order by Class_ID, GroupNo"),
                                     QVariantList{FHome->Dm.CurYear});
    const QVariantList grade = {klass.Value(0, 0), klass.Value(0, 1), klass.Value(0, 2)};
    const QDate today = QDate::currentDate();
    // One key that exists (updated, keeps its ID) and one item new to the class (inserted).
    const TDataSet before = FHome->Dm.Open(QStringLiteral("Select EnvirID From Obj_Envir Where Class_ID = :Param0 and GroupNo = :Param1 and ObjectName = '身高'"),
                                      QVariantList{grade.at(0), grade.at(1)});
    QCOMPARE(before.RecordCount(), 1);
    const QString file = WriteEnvirWorkbook(QStringLiteral("环境.xls"),
                                            {grade + QVariantList{QStringLiteral("身高"), QStringLiteral("赵老师"), today, QStringLiteral("体育馆"), QStringLiteral("身高计"), 2},
                                             grade + QVariantList{QStringLiteral("新项目"), QStringLiteral("钱老师"), today, QStringLiteral("操场"), QString(), 1}});
    const int records = FHome->Dm.Open(QStringLiteral("Select Count(*) From Obj_Envir")).Value(0, 0).toInt();
    const TCliRun run = Run({QStringLiteral("envir"), QStringLiteral("import"), file});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Json.value(QStringLiteral("outcome")).toString(), QStringLiteral("imported"));
    QCOMPARE(run.Json.value(QStringLiteral("rows")).toInt(), 2);
    QVERIFY(run.Err.contains(QStringLiteral("导入完成")));
    QCOMPARE(FHome->Dm.Open(QStringLiteral("Select Count(*) From Obj_Envir")).Value(0, 0).toInt(), records + 1);
    const TDataSet after = FHome->Dm.Open(QStringLiteral("Select EnvirID, TestTeacher, TestKind From Obj_Envir Where Class_ID = :Param0 and GroupNo = :Param1 and ObjectName = '身高'"),
                                     QVariantList{grade.at(0), grade.at(1)});
    QCOMPARE(after.RecordCount(), 1);
    QCOMPARE(after.Value(0, 0), before.Value(0, 0));
    QCOMPARE(after.Value(0, 1).toString(), QStringLiteral("赵老师"));
    QCOMPARE(after.Value(0, 2).toInt(), 2);
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Envir Where ObjectName = '新项目'"));
}

void TCliReportTest::envirImportRefused()
{
    const int records = FHome->Dm.Open(QStringLiteral("Select Count(*) From Obj_Envir")).Value(0, 0).toInt();
    // Row 2: no teacher; row 3: a class that does not exist.
    const QString file = WriteEnvirWorkbook(
        QStringLiteral("错误.xls"),
        {{11, QStringLiteral("1101"), QStringLiteral("一年级(1)班"), QStringLiteral("身高"), QString(), QDate::currentDate(), QStringLiteral("操场"), QString(), 1},
         {11, QStringLiteral("9999"), QStringLiteral("没有的班"), QStringLiteral("身高"), QStringLiteral("孙老师"), QDate::currentDate(), QStringLiteral("操场"), QString(), 1}});
    TCliRun run = Run({QStringLiteral("envir"), QStringLiteral("import"), file});
    QCOMPARE(run.ExitCode, 3);
    QCOMPARE(run.Json.value(QStringLiteral("outcome")).toString(), QStringLiteral("refused"));
    QVERIFY(run.Err.contains(QStringLiteral("导入过程未完成！")));
    QVERIFY(run.Err.contains(QStringLiteral("第 2 行测试老师列有空值，数据不合法。\n")));
    QVERIFY(run.Err.contains(QStringLiteral("第 3 行年级和班号未定义，不是合法的年级、班号。")));
    QVERIFY(!run.Err.contains(QLatin1Char('\r')));
    QCOMPARE(FHome->Dm.Open(QStringLiteral("Select Count(*) From Obj_Envir")).Value(0, 0).toInt(), records);

    // A file that is no workbook, and a missing file name.
    run = Run({QStringLiteral("envir"), QStringLiteral("import"), QDir(FFiles.path()).filePath(QStringLiteral("没有.xls"))});
    QCOMPARE(run.ExitCode, 1);
    QVERIFY(!run.Err.isEmpty());
    run = Run({QStringLiteral("envir"), QStringLiteral("import")});
    QCOMPARE(run.ExitCode, 2);
}

void TCliReportTest::reportPackageRefused()
{
    WriteSettings(true);
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 80"));
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = -1 Where Stu_ID = (Select Max(Stu_ID) From Stu_Main)"));
    const TCliRun run = Run({QStringLiteral("report-package")});
    QCOMPARE(run.ExitCode, 3);
    const QString last = FHome->Dm.Open(QStringLiteral("Select StuName From Stu_Main Where Stu_ID = (Select Max(Stu_ID) From Stu_Main)"))
                             .Value(0, 0)
                             .toString();
    QCOMPARE(run.Err.trimmed(), QStringLiteral("有学生未评分，不能生成上报数据！有 1 名学生未评分：二年级 2班 ") + last + QStringLiteral("。"));
    QVERIFY(run.Out.isEmpty());
    QFile package(TPackageFiles::OfSchool(FHome->Dm).PackagePath());
    QVERIFY(package.open(QIODevice::ReadOnly));
    QCOMPARE(package.readAll(), QByteArray("the package"));
}

void TCliReportTest::reportPackageMissingEnvironment()
{
    WriteSettings(true);
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 80"));
    const TDataSet klass = FHome->Dm.Open(QStringLiteral("Select Class_ID, GroupNo From Sys_GroupDefine Where StuYear = :Param0 Order by Class_ID, GroupNo"),
                                     QVariantList{FHome->Dm.CurYear});
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Envir Where Class_ID = :Param0 and GroupNo = :Param1 and ObjectName = '体重'"),
            QVariantList{klass.Value(0, 0), klass.Value(0, 1)});
    const TCliRun run = Run({QStringLiteral("report-package")});
    QCOMPARE(run.ExitCode, 3);
    // The first class of the demonstration school, by its grade's and its own name.
    QCOMPARE(klass.Value(0, 0).toInt(), 11);
    QCOMPARE(run.Err.trimmed(), QStringLiteral("测试环境信息不完整！不能生成上报数据。\n缺少环境测试信息：年级:一年级 班级:1班 项目名称:体重"));
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Envir"));
    RecordEveryEnvirItem(FHome->Dm, FHome->Dm.CurYear);
}

void TCliReportTest::reportPackageBuilt()
{
    WriteSettings(true);
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 80"));
    const TCliRun run = Run({QStringLiteral("report-package")});
    QCOMPARE(run.ExitCode, 0);
    const TPackageFiles files = TPackageFiles::OfSchool(FHome->Dm);
    QCOMPARE(run.Json.value(QStringLiteral("package")).toString(), QDir(FHome->Path()).filePath(QStringLiteral("Up/示例学校.zip")));
    QVERIFY(run.Err.contains(QStringLiteral("生成上报文件成功。请上传文件！")));
    QCOMPARE(QDir(files.Folder).entryList(QDir::Files), QStringList{files.PackageName()});
    // The secret opens it; it is never printed.
    QProcess test;
    test.start(QStringLiteral("7zz"), {QStringLiteral("l"), QStringLiteral("-sccUTF-8"), files.PackagePath()});
    QVERIFY(test.waitForStarted());
    test.write(FSecret.toUtf8() + '\n');
    test.closeWriteChannel();
    QVERIFY(test.waitForFinished(60000));
    QCOMPARE(test.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(test.readAllStandardOutput()).count(QStringLiteral(".xls")), 5);
    for (const QString &text : {run.Out, run.Err})
        QVERIFY(!text.contains(FSecret));
}

void TCliReportTest::reportPackageInTheManagementEdition()
{
    WriteSettings(false);
    const TCliRun run = Run({QStringLiteral("report-package")});
    QCOMPARE(run.ExitCode, 3);
    QCOMPARE(run.Err.trimmed(), QStringLiteral("当前程序是客户端，不能使用数据上报功能，请登录服务器端程序。"));
}

QTEST_GUILESS_MAIN(TCliReportTest)
#include "tst_cli_report.moc"
