// The update page: reading its entries, the version comparison, fetching it over HTTP (with a
// server that answers, none at all, and one that never answers), its place in the login, and the
// version hint window.

#include "TLocalHttpServer.h"
#include "support/TTestHome.h"

#include "core/ui/utVersionUpdateHint.h"
#include "core/utLoginCore.h"
#include "core/utVersionHint.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Registers the vector type with the meta-type system, so that QTest::addColumn and QFETCH can
// store and read whole entry lists as one column of the data table.
Q_DECLARE_METATYPE(QVector<TUpdateEntry>)

namespace {
// Builds an entry from its fields in the order version, build code, address, which is the order
// the aggregate initialiser fills them in.
TUpdateEntry Entry(const QString &version, const QString &build, const QString &address)
{
    return TUpdateEntry{version, build, address};
}

QString Describe(const QVector<TUpdateEntry> &list)
{
    QStringList parts;
    for (const TUpdateEntry &e : list)
        parts << QStringLiteral("[%1|%2|%3]").arg(e.Version, e.BuildCode, e.Address);
    return parts.join(QLatin1Char(' '));
}
} // namespace

class TestVersionHint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void parseEntries_data();
    void parseEntries();
    void newestOfBuildCode();
    void newerVersion_data();
    void newerVersion();
    void updatePageUrl_data();
    void updatePageUrl();
    void openableAddress_data();
    void openableAddress();

    void fetchFromServer_data();
    void fetchFromServer();
    void fetchFailures_data();
    void fetchFailures();
    void noServerConfiguredAsksNothing();
    void fetchReplacesEarlierEntries();

    void loginGoesOnWhenPageCannotBeRead_data();
    void loginGoesOnWhenPageCannotBeRead();
    void loginEndsOnNewerVersion();

    void hintWindow();
    void hintWindowAddressNotLinkedUnlessWeb_data();
    void hintWindowAddressNotLinkedUnlessWeb();

private:
    // Holds the user-scope settings files for the whole run; it lives as long as the test object,
    // and QTemporaryDir removes it when destroyed.
    QTemporaryDir FSettingsDir;
};

void TestVersionHint::initTestCase()
{
    // Test mode sends QStandardPaths lookups to test locations, so the run never reads or writes
    // the user's real application folders.
    QStandardPaths::setTestModeEnabled(true);
    // Both the native and the INI user-scope formats are pointed at the temporary folder, since
    // code under test may open settings in either format.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FSettingsDir.path());
}

void TestVersionHint::init()
{
    // init runs before every test function and every data row, so emptying this
    // organisation/application store keeps a value written in one case from changing the next.
    QSettings(QStringLiteral("Pelvora"), QStringLiteral("V3.0")).clear();
}

void TestVersionHint::parseEntries_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QVector<TUpdateEntry>>("entries");

    QTest::newRow("one entry") << QStringLiteral("3.1|00000|http://x.cn/a.zip")
                               << QVector<TUpdateEntry>{Entry("3.1", "00000", "http://x.cn/a.zip")};
    QTest::newRow("crlf lines") << QStringLiteral("3.1|00000|http://a\r\n3.2|12345|http://b\r\n")
                                << QVector<TUpdateEntry>{Entry("3.1", "00000", "http://a"), Entry("3.2", "12345", "http://b")};
    // Lines that are empty or hold only spaces or a tab produce no entry, and a missing final line
    // break is not needed.
    QTest::newRow("blank lines skipped")
        << QStringLiteral("\n3.1|00000|http://a\n\n   \n\t\n3.2|12345|http://b\n\n")
        << QVector<TUpdateEntry>{Entry("3.1", "00000", "http://a"), Entry("3.2", "12345", "http://b")};
    // Only the first two bars split a line, so a bar inside the address stays part of it.
    QTest::newRow("address keeps later bars") << QStringLiteral("3.1|00000|http://a/?x=1|2")
                                              << QVector<TUpdateEntry>{Entry("3.1", "00000", "http://a/?x=1|2")};
    // With no bar at all, the whole line becomes the address and the version and build code are
    // empty.
    QTest::newRow("no bar: all address") << QStringLiteral("http://only.address")
                                         << QVector<TUpdateEntry>{Entry("", "", "http://only.address")};
    QTest::newRow("one bar: no address") << QStringLiteral("3.1|00000")
                                         << QVector<TUpdateEntry>{Entry("3.1", "00000", "")};
    // "||" is not a blank line, so it still yields one entry whose three fields are all empty.
    QTest::newRow("empty fields") << QStringLiteral("||") << QVector<TUpdateEntry>{Entry("", "", "")};
    QTest::newRow("empty page") << QString() << QVector<TUpdateEntry>{};
}

