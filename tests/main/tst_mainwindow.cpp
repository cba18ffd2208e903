// The main window headless: the tree by class rights, the year selector and the read-only history
// year, the grading runs and deletions from their entries with what reaches the database, the
// right checks of the entries, the quick search, the editor hook and the print order.

#include "support/TModal.h"
#include "support/TTestHome.h"

#include "core/utBackup.h"
#include "core/utPgConnection.h"
#include "core/utSQLDB.h"
#include "core/utUserClass.h"
#include "core/utUserManageCore.h"
#include "main/ui/utMain.h"
#include "main/ui/utHelpManual.h"
#include "main/ui/utStudentListModel.h"
#include "students/ui/utStuClassChange.h"
#include "students/ui/utDropDownCombo.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QTextBrowser>
#include <QtTest>

#include <sqlite3.h>

namespace {

// The current school year the fixture's home is made for; the history rows added by AddHistoryYear
// use 2024, so the year selector then lists two years with this one first.
constexpr int Year = 2025;

// Runs a counting query on the session and returns the first column of the first row as an int.
// The tests use it to check what reached the database rather than what the window shows.
int Count(TDM &session, const QString &sql, const QVariantList &params = {})
{
    return session.Open(sql, params).Value(0, 0).toInt();
}

// Counts every student row, whatever the class or the user's rights. For example, a school
// deletion by a teacher must lower it by exactly the granted classes' students.
int Students(TDM &session)
{
    return Count(session, QStringLiteral("Select Count(*) From Stu_Main"));
}

// Counts the students of one class number such as "1101"; the number is bound as :Param0 rather
// than put into the SQL text.
int StudentsOfClass(TDM &session, const QString &groupNo)
{
    return Count(session, QStringLiteral("Select Count(*) From Stu_Main Where GroupNo = :Param0"), {groupNo});
}

// A student counts as scored when TotalNum is above -1; a student inserted with TotalNum -1 counts
// as not scored.
int ScoredStudents(TDM &session)
{
    return Count(session, QStringLiteral("Select Count(*) From Stu_Main Where TotalNum > -1"));
}

// Finds a child by object name and asserts that it exists, so a renamed widget stops a debug run
// here. With Q_ASSERT compiled out, a missing child comes back as nullptr.
template <typename T>
T *Child(const QWidget &window, const char *name)
{
    T *child = window.findChild<T *>(QString::fromLatin1(name));
    Q_ASSERT(child);
    return child;
}

// Short form for the toolbar buttons, which the tests look up by object name.
QToolButton *Button(const QWidget &window, const char *name)
{
    return Child<QToolButton>(window, name);
}

// A primary school (twelve classes, two per grade) with its students; the window is made and
// shown by each test after it chose who is logged in.
struct TMainFixture {
    // The test home the window runs against; its session Dm and its recorded dialogs Dialogs are
    // what every test reads back. The arguments are passed as they stand.
    TTestHome Home{40, QStringLiteral("01"), Year};
    // Held so that each Show can replace it; assigning a new window destroys the previous one.
    std::unique_ptr<TfmMain> Window;

