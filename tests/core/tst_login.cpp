// The login: every failure with its message, the settings kept between runs, the password and
// user-name rules, the session it opens, the checks before the main window, and the login window
// driven headless.

#include "TLocalHttpServer.h"
#include "support/TTestHome.h"

#include "core/ui/utLogin.h"
#include "core/utLoginCore.h"
#include "core/utPassword.h"
#include "core/utVersionHint.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// Returns the same organization and application scope that WriteLoginSettings writes and the login
// reads. Each call builds a new QSettings object, so a temporary such as LoginSettings().clear()
// acts on the store at once. Because initTestCase points the user scope at a temporary folder,
// these reads and writes never reach the user's real settings.
QSettings LoginSettings()
{
    return QSettings(QStringLiteral("Pelvora"), QStringLiteral("V3.0"));
}

// CONNKIND is always written, even when kind is empty, so the "empty" row of connKind stores an
// empty value rather than no key. An empty path or name leaves that key absent. sync() flushes the
// values before TLoginSettings::Load or a new TfmLogin reads them.
void WriteLoginSettings(const QString &kind, const QString &path = QString(), const QString &name = QString())
{
    QSettings settings(QStringLiteral("Pelvora"), QStringLiteral("V3.0"));
    settings.setValue(QStringLiteral("CONNKIND"), kind);
    if (!path.isEmpty())
        settings.setValue(QStringLiteral("DBPATH"), path);
    if (!name.isEmpty())
        settings.setValue(QStringLiteral("USERNAME"), name);
    settings.sync();
}

// A fresh installation, disconnected, with an update page that names no newer version, and a
// teacher "Teacher" (user 5) whose password is stored as typed by an older program. With the
// database on the server, the installation's settings name that server database.
struct TLoginFixture {
    // Home is the first member, so it is built before this body runs and Run can already reach its
    // database. The login connection is then closed and UserID is set to -1 with an empty name, so
    // every test starts logged out and can prove that Login set these values. Resetting Dialogs
    // means hint counts only cover what the test itself triggers.
    TLoginFixture()
    {
        Run(QStringLiteral("Insert into Sys_User(User_ID, UserName, UserPWD) Values(5, 'Teacher', 'Secret1')"));
        Home.Dm.ADOConn.Close();
        Home.Dm.UserID = -1;
        Home.Dm.UserName.clear();
        Home.Dialogs.Reset();
        // The update check asks the local HTTP server. Tests change Updates.Body to offer a newer
        // version, or point PlatformServer at a closed address to make the check fail.
        Settings.PlatformServer = Updates.Address();
        // On a test server the engine and server address are copied into the installation
        // settings, because in that mode the login reaches the database through Settings.Server
        // rather than through a file path.
        if (Home.OnServer()) {
            Settings.Engine = TEngine::PostgreSQL;
            Settings.Server = Home.Server->Address();
        }
    }

    // Runs a statement on a connection of its own (the login's connection may be closed).
    void Run(const QString &sql, const TParams &params = {})
    {
        // The connection is local, so it is closed when Run returns and leaves Home.Dm.ADOConn in
        // whatever state the test expects.
        TDBConnection connection;
        Home.Connect(connection);
        TSQLDB(&connection).Exec(sql, params);
    }

    // Reads the raw UserPWD column of one user so a test can see whether the login rewrote the
    // stored password, for example from plain text to a hash.
    QString StoredPassword(int userID)
    {
        TDBConnection connection;
        Home.Connect(connection);
        return TSQLDB(&connection)
            .Open(QStringLiteral("Select UserPWD from Sys_User where User_ID = :id"), TParams{{QStringLiteral("id"), userID}})
            .AsString(QStringLiteral("UserPWD"));
    }

    // Builds input in database-file mode that points at the home's own file. DBAddr keeps its
    // default so a test can set it separately and check what gets saved.
    TLoginInput FileInput(const QString &name, const QString &password) const
    {
        TLoginInput input;
        input.AddressMode = false;
        input.DBPath = Home.DatabaseFile();
        input.UserName = name;
        input.Password = password;
        return input;
    }

    // The database the session is connected to, and the installation's own.
    QString ConnectedDatabase() const
    {
        // Server() is null when the session is open on a file. cleanPath makes path comparisons
        // with OwnDatabase ignore redundant separators and "." parts.
        const TPgConnection *server = Home.Dm.ADOConn.Server();
        return server ? server->Address().Name : QDir::cleanPath(Home.Dm.ADOConn.FileName());
    }
    QString OwnDatabase() const { return Home.OnServer() ? Home.Server->DatabaseName() : QDir::cleanPath(Home.DatabaseFile()); }

    TLoginResult Login(const TLoginInput &input)
    {
        // A new TLoginCore is made for each call. Anything that carries over between logins
        // therefore lives only in Home.Dm, Settings and the QSettings store, and changes to
        // f.Settings made before a call take effect in that call.
        TLoginCore core(Home.Dm, Settings);
        return core.Login(input);
    }

    TTestHome Home;
    TLocalHttpServer Updates;
    TInstallSettings Settings;
};

} // namespace

class TestLogin : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void failureTable_data();
    void failureTable();
    void serverNotReadyEndsProgram();

    void settingsWithoutKey();
    void connKind_data();
    void connKind();
    void settingsSavedAfterGoodLogin();

    void passwordAndNameRules_data();
    void passwordAndNameRules();
    void wrongPasswordThenReconnect();
    void plainPasswordReplacedByHash();
    void sessionValues();

    void reportingEdition();
    void serverAddressMode();
    void sharedDatabaseFile_data();
    void sharedDatabaseFile();
    void serverAddressValidation_data();
    void serverAddressValidation();

    void captions_data();
    void captions();
    void prepareMainWindowLoadsItemSettings();

    void windowControls();
    void windowRadioButtons();
    void windowFileDialog();
    void windowReportingEditionHidesConnection();
    void windowTypingAndEnterLogsIn();
    void windowWrongPasswordStaysOpen();
    void windowCancel();
    void windowNewerVersionEndsProgram();

