// The report window, headless: its controls, the build's preconditions and failure box, the
// upload's result area and buttons against a local stand-in of the platform, saving the
// result area, the edition check and the website link.

#include "support/TEnvirRecords.h"
#include "support/TTestHome.h"
#include "TFakePlatform.h"

#include "core/ui/utHintInfo.h"
#include "core/utSQLDB.h"
#include "report/ui/utDataUpLoad.h"
#include "report/utReportPackage.h"
#include "report/utUpLoad.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

// Tests run in declaration order and share one test home. Those that score students or record
// environment items undo it, so later tests again find unscored students.
class TDataUpLoadWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void controls();
    void buildRefusedByAPrecondition();
    void buildFailureRestoresTheButtons();
    void uploadAccepted();
    void uploadRefused();
    void uploadNullAnswer();
    void uploadWithoutLibrary();
    void saveResultArea();
    void managementEditionRefuses();
    void reportingEditionOpensTheWindow();
    void rightCheckedAfterTheEdition();
    void websiteLink();
    void websiteNamesEveryMissingSetting_data();
    void websiteNamesEveryMissingSetting();
    void websiteWithoutBrowser();
    void uploadNeedsABuildInThisWindow();
    void uploadNamesEveryMissingSetting();
    // Last: it replaces the package the upload tests send.
    void buildMakesThePackage();

private:
    QStringList MemoLines(const TfmDataUpLoad &window) const;
    void ExpectButtonsEnabled(const TfmDataUpLoad &window, bool uploadEnabled = true);
    // Builds the package in the window (everyone scored, every environment record), so that
    // its upload button is on; the database and the dialogs as they were.
    void BuildIn(TfmDataUpLoad &window);

    std::unique_ptr<TTestHome> FHome;
    std::unique_ptr<TFakePlatform> FPlatform;
};

void TDataUpLoadWindowTest::initTestCase()
{
    // This file is what the folder holds before any build. buildFailureRestoresTheButtons checks
    // that it survives a failed build, and uploadNeedsABuildInThisWindow checks that it alone does
    // not enable the upload.
    FHome = std::make_unique<TTestHome>(4);
    const TPackageFiles files = TPackageFiles::OfSchool(FHome->Dm);
    QVERIFY(QDir().mkpath(files.Folder));
    QFile package(files.PackagePath());
    QVERIFY(package.open(QIODevice::WriteOnly));
    package.write("package");
}

void TDataUpLoadWindowTest::cleanupTestCase()
{
    FHome.reset();
}

void TDataUpLoadWindowTest::init()
{
    // Each test starts with the configured upload library, a new platform on its own port and
    // complete platform settings, because several tests clear one or more of them.
    SetUpLoadLibraryFile(QStringLiteral(QUELLARY_FILEUPLOAD_PATH));
    FPlatform = std::make_unique<TFakePlatform>();
    FHome->Dm.PlatformSecret = QStringLiteral("Secret-9");
    FHome->Dm.TokenKey = QStringLiteral("12345678");
    FHome->Dm.PlatformServer = FPlatform->HostAndPort();
    FHome->Dm.IsServer = true;
    // The expected token is derived from the same secret and key together with the school name. A
    // request carrying that token is answered with Body; any other token gets the refusal.
    FPlatform->ExpectedToken = UpLoadToken(FHome->Dm.PlatformSecret, QStringLiteral("示例学校"), FHome->Dm.TokenKey);
    FHome->Dialogs.Reset();
}

void TDataUpLoadWindowTest::cleanup()
{
    // Restores the default archiver, library and hooks that single tests replace, and stops the
    // platform so its port is released.
    SetArchiverProgram(QString());
    SetUpLoadLibraryFile(QString());
    SetOpenUrlHook({});
    TfmHintInfo::SetSaveFileNameHook({});
    FPlatform.reset();
}