    // Adds a user named "Teacher" and grants each class number for the current year. Class_ID
    // comes from the first two digits, so "1302" is granted as class 13, group 1302. An empty list
    // grants no class at all. Returns the new user id for LogInAs.
    int AddTeacher(const QStringList &groupNos)
    {
        const int userID = TUserManage::AddUser(Home.Dm, QStringLiteral("Teacher"));
        for (const QString &groupNo : groupNos)
            Home.Dm.Exec(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID,Class_ID,GroupNo,StuYear) Values(:Param0,:Param1,:Param2,:Param3)"),
                    QVariantList{userID, groupNo.left(2).toInt(), groupNo, Year});
        return userID;
    }
    // Sets both the user id and the name looked up for it. Tests call it before Show, and tests
    // that switch users build a new window afterwards.
    void LogInAs(int userID)
    {
        Home.Dm.UserID = userID;
        Home.Dm.UserName = TUserManage::UserNameOf(Home.Dm, userID);
    }
    // Builds a fresh window on the home's session and shows it. The dialog record is reset after
    // showing, so messages raised while the window starts up are not counted against a test's
    // expectations.
    TfmMain &Show()
    {
        Window = std::make_unique<TfmMain>(Home.Dm);
        Window->show();
        Home.Dialogs.Reset();
        return *Window;
    }
    // A closed year 2024 with one student of class 1101, visible to the administrator.
    void AddHistoryYear()
    {
        // A history student with id 9001; historyYearIsReadOnly expects exactly this name in the
        // 2024 list.
        Home.Dm.Exec(QStringLiteral("Insert Into HIS_Main(Stu_ID, StuName, Sex, StuNo) Values(9001, '往年学生', '男', 'H0001')"));
        // Its 2024 year row in class 1101, with total 85; the test reads that 85 back from the
        // total column.
        Home.Dm.Exec(QStringLiteral("Insert Into HIS_Year(Stu_ID, StuYear, Class_ID, GroupName, GroupNo, AddNum, TotalNum, TotalText, TotalCode) "
                               "Values(9001, 2024, 11, '一年级(1)班', '1101', 0, 85, '良好', '02')"));
        // The class definition for 2024, so the closed year has a class for the tree to show.
        Home.Dm.Exec(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(11, '1101', '一年级(1)班', 2024)"));
        // The 2024 grant for user 0; without a grant row for that year the class would not be
        // among the classes the rights allow.
        Home.Dm.Exec(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID,Class_ID,GroupNo,StuYear) Values(0, 11, '1101', 2024)"));
    }
    // Reads the name column of every row in model order, which is the list's current sort order.
    // Tests compare it before and after an action to show that the list did not change.
    QStringList ListNames() const
    {
        QStringList names;
        // Goes through the list's model, so the result matches what the list displays.
        for (int row = 0; row < Window->StudentList()->model()->rowCount(); ++row)
            names.append(Window->StudentList()->model()->index(row, TStudentListModel::Col_StuName).data().toString());
        return names;
    }
    // One cell as text. It is empty both for an empty cell and for a row out of range, because an
    // invalid index gives an invalid QVariant.
    QString ListCell(int row, int column) const
    {
        return Window->StudentList()->model()->index(row, column).data().toString();
    }
};

// Another installation that holds the whole database in a transaction of its own: the file
// locked exclusively, or every table of the server database locked. The home's connection waits
// only a moment for a lock (the program waits seconds).
class TOtherInstallation {
public:
    // Takes the lock at construction and keeps it until destruction, so a test controls how long
    // the database is held by the object's lifetime.
    explicit TOtherInstallation(TTestHome &home)
    {
        // A server home gets a second connection that opens a transaction and locks every table in
        // access exclusive mode. Neither reads nor writes from the home's connection can pass
        // until the rollback.
        if (home.OnServer()) {
            FServer = std::make_unique<TPgConnection>(home.Server->Address());
            FServer->Begin();
            FServer->ExecScript(QStringLiteral("Lock Table %1 In Access Exclusive Mode").arg(FServer->TableNames().join(QStringLiteral(", "))));
            // Makes the home connection's statements give up after 20 ms instead of waiting, so
            // the window's error path runs at once.
            home.Dm.ADOConn.ExecScript(QStringLiteral("Set lock_timeout = '20ms'"));
            return;
        }
        // A file home gets its own SQLite handle. BEGIN EXCLUSIVE keeps other connections from
        // both reading and writing. If either step fails, the run stops, since the test would
        // otherwise prove nothing.
        if (sqlite3_open(home.DatabaseFile().toUtf8().constData(), &FFile) != SQLITE_OK
            || sqlite3_exec(FFile, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("the database file could not be locked");
        // The home handle's busy timeout drops to 20 ms, so its queries fail with a busy error
        // almost at once.
        sqlite3_busy_timeout(home.Dm.ADOConn.Handle(), 20);
    }
    // Only one of the two members is set. Rolling back first releases the lock and keeps nothing
    // from the other transaction; the file handle is then closed.
    ~TOtherInstallation()
    {
        if (FServer)
            FServer->Rollback();
        if (FFile) {
            sqlite3_exec(FFile, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(FFile);
        }
    }

private:
    // Set only on a file home; null on a server home.
    sqlite3 *FFile = nullptr;
    // Set only on a server home; its transaction holds the table locks.
    std::unique_ptr<TPgConnection> FServer;
};

} // namespace

// Each slot builds its own fixture and so its own database, so no test depends on another's
// changes. The _data slots supply rows to the slot of the same name.
class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // After Show the first class is current, and the list and detail lists are filled from it.
    void layoutAndCaption()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Quellary - 客户端"));
        QCOMPARE(w.CurrentYearLine(), QStringLiteral("当前学年：2025"));
        QCOMPARE(Button(w, "btnData")->text(), QStringLiteral("数据管理"));
        QCOMPARE(Button(w, "btnGrade")->text(), QStringLiteral("自动评分"));
        // Disabled because no student is scored yet; prescriptionEntryFollowsScoredStudents shows
        // it turning on after grading.
        QVERIFY(!Button(w, "btnPrescription")->isEnabled());
        QCOMPARE(w.StudentList()->model()->headerData(TStudentListModel::Col_TotalNum, Qt::Horizontal).toString(), QStringLiteral("总分"));
        // Creation date and class id are columns of the model but are hidden from the list.
        QVERIFY(w.StudentList()->isColumnHidden(TStudentListModel::Col_CreateDate));
        QVERIFY(w.StudentList()->isColumnHidden(TStudentListModel::Col_ClassID));
        QCOMPARE(w.StudentList()->selectionMode(), QAbstractItemView::ExtendedSelection);
        // The first class is selected, its students listed and the first one's values shown.
        QCOMPARE(w.ClassTree()->currentItem()->text(0), QStringLiteral("1班"));
        // The row count must equal the database count for class 1101, the first class in the tree.
        QCOMPARE(w.StudentList()->model()->rowCount(), StudentsOfClass(f.Home.Dm, QStringLiteral("1101")));
        QVERIFY(w.ValueList()->topLevelItemCount() > 0);
        QCOMPARE(w.ValueList()->topLevelItem(0)->text(TfmMain::Col_ObjectName), QStringLiteral("01 身高 (厘米)"));
        QCOMPARE(w.ResultList()->topLevelItemCount(), 0);   // not scored yet: no results, no "总分"
        // The count line takes the form "[year] grade class scored / total"; here scored is 0 and
        // total is the class size from the database.
        QCOMPARE(w.CountLine(), QStringLiteral("[2025] 一年级 1班 已评分学生数 / 学生总数: 0 / %1")
                                        .arg(StudentsOfClass(f.Home.Dm, QStringLiteral("1101"))));
    }

    // Each row gives the granted class numbers and the grade and class labels expected under the
    // root, flattened grade by grade. In "two grades", 1602 is granted first but the first grade
    // comes first, so the tree follows grade order, not grant order.
    void treeFollowsClassRights_data()
    {
        QTest::addColumn<QStringList>("groupNos");
        QTest::addColumn<QStringList>("nodes");   // grades and classes under the root, in order
        QTest::newRow("no class rights") << QStringList() << QStringList();
        QTest::newRow("one class") << QStringList{QStringLiteral("1202")}
                                   << QStringList{QStringLiteral("二年级"), QStringLiteral("2班")};
        QTest::newRow("two grades") << QStringList{QStringLiteral("1602"), QStringLiteral("1101"), QStringLiteral("1102")}
                                    << QStringList{QStringLiteral("一年级"), QStringLiteral("1班"), QStringLiteral("2班"),
                                                   QStringLiteral("六年级"), QStringLiteral("2班")};
    }