private:
    // Lives for the whole test run. The QSettings user-scope paths set in initTestCase point into
    // this folder, so it must outlive every test.
    QTemporaryDir FSettingsDir;
};

void TestLogin::initTestCase()
{
    // The login settings of the tests live in a temporary folder, never in the user's own.
    QStandardPaths::setTestModeEnabled(true);
    // Both formats are redirected, so the settings land in the temporary folder whichever file
    // format the login code uses.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FSettingsDir.path());
    // No hook is set at the start, so each test that needs the browse dialog must install its own.
    TfmLogin::FileDialogHook = nullptr;
}

void TestLogin::init()
{
    // Clearing the store before each test lets tests that check allKeys().isEmpty() prove that
    // nothing was written by the code under test.
    LoginSettings().clear();
    // windowFileDialog installs a lambda that captures a local fixture by reference. Resetting
    // here keeps any later test from calling it after that fixture is gone.
    TfmLogin::FileDialogHook = nullptr;
}

void TestLogin::failureTable_data()
{
    // hint is the expected start of the single hint shown, or empty for no hint at all. result is
    // a TLoginResult as int. connected is the expected state of Dm.ADOConn after the login.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("connected");

    const int stay = int(TLoginResult::StayOpen);
    // The rows are chosen from TTestServer::Requested() because no fixture exists yet in a data
    // function.
    if (TTestServer::Requested()) {
        // The database on a server: the installation's settings name it; the address typed in
        // the window, when there is one, is the server's host.
        const QString server = QStringLiteral("连接数据库失败。\n数据库服务器 ");
        const int success = int(TLoginResult::Success);
        QTest::newRow("server-address mode without an address") << "noAddress" << "" << success << true;
        QTest::newRow("server-address mode, blanks only") << "blankAddress" << "" << success << true;
        // Even on a server an address with a path is refused with the address hint and no
        // connection, so the address is checked before anything is opened.
        QTest::newRow("server-address mode, address with a path") << "pathAddress" << "请输入服务器端的IP地址！" << stay << false;
        QTest::newRow("database-file mode: the server all the same") << "noFile" << "" << success << true;
        QTest::newRow("wrong host") << "wrongHost" << "连接数据库失败。\n无法连接数据库服务器 127.0.0.2" << stay << false;
        QTest::newRow("password refused") << "refusedPassword" << server << stay << false;
        QTest::newRow("database missing") << "missingDatabase" << server << stay << false;
        QTest::newRow("database of another program") << "foreignDatabase" << server << stay << false;
        QTest::newRow("database still empty") << "emptyDatabase" << server << stay << false;
        QTest::newRow("reading Info fails") << "noInfoTable" << server << stay << false;
    } else {
        QTest::newRow("server-address mode without an address") << "noAddress" << "请输入服务器端的IP地址！" << stay << false;
        QTest::newRow("server-address mode, blanks only") << "blankAddress" << "请输入服务器端的IP地址！" << stay << false;
        QTest::newRow("server-address mode, address with a path") << "pathAddress" << "请输入服务器端的IP地址！" << stay << false;
        QTest::newRow("database-file mode without a file") << "noFile" << "请先选择数据库文件！" << stay << false;
        QTest::newRow("file missing") << "missingFile" << "连接数据库失败。\n找不到数据库文件：" << stay << false;
        QTest::newRow("file not a database") << "notDatabase" << "连接数据库失败。\n文件不是数据库：" << stay << false;
        QTest::newRow("file of another program") << "foreignDatabase" << "连接数据库失败。\n文件不是本系统的数据库：" << stay << false;
        QTest::newRow("reading Info fails") << "noInfoTable" << "连接数据库失败。\n文件不是本系统的数据库：" << stay << false;
    }
    // These rows hold in both modes, because they are decided after the database is opened.
    QTest::newRow("no user of that name") << "unknownUser" << "用户名错误！" << stay << false;
    QTest::newRow("wrong password") << "wrongPassword" << "口令错误！" << stay << false;
    QTest::newRow("management edition, XName empty") << "emptyXName" << "程序未初始化，请先运行服务器端程序." << stay << false;
    QTest::newRow("management edition, no Info row") << "noInfoRow" << "程序未初始化，请先运行服务器端程序." << stay << false;
    // A failed update check shows a hint but the login still succeeds and stays connected.
    QTest::newRow("update list cannot be fetched") << "updateUnreachable" << "获得最新程序版本信息失败."
                                                   << int(TLoginResult::Success) << true;
    // A newer version ends the program with no ordinary hint and a closed connection. The version
    // hint itself is checked at the end of failureTable.
    QTest::newRow("a newer version exists") << "newerVersion" << "" << int(TLoginResult::EndProgram) << false;
    QTest::newRow("good login") << "good" << "" << int(TLoginResult::Success) << true;
}

