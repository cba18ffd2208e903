// The upload through the shipped upload library against a local stand-in of the platform, the
// answers that drive the result area, a missing library, and the website address.

#include "support/TTestHome.h"
#include "TFakePlatform.h"

#include "core/utErrors.h"
#include "core/utSQLDB.h"
#include "report/utReportPackage.h"
#include "report/utUpLoad.h"
#include "utVersion.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QtTest>

#include <memory>

// Runs RunUpLoad against a TFakePlatform listening locally, then checks both the outcome it
// returns and what the platform received. initTestCase writes the package file once for the whole
// run. Before each test, init points the upload at the library path fixed at build time and starts
// a fresh platform that expects the token UpLoadToken derives from the secret, school code and
// key. It also copies those same settings and the platform's address into FHome->Dm, so each test
// starts from a request the platform accepts. Each test then changes one input (answer body, HTTP
// status, a setting, the library or the package) and checks the outcome lines and the success
// hint.
class TUpLoadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void acceptedWithTwoTexts();
    void refusedWithTwoTexts();
    void nullAnswer_data();
    void nullAnswer();
    void wrongTokenRefusedByThePlatform();
    void failures_data();
    void failures();
    void noLibrary();
    void libraryWithoutTheCall();
    void lastCharNulRefused();
    void websiteAddress();

private:
    // Created once in initTestCase and shared by every test, so edits a test makes to Dm or the
    // package outlive it unless init rewrites them; init restores only the secret, key and server.
    std::unique_ptr<TTestHome> FHome;
    // Rebuilt by init for each test; a test may destroy it early, and cleanup's reset of an
    // already empty pointer does nothing.
    std::unique_ptr<TFakePlatform> FPlatform;
    // The exact bytes written as the package, compared with the file field the platform received.
    QByteArray FPackage;
    // The same secret and key go into Dm and into the expected token; tests also check that
    // neither appears in a request field or an error line.
    const QString FSecret = QStringLiteral("Tc-Secret-2025");
    const QString FKey = QStringLiteral("K8y#4f2a");
};

// Creates the package folder derived from the session before writing the file; the content is a
// short prefix plus 5000 filler bytes, enough for a byte-for-byte comparison of the uploaded
// field.
void TUpLoadTest::initTestCase()
{
    FHome = std::make_unique<TTestHome>();
    const TPackageFiles files = TPackageFiles::OfSchool(FHome->Dm);
    QVERIFY(QDir().mkpath(files.Folder));
    FPackage = QByteArray("7z package ") + QByteArray(5000, '\x5a');
    QFile package(files.PackagePath());
    QVERIFY(package.open(QIODevice::WriteOnly));
    package.write(FPackage);
}

void TUpLoadTest::cleanupTestCase()
{
    FHome.reset();
}

// The expected token is built from the values written into Dm just below, so changing any one of
// them in a test makes the token the upload sends differ from the one the platform expects.
void TUpLoadTest::init()
{
    SetUpLoadLibraryFile(QStringLiteral(QUELLARY_FILEUPLOAD_PATH));
    FPlatform = std::make_unique<TFakePlatform>();
    FPlatform->ExpectedToken = UpLoadToken(FSecret, QStringLiteral("示例学校"), FKey);
    FHome->Dm.PlatformSecret = FSecret;
    FHome->Dm.TokenKey = FKey;
    FHome->Dm.PlatformServer = FPlatform->HostAndPort();
    // Dialogs records hints shown during an upload; clearing it keeps one test's success hint out
    // of the next test's empty-hint checks.
    FHome->Dialogs.Reset();
}

void TUpLoadTest::cleanup()
{
    // Clears any path a test set for itself, as noLibrary and libraryWithoutTheCall do, before the
    // next init sets the build-time path again.
    SetUpLoadLibraryFile(QString());
    FPlatform.reset();
}

