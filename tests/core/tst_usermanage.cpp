// Users and rights: the function list, the right checks, adding, renaming and deleting users,
// saving rights, password changes; and the user manager, name and password windows headless.

#include "support/TModal.h"
#include "support/TTestHome.h"

#include "core/ui/utChangePWD.h"
#include "core/ui/utEditUser.h"
#include "core/ui/utUserManage.h"
#include "core/utErrors.h"
#include "core/utLoginCore.h"
#include "core/utPassword.h"
#include "core/utSQLDB.h"
#include "core/utUserClass.h"
#include "core/utUserManageCore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The current year of every fixture. Rights rows are kept per year, and setting ViewYear to Year -
// 1 stands for a closed year.
constexpr int Year = 2025;

// A primary school with 20 students in 12 classes (two per grade), the administrator logged in.
struct TUsersFixture {
    TTestHome Home{20, QStringLiteral("01"), Year};

    // The password is stored with few hash rounds, which keeps the tests quick; logins read the
    // rounds from the stored text.
    int AddTeacher(const QString &name = QStringLiteral("Teacher"), const QString &password = QStringLiteral("Secret1"))
    {
        // AddUser returns the new ID. The administrator is user 0, so the first teacher added gets
        // ID 1; nameProblem and passwordFromTheManager depend on that.
        const int userID = TUserManage::AddUser(Home.Dm, name);
        // An empty password leaves the stored password empty. askForPasswordChange depends on this
        // to make a teacher with no password.
        if (!password.isEmpty())
            Home.Dm.Exec(QStringLiteral("Update Sys_User Set UserPWD = :Param1 Where User_ID = :Param0"),
                    QVariantList{userID, HashPassword(password, 1000)});
        return userID;
    }
    // Sets who is logged in straight on Dm, with no password check. The name is read back from
    // Sys_User so that it matches what the windows show.
    void LogInAs(int userID)
    {
        Home.Dm.UserID = userID;
        Home.Dm.UserName = TUserManage::UserNameOf(Home.Dm, userID);
    }
    // Returns the first cell of the first row as an int, which suits Select Count(*) queries.
    int Count(const QString &sql, const QVariantList &params = {})
    {
        return Home.Dm.Open(sql, params).Value(0, 0).toInt();
    }
    QString StoredPassword(int userID)
    {
        return Home.Dm.Open(QStringLiteral("Select UserPWD From Sys_User Where User_ID = :Param0"), QVariantList{userID})
            .Value(0, 0)
            .toString();
    }
    // Counts the current Stu_Main rows of one class. studentCountOfUser uses it to work out the
    // count it expects for a teacher's class rights.
    int StudentsOfClass(int grade, const QString &groupNo)
    {
        return Count(QStringLiteral("Select Count(*) From Stu_Main Where Class_ID = :Param0 and GroupNo = :Param1"),
                     {grade, groupNo});
    }
};

// Takes the list by value and returns it sorted, so that rights can be compared without caring
// about the order they come back in.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

// Saved function codes come back in upper case ("utBack" is read as "UTBACK"), so the default
// codes are raised and sorted before they are compared.
QStringList UpperCodes(const QStringList &codes)
{
    QStringList upper;
    for (const QString &code : codes)
        upper.append(code.toUpper());
    return Sorted(upper);
}

// Collects the text in the given column of each top-level row whose check box is ticked. The check
// state is always read from column 0.
QStringList CheckedTexts(const QTreeWidget *list, int column)
{
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->checkState(0) == Qt::Checked)
            texts.append(list->topLevelItem(row)->text(column));
    return texts;
}

// True when every top-level row's user-checkable flag equals checkable. An empty list also gives
// true.
bool AllCheckable(const QTreeWidget *list, bool checkable)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (bool(list->topLevelItem(row)->flags() & Qt::ItemIsUserCheckable) != checkable)
            return false;
    return true;
}

// Returns the first top-level row whose text in the column matches exactly, or nullptr. Callers
// use the result directly, so a row that isn't there ends the test with a crash.
QTreeWidgetItem *RowOf(QTreeWidget *list, int column, const QString &text)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->text(column) == text)
            return list->topLevelItem(row);
    return nullptr;
}

// Fills the name dialog that the next click opens and presses OK; notes what it showed.
struct TNameDialogScript {
    QString Caption;
    QString ShownName;
    // True when OK left the dialog on screen, which is how a refused name shows.
    bool StayedOpen = false;

    void Answer(const QString &name, bool cancelWhenRefused = true)
    {
        // The handler captures this, so the script must still exist when the click runs; each test
        // keeps it as a local in its body.
        OnNextModal([this, name, cancelWhenRefused](QWidget *modal) {
            auto *dialog = qobject_cast<TfmEditUser *>(modal);
            // Any other modal is closed so that the click can return and the test does not wait
            // forever.
            if (!dialog)
                return modal->close(), void();
            Caption = dialog->windowTitle();
            ShownName = dialog->Edit1->text();
            dialog->Edit1->setText(name);
            dialog->btnOK->click();
            StayedOpen = dialog->isVisible();
            // Cancelling a refused dialog lets the click return. With cancelWhenRefused false, the
            // dialog is left open.
            if (StayedOpen && cancelWhenRefused)
                dialog->btnCancel->click();
        });
    }
};

} // namespace

// Each slot builds its own TUsersFixture, with the administrator, user 0, logged in unless LogInAs
// says otherwise.
class TestUserManage : public QObject {
    Q_OBJECT

private slots:
    // ---- functions and rights ------------------------------------------------------------------