void TestLogin::failureTable()
{
    QFETCH(QString, situation);
    QFETCH(QString, hint);
    QFETCH(int, result);
    QFETCH(bool, connected);

    TLoginFixture f;
    QTemporaryDir scratch;
    // Every situation starts from a good file login and changes one thing: the input, the
    // installation settings, or the database contents.
    TLoginInput input = f.FileInput(QStringLiteral("Teacher"), QStringLiteral("Secret1"));
    // What the server's refusal names, after the server's address.
    QString reason;
    // Holds a second test server only for the rows that need one. It must outlive the Login call,
    // because f.Settings.Server then points at it.
    std::optional<TTestServer> foreign;
    if (f.Home.OnServer() && situation == QStringLiteral("wrongHost")) {
        // Nothing listens there.
        input.AddressMode = true;
        input.DBAddr = QStringLiteral("127.0.0.2");
    } else if (situation == QStringLiteral("refusedPassword")) {
        f.Settings.Server.Password = QStringLiteral("wrong");
        reason = QStringLiteral(" 拒绝了用户");
    } else if (situation == QStringLiteral("missingDatabase")) {
        f.Settings.Server.Name = QStringLiteral("no_such_database");
        reason = QStringLiteral(" 上没有数据库“no_such_database”。");
    } else if (f.Home.OnServer() && situation == QStringLiteral("foreignDatabase")) {
        // Another program's database on the same server.
        foreign.emplace();
        f.Settings.Server = foreign->Address();
        TDBConnection other;
        // TOpenMode::Create makes the database. The Notes table gives it contents that belong to
        // no table of this program.
        other.OpenServer(foreign->Address(), TOpenMode::Create);
        other.ExecScript(QStringLiteral("Create Table Notes(ID INTEGER, Text TEXT)"));
        reason = QStringLiteral(" 上的数据库不是本系统的数据库。");
    } else if (situation == QStringLiteral("emptyDatabase")) {
        // A new installation's database, where nobody has built the school yet.
        foreign.emplace();
        f.Settings.Server = foreign->Address();
        reason = QStringLiteral(" 上的数据库中还没有学校的数据。");
    } else if (situation == QStringLiteral("noAddress")) {
        input.AddressMode = true;
    } else if (situation == QStringLiteral("blankAddress")) {
        input.AddressMode = true;
        input.DBAddr = QStringLiteral("   ");
    } else if (situation == QStringLiteral("pathAddress")) {
        input.AddressMode = true;
        input.DBAddr = QStringLiteral("../../tmp");
    } else if (situation == QStringLiteral("noFile")) {
        input.DBPath.clear();
    } else if (situation == QStringLiteral("missingFile")) {
        input.DBPath = scratch.filePath(QStringLiteral("Mydb.mdb"));
    } else if (situation == QStringLiteral("notDatabase")) {
        QFile file(scratch.filePath(QStringLiteral("Mydb.mdb")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Any non-database bytes will do here. The file exists, so the refusal must come from
        // checking its contents rather than from a missing path.
        file.write(QByteArray(4096, 'x'));
        file.close();
        input.DBPath = file.fileName();
    } else if (situation == QStringLiteral("foreignDatabase")) {
        // Another program's database: refused before anything is written to it.
        const QString path = scratch.filePath(QStringLiteral("Mydb.mdb"));
        {
            TDBConnection other;
            other.Open(path, TOpenMode::Create);
            other.ExecScript(QStringLiteral("Create Table Notes(ID INTEGER, Text TEXT)"));
        }
        input.DBPath = path;
    } else if (situation == QStringLiteral("noInfoTable")) {
        // In file mode this gives the same hint as a foreign file. On a server the hint also names
        // the same reason as the foreign database.
        f.Run(QStringLiteral("Drop Table Info"));
        if (f.Home.OnServer())
            reason = QStringLiteral(" 上的数据库不是本系统的数据库。");
    } else if (situation == QStringLiteral("unknownUser")) {
        input.UserName = QStringLiteral("Nobody");
    } else if (situation == QStringLiteral("wrongPassword")) {
        input.Password = QStringLiteral("Secret2");
    } else if (situation == QStringLiteral("emptyXName")) {
        // emptyXName and noInfoRow refuse the login with StayOpen, while serverNotReadyEndsProgram
        // shows that the same empty Info after a login makes PrepareMainWindow end the program.
        f.Run(QStringLiteral("Update Info Set XName = ''"));
    } else if (situation == QStringLiteral("noInfoRow")) {
        f.Run(QStringLiteral("Delete from Info"));
    } else if (situation == QStringLiteral("updateUnreachable")) {
        f.Settings.PlatformServer = TLocalHttpServer::ClosedAddress();
    } else if (situation == QStringLiteral("newerVersion")) {
        f.Updates.Body = "3.1|00000|http://down.example.cn/q31.zip\n";
    }

    QByteArray before;
    // When the path is empty or the file is missing, open fails and before stays empty. Only the
    // two refused-file rows compare it afterwards.
    if (QFile file(input.DBPath); file.open(QIODevice::ReadOnly))
        before = file.readAll();
    QCOMPARE(int(f.Login(input)), result);
    // An empty expected hint requires no hints at all. Otherwise exactly one hint must exist, with
    // the expected prefix and the reason text.
    if (hint.isEmpty()) {
        QVERIFY(f.Home.Dialogs.Hints.isEmpty());
    } else {
        QCOMPARE(f.Home.Dialogs.Hints.size(), 1);
        QVERIFY2(f.Home.Dialogs.Hints.first().startsWith(hint), qPrintable(f.Home.Dialogs.Hints.first()));
        QVERIFY2(f.Home.Dialogs.Hints.first().contains(reason), qPrintable(f.Home.Dialogs.Hints.first()));
    }
    // Only file rows check this. A refused file must come back byte for byte equal, so the login
    // must not create tables or rewrite the file before refusing it.
    if (!f.Home.OnServer() && (situation == QStringLiteral("foreignDatabase") || situation == QStringLiteral("notDatabase"))) {
        // A refused file is left exactly as it was.
        QFile file(input.DBPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
    // No row may raise a warning. Every failure here is reported as a hint.
    QVERIFY(f.Home.Dialogs.Warnings.isEmpty());
    QCOMPARE(f.Home.Dm.ADOConn.Connected(), connected);
    // The update line has three '|'-separated fields. The expected version hint is the running
    // version "3.0", then the first field and the third field of the line.
    QCOMPARE(f.Home.Dialogs.VersionHints.size(), situation == QStringLiteral("newerVersion") ? 1 : 0);
    if (situation == QStringLiteral("newerVersion"))
        QCOMPARE(f.Home.Dialogs.VersionHints.at(0),
                 (QStringList{QStringLiteral("3.0"), QStringLiteral("3.1"), QStringLiteral("http://down.example.cn/q31.zip")}));
}

// Emptying Info after a successful login makes PrepareMainWindow return EndProgram with its own
// hint. Its check runs separately from the one done during the login.
void TestLogin::serverNotReadyEndsProgram()
{
    TLoginFixture f;
    QCOMPARE(int(f.Login(f.FileInput(QStringLiteral("Teacher"), QStringLiteral("Secret1")))), int(TLoginResult::Success));
    f.Run(QStringLiteral("Delete from Info"));
    QCOMPARE(int(PrepareMainWindow(f.Home.Dm)), int(TLoginResult::EndProgram));
    QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("服务端初始化未完成，不能使用本软件。")});
}

void TestLogin::settingsWithoutKey()
{
    TLoginFixture f;
    // Checks the precondition that init left the store empty, so the defaults below come from
    // Load's fallbacks.
    QVERIFY(LoginSettings().allKeys().isEmpty());
    const TLoginSettings settings = TLoginSettings::Load();
    QVERIFY(settings.AddressMode);
    QCOMPARE(settings.UserName, QStringLiteral("管理员"));
    QVERIFY(settings.DBAddr.isEmpty());
    QVERIFY(settings.DBPath.isEmpty());

    // The window reads the same defaults: address mode is selected, so only the address box is
    // enabled.
    TfmLogin window(f.Home.Dm, f.Settings);
    QVERIFY(window.findChild<QRadioButton *>(QStringLiteral("rbDBAddr"))->isChecked());
    QVERIFY(!window.findChild<QRadioButton *>(QStringLiteral("rbDBPath"))->isChecked());
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("edtName"))->text(), QStringLiteral("管理员"));
    QVERIFY(window.findChild<QLineEdit *>(QStringLiteral("edtDBAddr"))->isEnabled());
    QVERIFY(!window.findChild<QLineEdit *>(QStringLiteral("edtDBPath"))->isEnabled());
    // Opening the window writes nothing.
    QVERIFY(LoginSettings().allKeys().isEmpty());
}