    // Builds the tree for a teacher with only the given grants and checks every node label plus
    // what the root lists.
    void treeFollowsClassRights()
    {
        QFETCH(QStringList, groupNos);
        QFETCH(QStringList, nodes);
        TMainFixture f;
        f.LogInAs(f.AddTeacher(groupNos));
        TfmMain &w = f.Show();
        // Whatever the rights, there is exactly one root, the school.
        QCOMPARE(w.ClassTree()->topLevelItemCount(), 1);
        QTreeWidgetItem *root = w.ClassTree()->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("示例学校"));
        QStringList shown;
        // Flattens two levels, each grade followed by its classes, to compare with the expected
        // list.
        for (int g = 0; g < root->childCount(); ++g) {
            shown.append(root->child(g)->text(0));
            for (int c = 0; c < root->child(g)->childCount(); ++c)
                shown.append(root->child(g)->child(c)->text(0));
        }
        QCOMPARE(shown, nodes);
        // With no grants the root stays current, the list is empty and the count line speaks of
        // the whole school.
        if (nodes.isEmpty()) {
            QCOMPARE(w.ClassTree()->currentItem(), root);
            QCOMPARE(w.StudentList()->model()->rowCount(), 0);
            QVERIFY(w.CountLine().startsWith(QStringLiteral("[2025] 本校 ")));
        } else {
            // Otherwise the first class is current; nodes.at(1) is the first class under the first
            // grade.
            QCOMPARE(w.ClassTree()->currentItem()->text(0), nodes.at(1));
        }
        // The root lists exactly the students of the granted classes.
        w.ClassTree()->setCurrentItem(root);
        int expected = 0;
        for (const QString &groupNo : groupNos)
            expected += StudentsOfClass(f.Home.Dm, groupNo);
        QCOMPARE(w.StudentList()->model()->rowCount(), expected);
    }

    void yearSelectorOnlyForAdministrator()
    {
        TMainFixture f;
        f.AddHistoryYear();
        {
            TfmMain &w = f.Show();
            // isVisibleTo checks the selector's own visibility relative to the window, independent
            // of whether the window itself is on screen.
            QVERIFY(w.YearSelector()->isVisibleTo(&w));
            QCOMPARE(w.YearSelector()->count(), 2);
            QCOMPARE(w.YearSelector()->itemText(0), QStringLiteral("2025 (当前学年)"));
            QCOMPARE(w.YearSelector()->itemText(1), QStringLiteral("2024"));
        }
        // A teacher window replaces the administrator's; the year selector and the bonus import
        // are hidden for it.
        f.LogInAs(f.AddTeacher({QStringLiteral("1101")}));
        TfmMain &w = f.Show();
        QVERIFY(!w.YearSelector()->isVisibleTo(&w));
        QVERIFY(!w.Action(QStringLiteral("ActAddNumImport"))->isVisible());
    }

    // Rows for entries that change data, and are expected to turn off in a closed year, followed
    // by printing, export and settings entries that must stay on.
    void historyYearIsReadOnly_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("enabledInHistory");
        for (const char *name : {"ActImportAll", "ActGrade", "ActGradeAll", "ActGradeSchool", "ActNotGradeSchool",
                                 "ActStuGradeByObject", "ActGradeByObject", "NStuClassChange", "ActDelete", "ActDeleteAll",
                                 "ActStuToHis", "ActStuAdd", "actDataLoad", "actGroupManage", "ActUserManage", "actEnvir"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
        for (const char *name : {"ActPrint", "ActPrintAll", "ActExport", "ActListExport", "actStatic", "actback", "actHF",
                                 "actObject", "actChangePWD"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
    }

    // Switches to 2024 and back, checking one entry each time along with the grading, deletion and
    // data buttons.
    void historyYearIsReadOnly()
    {
        QFETCH(QString, action);
        QFETCH(bool, enabledInHistory);
        TMainFixture f;
        f.AddHistoryYear();
        TfmMain &w = f.Show();
        // The entry is first checked as enabled in the current year, so turning off later is a
        // real change.
        QVERIFY(w.Action(action)->isEnabled());
        // setCurrentIndex alone does not emit activated, which QComboBox emits only on user
        // choice, so the test emits it itself to run the window's handler.
        w.YearSelector()->setCurrentIndex(1);
        emit w.YearSelector()->activated(1);
        // The session's ViewYear follows the selector; the window reads the list from history for
        // 2024.
        QCOMPARE(f.Home.Dm.ViewYear, 2024);
        QCOMPARE(w.Action(action)->isEnabled(), enabledInHistory);
        QVERIFY(!Button(w, "btnGrade")->isEnabled());
        QVERIFY(!Button(w, "btnDeleteData")->isEnabled());
        QVERIFY(Button(w, "btnData")->isEnabled());
        // The closed year's student is listed from history; a tree click keeps the read-only set.
        QCOMPARE(f.ListNames(), QStringList{QStringLiteral("往年学生")});
        QCOMPARE(f.ListCell(0, TStudentListModel::Col_TotalNum), QStringLiteral("85"));
        // Selecting the root reloads the list, and the entries must keep the closed year's enabled
        // state.
        w.ClassTree()->setCurrentItem(w.ClassTree()->topLevelItem(0));
        QCOMPARE(w.Action(action)->isEnabled(), enabledInHistory);
        // Back to the current year: everything again.
        w.YearSelector()->setCurrentIndex(0);
        emit w.YearSelector()->activated(0);
        QCOMPARE(f.Home.Dm.ViewYear, Year);
        QVERIFY(w.Action(action)->isEnabled());
        QVERIFY(Button(w, "btnGrade")->isEnabled());
    }

    // Grades only the current class. It checks the database, the list, the count line and that the
    // window has left its long-run state.
    void gradingAClassStoresTotalsAndRefreshesTheList()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        const int inClass = StudentsOfClass(f.Home.Dm, QStringLiteral("1101"));
        // No answer is queued. The run goes on, so the recorded question was taken as yes.
        w.Action(QStringLiteral("ActGradeAll"))->trigger();
        QCOMPARE(f.Home.Dialogs.Questions, QStringList{QStringLiteral("将对当前年级或班级下的所有学生进行自动评分。是否确定?")});
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("自动计算学生得分完成。")});
        // Only class 1101 was scored: the total across the school equals the class size, and every
        // scored row is in 1101.
        QCOMPARE(ScoredStudents(f.Home.Dm), inClass);
        QCOMPARE(Count(f.Home.Dm, QStringLiteral("Select Count(*) From Stu_Main Where TotalNum > -1 and GroupNo = '1101'")), inClass);
        // The list shows the totals and the count line the scored students; the long run is over.
        for (int row = 0; row < w.StudentList()->model()->rowCount(); ++row)
            QVERIFY(!f.ListCell(row, TStudentListModel::Col_TotalNum).isEmpty());
        // Scored and total are both the class size, e.g. "12 / 12" for twelve students.
        QVERIFY(w.CountLine().endsWith(QStringLiteral("%1 / %1").arg(inClass)));
        // After the run the long-run flag is off, the entry is enabled again and the progress
        // value is back at 0.
        QVERIFY(!w.InLongRun());
        QVERIFY(w.Action(QStringLiteral("ActGradeAll"))->isEnabled());
        QCOMPARE(w.ProgressValue(), 0);
        // Once scored, the result list ends with the total row.
        QCOMPARE(w.ResultList()->topLevelItem(w.ResultList()->topLevelItemCount() - 1)->text(TfmMain::Col_GradeName), QStringLiteral("总分"));
    }