QStringList TDataUpLoadWindowTest::MemoLines(const TfmDataUpLoad &window) const
{
    const QString text = window.Memo->toPlainText();
    // Splitting an empty text would give one empty line. Returning an empty list lets tests
    // compare against no lines at all.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TDataUpLoadWindowTest::BuildIn(TfmDataUpLoad &window)
{
    // Scoring everyone and recording every environment item meets the build's preconditions. Both
    // are undone right after the click, so the next test finds unscored students and no
    // environment records.
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 80"));
    RecordEveryEnvirItem(FHome->Dm, FHome->Dm.CurYear);
    QTest::mouseClick(window.btnExportFile, Qt::LeftButton);
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = -1"));
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Envir"));
    // Only the success hint may appear. It is then cleared so the calling test sees only the hints
    // of its upload.
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("生成上报文件成功。请上传文件！")});
    QVERIFY(window.btnUpLoad->isEnabled());
    FHome->Dialogs.Reset();
}

void TDataUpLoadWindowTest::ExpectButtonsEnabled(const TfmDataUpLoad &window, bool uploadEnabled)
{
    QVERIFY(window.btnExportFile->isEnabled());
    QCOMPARE(window.btnUpLoad->isEnabled(), uploadEnabled);
    QVERIFY(window.btnCancel->isEnabled());
    // No override cursor left means any busy cursor set during the operation was removed,
    // including after a failure.
    QVERIFY(!QApplication::overrideCursor());
}

void TDataUpLoadWindowTest::controls()
{
    TfmDataUpLoad window(FHome->Dm);
    QCOMPARE(window.windowTitle(), QStringLiteral("数据上报"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lblSteps"))->text(),
             QStringLiteral("1. 点击生成上报文件，提示生成成功后，点击上传文件。\n2. 如果上传结果返回为失败，请按照提示修改对应的问题，\n"
                            "   再重新生成和上传文件。\n3. 生成上报文件前，请确认已关闭所有Office Excel，否则可能导致出现异常。"));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("btnExportFile"))->text(), QStringLiteral("生成上报文件"));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("btnUpLoad"))->text(), QStringLiteral("上传文件"));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("btnOK"))->text(), QStringLiteral("另存为"));
    QVERIFY(window.findChild<QProgressBar *>(QStringLiteral("ProgressBar")));
    QCOMPARE(window.ProgressBar->value(), 0);
    QVERIFY(window.findChild<QPlainTextEdit *>(QStringLiteral("Memo"))->isReadOnly());
    QStringList labels;
    for (QLabel *label : window.findChildren<QLabel *>())
        labels.append(label->text());
    for (const QString &caption : {QStringLiteral("第一步："), QStringLiteral("第二步："), QStringLiteral("结果：")})
        QVERIFY(labels.contains(caption));
    // Before a build in this window the upload button is off, even though a package file exists.
    ExpectButtonsEnabled(window, false);
}

void TDataUpLoadWindowTest::buildRefusedByAPrecondition()
{
    // The demonstration students are not scored.
    TfmDataUpLoad window(FHome->Dm);
    window.show();
    QTest::mouseClick(window.btnExportFile, Qt::LeftButton);
    // Exactly one hint, the refusal: it starts with the unscored count and the first student's
    // class.
    QCOMPARE(FHome->Dialogs.Hints.size(), 1);
    // Counted and named, the first in the first class.
    QVERIFY2(FHome->Dialogs.Hints.first().startsWith(QStringLiteral("有学生未评分，不能生成上报数据！有 4 名学生未评分：一年级 1班 ")),
             qPrintable(FHome->Dialogs.Hints.first()));
    ExpectButtonsEnabled(window, false);
}

void TDataUpLoadWindowTest::buildFailureRestoresTheButtons()
{
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 80"));
    RecordEveryEnvirItem(FHome->Dm, FHome->Dm.CurYear);
    // The workbooks are written; the archiver cannot be started.
    SetArchiverProgram(QDir(FHome->Path()).filePath(QStringLiteral("no-such-7zz")));
    TfmDataUpLoad window(FHome->Dm);
    window.show();
    QTest::mouseClick(window.btnExportFile, Qt::LeftButton);
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = -1"));
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Envir"));
    // The archive step says why, then the build.
    QCOMPARE(FHome->Dialogs.Hints.size(), 2);
    QVERIFY2(FHome->Dialogs.Hints.at(0).startsWith(QStringLiteral("压缩上报文件时发生错误。\r提示: ")),
             qPrintable(FHome->Dialogs.Hints.at(0)));
    QVERIFY2(FHome->Dialogs.Hints.at(1).startsWith(QStringLiteral("生成上报文件时发生错误。\r提示: ")),
             qPrintable(FHome->Dialogs.Hints.at(1)));
    // Export stays available for a retry, and upload stays off after the failure.
    ExpectButtonsEnabled(window, false);
    // The last good package is still there.
    QFile package(TPackageFiles::OfSchool(FHome->Dm).PackagePath());
    QVERIFY(package.open(QIODevice::ReadOnly));
    QCOMPARE(package.readAll(), QByteArray("package"));
}