void TestLogin::connKind_data()
{
    // In these rows only "1" and an empty value select address mode. "0", "x" and "2" all fall
    // back to database-file mode.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("addressMode");
    QTest::newRow("1: server address") << "1" << true;
    QTest::newRow("empty: server address") << "" << true;
    QTest::newRow("0: database file") << "0" << false;
    QTest::newRow("x: database file") << "x" << false;
    QTest::newRow("2: database file") << "2" << false;
}

void TestLogin::connKind()
{
    QFETCH(QString, kind);
    QFETCH(bool, addressMode);
    TLoginFixture f;
    // The path and name are given so the test can show that the path box keeps its text even while
    // it is disabled in address mode.
    WriteLoginSettings(kind, QStringLiteral("/data/Mydb.mdb"), QStringLiteral("Teacher"));
    QCOMPARE(TLoginSettings::Load().AddressMode, addressMode);

    TfmLogin window(f.Home.Dm, f.Settings);
    QCOMPARE(window.findChild<QRadioButton *>(QStringLiteral("rbDBAddr"))->isChecked(), addressMode);
    QCOMPARE(window.findChild<QRadioButton *>(QStringLiteral("rbDBPath"))->isChecked(), !addressMode);
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("edtDBAddr"))->isEnabled(), addressMode);
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("edtDBPath"))->isEnabled(), !addressMode);
    // The browse button follows the path box: it is enabled only in file mode.
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("btnDBPath"))->isEnabled(), !addressMode);
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("edtDBPath"))->text(), QStringLiteral("/data/Mydb.mdb"));
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("edtName"))->text(), QStringLiteral("Teacher"));
}

void TestLogin::settingsSavedAfterGoodLogin()
{
    TLoginFixture f;
    // The name is padded with blanks and an address is set although the mode is file, to show that
    // the settings keep the fields exactly as typed.
    TLoginInput input = f.FileInput(QStringLiteral("  Teacher "), QStringLiteral("wrong"));
    input.DBAddr = QStringLiteral("10.0.0.9");

    // A failed login keeps nothing.
    QCOMPARE(int(f.Login(input)), int(TLoginResult::StayOpen));
    QVERIFY(LoginSettings().allKeys().isEmpty());

    input.Password = QStringLiteral("Secret1");
    QCOMPARE(int(f.Login(input)), int(TLoginResult::Success));
    {
        QSettings settings = LoginSettings();
        // The login trims the name to find the user, but the saved USERNAME keeps the blanks as
        // typed.
        QCOMPARE(settings.value(QStringLiteral("USERNAME")).toString(), QStringLiteral("  Teacher "));
        // DBADDR is saved even on a file-mode login, so the address box keeps its text the next
        // time the window opens.
        QCOMPARE(settings.value(QStringLiteral("DBADDR")).toString(), QStringLiteral("10.0.0.9"));
        QCOMPARE(settings.value(QStringLiteral("DBPATH")).toString(), f.Home.DatabaseFile());
        // "0" is what a file-mode login writes. As connKind shows, it is read back as file mode.
        QCOMPARE(settings.value(QStringLiteral("CONNKIND")).toString(), QStringLiteral("0"));
    }
    const TLoginSettings loaded = TLoginSettings::Load();
    QVERIFY(!loaded.AddressMode);
    QCOMPARE(loaded.DBPath, f.Home.DatabaseFile());
}

void TestLogin::passwordAndNameRules_data()
{
    // stored is written into UserPWD before the login. An empty hint means the row expects Success
    // and UserID 5.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<QString>("hint");

    // Letter case and surrounding blanks are ignored, in both the password and the name.
    QTest::newRow("password in other letter case") << "Secret1" << "Teacher" << "sECRET1" << "";
    QTest::newRow("blanks around name and password") << "Secret1" << "  Teacher\t" << "  Secret1  " << "";
    QTest::newRow("name in other letter case") << "Secret1" << "TEACHER" << "Secret1" << "";
    // " A B " is trimmed to "A B" and matches "a b" ignoring case, so only the outer blanks go and
    // the inner blank still counts.
    QTest::newRow("blank inside stored password kept") << "a b" << "Teacher" << " A B " << "";
    QTest::newRow("blank inside stored password missing") << "a b" << "Teacher" << "ab" << "口令错误！";
    QTest::newRow("empty stored password, empty box") << "" << "Teacher" << "" << "";
    QTest::newRow("empty stored password, text typed") << "" << "Teacher" << "x" << "口令错误！";
    // A hashed stored password follows the same case rule as a plain one.
    QTest::newRow("hashed password, other case") << HashPassword(QStringLiteral("Secret1")) << "Teacher" << "SECRET1" << "";
    QTest::newRow("hashed password, wrong") << HashPassword(QStringLiteral("Secret1")) << "Teacher" << "Secret" << "口令错误！";
    // Only ASCII letters are folded: "ä" and "Ä" differ, so this password is refused.
    QTest::newRow("only a-z change case") << "密码ä" << "Teacher" << "密码Ä" << "口令错误！";
    // A blank inside the name is not removed, so no user matches and the hint is about the name,
    // not the password.
    QTest::newRow("name with a blank inside") << "Secret1" << "Tea cher" << "Secret1" << "用户名错误！";
}

