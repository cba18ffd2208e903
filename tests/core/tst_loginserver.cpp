// The login window of an installation whose database is on a PostgreSQL server: the server's
// password typed in the window, refused with the server's reason, used for this login only.

#include "support/TTestHome.h"

#include "core/ui/utLogin.h"
#include "core/utLoginCore.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A school on the server and a login window set up for it over TCP (where the server asks for
// the password), with PGPASSWORD taken out of the environment so that only what the window is
// given counts.
struct TServerLoginFixture {
    TServerLoginFixture() : ServerPassword(qEnvironmentVariable("PGPASSWORD"))
    {
        Home.Dm.ADOConn.Close();
        Home.Dm.UserID = -1;
        Home.Dialogs.Reset();
        Settings.Engine = TEngine::PostgreSQL;
        Settings.Server = Home.Server->Address();
        Settings.Server.Host = QStringLiteral("127.0.0.1");
        Settings.Server.Password.clear();
        qunsetenv("PGPASSWORD");
    }
    ~TServerLoginFixture() { qputenv("PGPASSWORD", ServerPassword.toUtf8()); }

    QString ServerPassword;
    TTestHome Home;
    TInstallSettings Settings;
};

void TypeAndLogIn(TfmLogin &window, const QString &serverPassword)
{
    auto *field = window.findChild<QLineEdit *>(QStringLiteral("edtDBPWD"));
    field->clear();
    QTest::keyClicks(field, serverPassword);
    QTest::keyClick(window.findChild<QLineEdit *>(QStringLiteral("edtPWD")), Qt::Key_Return);
}

// Every file under folder whose text holds needle.
QStringList FilesHolding(const QString &folder, const QString &needle)
{
    QStringList found;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle.toUtf8()))
            found.append(file.fileName());
    }
    return found;
}

} // namespace

class TestLoginServer : public QObject {
    Q_OBJECT

    QTemporaryDir FSettingsDir;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("QUELLARY_TEST_ENGINE", "postgresql");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FSettingsDir.path());
    }

    void passwordRowOnlyForAServer_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("server") << true;
        QTest::newRow("file") << false;
    }
    void passwordRowOnlyForAServer()
    {
        QFETCH(bool, server);
        TServerLoginFixture f;
        if (!server)
            f.Settings.Engine = TEngine::SQLite;
        for (bool reportingEdition : {false, true}) {
            f.Home.Dm.IsServer = reportingEdition;
            TfmLogin window(f.Home.Dm, f.Settings);
            window.show();
            QCOMPARE(window.findChild<QWidget *>(QStringLiteral("lbDBPWD"))->isVisible(), server);
            QCOMPARE(window.findChild<QWidget *>(QStringLiteral("edtDBPWD"))->isVisible(), server);
            QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("edtDBPWD"))->echoMode(), QLineEdit::Password);
        }
    }

    void typedPasswordRefusedThenAccepted()
    {
        TServerLoginFixture f;
        QVERIFY(!f.ServerPassword.isEmpty());
        f.Home.Dm.IsServer = true;   // the reporting edition: the server of the installation's settings
        TfmLogin window(f.Home.Dm, f.Settings);
        window.show();

        TypeAndLogIn(window, QStringLiteral("wrong-password"));
        QVERIFY(window.isVisible());
        QCOMPARE(f.Home.Dialogs.Hints.size(), 1);
        QVERIFY2(f.Home.Dialogs.Hints.constFirst().startsWith(QStringLiteral("连接数据库失败。")), qPrintable(f.Home.Dialogs.Hints.constFirst()));
        QVERIFY2(f.Home.Dialogs.Hints.constFirst().contains(QStringLiteral("拒绝了用户")), qPrintable(f.Home.Dialogs.Hints.constFirst()));
        QVERIFY(!f.Home.Dialogs.Hints.constFirst().contains(QStringLiteral("wrong-password")));
        QVERIFY(!f.Home.Dm.ADOConn.Connected());

        TypeAndLogIn(window, f.ServerPassword);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(f.Home.Dm.ADOConn.Engine(), TEngine::PostgreSQL);
        QCOMPARE(f.Home.Dm.UserID, 0);

        // Used for this login only: neither the kept login settings nor the installation's
        // folder hold it.
        window.SaveSettings();
        QCOMPARE(FilesHolding(FSettingsDir.path(), f.ServerPassword), QStringList());
        QCOMPARE(FilesHolding(f.Home.Path(), f.ServerPassword), QStringList());
    }
};

QTEST_MAIN(TestLoginServer)
#include "tst_loginserver.moc"
