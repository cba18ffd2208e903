// The first start on an empty home: the window creates the school there (the reporting
// installation's settings beside it), refuses an incomplete school, or takes a shared school
// folder once chosen. Under QUELLARY_TEST_ENGINE=postgresql the settings of a set-up home and of
// the shared folder are a server installation's ([Database] Engine=postgresql): such a home is
// never empty, so the window, which builds a database file, is not shown there.

#include "support/TFakeDialogs.h"
#include "support/TTestServer.h"

#include "core/ui/utNewSchool.h"
#include "core/utDM.h"
#include "core/utSettings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TNewSchoolTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        FHome = std::make_unique<QTemporaryDir>();
        SetProgramFolder(FHome->path());
        FDialogs.Reset();
        SetChosenHomeFolder(QString());
    }
    void cleanup()
    {
        TfmNewSchool::SetFolderHook({});
        SetProgramFolder(QString());
    }

    void emptyHomeOnly();
    void createsTheSchool();
    void incompleteSchoolRefused();
    void sharedFolderChosenOnce();
    void looksRight();

private:
    // The settings a set-up installation keeps in its home: a server installation's under
    // QUELLARY_TEST_ENGINE=postgresql (its database needs no file in the home).
    static void SaveInstallation(const QString &folder)
    {
        TInstallSettings settings;
        if (TTestServer::Requested()) {
            settings.Engine = TEngine::PostgreSQL;
            settings.Server.Name = QStringLiteral("quellary");
        }
        settings.Save(folder);
    }

    static QPushButton *Button(TfmNewSchool &window, const char *name)
    {
        return window.findChild<QPushButton *>(QString::fromLatin1(name));
    }

    std::unique_ptr<QTemporaryDir> FHome;
    TFakeDialogs FDialogs;
    TDM FDm;
};

void TNewSchoolTest::emptyHomeOnly()
{
    QVERIFY(IsEmptyHome(FHome->path()));
    // A folder with its settings file is set up, even before its database exists (a server
    // installation's never has one).
    SaveInstallation(FHome->path());
    QVERIFY(!IsEmptyHome(FHome->path()));
}

void TNewSchoolTest::createsTheSchool()
{
    if (TTestServer::Requested())
        QSKIP("the window builds a database file in a home without settings; a server installation's home has its "
              "settings, and its school is built on the server by quellary-cli init (tst_home)");
    TfmNewSchool window;
    window.edSchool->setText(QStringLiteral("  第一中学 "));
    window.cbType->setCurrentIndex(1);
    window.seYear->setValue(2025);
    Button(window, "btnCreate")->click();

    QCOMPARE(window.result(), int(QDialog::Accepted));
    QVERIFY(FDialogs.Warnings.isEmpty());
    TDBConnection connection;
    connection.Open(DefaultDatabaseFile(), TOpenMode::ReadOnly);
    const TDataSet info = TSQLDB(&connection).Open(QStringLiteral("Select XName, cx, CurYear From Info"));
    QCOMPARE(info.AsString(QStringLiteral("XName")), QStringLiteral("第一中学"));
    QCOMPARE(info.AsString(QStringLiteral("cx")), QStringLiteral("02"));
    QCOMPARE(info.AsInteger(QStringLiteral("CurYear")), 2025);
    QCOMPARE(TSQLDB(&connection).Open(QStringLiteral("Select Count(*) as N From Stu_Main")).AsInteger(QStringLiteral("N")), 0);
    // The installation that holds the school's database is the one that reports it.
    QVERIFY(TInstallSettings::Load(FHome->path()).IsServer);
}

void TNewSchoolTest::incompleteSchoolRefused()
{
    TfmNewSchool window;
    window.edSchool->setText(QStringLiteral("   "));
    Button(window, "btnCreate")->click();
    QCOMPARE(FDialogs.Warnings, QStringList{QStringLiteral("学校名称必须填写。")});
    QVERIFY(window.result() != int(QDialog::Accepted));
    QVERIFY(IsEmptyHome(FHome->path()));
}

void TNewSchoolTest::sharedFolderChosenOnce()
{
    QTemporaryDir shared;
    SaveInstallation(shared.path());
    int asked = 0;
    TfmNewSchool::SetFolderHook([&](QWidget *) {
        ++asked;
        return shared.path();
    });
    TfmNewSchool window;
    Button(window, "btnFolder")->click();
    QCOMPARE(asked, 1);
    QCOMPARE(window.result(), int(QDialog::Accepted));
    // This run and every later start of an installed program use the chosen folder.
    QCOMPARE(ProgramFolder(), QDir(shared.path()).absolutePath());
    QCOMPARE(ChosenHomeFolder(), QDir(shared.path()).absolutePath());
    QVERIFY(IsEmptyHome(FHome->path()));

    // Cancelling the folder dialog changes nothing.
    SetProgramFolder(FHome->path());
    SetChosenHomeFolder(QString());
    TfmNewSchool::SetFolderHook([](QWidget *) { return QString(); });
    TfmNewSchool again;
    Button(again, "btnFolder")->click();
    QVERIFY(again.result() != int(QDialog::Accepted));
    QVERIFY(ChosenHomeFolder().isEmpty());
}

void TNewSchoolTest::looksRight()
{
    TfmNewSchool window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString out = QDir(QDir::tempPath()).filePath(QStringLiteral("tst_newschool.png"));
    QVERIFY(window.grab().save(out));
    // Every button shows its whole caption.
    for (QPushButton *button : window.findChildren<QPushButton *>())
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
}

QTEST_MAIN(TNewSchoolTest)
#include "tst_newschool.moc"