void TestLogin::passwordAndNameRules()
{
    QFETCH(QString, stored);
    QFETCH(QString, typedName);
    QFETCH(QString, typedPassword);
    QFETCH(QString, hint);

    TLoginFixture f;
    // UserPWD is overwritten through a bound parameter, so the stored value can be any text,
    // including an empty one or a hash.
    f.Run(QStringLiteral("Update Sys_User Set UserPWD = :pwd Where User_ID = 5"), {{QStringLiteral("pwd"), stored}});
    const TLoginResult result = f.Login(f.FileInput(typedName, typedPassword));
    QCOMPARE(f.Home.Dialogs.Hints, hint.isEmpty() ? QStringList() : QStringList{hint});
    QCOMPARE(int(result), int(hint.isEmpty() ? TLoginResult::Success : TLoginResult::StayOpen));
    if (hint.isEmpty())
        QCOMPARE(f.Home.Dm.UserID, 5);
}

void TestLogin::wrongPasswordThenReconnect()
{
    TLoginFixture f;
    // The failed try leaves the connection closed. The second call on the same Dm must open it
    // again by itself.
    QCOMPARE(int(f.Login(f.FileInput(QStringLiteral("Teacher"), QStringLiteral("nope")))), int(TLoginResult::StayOpen));
    QVERIFY(!f.Home.Dm.ADOConn.Connected());
    QCOMPARE(int(f.Login(f.FileInput(QStringLiteral("Teacher"), QStringLiteral("Secret1")))), int(TLoginResult::Success));
    QVERIFY(f.Home.Dm.ADOConn.Connected());
    // The hint list is not reset between the calls, so this shows that the successful retry added
    // no hint.
    QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("口令错误！")});
}

void TestLogin::plainPasswordReplacedByHash()
{
    TLoginFixture f;
    // The typed " secret1 " matches the plain "Secret1" after trimming and case folding. On that
    // success the stored value is replaced by a hash.
    QCOMPARE(int(f.Login(f.FileInput(QStringLiteral("Teacher"), QStringLiteral(" secret1 ")))), int(TLoginResult::Success));
    const QString stored = f.StoredPassword(5);
    QVERIFY2(IsPasswordHash(stored), qPrintable(stored));
    QVERIFY(CheckPassword(QStringLiteral("SECRET1"), stored));

    // The next logins compare with the hash.
    f.Home.Dm.ADOConn.Close();
    QCOMPARE(int(f.Login(f.FileInput(QStringLiteral("Teacher"), QStringLiteral("Secret1")))), int(TLoginResult::Success));
    // A second good login does not rewrite an existing hash: the stored value is unchanged.
    QCOMPARE(f.StoredPassword(5), stored);
    QCOMPARE(int(f.Login(f.FileInput(QStringLiteral("Teacher"), QStringLiteral("Secret")))), int(TLoginResult::StayOpen));
    QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("口令错误！")});

    // The administrator as installed keeps the empty password (the program asks for a new one).
    QCOMPARE(int(f.Login(f.FileInput(QStringLiteral("管理员"), QString()))), int(TLoginResult::Success));
    // User 0 keeps an empty stored value after its login, so an empty password is not turned into
    // a hash.
    QCOMPARE(f.StoredPassword(0), QString());
}

void TestLogin::sessionValues()
{
    TLoginFixture f;
    // Years are zeroed so the checks below prove that the login itself loaded 2025 from the
    // database.
    f.Home.Dm.CurYear = 0;
    f.Home.Dm.ViewYear = 0;
    // The name is typed in lower case, yet Dm.UserName takes the spelling stored in the database.
    QCOMPARE(int(f.Login(f.FileInput(QStringLiteral("teacher"), QStringLiteral("Secret1")))), int(TLoginResult::Success));
    QCOMPARE(f.Home.Dm.UserID, 5);
    QCOMPARE(f.Home.Dm.UserName, QStringLiteral("Teacher"));
    QCOMPARE(f.Home.Dm.CurYear, 2025);
    QCOMPARE(f.Home.Dm.ViewYear, 2025);
    QCOMPARE(f.Home.Dm.SchoolName(), QStringLiteral("示例学校"));
    QCOMPARE(f.ConnectedDatabase(), f.OwnDatabase());
}

void TestLogin::reportingEdition()
{
    TLoginFixture f;
    // IsServer makes this the reporting edition. The empty XName, which refuses the management
    // edition in failureTable, must not refuse this one.
    f.Home.Dm.IsServer = true;
    f.Run(QStringLiteral("Update Info Set XName = ''"));
    // The reporting edition works on the database of its own folder, whatever the boxes hold.
    TLoginInput input;
    // Address mode with no address and no file path would fail in the other edition. Here it still
    // succeeds, because the boxes are not used.
    input.AddressMode = true;
    input.UserName = QStringLiteral("管理员");
    QCOMPARE(int(f.Login(input)), int(TLoginResult::Success));
    QVERIFY(f.Home.Dialogs.Hints.isEmpty());
    QCOMPARE(f.ConnectedDatabase(), f.OwnDatabase());

    // PrepareMainWindow sets ViewYear back to the current year stored in the database, here from
    // 2019 to 2025.
    f.Home.Dm.ViewYear = 2019;
    QCOMPARE(int(PrepareMainWindow(f.Home.Dm)), int(TLoginResult::Success));
    QCOMPARE(f.Home.Dm.ViewYear, 2025);
}