void TUpLoadTest::acceptedWithTwoTexts()
{
    // Status 1 means accepted: the messages become the outcome lines in their order, and exactly
    // one success hint is shown.
    FPlatform->Body = QStringLiteral("{\"status\": 1, \"messages\": [\"上报成功：学生 6 人\", \"请登录网站核对数据\"]}").toUtf8();
    const TUpLoadOutcome outcome = RunUpLoad(FHome->Dm);
    QVERIFY(outcome.Accepted);
    QCOMPARE(outcome.Lines, (QStringList{QStringLiteral("上报成功：学生 6 人"), QStringLiteral("请登录网站核对数据")}));
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("上报成功！")});

    // What reached the platform: one POST with the code, the token and the package.
    QCOMPARE(FPlatform->Requests, 1);
    QCOMPARE(FPlatform->Method, QByteArray("POST"));
    QCOMPARE(FPlatform->Path, QByteArray("/KALDOR2/upload/stuWebService.action"));
    QCOMPARE(QString::fromUtf8(FPlatform->Fields.value(QStringLiteral("schoolCode"))), QStringLiteral("示例学校"));
    // The token field must equal the token init computed, which shows the request was built from
    // Dm's secret, school code and key.
    QCOMPARE(QString::fromLatin1(FPlatform->Fields.value(QStringLiteral("token"))), FPlatform->ExpectedToken);
    QCOMPARE(FPlatform->Fields.value(QStringLiteral("file")), FPackage);
    // The uploaded file name is the school code with a .zip suffix.
    QCOMPARE(FPlatform->FileName, QStringLiteral("示例学校.zip"));
    // The program and its version travel with the package.
    QCOMPARE(FPlatform->UserAgent, QByteArray("Quellary/" QUELLARY_VERSION));
    // The secret itself never travels.
    QVERIFY(!FPlatform->Path.contains(FSecret.toUtf8()));
    // Checks every form field, not only the token, for the raw secret.
    for (const QByteArray &field : FPlatform->Fields)
        QVERIFY(!field.contains(FSecret.toUtf8()));
}

void TUpLoadTest::refusedWithTwoTexts()
{
    // Status 0 means refused: the messages still become the lines, but no hint is shown.
    FPlatform->Body = QStringLiteral("{\"status\": 0, \"messages\": [\"学籍号 0001 重复\", \"测试环境信息缺少 50米跑\"]}").toUtf8();
    const TUpLoadOutcome outcome = RunUpLoad(FHome->Dm);
    QVERIFY(!outcome.Accepted);
    QCOMPARE(outcome.Lines, (QStringList{QStringLiteral("学籍号 0001 重复"), QStringLiteral("测试环境信息缺少 50米跑")}));
    QVERIFY(FHome->Dialogs.Hints.isEmpty());
}

void TUpLoadTest::nullAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    // An empty body and a JSON null with surrounding whitespace count alike as no answer and give
    // the same single line.
    QTest::newRow("empty body") << QByteArray();
    QTest::newRow("JSON null") << QByteArray(" null\n");
}

void TUpLoadTest::nullAnswer()
{
    QFETCH(QByteArray, body);
    FPlatform->Body = body;
    const TUpLoadOutcome outcome = RunUpLoad(FHome->Dm);
    QVERIFY(!outcome.Accepted);
    QCOMPARE(outcome.Lines, QStringList{QStringLiteral("数据上传结果：失败，返回结果为空!")});
    QVERIFY(FHome->Dialogs.Hints.isEmpty());
}

void TUpLoadTest::wrongTokenRefusedByThePlatform()
{
    // This body alone would be accepted, but the key no longer matches the one behind
    // ExpectedToken, so the platform's token error becomes the only line.
    FPlatform->Body = QByteArray("{\"status\": 1, \"messages\": []}");
    FHome->Dm.TokenKey = QStringLiteral("otherkey");
    const TUpLoadOutcome outcome = RunUpLoad(FHome->Dm);
    QVERIFY(!outcome.Accepted);
    QCOMPARE(outcome.Lines, QStringList{QStringLiteral("令牌错误")});
}

void TUpLoadTest::failures_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("line");
    // Each row names a situation set up in failures and the start of the one line it must give;
    // only a prefix is compared, because some lines go on with detail, such as the connection
    // error or the file path.
    QTest::newRow("HTTP error") << "http500" << "数据上传结果：失败，国家平台返回 HTTP 500。";
    QTest::newRow("unreadable answer") << "html" << "数据上传结果：失败，平台返回的结果无法识别。";
    QTest::newRow("no status") << "nostatus" << "数据上传结果：失败，平台返回的结果无法识别。";
    QTest::newRow("nobody listening") << "closed" << "数据上传结果：失败，无法连接国家平台（";
    QTest::newRow("no server set") << "noserver" << "数据上传结果：失败，quellary.ini 的 [Platform] 中未设置：服务器地址（Server）。";
    QTest::newRow("no secret") << "nosecret" << "数据上传结果：失败，quellary.ini 的 [Platform] 中未设置：平台密钥（PlatformSecret）。";
    QTest::newRow("no key") << "nokey" << "数据上传结果：失败，quellary.ini 的 [Platform] 中未设置：令牌密钥（TokenKey）。";
    QTest::newRow("no package") << "nopackage" << "数据上传结果：失败，无法读取上报文件 ";
}