void TestVersionHint::parseEntries()
{
    QFETCH(QString, page);
    QFETCH(QVector<TUpdateEntry>, entries);
    const QVector<TUpdateEntry> parsed = ParseUpdateList(page);
    // The sizes are compared first, so a wrong entry count fails with a plain count before the
    // longer text comparison.
    QCOMPARE(parsed.size(), entries.size());
    QCOMPARE(Describe(parsed), Describe(entries));
}

// The first entry whose build code matches wins, not the highest version: for 00000, 3.5 is chosen
// over the later 3.9. An unknown build code gives a null string from both lookups.
void TestVersionHint::newestOfBuildCode()
{
    const QVector<TUpdateEntry> list = ParseUpdateList(
        QStringLiteral("4.0|12345|http://maker\n3.5|00000|http://first\n3.9|00000|http://second\n"));
    QCOMPARE(NewestVersion(list, QStringLiteral("00000")), QStringLiteral("3.5"));
    QCOMPARE(DownloadAddress(list, QStringLiteral("00000")), QStringLiteral("http://first"));
    QCOMPARE(NewestVersion(list, QStringLiteral("12345")), QStringLiteral("4.0"));
    QCOMPARE(NewestVersion(list, QStringLiteral("99999")), QString());
    QCOMPARE(DownloadAddress(list, QStringLiteral("99999")), QString());
}

void TestVersionHint::newerVersion_data()
{
    QTest::addColumn<QString>("newest");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");

    QTest::newRow("greater") << "3.1" << "3.0" << true;
    QTest::newRow("same") << "3.0" << "3.0" << false;
    // The versions are compared as numbers, so 3.00 equals 3 and is not newer.
    QTest::newRow("same, other spelling") << "3.00" << "3" << false;
    QTest::newRow("older") << "2.9" << "3.0" << false;
    // As decimals, 3.10 is 3.1, which is below 3.9, so the answer is false even though a
    // dotted-version ordering would rank 10 above 9.
    QTest::newRow("decimal, not dotted version") << "3.10" << "3.9" << false;
    QTest::newRow("blanks around") << " 3.1 " << "3.0" << true;
    QTest::newRow("integer") << "4" << "3.5" << true;
    // These four rows show that only plain digits with an optional point count as a number. A
    // prefix, an exponent (1e3 would be 1000), grouping or "inf" all give false instead of being
    // read as a large value.
    QTest::newRow("newest not a number") << "v3.1" << "3.0" << false;
    QTest::newRow("newest with exponent") << "1e3" << "3.0" << false;
    QTest::newRow("newest with grouping") << "1,000" << "3.0" << false;
    QTest::newRow("newest inf") << "inf" << "3.0" << false;
    // An unreadable current version also gives false, so bad local data never reports an update.
    QTest::newRow("current empty") << "3.1" << "" << false;
    QTest::newRow("current not a number") << "3.1" << "abc" << false;
}

void TestVersionHint::newerVersion()
{
    QFETCH(QString, newest);
    QFETCH(QString, current);
    QFETCH(bool, newer);
    QCOMPARE(IsNewerVersion(newest, current), newer);
}

void TestVersionHint::updatePageUrl_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("url");

    // Any path on the server setting is dropped and replaced by /tcupdate/index.html. A setting
    // without a scheme gets http, https keeps its scheme, and any other scheme, or an empty
    // setting, gives an invalid URL.
    QTest::newRow("http with port") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080/tcupdate/index.html";
    QTest::newRow("host only") << "platform.example.cn" << "http://platform.example.cn/tcupdate/index.html";
    QTest::newRow("host and port") << "10.0.0.5:81" << "http://10.0.0.5:81/tcupdate/index.html";
    QTest::newRow("https with path") << "https://x.example.cn/base/" << "https://x.example.cn/tcupdate/index.html";
    QTest::newRow("not http") << "ftp://x.example.cn" << "";
    QTest::newRow("file") << "file:///etc/passwd" << "";
    QTest::newRow("empty") << "" << "";
}