void TestLogin::serverAddressMode()
{
    TLoginFixture f;
    // On a server the typed address replaces the host of Settings.Server. Otherwise it names a
    // share folder below Settings.ShareRoot.
    if (f.Home.OnServer()) {
        // The address typed is the database server's host.
        TLoginInput input;
        input.AddressMode = true;
        input.DBAddr = QStringLiteral(" 127.0.0.1 ");
        input.UserName = QStringLiteral("Teacher");
        input.Password = QStringLiteral("Secret1");
        QCOMPARE(int(f.Login(input)), int(TLoginResult::Success));
        QCOMPARE(f.Home.Dm.ADOConn.Server()->Address().Host, QStringLiteral("127.0.0.1"));
        QCOMPARE(f.ConnectedDatabase(), f.OwnDatabase());
        // The saved address keeps the blanks, while the host actually used is trimmed.
        QCOMPARE(LoginSettings().value(QStringLiteral("CONNKIND")).toString(), QStringLiteral("1"));
        QCOMPARE(LoginSettings().value(QStringLiteral("DBADDR")).toString(), QStringLiteral(" 127.0.0.1 "));
        // Another address: no server there.
        input.DBAddr = QStringLiteral("127.0.0.2");
        QCOMPARE(int(f.Login(input)), int(TLoginResult::StayOpen));
        QCOMPARE(f.Home.Dialogs.Hints.size(), 1);
        QVERIFY(f.Home.Dialogs.Hints.first().startsWith(QStringLiteral("连接数据库失败。\n无法连接数据库服务器 127.0.0.2")));
        QVERIFY(!f.Home.Dm.ADOConn.Connected());
        return;
    }
    QTemporaryDir shares;
    // Lays out the share as root/address/DataBase/Mydb.mdb, the path form that sharedDatabaseFile
    // expects, with a real copy of the database in it.
    QVERIFY(QDir(shares.path()).mkpath(QStringLiteral("192.168.1.20/DataBase")));
    QVERIFY(QFile::copy(f.Home.DatabaseFile(), shares.filePath(QStringLiteral("192.168.1.20/DataBase/Mydb.mdb"))));
    f.Settings.ShareRoot = shares.path();

    TLoginInput input;
    input.AddressMode = true;
    input.DBAddr = QStringLiteral(" 192.168.1.20 ");
    input.UserName = QStringLiteral("Teacher");
    input.Password = QStringLiteral("Secret1");
    QCOMPARE(int(f.Login(input)), int(TLoginResult::Success));
    QCOMPARE(f.Home.Dm.ADOConn.FileName(), shares.filePath(QStringLiteral("192.168.1.20/DataBase/Mydb.mdb")));
    QCOMPARE(LoginSettings().value(QStringLiteral("CONNKIND")).toString(), QStringLiteral("1"));
    QCOMPARE(LoginSettings().value(QStringLiteral("DBADDR")).toString(), QStringLiteral(" 192.168.1.20 "));

    // Another address: its share has no database.
    input.DBAddr = QStringLiteral("192.168.1.21");
    QCOMPARE(int(f.Login(input)), int(TLoginResult::StayOpen));
    QCOMPARE(f.Home.Dialogs.Hints.size(), 1);
    QVERIFY(f.Home.Dialogs.Hints.first().startsWith(QStringLiteral("连接数据库失败。\n找不到数据库文件：")));
    QVERIFY(!f.Home.Dm.ADOConn.Connected());
}

void TestLogin::sharedDatabaseFile_data()
{
    // An empty root gives the network path of the platform. With a root, the path is
    // root/address/DataBase/Mydb.mdb, and a root that already ends in a slash still yields a
    // single slash.
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("file");
#ifdef Q_OS_WIN
    QTest::newRow("network path") << "" << "192.168.1.1" << "\\\\192.168.1.1\\DataBase\\Mydb.mdb";
#else
    QTest::newRow("network path") << "" << "192.168.1.1" << "//192.168.1.1/DataBase/Mydb.mdb";
    QTest::newRow("mount root") << "/mnt/quellary" << "server01" << "/mnt/quellary/server01/DataBase/Mydb.mdb";
    QTest::newRow("mount root with slash") << "/mnt/quellary/" << "10.0.0.2" << "/mnt/quellary/10.0.0.2/DataBase/Mydb.mdb";
#endif
}

void TestLogin::sharedDatabaseFile()
{
    QFETCH(QString, root);
    QFETCH(QString, address);
    QFETCH(QString, file);
    QCOMPARE(SharedDatabaseFile(address, root), file);
}

void TestLogin::serverAddressValidation_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ipv4") << "192.168.1.1" << true;
    QTest::newRow("ipv4 edges") << "0.0.0.255" << true;
    QTest::newRow("host name") << "server-01" << true;
    QTest::newRow("dotted host name") << "db.school.cn" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent folder") << ".." << false;
    QTest::newRow("path") << "../etc" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("drive") << "c:" << false;
    QTest::newRow("blank inside") << "a b" << false;
    QTest::newRow("number out of range") << "256.1.1.1" << false;
    QTest::newRow("three numbers") << "10.1.1" << false;
    // Host-name labels may not start with a hyphen or be empty, which also rules out a trailing
    // dot. Only ASCII letters pass, so "服务器" is refused, and '$' is refused too.
    QTest::newRow("leading hyphen") << "-abc" << false;
    QTest::newRow("empty label") << "a..b" << false;
    QTest::newRow("trailing dot") << "abc." << false;
    QTest::newRow("Chinese") << "服务器" << false;
    QTest::newRow("share name") << "host$" << false;
}

void TestLogin::serverAddressValidation()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(IsValidServerAddress(address), valid);
}