void TDataUpLoadWindowTest::buildMakesThePackage()
{
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 80"));
    RecordEveryEnvirItem(FHome->Dm, FHome->Dm.CurYear);
    const TPackageFiles files = TPackageFiles::OfSchool(FHome->Dm);
    TfmDataUpLoad window(FHome->Dm);
    window.show();
    QTest::mouseClick(window.btnExportFile, Qt::LeftButton);
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = -1"));
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Envir"));
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("生成上报文件成功。请上传文件！")});
    // Built once; uploaded next.
    QVERIFY(!window.btnExportFile->isEnabled());
    QVERIFY(window.btnUpLoad->isEnabled());
    QCOMPARE(window.ProgressBar->value(), window.ProgressBar->maximum());
    // Only the package stays in the folder, and it opens with the secret.
    QCOMPARE(QDir(files.Folder).entryList(QDir::Files), QStringList{files.PackageName()});
    QProcess test;
    // 7zz t tests the archive. The secret is written to its standard input for the password, and
    // the test waits up to 60 seconds for exit code 0.
    test.start(QStringLiteral("7zz"), {QStringLiteral("t"), files.PackagePath()});
    QVERIFY(test.waitForStarted());
    test.write(FHome->Dm.PlatformSecret.toUtf8() + '\n');
    test.closeWriteChannel();
    QVERIFY(test.waitForFinished(60000));
    QCOMPARE(test.exitCode(), 0);
}

void TDataUpLoadWindowTest::uploadAccepted()
{
    FPlatform->Body = QStringLiteral("{\"status\": 1, \"messages\": [\"上报成功\", \"共 4 名学生\"]}").toUtf8();
    TfmDataUpLoad window(FHome->Dm);
    window.show();
    BuildIn(window);
    // The earlier text in the result area must be replaced, not appended to: afterwards it holds
    // exactly the two platform messages.
    window.Memo->setPlainText(QStringLiteral("上次的结果"));
    QTest::mouseClick(window.btnUpLoad, Qt::LeftButton);
    // Status 1 shows one success hint, lists the messages line by line and makes exactly one
    // request to the platform.
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("上报成功！")});
    QCOMPARE(MemoLines(window), (QStringList{QStringLiteral("上报成功"), QStringLiteral("共 4 名学生")}));
    QCOMPARE(FPlatform->Requests, 1);
    ExpectButtonsEnabled(window);
}

void TDataUpLoadWindowTest::uploadRefused()
{
    FPlatform->Body = QStringLiteral("{\"status\": 0, \"messages\": [\"第一条原因\", \"第二条原因\"]}").toUtf8();
    TfmDataUpLoad window(FHome->Dm);
    window.show();
    BuildIn(window);
    QTest::mouseClick(window.btnUpLoad, Qt::LeftButton);
    // Status 0 shows no hint. The reasons appear only in the result area, and both buttons stay
    // enabled for another try.
    QVERIFY(FHome->Dialogs.Hints.isEmpty());
    QCOMPARE(MemoLines(window), (QStringList{QStringLiteral("第一条原因"), QStringLiteral("第二条原因")}));
    ExpectButtonsEnabled(window);
}

void TDataUpLoadWindowTest::uploadNullAnswer()
{
    FPlatform->Body = QByteArray();
    TfmDataUpLoad window(FHome->Dm);
    window.show();
    BuildIn(window);
    QTest::mouseClick(window.btnUpLoad, Qt::LeftButton);
    // An empty answer body is reported as a failed upload in the result area, not as a hint.
    QCOMPARE(MemoLines(window), QStringList{QStringLiteral("数据上传结果：失败，返回结果为空!")});
    QVERIFY(FHome->Dialogs.Hints.isEmpty());
    ExpectButtonsEnabled(window);
}