void TUpLoadTest::failures()
{
    QFETCH(QString, situation);
    QFETCH(QString, line);
    // Starts from an accepting body, so only the situation set below can make the upload fail.
    FPlatform->Body = QByteArray("{\"status\": 1, \"messages\": [\"ok\"]}");
    const QString package = TPackageFiles::OfSchool(FHome->Dm).PackagePath();
    if (situation == QStringLiteral("http500"))
        FPlatform->Status = 500;
    if (situation == QStringLiteral("html"))
        FPlatform->Body = QByteArray("<html>gateway</html>");
    if (situation == QStringLiteral("nostatus"))
        FPlatform->Body = QByteArray("{\"messages\": [\"x\"]}");
    // Starts a platform only to obtain an address, stores that address, then destroys the platform
    // so nothing listens there during the upload.
    if (situation == QStringLiteral("closed")) {
        FPlatform.reset();
        FPlatform = std::make_unique<TFakePlatform>();
        FHome->Dm.PlatformServer = FPlatform->HostAndPort();
        FPlatform.reset();
    }
    if (situation == QStringLiteral("noserver"))
        FHome->Dm.PlatformServer.clear();
    if (situation == QStringLiteral("nosecret"))
        FHome->Dm.PlatformSecret.clear();
    if (situation == QStringLiteral("nokey"))
        FHome->Dm.TokenKey.clear();
    // Moves the package aside instead of deleting it, because initTestCase writes it only once for
    // the whole run.
    if (situation == QStringLiteral("nopackage"))
        QVERIFY(QFile::rename(package, package + QStringLiteral(".away")));

    const TUpLoadOutcome outcome = RunUpLoad(FHome->Dm);
    // Restored before any check, since a failing QVERIFY returns at once and would leave the
    // package missing for later tests.
    if (situation == QStringLiteral("nopackage"))
        QVERIFY(QFile::rename(package + QStringLiteral(".away"), package));
    QVERIFY(!outcome.Accepted);
    QCOMPARE(outcome.Lines.size(), 1);
    // QVERIFY2 prints the actual line on failure, which shows whatever follows the prefix.
    QVERIFY2(outcome.Lines.first().startsWith(line), qPrintable(outcome.Lines.first()));
    // Error lines must not echo the secret or the key, not even the missing-setting lines, which
    // name those settings.
    QVERIFY(!outcome.Lines.first().contains(FSecret));
    QVERIFY(!outcome.Lines.first().contains(FKey));
    QVERIFY(FHome->Dialogs.Hints.isEmpty());
}

void TUpLoadTest::noLibrary()
{
    // No library exists at this path in the home folder; the line names the file and adds detail
    // after the opening parenthesis, and the request count of zero shows nothing was sent.
    SetUpLoadLibraryFile(QDir(FHome->Path()).filePath(QStringLiteral("FileUpLoad")));
    const TUpLoadOutcome outcome = RunUpLoad(FHome->Dm);
    QVERIFY(!outcome.Accepted);
    QCOMPARE(outcome.Lines.size(), 1);
    QVERIFY2(outcome.Lines.first().startsWith(QStringLiteral("数据上传结果：失败，无法加载上传组件 FileUpLoad（")),
             qPrintable(outcome.Lines.first()));
    QCOMPARE(FPlatform->Requests, 0);
}

void TUpLoadTest::libraryWithoutTheCall()
{
    // A library that loads but is not an upload library.
    SetUpLoadLibraryFile(QDir(QLibraryInfo::path(QLibraryInfo::LibrariesPath)).filePath(QStringLiteral("libQt6Core.so.6")));
    // The failure line puts the library path between a fixed opening and an ending that names the
    // missing CallStuWebService entry point.
    const TUpLoadOutcome outcome = RunUpLoad(FHome->Dm);
    QCOMPARE(outcome.Lines.size(), 1);
    QVERIFY2(outcome.Lines.first().startsWith(QStringLiteral("数据上传结果：失败，上传组件 ")), qPrintable(outcome.Lines.first()));
    QVERIFY(outcome.Lines.first().endsWith(QStringLiteral(" 中没有 CallStuWebService。")));
}