void TestVersionHint::updatePageUrl()
{
    QFETCH(QString, server);
    QFETCH(QString, url);
    const QUrl result = UpdatePageUrl(server);
    // An invalid URL is turned into an empty string, so that a row can state "no URL" as "".
    QCOMPARE(result.isValid() ? result.toString() : QString(), url);
}

void TestVersionHint::openableAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("openable");

    // Only http or https addresses with a host are openable. The scheme is matched without regard
    // to case, while file, javascript, ftp, bare paths, a missing scheme and a missing host are
    // all refused.
    QTest::newRow("http") << "http://www.example.cn/down/new.zip" << true;
    QTest::newRow("https") << "https://www.example.cn/new.zip" << true;
    QTest::newRow("upper-case scheme") << "HTTP://www.example.cn/" << true;
    QTest::newRow("file") << "file:///C:/Windows/system32/calc.exe" << false;
    QTest::newRow("local path") << "C:\\tools\\setup.exe" << false;
    QTest::newRow("unix path") << "/usr/bin/xterm" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("ftp") << "ftp://www.example.cn/new.zip" << false;
    QTest::newRow("no scheme") << "www.example.cn/new.zip" << false;
    QTest::newRow("no host") << "http:///new.zip" << false;
    QTest::newRow("empty") << "" << false;
}

void TestVersionHint::openableAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, openable);
    QCOMPARE(IsOpenableDownloadAddress(address), openable);
}

void TestVersionHint::fetchFromServer_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("useHostOnly");
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("newest");
    QTest::addColumn<QString>("address");

    // Each row gives the served page, whether to pass host:port without a scheme, the expected
    // check result, and the newest version and address that the model should hold afterwards.
    QTest::newRow("newer version") << QByteArray("3.1|00000|http://down.example.cn/q31.zip\r\n") << false
                                   << int(TVersionCheck::NewerVersion) << "3.1" << "http://down.example.cn/q31.zip";
    QTest::newRow("same version") << QByteArray("3.0|00000|http://down.example.cn/q30.zip\r\n") << false
                                  << int(TVersionCheck::Current) << "3.0" << "http://down.example.cn/q30.zip";
    QTest::newRow("older version") << QByteArray("2.5|00000|http://a\n") << false << int(TVersionCheck::Current)
                                   << "2.5" << "http://a";
    QTest::newRow("blank lines between entries")
        << QByteArray("\r\n2.0|12345|http://maker\r\n\r\n   \r\n3.2|00000|http://general\r\n\r\n") << false
        << int(TVersionCheck::NewerVersion) << "3.2" << "http://general";
    // Only the first 00000 entry counts, so the later 3.9 is ignored and 3.0 matches the current
    // version.
    QTest::newRow("two entries, first counts") << QByteArray("3.0|00000|http://first\n3.9|00000|http://second\n")
                                               << false << int(TVersionCheck::Current) << "3.0" << "http://first";
    QTest::newRow("two entries, first newer") << QByteArray("3.9|00000|http://first\n3.0|00000|http://second\n")
                                              << false << int(TVersionCheck::NewerVersion) << "3.9" << "http://first";
    // When no entry carries this build code, the result is Current and both the newest version and
    // the address stay empty.
    QTest::newRow("other build only") << QByteArray("9.9|12345|http://maker\n") << false
                                      << int(TVersionCheck::Current) << "" << "";
    QTest::newRow("empty page") << QByteArray() << false << int(TVersionCheck::Current) << "" << "";
    // A version that is not a number is still stored as the newest, but it never counts as newer.
    QTest::newRow("version not a number") << QByteArray("new|00000|http://a\n") << false
                                          << int(TVersionCheck::Current) << "new" << "http://a";
    QTest::newRow("server setting without scheme") << QByteArray("3.1|00000|http://a\n") << true
                                                   << int(TVersionCheck::NewerVersion) << "3.1" << "http://a";
}