void TDataUpLoadWindowTest::uploadWithoutLibrary()
{
    // Pointing the library setting at a file that does not exist makes the upload fail before any
    // request is sent.
    SetUpLoadLibraryFile(QDir(FHome->Path()).filePath(QStringLiteral("FileUpLoad")));
    TfmDataUpLoad window(FHome->Dm);
    window.show();
    BuildIn(window);
    QTest::mouseClick(window.btnUpLoad, Qt::LeftButton);
    QCOMPARE(MemoLines(window).size(), 1);
    QVERIFY(MemoLines(window).first().startsWith(QStringLiteral("数据上传结果：失败，无法加载上传组件 FileUpLoad")));
    QCOMPARE(FPlatform->Requests, 0);
    ExpectButtonsEnabled(window);
}

void TDataUpLoadWindowTest::saveResultArea()
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("结果.txt"));
    // The save-file hook returns a fixed path instead of asking. The saved text ends with a
    // newline after its last line, and the window stays open.
    TfmHintInfo::SetSaveFileNameHook([file](QWidget *) { return file; });
    TfmDataUpLoad window(FHome->Dm);
    window.show();
    window.Memo->setPlainText(QStringLiteral("第一行\n第二行"));
    QTest::mouseClick(window.btnOK, Qt::LeftButton);
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), QStringLiteral("第一行\n第二行\n"));
    QVERIFY(window.isVisible());
}

void TDataUpLoadWindowTest::managementEditionRefuses()
{
    FHome->Dm.IsServer = false;
    ShowDataUpLoad(FHome->Dm, nullptr);
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("当前程序是客户端，不能使用数据上报功能，请登录服务器端程序。")});
}

void TDataUpLoadWindowTest::reportingEditionOpensTheWindow()
{
    QString shown;
    // The zero-delay timer fires inside the modal window's event loop, records its title and
    // closes it, so ShowDataUpLoad returns and the test can go on.
    QTimer::singleShot(0, this, [&shown] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            shown = modal->windowTitle();
            modal->close();
        }
    });
    ShowDataUpLoad(FHome->Dm, nullptr);
    QCOMPARE(shown, QStringLiteral("数据上报"));
    QVERIFY(FHome->Dialogs.Hints.isEmpty());
}

void TDataUpLoadWindowTest::rightCheckedAfterTheEdition()
{
    // User 1 holds no function right.
    FHome->Dm.UserID = 1;
    // As a client, only the edition hint is given, so the edition is checked before the right. As
    // the server, the missing right is reported.
    FHome->Dm.IsServer = false;
    ShowDataUpLoad(FHome->Dm, nullptr);
    FHome->Dm.IsServer = true;
    ShowDataUpLoad(FHome->Dm, nullptr);
    // UserID is reset before the comparison, so a failed QCOMPARE, which returns at once, does not
    // leave user 1 for later tests.
    FHome->Dm.UserID = 0;
    QCOMPARE(FHome->Dialogs.Hints, (QStringList{QStringLiteral("当前程序是客户端，不能使用数据上报功能，请登录服务器端程序。"),
                                                QStringLiteral("当前用户没有操作此功能的权限！")}));
}

void TDataUpLoadWindowTest::websiteLink()
{
    QList<QUrl> opened;
    SetOpenUrlHook([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    // The opened address is built from the server and the website token of secret and key. With
    // the server cleared, nothing is opened and the hint names only Server.
    FHome->Dm.PlatformServer = QStringLiteral("platform.example.cn");
    OpenPlatformWebsite(FHome->Dm);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().toString(), QStringLiteral("http://platform.example.cn/KALDOR2/login/loginAction!toEnKey.action?vertify=")
                                            + WebsiteToken(FHome->Dm.PlatformSecret, FHome->Dm.TokenKey));
    FHome->Dm.PlatformServer.clear();
    OpenPlatformWebsite(FHome->Dm);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("quellary.ini 的 [Platform] 中未设置：服务器地址（Server）。")});
}

