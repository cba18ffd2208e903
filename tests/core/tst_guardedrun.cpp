// The error boundary of the windows: a failure inside an entry rolls back the session's open
// transaction and is shown once; nothing escapes, and a window's OK button runs inside it.

#include "support/TTestHome.h"

#include "core/ui/utEditBase.h"
#include "core/ui/utGuardedRun.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"

#include <QPushButton>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// Counts the rows in Sys_User; the failure tests compare this count before and after to show the
// insert was undone.
int Users(TDM &session)
{
    return session.Open(QStringLiteral("Select Count(*) From Sys_User")).Value(0, 0).toInt();
}

// A dialog whose OK fails the way a run can.
class TFailingDialog final : public TfmEditBase {
public:
    // Called from the OK handler; each test sets it, here to something that throws.
    std::function<void()> Run;

protected:
    void btnOKClick() override { Run(); }
};

} // namespace

class TGuardedRunTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Each test function gets a new home, so warnings recorded by one test cannot show up in
        // another.
        FHome = std::make_unique<TTestHome>();
    }
    void cleanup() { FHome.reset(); }

    void failuresAreShownAndRolledBack_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        // Each kind of failure maps to its own message: a database error with code 5 is shown as
        // "database in use", the program's own error is shown with its text, a standard exception
        // gets its what() after the rollback notice, and any other thrown value gets the notice
        // alone.
        QTest::newRow("database error") << 0 << QStringLiteral("数据库正被其他程序使用，请稍后再试。");
        QTest::newRow("program's own error") << 1 << QStringLiteral("不能写入文件：x");
        QTest::newRow("standard exception") << 2 << QStringLiteral("操作未能完成，所做的修改已撤销。\r原因：boom");
        QTest::newRow("anything else") << 3 << QStringLiteral("操作未能完成，所做的修改已撤销。");
    }

    void failuresAreShownAndRolledBack()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        TDM &session = FHome->Dm;
        const int before = Users(session);
        const bool ok = GuardedRun(session, [&session, kind] {
            // The run opens its own transaction and inserts a user before throwing; GuardedRun
            // must roll that back, leave no transaction open and show one warning.
            session.ADOConn.BeginTrans();
            session.Exec(QStringLiteral("Insert Into Sys_User(User_ID, UserName) Values(77, '半途')"));
            switch (kind) {
            case 0: throw EDatabaseError(QStringLiteral("database is locked"), 5);
            case 1: throw EFileError(QStringLiteral("不能写入文件：x"));
            case 2: throw std::runtime_error("boom");
            default: throw 42;
            }
        });
        QVERIFY(!ok);
        QCOMPARE(FHome->Dialogs.Warnings, QStringList{shown});
        QVERIFY(!session.ADOConn.InTransaction());
        QCOMPARE(Users(session), before);
    }

    void aRunThatEndsNormallyShowsNothing()
    {
        int runs = 0;
        // A run that does not throw makes GuardedRun return true, executes the body exactly once
        // and records no warning.
        QVERIFY(GuardedRun(FHome->Dm, [&runs] { ++runs; }));
        QCOMPARE(runs, 1);
        QVERIFY(FHome->Dialogs.Warnings.isEmpty());
    }

    void aWindowsOkRunsInsideTheBoundary()
    {
        TFailingDialog dialog;
        dialog.Run = [] { throw EDatabaseError(QStringLiteral("disk I/O error"), 10); };
        dialog.show();
        // The throwing OK handler must not let the exception escape the click: exactly one warning
        // is recorded and the dialog stays open.
        dialog.btnOK->click();
        QCOMPARE(FHome->Dialogs.Warnings.size(), 1);
        QVERIFY(dialog.isVisible());
    }

private:
    std::unique_ptr<TTestHome> FHome;
};

QTEST_MAIN(TGuardedRunTest)
#include "tst_guardedrun.moc"