void TestVersionHint::fetchFromServer()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, useHostOnly);
    QFETCH(int, check);
    QFETCH(QString, newest);
    QFETCH(QString, address);

    TDM dm;
    TLocalHttpServer server;
    server.Body = page;
    // The host-and-port form checks that a server setting without a scheme is completed with http
    // before the request is sent.
    QCOMPARE(int(CheckVersion(dm, useHostOnly ? server.HostAndPort() : server.Address())), check);
    // Exactly one request is made, and it asks for the fixed update path whatever base was
    // configured.
    QCOMPARE(server.RequestLines, QStringList{QStringLiteral("GET /tcupdate/index.html HTTP/1.1")});
    QCOMPARE(NewestVersion(dm), newest);
    QCOMPARE(DownloadAddress(dm), address);
    // The model's current version is 3.0, which is the value each row's expected result is
    // measured against.
    QCOMPARE(CurrentVersion(dm), QStringLiteral("3.0"));
}

void TestVersionHint::fetchFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("closed port") << "closed";
    QTest::newRow("never answers") << "silent";
    QTest::newRow("page missing") << "404";
    QTest::newRow("server error") << "500";
}

void TestVersionHint::fetchFailures()
{
    QFETCH(QString, kind);
    TDM dm;
    TLocalHttpServer server;
    server.Body = "3.1|00000|http://a\n";
    QString address = server.Address();
    // "closed" uses an address with no listener, a silent server accepts the connection but never
    // replies (so the check must give up by itself), and every other kind is sent as the HTTP
    // status code.
    if (kind == QStringLiteral("closed"))
        address = TLocalHttpServer::ClosedAddress();
    else if (kind == QStringLiteral("silent"))
        server.Silent = true;
    else if (kind == QStringLiteral("none"))
        address.clear();
    else
        server.Status = kind.toInt();

    // Every kind ends as FetchFailed with no entries kept, even though the body holds a valid
    // newer entry.
    QCOMPARE(int(CheckVersion(dm, address)), int(TVersionCheck::FetchFailed));
    QVERIFY(dm.UpdateList.isEmpty());
}

void TestVersionHint::noServerConfiguredAsksNothing()
{
    TTestHome home;
    home.Dm.ADOConn.Close();
    // With an empty server setting, nothing is fetched and false is returned. A setting of only
    // blanks counts as not configured rather than as a failed fetch.
    QVERIFY(!FetchUpdateList(home.Dm, QString()));
    QCOMPARE(int(CheckVersion(home.Dm, QStringLiteral("  "))), int(TVersionCheck::NotConfigured));

    // The home's settings name its database: the file, or the server.
    TLoginCore core{home.Dm, TInstallSettings::Load(home.Path())};
    TLoginInput input;
    input.AddressMode = false;
    input.DBPath = home.DatabaseFile();
    input.UserName = QStringLiteral("管理员");
    // Logging in with the home's own settings succeeds and shows no hint, so a missing update
    // server is not reported as a failure.
    QCOMPARE(int(core.Login(input)), int(TLoginResult::Success));
    QVERIFY(home.Dialogs.Hints.isEmpty());
}

void TestVersionHint::fetchReplacesEarlierEntries()
{
    TDM dm;
    TLocalHttpServer server;
    server.Body = "3.5|00000|http://new\n";
    // The stale 9.0 entry would otherwise be the newest. After the fetch, only the page's single
    // 3.5 entry remains, so fetched entries replace earlier ones instead of being added to them.
    dm.UpdateList = {Entry("9.0", "00000", "http://stale")};
    QVERIFY(FetchUpdateList(dm, server.Address()));
    QCOMPARE(dm.UpdateList.size(), 1);
    QCOMPARE(NewestVersion(dm), QStringLiteral("3.5"));
}

void TestVersionHint::loginGoesOnWhenPageCannotBeRead_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("unreachable server") << false;
    QTest::newRow("server never answers") << true;
}

void TestVersionHint::loginGoesOnWhenPageCannotBeRead()
{
    QFETCH(bool, silent);
    TTestHome home;
    home.Dm.ADOConn.Close();
    TLocalHttpServer server;
    // The server is always silent. The silent row points at it, and the other row uses an address
    // with no listener, so both rows test an update page that cannot be read.
    server.Silent = true;

    TInstallSettings settings = TInstallSettings::Load(home.Path());
    settings.PlatformServer = silent ? server.Address() : TLocalHttpServer::ClosedAddress();
    TLoginCore core(home.Dm, settings);
    TLoginInput input;
    input.AddressMode = false;
    input.DBPath = home.DatabaseFile();
    input.UserName = QStringLiteral("管理员");

    // The login still succeeds and connects as user 0. The failure hint is shown exactly once and
    // no version window opens, so an unreadable page never blocks the login.
    QCOMPARE(int(core.Login(input)), int(TLoginResult::Success));
    QCOMPARE(home.Dialogs.Hints, QStringList{QStringLiteral("获得最新程序版本信息失败.")});
    QVERIFY(home.Dialogs.VersionHints.isEmpty());
    QVERIFY(home.Dm.ADOConn.Connected());
    QCOMPARE(home.Dm.UserID, 0);
}