void TDataUpLoadWindowTest::websiteNamesEveryMissingSetting_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("secret");
    QTest::addColumn<bool>("key");
    QTest::addColumn<QString>("named");
    // The hint lists the missing settings in a fixed order, secret then key then server, joined
    // with the ideographic comma.
    QTest::newRow("secret") << true << false << true << QStringLiteral("平台密钥（PlatformSecret）");
    QTest::newRow("key") << true << true << false << QStringLiteral("令牌密钥（TokenKey）");
    QTest::newRow("secret and server")
        << false << false << true << QStringLiteral("平台密钥（PlatformSecret）、服务器地址（Server）");
    QTest::newRow("all three") << false << false << false
                               << QStringLiteral("平台密钥（PlatformSecret）、令牌密钥（TokenKey）、服务器地址（Server）");
}

void TDataUpLoadWindowTest::websiteNamesEveryMissingSetting()
{
    QFETCH(bool, server);
    QFETCH(bool, secret);
    QFETCH(bool, key);
    QFETCH(QString, named);
    int opened = 0;
    // The hook would count any open, so opened staying at 0 shows the browser was never asked. The
    // cleared settings come back in init.
    SetOpenUrlHook([&opened](const QUrl &) { return ++opened > 0; });
    if (!server)
        FHome->Dm.PlatformServer.clear();
    if (!secret)
        FHome->Dm.PlatformSecret.clear();
    if (!key)
        FHome->Dm.TokenKey.clear();
    OpenPlatformWebsite(FHome->Dm);
    QCOMPARE(opened, 0);
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("quellary.ini 的 [Platform] 中未设置：") + named + QStringLiteral("。")});
}

void TDataUpLoadWindowTest::websiteWithoutBrowser()
{
    // A hook returning false, as when no browser can start, gets its own hint.
    SetOpenUrlHook([](const QUrl &) { return false; });
    FHome->Dm.PlatformServer = QStringLiteral("platform.example.cn");
    OpenPlatformWebsite(FHome->Dm);
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("无法启动浏览器打开国家平台网站。请安装浏览器并设为默认浏览器后再试。")});
}

void TDataUpLoadWindowTest::uploadNeedsABuildInThisWindow()
{
    // A package from before (the one the folder holds) is not offered for upload.
    TfmDataUpLoad window(FHome->Dm);
    window.show();
    QVERIFY(!window.btnUpLoad->isEnabled());
    // Clicking the disabled button sends nothing to the platform.
    QTest::mouseClick(window.btnUpLoad, Qt::LeftButton);
    QCOMPARE(FPlatform->Requests, 0);
    // A build that fails leaves it off.
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 80"));
    RecordEveryEnvirItem(FHome->Dm, FHome->Dm.CurYear);
    SetArchiverProgram(QDir(FHome->Path()).filePath(QStringLiteral("no-such-7zz")));
    QTest::mouseClick(window.btnExportFile, Qt::LeftButton);
    // The default archiver is restored at once so that the later BuildIn can pack.
    SetArchiverProgram(QString());
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = -1"));
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Envir"));
    QVERIFY(!window.btnUpLoad->isEnabled());
    FHome->Dialogs.Reset();
    // A build that succeeds turns it on.
    BuildIn(window);
    FPlatform->Body = QStringLiteral("{\"status\": 1, \"messages\": [\"上报成功\"]}").toUtf8();
    QTest::mouseClick(window.btnUpLoad, Qt::LeftButton);
    QCOMPARE(FPlatform->Requests, 1);
}

void TDataUpLoadWindowTest::uploadNamesEveryMissingSetting()
{
    TfmDataUpLoad window(FHome->Dm);
    window.show();
    BuildIn(window);
    // Settings cleared after the build stop the upload itself: the result area names both, and no
    // request is sent.
    FHome->Dm.PlatformSecret.clear();
    FHome->Dm.TokenKey.clear();
    QTest::mouseClick(window.btnUpLoad, Qt::LeftButton);
    QCOMPARE(MemoLines(window), QStringList{QStringLiteral("数据上传结果：失败，quellary.ini 的 [Platform] 中未设置：平台密钥（PlatformSecret）、令牌密钥（TokenKey）。")});
    QCOMPARE(FPlatform->Requests, 0);
}

QTEST_MAIN(TDataUpLoadWindowTest)
#include "tst_datauploadwindow.moc"