    // A queued false answers the confirmation with no; nothing is graded and no completion hint
    // appears.
    void answeringNoGradesNothing()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        f.Home.Dialogs.Answers.enqueue(false);
        w.Action(QStringLiteral("ActGradeSchool"))->trigger();
        QCOMPARE(f.Home.Dialogs.Questions, QStringList{QStringLiteral("将对权限内的所有学生进行自动评分。是否确定?")});
        QVERIFY(f.Home.Dialogs.Hints.isEmpty());
        QCOMPARE(ScoredStudents(f.Home.Dm), 0);
    }

    // Grades only the selected rows, and without a confirmation, unlike the class and school runs.
    void gradingSelectedStudentsRefreshesTheirRows()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        // Nothing selected: nothing happens and nothing is shown.
        w.StudentList()->clearSelection();
        w.Action(QStringLiteral("ActGrade"))->trigger();
        QVERIFY(f.Home.Dialogs.Hints.isEmpty());
        QVERIFY(f.Home.Dialogs.Questions.isEmpty());

        QItemSelectionModel *selection = w.StudentList()->selectionModel();
        const QAbstractItemModel *model = w.StudentList()->model();
        // Select with Rows adds rows 1 and 2 to the empty selection; row 0 stays unselected.
        selection->select(model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w.Action(QStringLiteral("ActGrade"))->trigger();
        QVERIFY(f.Home.Dialogs.Questions.isEmpty());
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("自动计算学生得分完成。")});
        QCOMPARE(ScoredStudents(f.Home.Dm), 2);
        // Row 0 was not selected, so its total cell stays empty after the refresh.
        QVERIFY(f.ListCell(0, TStudentListModel::Col_TotalNum).isEmpty());
        QVERIFY(!f.ListCell(1, TStudentListModel::Col_TotalNum).isEmpty());
        QVERIFY(!f.ListCell(2, TStudentListModel::Col_TotalNum).isEmpty());
        // After the refresh the current row is 1, the first graded row, not the top of the list.
        QCOMPARE(w.StudentList()->currentIndex().row(), 1);
    }

    // A run in which one student has a value out of range stores nothing at all, not even the
    // totals of the students whose values were fine.
    void aRunWithAnOutOfRangeValueStoresNothing()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        const int stuID = w.ListStudentIDs().at(1);
        const QString stuNo = f.ListCell(1, TStudentListModel::Col_StuNo);
        // Sets one value of the second listed student far out of range before the class run.
        f.Home.Dm.Exec(QStringLiteral("Update STU_ObjectData Set ObjectValue = 999 Where STU_ID = :Param0 and Object_ID = 1"), QVariantList{stuID});
        w.Action(QStringLiteral("ActGradeAll"))->trigger();
        QCOMPARE(f.Home.Dialogs.ErrorLists.size(), 1);
        QCOMPARE(f.Home.Dialogs.ErrorLists.at(0).at(0), QStringLiteral("自动计算学生得分过程未完成！"));
        // Entry 0 of the error list is the title and entry 2 the detail text. The detail is split
        // on line breaks and must name only this student.
        const QStringList lines = f.Home.Dialogs.ErrorLists.at(0).at(2).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.at(0).contains(stuNo));
        QVERIFY(lines.at(0).contains(QStringLiteral("身高数据超出标准值范围")));
        QVERIFY(f.Home.Dialogs.Hints.isEmpty());
        QCOMPARE(ScoredStudents(f.Home.Dm), 0);
        // No result rows at all: the failed run left nothing behind.
        QCOMPARE(Count(f.Home.Dm, QStringLiteral("Select Count(*) From STU_ResultData")), 0);
        QVERIFY(w.Action(QStringLiteral("ActGradeAll"))->isEnabled());
    }

    // After the whole school is scored, a run over unscored students finds nobody, yet still ends
    // with the completion hint rather than an error.
    void notScoredAfterACompleteRunSaysDone()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        w.Action(QStringLiteral("ActGradeSchool"))->trigger();
        QCOMPARE(ScoredStudents(f.Home.Dm), Students(f.Home.Dm));
        f.Home.Dialogs.Reset();
        w.Action(QStringLiteral("ActNotGradeSchool"))->trigger();
        QCOMPARE(f.Home.Dialogs.Questions, QStringList{QStringLiteral("将对权限内的未评分学生进行自动评分。是否确定?")});
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("自动计算学生得分完成。")});
        QVERIFY(f.Home.Dialogs.ErrorLists.isEmpty());
    }

    // A teacher granted two classes deletes from the root. Only those classes' students go,
    // together with their object data, and one backup is written first.
    void deletingTheSchoolDeletesOnlyVisibleStudents()
    {
        TMainFixture f;
        const QStringList granted{QStringLiteral("1101"), QStringLiteral("1302")};
        f.LogInAs(f.AddTeacher(granted));
        TfmMain &w = f.Show();
        const int before = Students(f.Home.Dm);
        const int visible = StudentsOfClass(f.Home.Dm, granted.at(0)) + StudentsOfClass(f.Home.Dm, granted.at(1));
        // Guards the test: with no visible students a deletion of zero would pass vacuously.
        QVERIFY(visible > 0);
        w.ClassTree()->setCurrentItem(w.ClassTree()->topLevelItem(0));
        w.Action(QStringLiteral("ActDeleteAll"))->trigger();
        QCOMPARE(f.Home.Dialogs.Questions,
                 QStringList{QStringLiteral("如果删除学校，则其下权限内的所有年级、班级、学生信息也将被删除。\n软件将自动备份数据。\n是否确定删除该条目?")});
        QCOMPARE(Students(f.Home.Dm), before - visible);
        QCOMPARE(StudentsOfClass(f.Home.Dm, granted.at(0)), 0);
        // No object data may remain for a student row that no longer exists.
        QCOMPARE(Count(f.Home.Dm, QStringLiteral("Select Count(*) From STU_ObjectData Where STU_ID not in (Select STU_ID From Stu_Main)")), 0);
        // Exactly one backup file with this name ending is left in the backup folder.
        const QStringList backups = QDir(BackupFolder()).entryList({QStringLiteral("*删除学校前备份.bak")}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        // The list and both detail lists are empty; the emptied nodes stay until a refresh.
        QCOMPARE(w.StudentList()->model()->rowCount(), 0);
        QCOMPARE(w.ValueList()->topLevelItemCount(), 0);
        QCOMPARE(w.ResultList()->topLevelItemCount(), 0);
        // The list and detail lists are emptied at once, but both grade nodes stay in the tree.
        QCOMPARE(w.ClassTree()->topLevelItem(0)->childCount(), 2);
        QVERIFY(!w.InLongRun());
    }

    // Deletes first the current row, with a question naming the student, then every remaining row,
    // with the question for a selection.
    void deletingSelectedStudents()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        const int before = Students(f.Home.Dm);
        const QString name = f.ListCell(0, TStudentListModel::Col_StuName);
        const int first = w.ListStudentIDs().at(0);
        // The window starts with the first row selected, so this deletes exactly that student.
        w.Action(QStringLiteral("ActDelete"))->trigger();   // the first row is selected
        QCOMPARE(f.Home.Dialogs.Questions, QStringList{QStringLiteral("是否确定删除学生 ") + name + QStringLiteral(" ?")});
        QCOMPARE(Students(f.Home.Dm), before - 1);
        QCOMPARE(Count(f.Home.Dm, QStringLiteral("Select Count(*) From STU_ObjectData Where STU_ID = :Param0"), {first}), 0);
        QVERIFY(!w.ListStudentIDs().contains(first));

        f.Home.Dialogs.Reset();
        w.StudentList()->selectAll();
        const int rows = w.StudentList()->model()->rowCount();
        w.Action(QStringLiteral("ActDelete"))->trigger();
        QCOMPARE(f.Home.Dialogs.Questions, QStringList{QStringLiteral("是否确定删除选中学生?")});
        // before - 1 - rows: the first deletion plus every row selected after it.
        QCOMPARE(Students(f.Home.Dm), before - 1 - rows);
        QCOMPARE(w.StudentList()->model()->rowCount(), 0);
        QCOMPARE(w.ValueList()->topLevelItemCount(), 0);
    }

    // One row per entry that checks a right before doing anything.
    void anEntryWithoutItsRightDoesNothing_data()
    {
        QTest::addColumn<QString>("action");
        for (const char *name : {"ActGradeAll", "ActGrade", "ActGradeSchool", "ActNotGradeSchool", "ActDelete", "ActDeleteAll",
                                 "ActImportAll", "ActUserManage", "actback", "actHF", "actObject", "actChangePWD", "actStatic",
                                 "ActStuAdd", "actGroupManage", "ActExport", "ActPrint", "actEnvir", "ActStuToHis", "ActCFPrint",
                                 "ActCFPrintAll", "ActCFExport"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // A teacher whose function rights have all been deleted gets only the no-right hint for each
    // entry; no question, no data change and no backup.
    void anEntryWithoutItsRightDoesNothing()
    {
        QFETCH(QString, action);
        TMainFixture f;
        const int teacher = f.AddTeacher({QStringLiteral("1101")});
        f.Home.Dm.Exec(QStringLiteral("Delete From Sys_UserFuncDefine Where User_ID = :Param0"), QVariantList{teacher});
        f.LogInAs(teacher);
        TfmMain &w = f.Show();
        // Selecting every row gives the entries on selected students something to act on, so the
        // hint comes from the right check and not from an empty selection.
        w.StudentList()->selectAll();
        const int before = Students(f.Home.Dm);
        w.Action(action)->trigger();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{NoRightMessage});
        QVERIFY(f.Home.Dialogs.Questions.isEmpty());
        QVERIFY(f.Home.Dialogs.ErrorLists.isEmpty());
        QCOMPARE(Students(f.Home.Dm), before);
        QCOMPARE(ScoredStudents(f.Home.Dm), 0);
        // The folder must be missing or empty: the entry made no backup before it refused.
        QVERIFY(!QDir(BackupFolder()).exists() || QDir(BackupFolder()).isEmpty());
    }

    void prescriptionEntries()
    {
        // The entries work though their toolbar button stays disabled; the demonstration
        // students are not scored yet, so the prints stop at their check.
        TMainFixture f;
        TfmMain &w = f.Show();
        QVERIFY(!Button(w, "btnPrescription")->isEnabled());
        w.Action(QStringLiteral("ActCFPrint"))->trigger();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("学生当前学年未评分，不能打印。")});
        f.Home.Dialogs.Reset();
        // child(0) of the root is the first grade; ActCFPrintAll refuses anything but a class.
        w.ClassTree()->setCurrentItem(w.ClassTree()->topLevelItem(0)->child(0));   // a grade
        w.Action(QStringLiteral("ActCFPrintAll"))->trigger();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("只能对班级打印，请选择班级。")});
        f.Home.Dialogs.Reset();
        w.ClassTree()->setCurrentItem(w.ClassTree()->topLevelItem(0)->child(0)->child(0));   // its first class
        w.Action(QStringLiteral("ActCFPrintAll"))->trigger();
        QCOMPARE(f.Home.Dialogs.Hints.size(), 1);
        QVERIFY(f.Home.Dialogs.Hints.first().endsWith(QStringLiteral(" 的学生在当前学年中未评分，不能打印。")));

        // The export opens its window for the focused student.
        QString title;
        // OnNextModal records the dialog's title and closes it, so the modal call returns and the
        // test goes on.
        OnNextModal([&title](QWidget *window) {
            title = window->windowTitle();
            window->close();
        });
        w.Action(QStringLiteral("ActCFExport"))->trigger();
        QCOMPARE(title, QStringLiteral("运动处方导出"));
    }

    // With the database held elsewhere, a refresh and a grading run each show one warning. The
    // window stays open, nothing changes, and after release the same entry works.
    void aLockedDatabaseIsAMessageNotAnAbort()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        const QStringList listed = f.ListNames();
        const QString countLine = w.CountLine();
        // Another installation holds the database: this one can neither read nor write it.
        auto other = std::make_unique<TOtherInstallation>(f.Home);

        // The tree refresh cannot read: one warning, and the tree, list and count line stay as
        // they were.
        w.findChild<QAction *>(QStringLiteral("NTreeRefresh"))->trigger();
        QCOMPARE(f.Home.Dialogs.Warnings.size(), 1);
        QVERIFY(w.isVisible());
        QCOMPARE(f.ListNames(), listed);   // tree and list as they were
        QCOMPARE(w.CountLine(), countLine);

        QVERIFY(f.Home.Dialogs.Warnings.first().contains(QStringLiteral("数据库正被其他程序使用")));
        QVERIFY(f.Home.Dialogs.Hints.isEmpty());

        // The grading run says it failed and why, once.
        f.Home.Dialogs.Reset();
        w.Action(QStringLiteral("ActGradeAll"))->trigger();
        // Warnings and hints are counted together; the failure must be reported exactly once,
        // whichever kind is used.
        const QStringList messages = f.Home.Dialogs.Warnings + f.Home.Dialogs.Hints;
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().contains(QStringLiteral("数据库正被其他程序使用")));
        QVERIFY(w.isVisible());
        QCOMPARE(f.ListNames(), listed);
        QVERIFY(!w.InLongRun());
        // The failed run must leave no open transaction on the home connection, otherwise later
        // statements would run inside it.
        QVERIFY(!f.Home.Dm.ADOConn.InTransaction());
        QVERIFY(w.Action(QStringLiteral("ActGradeAll"))->isEnabled());

        // Releases the lock; the checks below prove that the failed run stored nothing.
        other.reset();
        QCOMPARE(ScoredStudents(f.Home.Dm), 0);
        QCOMPARE(Count(f.Home.Dm, QStringLiteral("Select Count(*) From STU_ResultData")), 0);
        // Free again: the same entry works.
        f.Home.Dialogs.Reset();
        w.Action(QStringLiteral("ActGradeAll"))->trigger();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("自动计算学生得分完成。")});
    }

    // A new student in the class on show, and one in a class of another grade.
    void theNewStudentIsTheSelectedStudent_data()
    {
        QTest::addColumn<QString>("groupNo");
        QTest::addColumn<QString>("className");
        QTest::newRow("the class shown") << QStringLiteral("1101") << QStringLiteral("1班");
        QTest::newRow("another class") << QStringLiteral("1302") << QStringLiteral("2班");
    }

    // After the add entry, the tree, the list and the selection move to the new student. Entries
    // on the selected students then act on that student.
    void theNewStudentIsTheSelectedStudent()
    {
        QFETCH(QString, groupNo);
        QFETCH(QString, className);
        TMainFixture f;
        TfmMain &w = f.Show();
        // Before adding, the selection is the first row only.
        QCOMPARE(w.SelectedStudentIDs().size(), 1);   // the first row
        const int grade = groupNo.left(2).toInt();
        // The installed editor hook replaces the editor. It is called with -1 for a new student,
        // inserts the row itself and returns the new id 90001.
        TfmMain::SetStudentEditor([&](QWidget *, int stuID, bool) {
            Q_ASSERT(stuID == -1);
            f.Home.Dm.Exec(QStringLiteral("Insert Into Stu_Main(STU_ID, StuName, Class_ID, GroupNo, GroupName, Sex, StuNo, TotalNum, AddNum) "
                                   "Values(90001, '新同学', :Param0, :Param1, :Param2, '男', 'N0001', -1, 0)"),
                    QVariantList{grade, groupNo, className});
            return TStudentEditorResult{true, 90001, 0, grade};
        });
        w.Action(QStringLiteral("ActStuAdd"))->trigger();
        // The hook is static; clearing it keeps it from reaching later tests.
        TfmMain::SetStudentEditor(nullptr);
        // For "another class" the tree switches to the new student's class.
        QCOMPARE(w.ClassTree()->currentItem()->text(0), className);
        QCOMPARE(w.SelectedStudentIDs(), QVector<int>{90001});
        QCOMPARE(w.StudentList()->currentIndex().data(TStudentListModel::StuIDRole).toInt(), 90001);
        // The entries on selected students mean the new student.
        w.Action(QStringLiteral("ActDelete"))->trigger();
        QCOMPARE(f.Home.Dialogs.Questions, QStringList{QStringLiteral("是否确定删除学生 新同学 ?")});
    }

    // Toolbar icons and texts must survive a search, a grading run and a switch to the history
    // year.
    void toolbarPicturesStay()
    {
        TMainFixture f;
        f.AddHistoryYear();
        TfmMain &w = f.Show();
        const QStringList buttons{QStringLiteral("btnClasses"), QStringLiteral("btnAddStudent"),
                                  QStringLiteral("btnUsers"), QStringLiteral("btnEnvironment"),
                                  QStringLiteral("btnReport"), QStringLiteral("btnGrade")};
        // False as soon as any of the six buttons has lost its icon or its text.
        const auto allDrawn = [&] {
            for (const QString &name : buttons) {
                const QToolButton *button = w.findChild<QToolButton *>(name);
                if (button->icon().isNull() || button->text().isEmpty())
                    return false;
            }
            return true;
        };
        QVERIFY(allDrawn());
        Child<QPushButton>(w, "btnSearch")->click();                  // a search
        QVERIFY(allDrawn());
        w.Action(QStringLiteral("ActGradeSchool"))->trigger();        // a grading run
        QVERIFY(allDrawn());
        w.YearSelector()->setCurrentIndex(1);                         // a history year
        emit w.YearSelector()->activated(1);
        QVERIFY(allDrawn());
        QCOMPARE(Button(w, "btnClasses")->text(), QStringLiteral("班级管理"));
        // The idle progress bar is not shown (it would look like an empty box).
        QVERIFY(!w.ProgressShown());
    }

    // "one" stands for the first student's number, which the test puts in its place. An empty
    // string lists every student, and the last row matches no number.
    void theSearchSaysHowManyWereFound_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("all");
        QTest::newRow("one") << QStringLiteral("1") << false;
        QTest::newRow("every student") << QString() << true;
        QTest::newRow("none") << QStringLiteral("没有这个号") << false;
    }

    void theSearchSaysHowManyWereFound()
    {
        QFETCH(QString, number);
        QFETCH(bool, all);
        TMainFixture f;
        TfmMain &w = f.Show();
        const QString stuNo = f.ListCell(0, TStudentListModel::Col_StuNo);
        // For "one", the box gets the number of the first row.
        Child<QLineEdit>(w, "edtNo")->setText(number == QStringLiteral("1") ? stuNo : number);
        Child<QPushButton>(w, "btnSearch")->click();
        const int found = w.StudentList()->model()->rowCount();
        // Expected counts: every student for an empty box, one for the exact number, zero
        // otherwise.
        QCOMPARE(found, all ? Students(f.Home.Dm) : (number == QStringLiteral("1") ? 1 : 0));
        // A search replaces the count line with the number found, including zero.
        QCOMPARE(w.CountLine(), QStringLiteral("[2025] 查询结果：共找到 %1 名学生").arg(found));
        // A tree click shows the node's count line again.
        w.ClassTree()->setCurrentItem(w.ClassTree()->topLevelItem(0)->child(0));
        QVERIFY(w.CountLine().contains(QStringLiteral("已评分学生数 / 学生总数")));
    }

    // Moves the two selected students to class 2 of grade 11. The hint says how many moved and
    // where, and the tree then shows that class.
    void theClassChangeSaysWhereAndShowsTheClass()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        QItemSelectionModel *selection = w.StudentList()->selectionModel();
        const QAbstractItemModel *model = w.StudentList()->model();
        // Row 0 is already selected, and adding row 1 makes two.
        selection->select(model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QVector<int> moving = w.SelectedStudentIDs();
        QCOMPARE(moving.size(), 2);
        // Picks grade 11 by its data value and class "2班" in the dialog, then confirms.
        OnNextModal([](QWidget *window) {
            auto *change = qobject_cast<TfmStuClassChange *>(window);
            Q_ASSERT(change);
            change->cbxClassName->setCurrentIndex(change->cbxClassName->findData(11));
            change->cbxGroupName->Choose(QStringLiteral("2班"));
            change->btnOK->click();
        });
        w.Action(QStringLiteral("NStuClassChange"))->trigger();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("已将 2 名学生调至 一年级 2班。")});
        QCOMPARE(w.ClassTree()->currentItem()->text(0), QStringLiteral("2班"));
        for (int stuID : moving)
            QVERIFY(w.ListStudentIDs().contains(stuID));
        // The list now shows class 1102, the two moved students among them.
        QCOMPARE(w.ListStudentIDs().size(), StudentsOfClass(f.Home.Dm, QStringLiteral("1102")));
    }

    // The prescription button turns on once the current class is scored, and off for another class
    // that is not.
    void prescriptionEntryFollowsScoredStudents()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        QVERIFY(!Button(w, "btnPrescription")->isEnabled());   // nobody scored yet
        w.Action(QStringLiteral("ActGradeAll"))->trigger();
        QVERIFY(Button(w, "btnPrescription")->isEnabled());
        // Another class, not scored: off again.
        w.ClassTree()->setCurrentItem(w.ClassTree()->topLevelItem(0)->child(1)->child(0));
        QVERIFY(!Button(w, "btnPrescription")->isEnabled());
    }

    // The settings entry is visible to the administrator and opens its dialog; for a teacher it is
    // hidden.
    void prescriptionSettingsForTheAdministrator()
    {
        TMainFixture f;
        {
            TfmMain &w = f.Show();
            QAction *settings = w.Action(QStringLiteral("ActCFDefine"));
            QCOMPARE(settings->text(), QStringLiteral("运动处方设置"));
            QVERIFY(settings->isVisible());
            QString title;
            OnNextModal([&title](QWidget *window) {
                title = window->windowTitle();
                window->close();
            });
            settings->trigger();
            QCOMPARE(title, QStringLiteral("处方定义"));
        }
        f.LogInAs(f.AddTeacher({QStringLiteral("1101")}));
        TfmMain &w = f.Show();
        QVERIFY(!w.Action(QStringLiteral("ActCFDefine"))->isVisible());
        // Hiding an action does not stop trigger(), so the right is checked by the entry itself,
        // which answers with the no-right hint.
        w.Action(QStringLiteral("ActCFDefine"))->trigger();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{NoRightMessage});
    }

    void helpOpensTheManual()
    {
        TMainFixture f;
        // The build puts the manual beside the programs; the test's program folder gets a copy.
        const QDir built(QFileInfo(QStringLiteral(QUELLARY_CLI_PATH)).dir().filePath(QStringLiteral("help")));
        QVERIFY2(built.exists(QStringLiteral("index.html")), "the manual is copied beside the programs at build time");
        QDir(f.Home.Path()).mkdir(QStringLiteral("help"));
        for (const QString &page : built.entryList(QDir::Files))
            QVERIFY(QFile::copy(built.filePath(page), QDir(f.Home.Path()).filePath(QStringLiteral("help/") + page)));
        TfmMain &w = f.Show();
        const QString manual = HelpManualFile();
        // HelpManualFile resolves to the copy in the test home.
        QCOMPARE(manual, QDir(f.Home.Path()).filePath(QStringLiteral("help/index.html")));
        w.findChild<QAction *>(QStringLiteral("NHelpFile"))->trigger();
        QVERIFY(f.Home.Dialogs.Hints.isEmpty());
        QTextBrowser *browser = nullptr;
        // Finds the visible manual window among the top-level widgets; it is a top-level window of
        // its own, not a child of the main window.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName() == QStringLiteral("fmHelpManual") && window->isVisible())
                browser = window->findChild<QTextBrowser *>();
        QVERIFY(browser);
        QVERIFY(browser->toPlainText().contains(QStringLiteral("学生体质健康")));
        browser->window()->close();
    }

    // Printing a whole unit needs a class node; on a grade it only hints.
    void classPrintNeedsAClass()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        w.ClassTree()->setCurrentItem(w.ClassTree()->topLevelItem(0)->child(0));   // a grade
        w.Action(QStringLiteral("ActPrintAll"))->trigger();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("只能对班级打印，请选择班级。")});
    }

    // The client edition refuses data loading with its own hint whatever the rights. With IsServer
    // set, the same teacher gets the no-right hint.
    void dataLoadInTheManagementEdition()
    {
        TMainFixture f;
        const int teacher = f.AddTeacher({});
        f.LogInAs(teacher);
        TfmMain &w = f.Show();
        w.Action(QStringLiteral("actDataLoad"))->trigger();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("当前程序是客户端，不能使用数据上报功能，请登录服务器端程序。")});
        // The reporting edition asks the right.
        f.Home.Dialogs.Reset();
        f.Home.Dm.IsServer = true;
        w.Action(QStringLiteral("actDataLoad"))->trigger();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{NoRightMessage});
        // The flag lives on the shared session, so it is put back here.
        f.Home.Dm.IsServer = false;
    }

    // A partial number, the first student's number without its first character, finds exactly that
    // student. In a search result, entries on selected students stay on, and class-wide entries
    // and adding are off.
    void quickSearch()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        const QString name = f.ListCell(0, TStudentListModel::Col_StuName);
        const QString stuNo = f.ListCell(0, TStudentListModel::Col_StuNo);
        Child<QLineEdit>(w, "edtNo")->setText(stuNo.mid(1));
        Child<QPushButton>(w, "btnSearch")->click();
        QCOMPARE(f.ListNames(), QStringList{name});
        QVERIFY(w.InSearchResult());
        QVERIFY(w.Action(QStringLiteral("ActGrade"))->isEnabled());
        QVERIFY(w.Action(QStringLiteral("ActDelete"))->isEnabled());
        // Class-wide grading and adding need a tree node, so they are off while a search result is
        // shown.
        QVERIFY(!w.Action(QStringLiteral("ActGradeAll"))->isEnabled());
        QVERIFY(!w.Action(QStringLiteral("ActStuAdd"))->isEnabled());
        QVERIFY(Child<QPushButton>(w, "btnSearch")->isEnabled());
        // Both boxes empty: every student the user may see.
        Child<QLineEdit>(w, "edtNo")->clear();
        Child<QPushButton>(w, "btnSearch")->click();
        // An empty number box lists every student the user may see; for the default user that is
        // all of them.
        QCOMPARE(w.StudentList()->model()->rowCount(), Students(f.Home.Dm));
        // A click on the tree ends the search result.
        w.ClassTree()->setCurrentItem(w.ClassTree()->topLevelItem(0)->child(0));
        QVERIFY(!w.InSearchResult());
        QVERIFY(w.Action(QStringLiteral("ActGradeAll"))->isEnabled());
    }

    // A double-click calls the installed editor hook for the current row's student, not read-only,
    // then refreshes that row.
    void doubleClickOpensTheInstalledEditor()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        int opened = -1;
        bool readOnly = true;
        TfmMain::SetStudentEditor([&](QWidget *, int stuID, bool asReadOnly) {
            opened = stuID;
            readOnly = asReadOnly;
            f.Home.Dm.Exec(QStringLiteral("Update Stu_Main Set StuName = '改名学生' Where STU_ID = :Param0"), QVariantList{stuID});
            return TStudentEditorResult{true, stuID, 11, 11};
        });
        const int first = w.ListStudentIDs().at(0);
        // The test emits doubleClicked itself, with the current index, the first row since Show.
        emit w.StudentList()->doubleClicked(w.StudentList()->currentIndex());
        TfmMain::SetStudentEditor(nullptr);
        QCOMPARE(opened, first);
        QVERIFY(!readOnly);
        // The row shows the name the hook wrote, so the list was reloaded after the editor
        // returned.
        QCOMPARE(f.ListCell(0, TStudentListModel::Col_StuName), QStringLiteral("改名学生"));
    }

    // Column -1 stands for unsorted and gives an empty order. Name and total map to their field
    // and direction, each followed by a space. Sorting by the bonus column gives an empty order
    // too.
    void printOrderFollowsTheSortedColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("printOrder");
        QTest::newRow("unsorted") << -1 << int(Qt::AscendingOrder) << QString();
        QTest::newRow("name") << int(TStudentListModel::Col_StuName) << int(Qt::AscendingOrder) << QStringLiteral("STUName Asc ");
        QTest::newRow("total") << int(TStudentListModel::Col_TotalNum) << int(Qt::DescendingOrder) << QStringLiteral("TotalNum Desc ");
        QTest::newRow("bonus") << int(TStudentListModel::Col_TotalAddNum) << int(Qt::AscendingOrder) << QString();
    }

    void printOrderFollowsTheSortedColumn()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QString, printOrder);
        TMainFixture f;
        TfmMain &w = f.Show();
        w.StudentList()->sortByColumn(column, Qt::SortOrder(order));
        // PrintOrderOf is static and reads only the view's sort column and order.
        QCOMPARE(TfmMain::PrintOrderOf(w.StudentList()), printOrder);
    }

    // Grades only row 2, then sorts by total, descending.
    void sortingByTotalPutsUnscoredFirst()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        w.StudentList()->selectionModel()->select(w.StudentList()->model()->index(2, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        w.Action(QStringLiteral("ActGrade"))->trigger();
        w.StudentList()->sortByColumn(TStudentListModel::Col_TotalNum, Qt::DescendingOrder);
        // The one scored student comes first, and the next row is unscored, its total cell empty.
        QVERIFY(!f.ListCell(0, TStudentListModel::Col_TotalNum).isEmpty());
        QVERIFY(f.ListCell(1, TStudentListModel::Col_TotalNum).isEmpty());
    }
};

// QTEST_MAIN creates the application object and runs every private slot in order, each data row
// separately.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
