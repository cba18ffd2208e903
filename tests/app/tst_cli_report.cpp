// quellary-cli envir check and upload, end to end: the missing environment lines, and the
// upload through the shipped library to a local stand-in of the platform with the settings of
// quellary.ini.

#include "support/TEnvirRecords.h"
#include "support/TTestHome.h"
#include "report/TFakePlatform.h"

#include "core/utSQLDB.h"
#include "core/utSettings.h"
#include "intake/utObjEnvirClass.h"
#include "report/utReportPackage.h"
#include "report/utUpLoad.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

private:
    // Runs the program while this process's event loop serves the stand-in platform.
    TCliRun Run(const QStringList &arguments);
    void WriteSettings(bool reporting);

    std::unique_ptr<TTestHome> FHome;
    std::unique_ptr<TFakePlatform> FPlatform;
    const QString FSecret = QStringLiteral("Cli-Secret-77");
    const QString FKey = QStringLiteral("cli-key8");
};

void TCliReportTest::initTestCase()
{
    FHome = std::make_unique<TTestHome>(4);
    FPlatform = std::make_unique<TFakePlatform>();
    const TPackageFiles files = TPackageFiles::OfSchool();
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
    TInstallSettings settings;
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
    QCOMPARE(missing.size(), MissingEnvirLines().count(QLatin1Char('\r')));
    QVERIFY(missing.first().toString().startsWith(QStringLiteral("缺少环境测试信息：年级:")));
    QVERIFY(run.Err.contains(missing.first().toString()));

    // Every class with the items of the edit window: complete.
    RecordEveryEnvirItem(DM->CurYear);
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

QTEST_GUILESS_MAIN(TCliReportTest)
#include "tst_cli_report.moc"