    void functionList()
    {
        const QVector<TFuncDef> &functions = FunctionList();
        // The list holds 18 functions. The manager window shows one row per function, which
        // managerLayout checks against the same count.
        QCOMPARE(functions.size(), 18);
        QCOMPARE(functions.first().Name, QStringLiteral("测试项目设置"));
        QCOMPARE(functions.first().Code, QStringLiteral("utObject"));
        QCOMPARE(functions.at(11).Name, QStringLiteral("学生评分"));
        QCOMPARE(functions.last().Code, QStringLiteral("utStuToHis"));
        // Each of the 10 default codes must also be in the full list, because new users receive
        // exactly these rights.
        QCOMPARE(DefaultFunctionCodes().size(), 10);
        for (const QString &code : DefaultFunctionCodes())
            QVERIFY2(FindFunction(code), qPrintable(code));
        QCOMPARE(FindFunction(QStringLiteral("UTHF"))->Name, QStringLiteral("数据恢复"));
        QVERIFY(!FindFunction(QStringLiteral("utNothing")));
    }

    // The administrator is allowed any code, even with no rights rows and in a closed year. A
    // teacher is allowed a default code only in the year the rights were saved for, whatever the
    // case of the code.
    void checkRight_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("viewYear");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("administrator, no rows") << true << "utStuToHis" << Year << true;
        QTest::newRow("administrator, closed year") << true << "utUser" << Year - 1 << true;
        QTest::newRow("teacher, default right") << false << "utImport" << Year << true;
        QTest::newRow("teacher, code in other case") << false << "UTIMPORT" << Year << true;
        QTest::newRow("teacher, right not granted") << false << "utUser" << Year << false;
        QTest::newRow("teacher, other year") << false << "utImport" << Year - 1 << false;
    }
    void checkRight()
    {
        QFETCH(bool, administrator);
        QFETCH(QString, code);
        QFETCH(int, viewYear);
        QFETCH(bool, allowed);
        TUsersFixture f;
        const int teacher = f.AddTeacher();
        if (!administrator)
            f.LogInAs(teacher);
        f.Home.Dm.ViewYear = viewYear;
        // HasRight answers silently. CheckRight gives the same answer but shows exactly one hint
        // when it refuses.
        QCOMPARE(TUserClass::HasRight(f.Home.Dm, code), allowed);
        QVERIFY(f.Home.Dialogs.Hints.isEmpty());
        QCOMPARE(TUserClass::CheckRight(f.Home.Dm, code), allowed);
        QCOMPARE(f.Home.Dialogs.Hints, allowed ? QStringList() : QStringList{QStringLiteral("当前用户没有操作此功能的权限！")});
    }

    void studentCountOfUser()
    {
        TUsersFixture f;
        const int teacher = f.AddTeacher();
        // With no class rights the teacher sees no students. After saving two classes, the count
        // is the sum of the students in those two classes.
        QCOMPARE(TUserClass::StudentCountOfUser(f.Home.Dm, teacher), 0);
        TUserManage::SaveGroupRights(f.Home.Dm, teacher, {{11, QStringLiteral("1101")}, {12, QStringLiteral("1201")}});
        QCOMPARE(TUserClass::StudentCountOfUser(f.Home.Dm, teacher),
                 f.StudentsOfClass(11, QStringLiteral("1101")) + f.StudentsOfClass(12, QStringLiteral("1201")));
        // User 0 is the administrator and counts all 20 students of the fixture.
        QCOMPARE(TUserClass::StudentCountOfUser(f.Home.Dm, 0), 20);
        // Rights of another year do not count.
        f.Home.Dm.ViewYear = Year - 1;
        QCOMPARE(TUserClass::StudentCountOfUser(f.Home.Dm, teacher), 0);
    }

    // Names are trimmed and compared without regard to case. exceptID lets a user keep the name he
    // already has when renaming, but never take another user's name. ID 1 is the teacher added in
    // the test.
    void nameProblem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("exceptID");
        QTest::addColumn<QString>("problem");
        QTest::newRow("empty") << "" << -1 << "用户名必须填写。";
        QTest::newRow("blanks") << "   " << -1 << "用户名必须填写。";
        QTest::newRow("free") << "王老师" << -1 << "";
        QTest::newRow("taken") << "Teacher" << -1 << "用户名已经存在。";
        QTest::newRow("taken, other case and blanks") << " teacher " << -1 << "用户名已经存在。";
        QTest::newRow("administrator's") << "管理员" << -1 << "用户名已经存在。";
        QTest::newRow("kept by its user") << "Teacher" << 1 << "";
        QTest::newRow("another user's on rename") << "管理员" << 1 << "用户名已经存在。";
    }
    void nameProblem()
    {
        QFETCH(QString, name);
        QFETCH(int, exceptID);
        QFETCH(QString, problem);
        TUsersFixture f;
        // The teacher must get ID 1 for the "kept by its user" rows to mean what they say.
        QCOMPARE(f.AddTeacher(), 1);
        QCOMPARE(TUserManage::NameProblem(f.Home.Dm, name, exceptID), problem);
    }

    void addUser()
    {
        TUsersFixture f;
        // The name is trimmed before it is stored. No password is given, so the stored password
        // stays empty.
        const int first = TUserManage::AddUser(f.Home.Dm, QStringLiteral("  王老师 "));
        QCOMPARE(first, 1);
        QCOMPARE(TUserManage::UserNameOf(f.Home.Dm, first), QStringLiteral("王老师"));
        QCOMPARE(f.StoredPassword(first), QString());
        // A new user gets the default function rights for the current year, stored in upper case,
        // and no class rights at all.
        QCOMPARE(Sorted(TUserManage::FuncRights(f.Home.Dm, first, Year)), UpperCodes(DefaultFunctionCodes()));
        QVERIFY(TUserManage::GroupRights(f.Home.Dm, first, Year).isEmpty());
        // Each rights row stores the function's name next to its code.
        const TDataSet names = f.Home.Dm.Open(QStringLiteral("Select FuncName From Sys_UserFuncDefine Where User_ID = 1 and FuncCode = 'UTSTUGRADE'"));
        QCOMPARE(names.Value(0, 0).toString(), QStringLiteral("学生评分"));

        // A password given with the user is stored hashed and logs in.
        const int second = TUserManage::AddUser(f.Home.Dm, QStringLiteral("李老师"), QStringLiteral("abc123"));
        QCOMPARE(second, 2);
        QVERIFY(IsPasswordHash(f.StoredPassword(second)));
        // The password was stored as "abc123" and logs in as "ABC123", so the login check ignores
        // case.
        QCOMPARE(int(AuthenticateUser(f.Home.Dm, QStringLiteral("李老师"), QStringLiteral("ABC123"))), int(TUserCheck::Accepted));
    }

    // A teacher is logged in. Each call that changes users or rights throws ELogicError, and the
    // counts and rights read afterwards show that nothing was written: still 2 users, no UTUSER
    // right, no class rights.
    void onlyTheAdministratorChangesUsers()
    {
        TUsersFixture f;
        const int teacher = f.AddTeacher();
        f.LogInAs(teacher);
        QVERIFY_THROWS_EXCEPTION(ELogicError, TUserManage::AddUser(f.Home.Dm, QStringLiteral("X")));
        QVERIFY_THROWS_EXCEPTION(ELogicError, TUserManage::RenameUser(f.Home.Dm, teacher, QStringLiteral("X")));
        QVERIFY_THROWS_EXCEPTION(ELogicError, TUserManage::DeleteUser(f.Home.Dm, teacher));
        QVERIFY_THROWS_EXCEPTION(ELogicError, TUserManage::SaveFuncRights(f.Home.Dm, teacher, {QStringLiteral("utUser")}));
        QVERIFY_THROWS_EXCEPTION(ELogicError, TUserManage::SaveGroupRights(f.Home.Dm, teacher, {{11, QStringLiteral("1101")}}));
        QCOMPARE(f.Count(QStringLiteral("Select Count(*) From Sys_User")), 2);
        QVERIFY(!TUserManage::FuncRights(f.Home.Dm, teacher, Year).contains(QStringLiteral("UTUSER")));
        QVERIFY(TUserManage::GroupRights(f.Home.Dm, teacher, Year).isEmpty());
        // Nor sets another user's password.
        QVERIFY_THROWS_EXCEPTION(ELogicError, TUserManage::ChangePassword(f.Home.Dm, 0, QString(), QStringLiteral("x"), QStringLiteral("x")));
        QCOMPARE(f.StoredPassword(0), QString());
    }

    void deleteUser_data()
    {
        // which chooses whose deletion is tried; classWithStudents chooses whether the teacher's
        // class right points at a class that has students.
        QTest::addColumn<int>("which");        // 0 the administrator, 1 a teacher
        QTest::addColumn<bool>("classWithStudents");
        QTest::addColumn<QString>("problem");
        QTest::newRow("administrator") << 0 << false << "管理员用户不允许删除。";
        QTest::newRow("students in his classes") << 1 << true << "该用户所拥有的班级权限下，存在多个学生信息。用户不允许删除。";
        QTest::newRow("class rights without students") << 1 << false << "";
    }
    void deleteUser()
    {
        QFETCH(int, which);
        QFETCH(bool, classWithStudents);
        QFETCH(QString, problem);
        TUsersFixture f;
        const int teacher = f.AddTeacher();
        // A class without students in the year.
        f.Home.Dm.Exec(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(11, '1109', '一年级(9)班', :Param0)"),
                QVariantList{Year});
        // Class 1101 has students in the fixture, as the expected refusal shows. Class 1109 was
        // just added without any.
        TUserManage::SaveGroupRights(f.Home.Dm, teacher, {{11, classWithStudents ? QStringLiteral("1101") : QStringLiteral("1109")}});
        const int userID = which == 0 ? 0 : teacher;
        // An empty problem means the user may be deleted. Rows that expect a problem stop here,
        // before deleting.
        QCOMPARE(TUserManage::DeleteProblem(f.Home.Dm, userID), problem);
        if (!problem.isEmpty())
            return;
        TUserManage::DeleteUser(f.Home.Dm, userID);
        QCOMPARE(TUserManage::UserIDOf(f.Home.Dm, QStringLiteral("Teacher")), -1);
        // His rights go with him: a later user who gets the same ID (a file takes the largest
        // plus one) inherits nothing. A server's counter never hands his number out again.
        QCOMPARE(f.Count(QStringLiteral("Select Count(*) From Sys_UserFuncDefine Where User_ID = :Param0"), {teacher}), 0);
        QCOMPARE(f.Count(QStringLiteral("Select Count(*) From Sys_UserGroupDefine Where User_ID = :Param0"), {teacher}), 0);
        const int next = TUserManage::AddUser(f.Home.Dm, QStringLiteral("新老师"));
        QCOMPARE(next, f.Home.OnServer() ? teacher + 1 : teacher);
        // The new user may reuse the deleted teacher's ID, yet he shows no class rights, which
        // proves the deleted teacher's rows were removed.
        QVERIFY(TUserManage::GroupRights(f.Home.Dm, next, Year).isEmpty());
    }

    void rightsProblems()
    {
        TUsersFixture f;
        const int teacher = f.AddTeacher();
        // The administrator's function rights can never be saved. In a closed year, neither kind
        // of rights can be saved for anyone.
        QCOMPARE(TUserManage::FuncRightsProblem(f.Home.Dm, 0), QStringLiteral("管理员用户的功能权限不允许修改和保存！"));
        QCOMPARE(TUserManage::FuncRightsProblem(f.Home.Dm, teacher), QString());
        QCOMPARE(TUserManage::GroupRightsProblem(f.Home.Dm, teacher), QString());
        f.Home.Dm.ViewYear = Year - 1;
        QCOMPARE(TUserManage::FuncRightsProblem(f.Home.Dm, teacher), QStringLiteral("历史数据不允许修改和保存！"));
        QCOMPARE(TUserManage::GroupRightsProblem(f.Home.Dm, teacher), QStringLiteral("历史数据不允许修改和保存！"));
    }

    // Saving replaces only the current year's rows. The second group save replaces the first one
    // completely rather than adding to it.
    void saveRightsReplacesTheYear()
    {
        TUsersFixture f;
        const int teacher = f.AddTeacher();
        // Last year's rows stay as they are.
        f.Home.Dm.Exec(QStringLiteral("Insert Into Sys_UserFuncDefine(User_ID,FuncCode,FuncName,StuYear) Values(:Param0,'UTUP','数据上报',:Param1)"),
                QVariantList{teacher, Year - 1});
        TUserManage::SaveFuncRights(f.Home.Dm, teacher, {QStringLiteral("utUser"), QStringLiteral("utBack")});
        QCOMPARE(Sorted(TUserManage::FuncRights(f.Home.Dm, teacher, Year)), (QStringList{QStringLiteral("UTBACK"), QStringLiteral("UTUSER")}));
        QCOMPARE(TUserManage::FuncRights(f.Home.Dm, teacher, Year - 1), QStringList{QStringLiteral("UTUP")});
        TUserManage::SaveGroupRights(f.Home.Dm, teacher, {{11, QStringLiteral("1101")}, {12, QStringLiteral("1202")}});
        TUserManage::SaveGroupRights(f.Home.Dm, teacher, {{13, QStringLiteral("1301")}});
        QCOMPARE(TUserManage::GroupRights(f.Home.Dm, teacher, Year), (QVector<TGroupKey>{{13, QStringLiteral("1301")}}));
        // An unknown code is refused and the earlier rights stay.
        QVERIFY_THROWS_EXCEPTION(ELogicError, TUserManage::SaveFuncRights(f.Home.Dm, teacher, {QStringLiteral("utImport"), QStringLiteral("utNothing")}));
        // The save that held an unknown code changed nothing.
        QCOMPARE(Sorted(TUserManage::FuncRights(f.Home.Dm, teacher, Year)), (QStringList{QStringLiteral("UTBACK"), QStringLiteral("UTUSER")}));
    }

    // ---- passwords -----------------------------------------------------------------------------

    void changePassword_data()
    {
        // focus is 0 on success, 1 when the old password is wrong and 2 when the two new ones
        // differ. Changed is true exactly when focus is 0. Old and new passwords are compared
        // without regard to case, the new one is trimmed, and an empty new one clears the stored
        // password.
        QTest::addColumn<bool>("byAdministrator");   // else the teacher himself
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("new1");
        QTest::addColumn<QString>("new2");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        QTest::addColumn<QString>("loginWith");      // a password that logs in afterwards
        QTest::newRow("own, right") << false << "Secret1" << "neu" << "neu" << "口令修改成功。" << 0 << "NEU";
        QTest::newRow("own, old in other case") << false << "SECRET1" << "neu" << "neu" << "口令修改成功。" << 0 << "neu";
        QTest::newRow("own, new ones differ in case only") << false << "Secret1" << "abc" << "ABC" << "口令修改成功。" << 0 << "Abc";
        QTest::newRow("own, wrong old") << false << "Secret" << "neu" << "neu" << "原口令不正确。" << 1 << "Secret1";
        QTest::newRow("own, new ones differ") << false << "Secret1" << "neu" << "new" << "两次输入的新口令不同。" << 2 << "Secret1";
        QTest::newRow("own, blanks around the new one") << false << "Secret1" << " neu " << " neu " << "口令修改成功。" << 0 << "neu";
        QTest::newRow("own, empty new one") << false << "Secret1" << "" << "" << "口令修改成功。" << 0 << "";
        QTest::newRow("administrator, old not asked") << true << "whatever" << "neu" << "neu" << "口令修改成功。" << 0 << "neu";
        QTest::newRow("administrator, new ones differ") << true << "" << "neu" << "neu2" << "两次输入的新口令不同。" << 2 << "Secret1";
    }
    void changePassword()
    {
        QFETCH(bool, byAdministrator);
        QFETCH(QString, oldPassword);
        QFETCH(QString, new1);
        QFETCH(QString, new2);
        QFETCH(QString, message);
        QFETCH(int, focus);
        QFETCH(QString, loginWith);
        TUsersFixture f;
        const int teacher = f.AddTeacher();
        if (!byAdministrator)
            f.LogInAs(teacher);
        // Only a user changing his own password is asked for the old one. The administrator
        // setting a teacher's password is not, so "whatever" passes.
        QCOMPARE(TUserManage::OldPasswordRequired(f.Home.Dm, teacher), !byAdministrator);
        const TPasswordOutcome outcome = TUserManage::ChangePassword(f.Home.Dm, teacher, oldPassword, new1, new2);
        QCOMPARE(outcome.Message, message);
        QCOMPARE(int(outcome.Focus), focus);
        QCOMPARE(outcome.Changed, focus == 0);
        const QString stored = f.StoredPassword(teacher);
        // An empty loginWith means the stored password was cleared rather than hashed.
        QVERIFY(loginWith.isEmpty() ? stored.isEmpty() : IsPasswordHash(stored));
        // After a refusal, the old password must still log in; that is why loginWith is "Secret1"
        // in those rows.
        QCOMPARE(int(AuthenticateUser(f.Home.Dm, QStringLiteral("Teacher"), loginWith)), int(TUserCheck::Accepted));
    }

    // The administrator starts with an empty password. Changing his own still needs the old one:
    // an empty old password matches, while "x" is refused.
    void administratorsOwnPasswordNeedsTheOldOne()
    {
        TUsersFixture f;
        QVERIFY(TUserManage::OldPasswordRequired(f.Home.Dm, 0));
        QVERIFY(TUserManage::LoggedInUserHasEmptyPassword(f.Home.Dm));
        QCOMPARE(TUserManage::ChangePassword(f.Home.Dm, 0, QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("a")).Message,
                 QStringLiteral("原口令不正确。"));
        // The two new passwords differ only in case, and they are accepted.
        QVERIFY(TUserManage::ChangePassword(f.Home.Dm, 0, QString(), QStringLiteral("root1"), QStringLiteral("ROOT1")).Changed);
        QVERIFY(!TUserManage::LoggedInUserHasEmptyPassword(f.Home.Dm));
    }

    // ---- the user manager ----------------------------------------------------------------------

    void managerLayout()
    {
        TUsersFixture f;
        f.AddTeacher();
        TfmUserManage window(f.Home.Dm);
        QCOMPARE(window.windowTitle(), QStringLiteral("用户管理"));
        QCOMPARE(window.size(), QSize(542, 396));
        QVERIFY(window.lbHint->text().startsWith(QStringLiteral("1、管理员用户不能删除。密码也需记牢，丢失无法找回。\n2、")));
        QVERIFY(window.lbHint->text().endsWith(QStringLiteral("5、新建立的用户不建议修改其固定的功能权限。")));
        QCOMPARE(window.PageControl->count(), 3);
        QCOMPARE(window.PageControl->tabText(0), QStringLiteral("用户"));
        QCOMPARE(window.PageControl->tabText(1), QStringLiteral("用户功能权限"));
        QCOMPARE(window.PageControl->tabText(2), QStringLiteral("用户班级权限"));
        QCOMPARE(window.PageControl->currentIndex(), 0);
        QCOMPARE(window.btnCancel->text(), QStringLiteral("关闭"));
        QVERIFY(window.btnOK->isHidden());
        QVERIFY(window.btnEdit->isHidden());

        QCOMPARE(window.UserList->headerItem()->text(0), QStringLiteral("用户名"));
        // The two rows are the administrator and the teacher. The administrator's row is selected
        // first, so the selected ID is 0.
        QCOMPARE(window.UserList->topLevelItemCount(), 2);
        QCOMPARE(window.UserList->currentItem()->text(0), QStringLiteral("管理员"));
        QCOMPARE(window.FocusedUserID(), 0);

        // The code column is hidden, but it holds the upper-case codes that CheckedTexts and RowOf
        // look up.
        QCOMPARE(window.tlFunc->topLevelItemCount(), 18);
        QCOMPARE(window.tlFunc->headerItem()->text(TfmUserManage::Col_FuncName), QStringLiteral("功能名称"));
        QVERIFY(window.tlFunc->isColumnHidden(TfmUserManage::Col_FuncCode));
        QCOMPARE(window.tlFunc->topLevelItem(4)->text(TfmUserManage::Col_FuncName), QStringLiteral("数据备份"));
        QCOMPARE(window.tlFunc->topLevelItem(4)->text(TfmUserManage::Col_FuncCode), QStringLiteral("UTBACK"));

        // One row for each of the fixture's 12 classes. The class ID and class number columns are
        // hidden.
        QCOMPARE(window.tlGroup->topLevelItemCount(), 12);
        QCOMPARE(window.tlGroup->headerItem()->text(TfmUserManage::Col_GroupClassName), QStringLiteral("年级"));
        QCOMPARE(window.tlGroup->headerItem()->text(TfmUserManage::Col_GroupName), QStringLiteral("班级名称"));
        QVERIFY(window.tlGroup->isColumnHidden(TfmUserManage::Col_GroupClassID));
        QVERIFY(window.tlGroup->isColumnHidden(TfmUserManage::Col_GroupNo));
        QCOMPARE(window.tlGroup->topLevelItem(0)->text(TfmUserManage::Col_GroupNo), QStringLiteral("1101"));
        QCOMPARE(window.tlGroup->topLevelItem(0)->text(TfmUserManage::Col_GroupClassName), QStringLiteral("一年级"));

        // For the administrator, every button that changes users or rights starts enabled.
        for (QPushButton *button : {window.btnAdd, window.btnDelete, window.btnPWD, window.btnFuncSave, window.btnGroupSave})
            QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    }

    void administratorsRightsShownAllChecked()
    {
        TUsersFixture f;
        TfmUserManage window(f.Home.Dm);
        window.PageControl->setCurrentIndex(1);
        // The administrator's rights are shown with every row ticked but nothing tickable, and the
        // save button is off.
        QCOMPARE(CheckedTexts(window.tlFunc, TfmUserManage::Col_FuncCode).size(), 18);
        QVERIFY(AllCheckable(window.tlFunc, false));
        QVERIFY(!window.btnFuncSave->isEnabled());
        window.PageControl->setCurrentIndex(2);
        QCOMPARE(CheckedTexts(window.tlGroup, TfmUserManage::Col_GroupNo).size(), 12);
        QVERIFY(AllCheckable(window.tlGroup, false));
        QVERIFY(!window.btnGroupSave->isEnabled());
    }

    void teachersRightsShownAndSaved()
    {
        TUsersFixture f;
        const int teacher = f.AddTeacher();
        TUserManage::SaveGroupRights(f.Home.Dm, teacher, {{12, QStringLiteral("1202")}});
        TfmUserManage window(f.Home.Dm);
        window.UserList->setCurrentItem(RowOf(window.UserList, 0, QStringLiteral("Teacher")));
        window.PageControl->setCurrentIndex(1);
        // A teacher's default rights are shown ticked and can be changed.
        QCOMPARE(Sorted(CheckedTexts(window.tlFunc, TfmUserManage::Col_FuncCode)), UpperCodes(DefaultFunctionCodes()));
        QVERIFY(AllCheckable(window.tlFunc, true));
        QVERIFY(window.btnFuncSave->isEnabled());

        // One more function, one less.
        RowOf(window.tlFunc, TfmUserManage::Col_FuncCode, QStringLiteral("UTBACK"))->setCheckState(0, Qt::Checked);
        RowOf(window.tlFunc, TfmUserManage::Col_FuncCode, QStringLiteral("UTCHUF"))->setCheckState(0, Qt::Unchecked);
        window.btnFuncSave->click();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("数据保存成功！")});
        QStringList expected = UpperCodes(DefaultFunctionCodes());
        expected.removeAll(QStringLiteral("UTCHUF"));
        expected.append(QStringLiteral("UTBACK"));
        QCOMPARE(Sorted(TUserManage::FuncRights(f.Home.Dm, teacher, Year)), Sorted(expected));

        window.PageControl->setCurrentIndex(2);
        QCOMPARE(CheckedTexts(window.tlGroup, TfmUserManage::Col_GroupNo), QStringList{QStringLiteral("1202")});
        RowOf(window.tlGroup, TfmUserManage::Col_GroupNo, QStringLiteral("1101"))->setCheckState(0, Qt::Checked);
        // Hints are cleared before each click so that every comparison sees only the hints of that
        // click.
        f.Home.Dialogs.Reset();
        window.btnGroupSave->click();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("数据保存成功！")});
        QCOMPARE(TUserManage::GroupRights(f.Home.Dm, teacher, Year),
                 (QVector<TGroupKey>{{11, QStringLiteral("1101")}, {12, QStringLiteral("1202")}}));

        // The administrator's function rights are never saved.
        window.PageControl->setCurrentIndex(0);
        window.UserList->setCurrentItem(window.UserList->topLevelItem(0));
        window.PageControl->setCurrentIndex(1);
        f.Home.Dialogs.Reset();
        // The button is enabled by hand so that the click reaches the save itself, which refuses
        // on its own as well.
        window.btnFuncSave->setEnabled(true);
        window.btnFuncSave->click();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("管理员用户的功能权限不允许修改和保存！")});
    }

    void closedYearRightsShownNotSaved()
    {
        TUsersFixture f;
        const int teacher = f.AddTeacher();
        // Last year's classes and the teacher's rights in them.
        f.Home.Dm.Exec(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(11, '1101', '一年级(1)班', :Param0)"),
                QVariantList{Year - 1});
        f.Home.Dm.Exec(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID,Class_ID,GroupNo,StuYear) Values(:Param0, 11, '1101', :Param1)"),
                QVariantList{teacher, Year - 1});
        f.Home.Dm.ViewYear = Year - 1;
        TfmUserManage window(f.Home.Dm);
        QVERIFY(!window.btnFuncSave->isEnabled());
        QVERIFY(!window.btnGroupSave->isEnabled());
        QVERIFY(AllCheckable(window.tlFunc, false));
        // Only the class defined for the viewed closed year is listed.
        QCOMPARE(window.tlGroup->topLevelItemCount(), 1);

        window.UserList->setCurrentItem(RowOf(window.UserList, 0, QStringLiteral("Teacher")));
        window.PageControl->setCurrentIndex(2);
        QCOMPARE(CheckedTexts(window.tlGroup, TfmUserManage::Col_GroupNo), QStringList{QStringLiteral("1101")});
        window.tlGroup->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        window.btnGroupSave->click();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("历史数据不允许修改和保存！")});
        // The rights row of the closed year is still there after the refused save.
        QCOMPARE(TUserManage::GroupRights(f.Home.Dm, teacher, Year - 1).size(), 1);

        window.PageControl->setCurrentIndex(1);
        f.Home.Dialogs.Reset();
        window.btnFuncSave->click();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("历史数据不允许修改和保存！")});
    }

    void addUserThroughTheWindow()
    {
        TUsersFixture f;
        TfmUserManage window(f.Home.Dm);
        // The window is shown so that the modal name dialog has a parent on screen, which the
        // script then answers.
        window.show();
        TNameDialogScript script;
        script.Answer(QStringLiteral(" 王老师 "));
        window.btnAdd->click();
        QCOMPARE(script.Caption, QStringLiteral("新增用户"));
        QVERIFY(!script.StayedOpen);
        // The user is added with no password, and a hint reminds the administrator of it. The new
        // row becomes the selected one, with ID 1, and its default rights show ticked.
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("新增用户口令为空，请及时修改口令。")});
        QCOMPARE(window.UserList->topLevelItemCount(), 2);
        QCOMPARE(window.UserList->currentItem()->text(0), QStringLiteral("王老师"));
        QCOMPARE(window.FocusedUserID(), 1);
        QCOMPARE(Sorted(CheckedTexts(window.tlFunc, TfmUserManage::Col_FuncCode)), UpperCodes(DefaultFunctionCodes()));
        QCOMPARE(Sorted(TUserManage::FuncRights(f.Home.Dm, 1, Year)), UpperCodes(DefaultFunctionCodes()));
        QCOMPARE(f.StoredPassword(1), QString());

        // The same name again is refused in the dialog, which stays open.
        f.Home.Dialogs.Reset();
        script.Answer(QStringLiteral("王老师"));
        window.btnAdd->click();
        // A name that is taken, or an empty one, keeps the dialog open with the matching hint, and
        // no user is added.
        QVERIFY(script.StayedOpen);
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("用户名已经存在。")});
        QCOMPARE(f.Count(QStringLiteral("Select Count(*) From Sys_User")), 2);

        f.Home.Dialogs.Reset();
        script.Answer(QString());
        window.btnAdd->click();
        QVERIFY(script.StayedOpen);
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("用户名必须填写。")});
    }

    void renameUserThroughTheWindow()
    {
        TUsersFixture f;
        const int teacher = f.AddTeacher();
        TfmUserManage window(f.Home.Dm);
        window.show();
        // The administrator keeps his name.
        window.btnEdit->click();
        // Renaming the administrator is refused with a hint before any dialog opens.
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("管理员用户不允许修改。")});

        window.UserList->setCurrentItem(RowOf(window.UserList, 0, QStringLiteral("Teacher")));
        f.Home.Dialogs.Reset();
        TNameDialogScript script;
        // The dialog opens with the current name filled in, and saving the same name again closes
        // it without a problem.
        script.Answer(QStringLiteral("Teacher"));   // his own name again is fine
        window.btnEdit->click();
        QCOMPARE(script.Caption, QStringLiteral("修改用户"));
        QCOMPARE(script.ShownName, QStringLiteral("Teacher"));
        QVERIFY(!script.StayedOpen);
        script.Answer(QStringLiteral("赵老师"));
        window.btnEdit->click();
        // A rename updates both the list row and the stored name, with no hint.
        QCOMPARE(window.UserList->currentItem()->text(0), QStringLiteral("赵老师"));
        QCOMPARE(TUserManage::UserNameOf(f.Home.Dm, teacher), QStringLiteral("赵老师"));
        QVERIFY(f.Home.Dialogs.Hints.isEmpty());
    }

    void deleteUserThroughTheWindow()
    {
        TUsersFixture f;
        const int teacher = f.AddTeacher();
        const int second = f.AddTeacher(QStringLiteral("Second"));
        TUserManage::SaveGroupRights(f.Home.Dm, second, {{11, QStringLiteral("1101")}});
        TfmUserManage window(f.Home.Dm);
        // Deleting the administrator is refused with a hint, and no question is asked.
        window.btnDelete->click();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("管理员用户不允许删除。")});
        QVERIFY(f.Home.Dialogs.Questions.isEmpty());

        window.UserList->setCurrentItem(RowOf(window.UserList, 0, QStringLiteral("Second")));
        f.Home.Dialogs.Reset();
        window.btnDelete->click();
        // Second has a class with students, so he is refused and kept.
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("该用户所拥有的班级权限下，存在多个学生信息。用户不允许删除。")});
        QCOMPARE(TUserManage::UserIDOf(f.Home.Dm, QStringLiteral("Second")), second);

        window.UserList->setCurrentItem(RowOf(window.UserList, 0, QStringLiteral("Teacher")));
        f.Home.Dialogs.Reset();
        // The queued No answers the confirmation, so the teacher is kept.
        f.Home.Dialogs.Answers.enqueue(false);
        window.btnDelete->click();
        QCOMPARE(f.Home.Dialogs.Questions, QStringList{QStringLiteral("是否确定删除用户?")});
        QCOMPARE(TUserManage::UserIDOf(f.Home.Dm, QStringLiteral("Teacher")), teacher);

        f.Home.Dialogs.Reset();
        // After Reset no No is queued, and the deletion goes through, as the check below shows.
        window.btnDelete->click();
        QCOMPARE(TUserManage::UserIDOf(f.Home.Dm, QStringLiteral("Teacher")), -1);
        QVERIFY(!RowOf(window.UserList, 0, QStringLiteral("Teacher")));
        // Two rows remain: the administrator and Second.
        QCOMPARE(window.UserList->topLevelItemCount(), 2);
    }

    void teacherInTheManager()
    {
        TUsersFixture f;
        const int teacher = f.AddTeacher();
        f.AddTeacher(QStringLiteral("Second"));
        f.LogInAs(teacher);
        TfmUserManage window(f.Home.Dm);
        // A logged-in teacher can change neither users nor rights.
        for (QPushButton *button : {window.btnAdd, window.btnDelete, window.btnFuncSave, window.btnGroupSave})
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        // The password button only on his own row.
        QCOMPARE(window.FocusedUserID(), 0);
        QVERIFY(!window.btnPWD->isEnabled());
        window.UserList->setCurrentItem(RowOf(window.UserList, 0, QStringLiteral("Second")));
        QVERIFY(!window.btnPWD->isEnabled());
        window.UserList->setCurrentItem(RowOf(window.UserList, 0, QStringLiteral("Teacher")));
        QVERIFY(window.btnPWD->isEnabled());
        // His rights can be looked at, not saved.
        window.PageControl->setCurrentIndex(1);
        QVERIFY(!window.btnFuncSave->isEnabled());
        window.PageControl->setCurrentIndex(2);
        QVERIFY(!window.btnGroupSave->isEnabled());
    }

    // ---- the password dialog -------------------------------------------------------------------

    void passwordDialogLayout_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("ownPassword");
        QTest::addColumn<bool>("oldEnabled");
        QTest::newRow("administrator, another user's") << true << false << false;
        QTest::newRow("administrator, his own") << true << true << true;
        QTest::newRow("teacher, his own") << false << true << true;
    }
    void passwordDialogLayout()
    {
        QFETCH(bool, administrator);
        QFETCH(bool, ownPassword);
        QFETCH(bool, oldEnabled);
        TUsersFixture f;
        const int teacher = f.AddTeacher();
        if (!administrator)
            f.LogInAs(teacher);
        const int target = ownPassword ? f.Home.Dm.UserID : teacher;
        TfmChangePWD dialog(f.Home.Dm, target, TUserManage::UserNameOf(f.Home.Dm, target));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("修改口令"));
        QCOMPARE(dialog.edtUserName->text(), TUserManage::UserNameOf(f.Home.Dm, target));
        QVERIFY(dialog.edtUserName->isReadOnly());
        QCOMPARE(dialog.edtOld->isEnabled(), oldEnabled);
        for (QLineEdit *box : {dialog.edtOld, dialog.edtNEw1, dialog.edtNew2}) {
            QCOMPARE(box->echoMode(), QLineEdit::Password);
            // Every password box hides what is typed and takes at most 10 characters.
            QCOMPARE(box->maxLength(), 10);
        }
        // Grey when it cannot be typed in.
        QCOMPARE(dialog.edtOld->palette().color(QPalette::Base) != QColor(Qt::white), !oldEnabled);
        QVERIFY(dialog.edtUserName->palette().color(QPalette::Base) != QColor(Qt::white));
    }

    // A wrong old password keeps the dialog open and puts focus on the old-password box. New
    // passwords that differ put focus on the first new box. New passwords that differ only in case
    // are accepted and close the dialog.
    void passwordDialogRun()
    {
        TUsersFixture f;
        const int teacher = f.AddTeacher();
        f.LogInAs(teacher);
        TfmChangePWD dialog(f.Home.Dm, teacher, QStringLiteral("Teacher"));
        dialog.show();
        dialog.edtOld->setText(QStringLiteral("wrong"));
        dialog.edtNEw1->setText(QStringLiteral("neu"));
        dialog.edtNew2->setText(QStringLiteral("neu"));
        dialog.btnOK->click();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("原口令不正确。")});
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.focusWidget(), dialog.edtOld);

        f.Home.Dialogs.Reset();
        dialog.edtOld->setText(QStringLiteral("secret1"));
        dialog.edtNew2->setText(QStringLiteral("nex"));
        dialog.btnOK->click();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("两次输入的新口令不同。")});
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.focusWidget(), dialog.edtNEw1);

        f.Home.Dialogs.Reset();
        dialog.edtNew2->setText(QStringLiteral("NEU"));
        dialog.btnOK->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(IsPasswordHash(f.StoredPassword(teacher)));
        QCOMPARE(int(AuthenticateUser(f.Home.Dm, QStringLiteral("Teacher"), QStringLiteral("Neu"))), int(TUserCheck::Accepted));
    }

    // The manager opens the password dialog for the selected row. Since the administrator is
    // changing a teacher's password, the old-password box is off.
    void passwordFromTheManager()
    {
        TUsersFixture f;
        const int teacher = f.AddTeacher();
        TfmUserManage window(f.Home.Dm);
        window.show();
        window.UserList->setCurrentItem(RowOf(window.UserList, 0, QStringLiteral("Teacher")));
        bool oldEnabled = true;
        OnNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<TfmChangePWD *>(modal);
            if (!dialog)
                return modal->close(), void();
            oldEnabled = dialog->edtOld->isEnabled();
            dialog->edtNEw1->setText(QStringLiteral("fresh"));
            dialog->edtNew2->setText(QStringLiteral("fresh"));
            dialog->btnOK->click();
        });
        window.btnPWD->click();
        QVERIFY(!oldEnabled);
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("口令修改成功。")});
        QCOMPARE(int(AuthenticateUser(f.Home.Dm, QStringLiteral("Teacher"), QStringLiteral("FRESH"))), int(TUserCheck::Accepted));
        QCOMPARE(teacher, 1);
    }

    // The question is asked only when the logged-in user has an empty password. A teacher must
    // also hold the right that the question depends on; the administrator needs no rights rows.
    void askForPasswordChange_data()
    {
        QTest::addColumn<bool>("teacher");
        QTest::addColumn<bool>("emptyPassword");
        QTest::addColumn<bool>("passwordRight");
        QTest::addColumn<bool>("asked");
        QTest::newRow("administrator as installed") << false << true << true << true;
        QTest::newRow("administrator with a password") << false << false << true << false;
        QTest::newRow("new teacher") << true << true << true << true;
        QTest::newRow("new teacher without the right") << true << true << false << false;
    }
    void askForPasswordChange()
    {
        QFETCH(bool, teacher);
        QFETCH(bool, emptyPassword);
        QFETCH(bool, passwordRight);
        QFETCH(bool, asked);
        TUsersFixture f;
        const int teacherID = f.AddTeacher(QStringLiteral("Teacher"), QString());
        if (!passwordRight)
            TUserManage::SaveFuncRights(f.Home.Dm, teacherID, {QStringLiteral("utImport")});
        const int userID = teacher ? teacherID : 0;
        if (!emptyPassword)
            TUserManage::SetPassword(f.Home.Dm, userID, QStringLiteral("pw"));
        f.LogInAs(userID);
        // The queued No makes the first call return false, whether or not the question was asked.
        f.Home.Dialogs.Answers.enqueue(false);
        QVERIFY(!AskForPasswordChange(f.Home.Dm));
        QCOMPARE(f.Home.Dialogs.Questions,
                 asked ? QStringList{QStringLiteral("当前用户口令为空，请及时修改口令。\n是否现在修改口令？")} : QStringList());

        // On Yes the password dialog opens for the logged-in user.
        if (!asked)
            return;
        QString shownUser;
        OnNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<TfmChangePWD *>(modal);
            if (!dialog)
                return modal->close(), void();
            shownUser = dialog->edtUserName->text();
            dialog->edtNEw1->setText(QStringLiteral("first"));
            dialog->edtNew2->setText(QStringLiteral("first"));
            dialog->btnOK->click();
        });
        // With nothing queued, the question is answered so that the dialog opens. Setting a new
        // password there makes the call return true and leaves the password no longer empty.
        QVERIFY(AskForPasswordChange(f.Home.Dm));
        QCOMPARE(shownUser, f.Home.Dm.UserName);
        QVERIFY(!TUserManage::LoggedInUserHasEmptyPassword(f.Home.Dm));
    }
};

QTEST_MAIN(TestUserManage)
#include "tst_usermanage.moc"