void TUpLoadTest::lastCharNulRefused()
{
    // The school code ends the plaintext; a NUL there refuses the token.
    const QVariantList nulName{QStringLiteral("示例学校") + QChar(0)};
    // On a server database the update itself throws, so reopening still gives the unchanged name;
    // only on a local database is the NUL stored and the upload actually attempted.
    if (FHome->OnServer()) {
        // The server keeps no NUL in a text: such a school code is never stored, nor cut short.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, FHome->Dm.Exec(QStringLiteral("Update Info Set XName = :Param0"), nulName));
        FHome->Dm.OpenSchool();
        QCOMPARE(FHome->Dm.SchoolName(), QStringLiteral("示例学校"));
    } else {
        // The name is restored and the school reopened before any check, because the home is
        // shared and a failed check would return early with the NUL name left in place.
        FHome->Dm.Exec(QStringLiteral("Update Info Set XName = :Param0"), nulName);
        FHome->Dm.OpenSchool();
        const TUpLoadOutcome outcome = RunUpLoad(FHome->Dm);
        FHome->Dm.Exec(QStringLiteral("Update Info Set XName = :Param0"), QVariantList{QStringLiteral("示例学校")});
        FHome->Dm.OpenSchool();
        QCOMPARE(outcome.Lines.size(), 1);
        // A NUL cannot stand in the package's file name either, which is refused first.
        QVERIFY2(outcome.Lines.first().startsWith(QStringLiteral("学校代码")), qPrintable(outcome.Lines.first()));
    }
    // In both branches nothing reaches the platform.
    QCOMPARE(FPlatform->Requests, 0);
    try {
        // Calls UpLoadToken directly to pin down the exception type and message for a plaintext
        // ending in NUL.
        UpLoadToken(FSecret, QStringLiteral("4401") + QChar(0), FKey);
        QFAIL("a plaintext ending in NUL was enciphered");
    } catch (const EConvertError &e) {
        QCOMPARE(e.Message(), QStringLiteral("Error: the last char is NULL char."));
    }
    // The website token of a secret that ends in NUL is refused the same way.
    FHome->Dm.PlatformSecret = FSecret + QChar(0);
    // The session form builds its token from the secret, so a NUL at the end throws as well; the
    // secret stays changed until the next init restores it.
    QVERIFY_THROWS_EXCEPTION(EConvertError, WebsiteLoginUrl(FHome->Dm));
}

void TUpLoadTest::websiteAddress()
{
    // WebsiteToken uses only the secret and key; its 32 characters are 16 bytes at two characters
    // each, matching the 14-character secret plus padding.
    const QString token = WebsiteToken(FSecret, FKey);
    QCOMPARE(token.size(), 16 * 2);   // 14 bytes of text and 2 of padding
    QCOMPARE(WebsiteLoginUrl(QStringLiteral("platform.example.cn"), FSecret, FKey).toString(),
             QStringLiteral("http://platform.example.cn/KALDOR2/login/loginAction!toEnKey.action?vertify=") + token);
    QCOMPARE(WebsiteLoginUrl(QStringLiteral("https://platform.example.cn:8443/"), FSecret, FKey).toString(),
             QStringLiteral("https://platform.example.cn:8443/KALDOR2/login/loginAction!toEnKey.action?vertify=") + token);
    // An empty server or an ftp scheme gives an empty URL rather than an exception.
    QVERIFY(WebsiteLoginUrl(QString(), FSecret, FKey).isEmpty());
    QVERIFY(WebsiteLoginUrl(QStringLiteral("ftp://x"), FSecret, FKey).isEmpty());
    FHome->Dm.PlatformServer = QStringLiteral("platform.example.cn");
    // The session form reads server, secret and key from Dm and matches the explicit form; with
    // the key cleared it throws EConvertError instead of returning empty.
    QCOMPARE(WebsiteLoginUrl(FHome->Dm), WebsiteLoginUrl(QStringLiteral("platform.example.cn"), FSecret, FKey));
    FHome->Dm.TokenKey.clear();
    QVERIFY_THROWS_EXCEPTION(EConvertError, WebsiteLoginUrl(FHome->Dm));
}

QTEST_GUILESS_MAIN(TUpLoadTest)
#include "tst_upload.moc"