void TestLogin::captions_data()
{
    // titleKind and buildCode together choose the product name, isServer chooses the edition
    // suffix, and buildCode alone chooses the wording and version of the corp-code text.
    QTest::addColumn<QString>("buildCode");
    QTest::addColumn<int>("titleKind");
    QTest::addColumn<bool>("isServer");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("corpCode");
    QTest::addColumn<bool>("otherBackground");

    // In these rows only the delivered build code "00000" with titleKind 1 selects the other
    // background, whatever isServer is.
    QTest::newRow("as delivered") << "00000" << 1 << false << "Quellary - 客户端" << "Quellary-客户端"
                                  << "通用版：00000 版本：3.0" << true;
    QTest::newRow("reporting edition") << "00000" << 1 << true << "Quellary - 服务端" << "Quellary-服务端"
                                       << "通用版：00000 版本：3.0" << true;
    QTest::newRow("other title kind") << "00000" << 0 << false << "Varnhold - 客户端" << "Varnhold-客户端"
                                      << "通用版：00000 版本：3.0" << false;
    // A build code other than "00000" gets the second product name even with titleKind 1, and its
    // corp-code text ends with no version number.
    QTest::newRow("instrument build") << "12345" << 1 << true << "Varnhold - 服务端" << "Varnhold-服务端"
                                      << "仪器厂商：12345 版本：" << false;
}

void TestLogin::captions()
{
    QFETCH(QString, buildCode);
    QFETCH(int, titleKind);
    QFETCH(bool, isServer);
    QFETCH(QString, caption);
    QFETCH(QString, title);
    QFETCH(QString, corpCode);
    QFETCH(bool, otherBackground);
    // A default-constructed TDM with only these three fields set, so the four functions need no
    // database or login.
    TDM dm;
    dm.BuildCode = buildCode;
    dm.TitleKind = titleKind;
    dm.IsServer = isServer;
    QCOMPARE(MainWindowCaption(dm), caption);
    QCOMPARE(ApplicationTitle(dm), title);
    QCOMPARE(CorpCodeText(dm), corpCode);
    QCOMPARE(UseOtherBackground(dm), otherBackground);
}

void TestLogin::prepareMainWindowLoadsItemSettings()
{
    TLoginFixture f;
    // The list is emptied and given a filter that can never hold, so the checks prove that
    // PrepareMainWindow clears the filter and loads the items again.
    f.Home.Dm.ObjInfoList->Clear();
    f.Home.Dm.ObjInfoList->Filter = QStringLiteral(" and 1 = 0");
    QCOMPARE(int(f.Login(f.FileInput(QStringLiteral("Teacher"), QStringLiteral("Secret1")))), int(TLoginResult::Success));
    QCOMPARE(int(PrepareMainWindow(f.Home.Dm)), int(TLoginResult::Success));
    QVERIFY(f.Home.Dm.ObjInfoList->Filter.isEmpty());
    QVERIFY(!f.Home.Dm.ObjInfoList->ObjInfos().isEmpty());
    QVERIFY(f.Home.Dialogs.Hints.isEmpty());
}

void TestLogin::windowControls()
{
    TLoginFixture f;
    TfmLogin window(f.Home.Dm, f.Settings);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("登录"));
    // Equal minimum and maximum sizes fix the window at 600 by 400, and the maximize button is
    // removed.
    QCOMPARE(window.minimumSize(), QSize(600, 400));
    QCOMPARE(window.maximumSize(), QSize(600, 400));
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));

    auto *name = window.findChild<QLineEdit *>(QStringLiteral("edtName"));
    QCOMPARE(name->maxLength(), 10);
    // With no saved settings, the name box shows the same default user name as
    // TLoginSettings::Load.
    QCOMPARE(name->text(), QStringLiteral("管理员"));
    auto *password = window.findChild<QLineEdit *>(QStringLiteral("edtPWD"));
    QCOMPARE(password->maxLength(), 10);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    auto *address = window.findChild<QLineEdit *>(QStringLiteral("edtDBAddr"));
    QCOMPARE(address->maxLength(), 15);
    QCOMPARE(address->placeholderText(), QStringLiteral("例如：192.168.1.1"));
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("edtDBPath"))->placeholderText(),
             QStringLiteral("请通过浏览选择数据库文件"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lbDBAddr"))->text(), QStringLiteral("服务端地址"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lbDBPath"))->text(), QStringLiteral("数据库文件"));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("btnDBPath"))->text(), QStringLiteral("..."));
    QVERIFY(window.findChild<QPushButton *>(QStringLiteral("btnBegin"))->isDefault());
    QVERIFY(window.findChild<QPushButton *>(QStringLiteral("btnCancel")));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lbCorpCode"))->text(), QStringLiteral("通用版：00000 版本：3.0"));
    QVERIFY(!window.findChild<QLabel *>(QStringLiteral("lbCorp"))->text().isEmpty());
    // Matches the "as delivered" row of captions: the other background picture is shown and the
    // normal one is hidden.
    QVERIFY(window.findChild<QLabel *>(QStringLiteral("PictureOther"))->isVisible());
    QVERIFY(!window.findChild<QLabel *>(QStringLiteral("Picture"))->isVisible());
    QVERIFY(window.findChild<QWidget *>(QStringLiteral("rbDBAddr"))->isVisible());
}

void TestLogin::windowRadioButtons()
{
    TLoginFixture f;
    TfmLogin window(f.Home.Dm, f.Settings);
    window.show();
    auto *byAddress = window.findChild<QRadioButton *>(QStringLiteral("rbDBAddr"));
    auto *byFile = window.findChild<QRadioButton *>(QStringLiteral("rbDBPath"));
    const QStringList addressControls{QStringLiteral("lbDBAddr"), QStringLiteral("edtDBAddr")};
    const QStringList fileControls{QStringLiteral("lbDBPath"), QStringLiteral("edtDBPath"), QStringLiteral("btnDBPath")};

    // The click lands 5 pixels from the left at mid-height, on the button's indicator. File mode
    // is clicked first because address mode is already selected when there are no settings.
    QTest::mouseClick(byFile, Qt::LeftButton, {}, QPoint(5, byFile->height() / 2));
    QVERIFY(byFile->isChecked());
    for (const QString &control : addressControls)
        QVERIFY2(!window.findChild<QWidget *>(control)->isEnabled(), qPrintable(control));
    for (const QString &control : fileControls)
        QVERIFY2(window.findChild<QWidget *>(control)->isEnabled(), qPrintable(control));

    QTest::mouseClick(byAddress, Qt::LeftButton, {}, QPoint(5, byAddress->height() / 2));
    QVERIFY(byAddress->isChecked());
    for (const QString &control : addressControls)
        QVERIFY2(window.findChild<QWidget *>(control)->isEnabled(), qPrintable(control));
    for (const QString &control : fileControls)
        QVERIFY2(!window.findChild<QWidget *>(control)->isEnabled(), qPrintable(control));
}