void TestVersionHint::loginEndsOnNewerVersion()
{
    TTestHome home;
    home.Dm.ADOConn.Close();
    TLocalHttpServer server;
    server.Body = "3.2|00000|https://down.example.cn/q32.zip\n";

    TInstallSettings settings = TInstallSettings::Load(home.Path());
    settings.PlatformServer = server.Address();
    TLoginCore core(home.Dm, settings);
    TLoginInput input;
    input.AddressMode = false;
    input.DBPath = home.DatabaseFile();
    input.UserName = QStringLiteral("管理员");

    // A newer 3.2 ends the program instead of finishing the login. The version window gets current
    // version, newest version and address in that order, and the database connection is left
    // closed.
    QCOMPARE(int(core.Login(input)), int(TLoginResult::EndProgram));
    QVERIFY(home.Dialogs.Hints.isEmpty());
    QCOMPARE(home.Dialogs.VersionHints.size(), 1);
    QCOMPARE(home.Dialogs.VersionHints.at(0),
             (QStringList{QStringLiteral("3.0"), QStringLiteral("3.2"), QStringLiteral("https://down.example.cn/q32.zip")}));
    QVERIFY(!home.Dm.ADOConn.Connected());
}

// Checks the labels' texts, that the address is a rich-text link, that there is no OK button, and
// that the close button hides the dialog with the Rejected result.
void TestVersionHint::hintWindow()
{
    TfmVersionUpdateHint window(QStringLiteral("3.0"), QStringLiteral("3.2"), QStringLiteral("http://down.example.cn/q.zip"));
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("版本更新提示"));
    auto *hint = window.findChild<QLabel *>(QStringLiteral("lbHint"));
    QVERIFY(hint);
    QCOMPARE(hint->text(),
             QStringLiteral("发现新版本。\n1.请点击下载地址，下载最新程序；\n2.解压缩后覆盖当前程序；\n3.重新启动程序。"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lbCurVerNo"))->text(), QStringLiteral("当前程序版本：3.0"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lbNewVerNo"))->text(), QStringLiteral("最新程序版本：3.2"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lbURL"))->text(), QStringLiteral("程序下载地址："));
    auto *link = window.findChild<QLabel *>(QStringLiteral("lbNewURL"));
    QCOMPARE(link->textFormat(), Qt::RichText);
    QVERIFY(link->text().contains(QStringLiteral("href=\"http://down.example.cn/q.zip\"")));
    QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("btnOK")));
    auto *close = window.findChild<QPushButton *>(QStringLiteral("btnClose"));
    QCOMPARE(close->text(), QStringLiteral("关闭"));
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Rejected));
}

void TestVersionHint::hintWindowAddressNotLinkedUnlessWeb_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("file") << "file:///C:/Windows/system32/calc.exe";
    // Markup in the address must appear as literal text, not become a link.
    QTest::newRow("markup") << "<a href=\"file:///etc\">x</a>";
    QTest::newRow("local path") << "C:\\setup.exe";
}

void TestVersionHint::hintWindowAddressNotLinkedUnlessWeb()
{
    QFETCH(QString, address);
    TfmVersionUpdateHint window(QStringLiteral("3.0"), QStringLiteral("3.2"), address);
    auto *link = window.findChild<QLabel *>(QStringLiteral("lbNewURL"));
    // An address that is not http or https is shown verbatim as plain text and cannot be clicked,
    // so it cannot be opened from the window.
    QCOMPARE(link->textFormat(), Qt::PlainText);
    QCOMPARE(link->text(), address);
    QVERIFY(!(link->textInteractionFlags() & Qt::LinksAccessibleByMouse));
}

// QTEST_MAIN creates the application object that the widget tests need, and the moc include at the
// end compiles the meta-object code for the Q_OBJECT class declared in this file.
QTEST_MAIN(TestVersionHint)
#include "tst_versionhint.moc"