void TestLogin::windowFileDialog()
{
    TLoginFixture f;
    QString filterAsked;
    // The hook stands in for the real file dialog. It receives the parent, two strings and the
    // filter, and returns the chosen path. The lambda captures f and filterAsked by reference, so
    // it must not outlive this test, which is why init clears it.
    TfmLogin::FileDialogHook = [&](QWidget *, const QString &, const QString &, const QString &filter) {
        filterAsked = filter;
        return f.Home.DatabaseFile();
    };
    // File mode is saved first so the browse button is enabled. A click on a disabled button would
    // do nothing.
    WriteLoginSettings(QStringLiteral("0"));
    TfmLogin window(f.Home.Dm, f.Settings);
    window.show();
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnDBPath")), Qt::LeftButton);
    QCOMPARE(filterAsked, QStringLiteral("数据库文件 (Mydb.mdb)"));
    // The box shows the chosen path with the platform's native separators.
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("edtDBPath"))->text(), QDir::toNativeSeparators(f.Home.DatabaseFile()));

    // A cancelled dialog leaves the box as it was.
    TfmLogin::FileDialogHook = [](QWidget *, const QString &, const QString &, const QString &) { return QString(); };
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnDBPath")), Qt::LeftButton);
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("edtDBPath"))->text(), QDir::toNativeSeparators(f.Home.DatabaseFile()));
}

void TestLogin::windowReportingEditionHidesConnection()
{
    TLoginFixture f;
    f.Home.Dm.IsServer = true;
    TfmLogin window(f.Home.Dm, f.Settings);
    window.show();
    // In the reporting edition every connection control is hidden, and only the name, password and
    // the two buttons stay visible.
    for (const char *control : {"rbDBAddr", "lbDBAddr", "edtDBAddr", "rbDBPath", "lbDBPath", "edtDBPath", "btnDBPath"})
        QVERIFY2(!window.findChild<QWidget *>(QLatin1String(control))->isVisible(), control);
    for (const char *control : {"edtName", "edtPWD", "btnBegin", "btnCancel"})
        QVERIFY2(window.findChild<QWidget *>(QLatin1String(control))->isVisible(), control);

    // The start button logs in on the folder's own database.
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnBegin")), Qt::LeftButton);
    QCOMPARE(window.result(), int(QDialog::Accepted));
}

void TestLogin::windowTypingAndEnterLogsIn()
{
    TLoginFixture f;
    WriteLoginSettings(QStringLiteral("0"), f.Home.DatabaseFile(), QStringLiteral("Teacher"));
    TfmLogin window(f.Home.Dm, f.Settings);
    window.show();
    // Waiting until the window is exposed lets focus and key events reach the password box.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *password = window.findChild<QLineEdit *>(QStringLiteral("edtPWD"));
    password->setFocus();
    QTest::keyClicks(password, QStringLiteral("secret1"));
    QCOMPARE(password->text(), QStringLiteral("secret1"));
    // Return triggers btnBegin, the default button. On success the dialog is accepted, hidden, and
    // reports Success through Outcome.
    QTest::keyClick(password, Qt::Key_Return);
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(int(window.Outcome()), int(TLoginResult::Success));
    QVERIFY(!window.isVisible());
    QVERIFY(f.Home.Dialogs.Hints.isEmpty());
    QCOMPARE(f.Home.Dm.UserID, 5);
}

void TestLogin::windowWrongPasswordStaysOpen()
{
    TLoginFixture f;
    WriteLoginSettings(QStringLiteral("0"), f.Home.DatabaseFile(), QStringLiteral("Teacher"));
    TfmLogin window(f.Home.Dm, f.Settings);
    window.show();
    auto *password = window.findChild<QLineEdit *>(QStringLiteral("edtPWD"));
    QTest::keyClicks(password, QStringLiteral("wrong"));
    // Key_Enter (the keypad key) submits as well as Return does. result() stays 0 while the dialog
    // is still open after the refusal.
    QTest::keyClick(password, Qt::Key_Enter);
    QVERIFY(window.isVisible());
    QCOMPARE(window.result(), 0);
    QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("口令错误！")});
    QVERIFY(!f.Home.Dm.ADOConn.Connected());

    // Typed over: the next try works.
    password->clear();
    QTest::keyClicks(password, QStringLiteral("Secret1"));
    QTest::keyClick(password, Qt::Key_Return);
    QCOMPARE(window.result(), int(QDialog::Accepted));
}

void TestLogin::windowCancel()
{
    TLoginFixture f;
    TfmLogin window(f.Home.Dm, f.Settings);
    window.show();
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    // Cancel rejects without trying a login: there is no connection and no settings are saved.
    QCOMPARE(window.result(), int(QDialog::Rejected));
    QVERIFY(!window.isVisible());
    QVERIFY(!f.Home.Dm.ADOConn.Connected());
    QVERIFY(LoginSettings().allKeys().isEmpty());
}

void TestLogin::windowNewerVersionEndsProgram()
{
    TLoginFixture f;
    // 9.0 is newer than the running 3.0, so the login ends the program instead of connecting.
    f.Updates.Body = "9.0|00000|https://down.example.cn/q.zip\n";
    WriteLoginSettings(QStringLiteral("0"), f.Home.DatabaseFile(), QStringLiteral("Teacher"));
    TfmLogin window(f.Home.Dm, f.Settings);
    window.show();
    QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("edtPWD")), QStringLiteral("Secret1"));
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnBegin")), Qt::LeftButton);
    // The window is rejected just as on cancel, so Outcome is what lets the caller tell ending the
    // program apart from a plain cancel.
    QCOMPARE(window.result(), int(QDialog::Rejected));
    QCOMPARE(int(window.Outcome()), int(TLoginResult::EndProgram));
    QCOMPARE(f.Home.Dialogs.VersionHints.size(), 1);
    QVERIFY(!f.Home.Dm.ADOConn.Connected());
}

// The moc include after this is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
