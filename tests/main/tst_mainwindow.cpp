// The main window headless: the tree by class rights, the year selector and the read-only history
// year, the grading runs and deletions from their entries with what reaches the database, the
// right checks of the entries, the quick search, the editor hook and the print order.

#include "support/TModal.h"
#include "support/TTestHome.h"

#include "core/utBackup.h"
#include "core/utSQLDB.h"
#include "core/utUserClass.h"
#include "core/utUserManageCore.h"
#include "main/ui/utMain.h"
#include "main/ui/utStudentListModel.h"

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
#include <QtTest>

namespace {

constexpr int Year = 2025;

int Count(TDM &session, const QString &sql, const QVariantList &params = {})
{
    return session.Open(sql, params).Value(0, 0).toInt();
}

int Students(TDM &session)
{
    return Count(session, QStringLiteral("Select Count(*) From Stu_Main"));
}

int StudentsOfClass(TDM &session, const QString &groupNo)
{
    return Count(session, QStringLiteral("Select Count(*) From Stu_Main Where GroupNo = :Param0"), {groupNo});
}

int ScoredStudents(TDM &session)
{
    return Count(session, QStringLiteral("Select Count(*) From Stu_Main Where TotalNum > -1"));
}

// A primary school (twelve classes, two per grade) with its students; the window is made and
// shown by each test after it chose who is logged in.
struct TMainFixture {
    TTestHome Home{40, QStringLiteral("01"), Year};
    std::unique_ptr<TfmMain> Window;

    int AddTeacher(const QStringList &groupNos)
    {
        const int userID = TUserManage::AddUser(Home.Dm, QStringLiteral("Teacher"));
        for (const QString &groupNo : groupNos)
            Home.Dm.Exec(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID,Class_ID,GroupNo,StuYear) Values(:Param0,:Param1,:Param2,:Param3)"),
                    QVariantList{userID, groupNo.left(2).toInt(), groupNo, Year});
        return userID;
    }
    void LogInAs(int userID)
    {
        Home.Dm.UserID = userID;
        Home.Dm.UserName = TUserManage::UserNameOf(Home.Dm, userID);
    }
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
        Home.Dm.Exec(QStringLiteral("Insert Into HIS_Main(Stu_ID, StuName, Sex, StuNo) Values(9001, '往年学生', '男', 'H0001')"));
        Home.Dm.Exec(QStringLiteral("Insert Into HIS_Year(Stu_ID, StuYear, Class_ID, GroupName, GroupNo, AddNum, TotalNum, TotalText, TotalCode) "
                               "Values(9001, 2024, 11, '一年级(1)班', '1101', 0, 85, '良好', '02')"));
        Home.Dm.Exec(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(11, '1101', '一年级(1)班', 2024)"));
        Home.Dm.Exec(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID,Class_ID,GroupNo,StuYear) Values(0, 11, '1101', 2024)"));
    }
    QStringList ListNames() const
    {
        QStringList names;
        for (int row = 0; row < Window->cxTreeList->model()->rowCount(); ++row)
            names.append(Window->cxTreeList->model()->index(row, TStudentListModel::Col_StuName).data().toString());
        return names;
    }
    QString ListCell(int row, int column) const
    {
        return Window->cxTreeList->model()->index(row, column).data().toString();
    }
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutAndCaption()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Quellary - 客户端"));
        QCOMPARE(w.RzStatusPaneCurYear->text(), QStringLiteral("当前学年：2025"));
        QCOMPARE(w.RzToolbtnImport->text(), QStringLiteral("数据管理"));
        QCOMPARE(w.RzToolbtnGrade->text(), QStringLiteral("自动评分"));
        QVERIFY(!w.RzToolbtnCF->isEnabled());
        QCOMPARE(w.cxTreeList->model()->headerData(TStudentListModel::Col_TotalNum, Qt::Horizontal).toString(), QStringLiteral("总分"));
        QVERIFY(w.cxTreeList->isColumnHidden(TStudentListModel::Col_CreateDate));
        QVERIFY(w.cxTreeList->isColumnHidden(TStudentListModel::Col_ClassID));
        QCOMPARE(w.cxTreeList->selectionMode(), QAbstractItemView::ExtendedSelection);
        // The first class is selected, its students listed and the first one's values shown.
        QCOMPARE(w.tvClass->currentItem()->text(0), QStringLiteral("一年级(1)班"));
        QCOMPARE(w.cxTreeList->model()->rowCount(), StudentsOfClass(f.Home.Dm, QStringLiteral("1101")));
        QVERIFY(w.cxTLObject->topLevelItemCount() > 0);
        QCOMPARE(w.cxTLObject->topLevelItem(0)->text(TfmMain::Col_ObjectName), QStringLiteral("01 身高 (厘米)"));
        QCOMPARE(w.cxTLGrade->topLevelItemCount(), 0);   // not scored yet: no results, no "总分"
        QCOMPARE(w.lbCount->text(), QStringLiteral("[2025] 一年级 一年级(1)班 已评分学生数 / 学生总数: 0 / %1")
                                        .arg(StudentsOfClass(f.Home.Dm, QStringLiteral("1101"))));
    }

    void treeFollowsClassRights_data()
    {
        QTest::addColumn<QStringList>("groupNos");
        QTest::addColumn<QStringList>("nodes");   // grades and classes under the root, in order
        QTest::newRow("no class rights") << QStringList() << QStringList();
        QTest::newRow("one class") << QStringList{QStringLiteral("1202")}
                                   << QStringList{QStringLiteral("二年级"), QStringLiteral("二年级(2)班")};
        QTest::newRow("two grades") << QStringList{QStringLiteral("1602"), QStringLiteral("1101"), QStringLiteral("1102")}
                                    << QStringList{QStringLiteral("一年级"), QStringLiteral("一年级(1)班"), QStringLiteral("一年级(2)班"),
                                                   QStringLiteral("六年级"), QStringLiteral("六年级(2)班")};
    }

    void treeFollowsClassRights()
    {
        QFETCH(QStringList, groupNos);
        QFETCH(QStringList, nodes);
        TMainFixture f;
        f.LogInAs(f.AddTeacher(groupNos));
        TfmMain &w = f.Show();
        QCOMPARE(w.tvClass->topLevelItemCount(), 1);
        QTreeWidgetItem *root = w.tvClass->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("示例学校"));
        QStringList shown;
        for (int g = 0; g < root->childCount(); ++g) {
            shown.append(root->child(g)->text(0));
            for (int c = 0; c < root->child(g)->childCount(); ++c)
                shown.append(root->child(g)->child(c)->text(0));
        }
        QCOMPARE(shown, nodes);
        if (nodes.isEmpty()) {
            QCOMPARE(w.tvClass->currentItem(), root);
            QCOMPARE(w.cxTreeList->model()->rowCount(), 0);
            QVERIFY(w.lbCount->text().startsWith(QStringLiteral("[2025] 本校 ")));
        } else {
            QCOMPARE(w.tvClass->currentItem()->text(0), nodes.at(1));
        }
        // The root lists exactly the students of the granted classes.
        w.tvClass->setCurrentItem(root);
        int expected = 0;
        for (const QString &groupNo : groupNos)
            expected += StudentsOfClass(f.Home.Dm, groupNo);
        QCOMPARE(w.cxTreeList->model()->rowCount(), expected);
    }

    void yearSelectorOnlyForAdministrator()
    {
        TMainFixture f;
        f.AddHistoryYear();
        {
            TfmMain &w = f.Show();
            QVERIFY(w.PanYear->isVisibleTo(&w));
            QCOMPARE(w.cbxYear->count(), 2);
            QCOMPARE(w.cbxYear->itemText(0), QStringLiteral("2025 (当前学年)"));
            QCOMPARE(w.cbxYear->itemText(1), QStringLiteral("2024"));
        }
        f.LogInAs(f.AddTeacher({QStringLiteral("1101")}));
        TfmMain &w = f.Show();
        QVERIFY(!w.PanYear->isVisibleTo(&w));
        QVERIFY(!w.Action(QStringLiteral("ActAddNumImport"))->isVisible());
    }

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

    void historyYearIsReadOnly()
    {
        QFETCH(QString, action);
        QFETCH(bool, enabledInHistory);
        TMainFixture f;
        f.AddHistoryYear();
        TfmMain &w = f.Show();
        QVERIFY(w.Action(action)->isEnabled());
        w.cbxYear->setCurrentIndex(1);
        emit w.cbxYear->activated(1);
        QCOMPARE(f.Home.Dm.ViewYear, 2024);
        QCOMPARE(w.Action(action)->isEnabled(), enabledInHistory);
        QVERIFY(!w.RzToolbtnGrade->isEnabled());
        QVERIFY(!w.RzToolbtnDelete->isEnabled());
        QVERIFY(w.RzToolbtnImport->isEnabled());
        // The closed year's student is listed from history; a tree click keeps the read-only set.
        QCOMPARE(f.ListNames(), QStringList{QStringLiteral("往年学生")});
        QCOMPARE(f.ListCell(0, TStudentListModel::Col_TotalNum), QStringLiteral("85"));
        w.tvClass->setCurrentItem(w.tvClass->topLevelItem(0));
        QCOMPARE(w.Action(action)->isEnabled(), enabledInHistory);
        // Back to the current year: everything again.
        w.cbxYear->setCurrentIndex(0);
        emit w.cbxYear->activated(0);
        QCOMPARE(f.Home.Dm.ViewYear, Year);
        QVERIFY(w.Action(action)->isEnabled());
        QVERIFY(w.RzToolbtnGrade->isEnabled());
    }

    void gradingAClassStoresTotalsAndRefreshesTheList()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        const int inClass = StudentsOfClass(f.Home.Dm, QStringLiteral("1101"));
        w.Action(QStringLiteral("ActGradeAll"))->trigger();
        QCOMPARE(f.Home.Dialogs.Questions, QStringList{QStringLiteral("将对当前年级或班级下的所有学生进行自动评分。是否确定?")});
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("自动计算学生得分完成。")});
        QCOMPARE(ScoredStudents(f.Home.Dm), inClass);
        QCOMPARE(Count(f.Home.Dm, QStringLiteral("Select Count(*) From Stu_Main Where TotalNum > -1 and GroupNo = '1101'")), inClass);
        // The list shows the totals and the count line the scored students; the long run is over.
        for (int row = 0; row < w.cxTreeList->model()->rowCount(); ++row)
            QVERIFY(!f.ListCell(row, TStudentListModel::Col_TotalNum).isEmpty());
        QVERIFY(w.lbCount->text().endsWith(QStringLiteral("%1 / %1").arg(inClass)));
        QVERIFY(!w.InLongRun());
        QVERIFY(w.Action(QStringLiteral("ActGradeAll"))->isEnabled());
        QCOMPARE(w.RzProgressBar1->value(), 0);
        QCOMPARE(w.cxTLGrade->topLevelItem(w.cxTLGrade->topLevelItemCount() - 1)->text(TfmMain::Col_GradeName), QStringLiteral("总分"));
    }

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

    void gradingSelectedStudentsRefreshesTheirRows()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        // Nothing selected: nothing happens and nothing is shown.
        w.cxTreeList->clearSelection();
        w.Action(QStringLiteral("ActGrade"))->trigger();
        QVERIFY(f.Home.Dialogs.Hints.isEmpty());
        QVERIFY(f.Home.Dialogs.Questions.isEmpty());

        QItemSelectionModel *selection = w.cxTreeList->selectionModel();
        const QAbstractItemModel *model = w.cxTreeList->model();
        selection->select(model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w.Action(QStringLiteral("ActGrade"))->trigger();
        QVERIFY(f.Home.Dialogs.Questions.isEmpty());
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("自动计算学生得分完成。")});
        QCOMPARE(ScoredStudents(f.Home.Dm), 2);
        QVERIFY(f.ListCell(0, TStudentListModel::Col_TotalNum).isEmpty());
        QVERIFY(!f.ListCell(1, TStudentListModel::Col_TotalNum).isEmpty());
        QVERIFY(!f.ListCell(2, TStudentListModel::Col_TotalNum).isEmpty());
        QCOMPARE(w.cxTreeList->currentIndex().row(), 1);
    }

    void aRunWithAnOutOfRangeValueStoresNothing()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        const int stuID = w.ListStudentIDs().at(1);
        const QString stuNo = f.ListCell(1, TStudentListModel::Col_StuNo);
        f.Home.Dm.Exec(QStringLiteral("Update STU_ObjectData Set ObjectValue = 999 Where STU_ID = :Param0 and Object_ID = 1"), QVariantList{stuID});
        w.Action(QStringLiteral("ActGradeAll"))->trigger();
        QCOMPARE(f.Home.Dialogs.ErrorLists.size(), 1);
        QCOMPARE(f.Home.Dialogs.ErrorLists.at(0).at(0), QStringLiteral("自动计算学生得分过程未完成！"));
        const QStringList lines = f.Home.Dialogs.ErrorLists.at(0).at(2).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.at(0).contains(stuNo));
        QVERIFY(lines.at(0).contains(QStringLiteral("身高数据超出标准值范围")));
        QVERIFY(f.Home.Dialogs.Hints.isEmpty());
        QCOMPARE(ScoredStudents(f.Home.Dm), 0);
        QCOMPARE(Count(f.Home.Dm, QStringLiteral("Select Count(*) From STU_ResultData")), 0);
        QVERIFY(w.Action(QStringLiteral("ActGradeAll"))->isEnabled());
    }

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

    void deletingTheSchoolDeletesOnlyVisibleStudents()
    {
        TMainFixture f;
        const QStringList granted{QStringLiteral("1101"), QStringLiteral("1302")};
        f.LogInAs(f.AddTeacher(granted));
        TfmMain &w = f.Show();
        const int before = Students(f.Home.Dm);
        const int visible = StudentsOfClass(f.Home.Dm, granted.at(0)) + StudentsOfClass(f.Home.Dm, granted.at(1));
        QVERIFY(visible > 0);
        w.tvClass->setCurrentItem(w.tvClass->topLevelItem(0));
        w.Action(QStringLiteral("ActDeleteAll"))->trigger();
        QCOMPARE(f.Home.Dialogs.Questions,
                 QStringList{QStringLiteral("如果删除学校，则其下权限内的所有年级、班级、学生信息也将被删除。\n软件将自动备份数据。\n是否确定删除该条目?")});
        QCOMPARE(Students(f.Home.Dm), before - visible);
        QCOMPARE(StudentsOfClass(f.Home.Dm, granted.at(0)), 0);
        QCOMPARE(Count(f.Home.Dm, QStringLiteral("Select Count(*) From STU_ObjectData Where STU_ID not in (Select STU_ID From Stu_Main)")), 0);
        const QStringList backups = QDir(BackupFolder()).entryList({QStringLiteral("*删除学校前备份.bak")}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        // The list and both detail lists are empty; the emptied nodes stay until a refresh.
        QCOMPARE(w.cxTreeList->model()->rowCount(), 0);
        QCOMPARE(w.cxTLObject->topLevelItemCount(), 0);
        QCOMPARE(w.cxTLGrade->topLevelItemCount(), 0);
        QCOMPARE(w.tvClass->topLevelItem(0)->childCount(), 2);
        QVERIFY(!w.InLongRun());
    }

    void deletingSelectedStudents()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        const int before = Students(f.Home.Dm);
        const QString name = f.ListCell(0, TStudentListModel::Col_StuName);
        const int first = w.ListStudentIDs().at(0);
        w.Action(QStringLiteral("ActDelete"))->trigger();   // the first row is selected
        QCOMPARE(f.Home.Dialogs.Questions, QStringList{QStringLiteral("是否确定删除学生 ") + name + QStringLiteral(" ?")});
        QCOMPARE(Students(f.Home.Dm), before - 1);
        QCOMPARE(Count(f.Home.Dm, QStringLiteral("Select Count(*) From STU_ObjectData Where STU_ID = :Param0"), {first}), 0);
        QVERIFY(!w.ListStudentIDs().contains(first));

        f.Home.Dialogs.Reset();
        w.cxTreeList->selectAll();
        const int rows = w.cxTreeList->model()->rowCount();
        w.Action(QStringLiteral("ActDelete"))->trigger();
        QCOMPARE(f.Home.Dialogs.Questions, QStringList{QStringLiteral("是否确定删除选中学生?")});
        QCOMPARE(Students(f.Home.Dm), before - 1 - rows);
        QCOMPARE(w.cxTreeList->model()->rowCount(), 0);
        QCOMPARE(w.cxTLObject->topLevelItemCount(), 0);
    }

    void anEntryWithoutItsRightDoesNothing_data()
    {
        QTest::addColumn<QString>("action");
        for (const char *name : {"ActGradeAll", "ActGrade", "ActGradeSchool", "ActNotGradeSchool", "ActDelete", "ActDeleteAll",
                                 "ActImportAll", "ActUserManage", "actback", "actHF", "actObject", "actChangePWD", "actStatic",
                                 "ActStuAdd", "actGroupManage", "ActExport", "ActPrint", "actEnvir", "ActStuToHis", "ActCFPrint",
                                 "ActCFPrintAll", "ActCFExport"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void anEntryWithoutItsRightDoesNothing()
    {
        QFETCH(QString, action);
        TMainFixture f;
        const int teacher = f.AddTeacher({QStringLiteral("1101")});
        f.Home.Dm.Exec(QStringLiteral("Delete From Sys_UserFuncDefine Where User_ID = :Param0"), QVariantList{teacher});
        f.LogInAs(teacher);
        TfmMain &w = f.Show();
        w.cxTreeList->selectAll();
        const int before = Students(f.Home.Dm);
        w.Action(action)->trigger();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{NoRightMessage});
        QVERIFY(f.Home.Dialogs.Questions.isEmpty());
        QVERIFY(f.Home.Dialogs.ErrorLists.isEmpty());
        QCOMPARE(Students(f.Home.Dm), before);
        QCOMPARE(ScoredStudents(f.Home.Dm), 0);
        QVERIFY(!QDir(BackupFolder()).exists() || QDir(BackupFolder()).isEmpty());
    }

    void prescriptionEntries()
    {
        // The entries work though their toolbar button stays disabled; the demonstration
        // students are not scored yet, so the prints stop at their check.
        TMainFixture f;
        TfmMain &w = f.Show();
        QVERIFY(!w.RzToolbtnCF->isEnabled());
        w.Action(QStringLiteral("ActCFPrint"))->trigger();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("学生当前学年未评分，不能打印。")});
        f.Home.Dialogs.Reset();
        w.tvClass->setCurrentItem(w.tvClass->topLevelItem(0)->child(0));   // a grade
        w.Action(QStringLiteral("ActCFPrintAll"))->trigger();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("只能对班级打印，请选择班级。")});
        f.Home.Dialogs.Reset();
        w.tvClass->setCurrentItem(w.tvClass->topLevelItem(0)->child(0)->child(0));   // its first class
        w.Action(QStringLiteral("ActCFPrintAll"))->trigger();
        QCOMPARE(f.Home.Dialogs.Hints.size(), 1);
        QVERIFY(f.Home.Dialogs.Hints.first().endsWith(QStringLiteral(" 的学生在当前学年中未评分，不能打印。")));

        // The export opens its window for the focused student.
        QString title;
        OnNextModal([&title](QWidget *window) {
            title = window->windowTitle();
            window->close();
        });
        w.Action(QStringLiteral("ActCFExport"))->trigger();
        QCOMPARE(title, QStringLiteral("运动处方导出"));
    }

    void classPrintNeedsAClass()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        w.tvClass->setCurrentItem(w.tvClass->topLevelItem(0)->child(0));   // a grade
        w.Action(QStringLiteral("ActPrintAll"))->trigger();
        QCOMPARE(f.Home.Dialogs.Hints, QStringList{QStringLiteral("只能对班级打印，请选择班级。")});
    }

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
        f.Home.Dm.IsServer = false;
    }

    void quickSearch()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        const QString name = f.ListCell(0, TStudentListModel::Col_StuName);
        const QString stuNo = f.ListCell(0, TStudentListModel::Col_StuNo);
        w.edtNo->setText(stuNo.mid(1));
        w.btnSearch->click();
        QCOMPARE(f.ListNames(), QStringList{name});
        QVERIFY(w.InSearchResult());
        QVERIFY(w.Action(QStringLiteral("ActGrade"))->isEnabled());
        QVERIFY(w.Action(QStringLiteral("ActDelete"))->isEnabled());
        QVERIFY(!w.Action(QStringLiteral("ActGradeAll"))->isEnabled());
        QVERIFY(!w.Action(QStringLiteral("ActStuAdd"))->isEnabled());
        QVERIFY(w.btnSearch->isEnabled());
        // Both boxes empty: every student the user may see.
        w.edtNo->clear();
        w.btnSearch->click();
        QCOMPARE(w.cxTreeList->model()->rowCount(), Students(f.Home.Dm));
        // A click on the tree ends the search result.
        w.tvClass->setCurrentItem(w.tvClass->topLevelItem(0)->child(0));
        QVERIFY(!w.InSearchResult());
        QVERIFY(w.Action(QStringLiteral("ActGradeAll"))->isEnabled());
    }

    void doubleClickOpensTheInstalledEditor()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        int opened = -1;
        bool readOnly = true;
        TfmMain::SetStudentEditor([&](TDM &, QWidget *, int stuID, bool asReadOnly) {
            opened = stuID;
            readOnly = asReadOnly;
            f.Home.Dm.Exec(QStringLiteral("Update Stu_Main Set StuName = '改名学生' Where STU_ID = :Param0"), QVariantList{stuID});
            return TStudentEditorResult{true, stuID, 11, 11};
        });
        const int first = w.ListStudentIDs().at(0);
        emit w.cxTreeList->doubleClicked(w.cxTreeList->currentIndex());
        TfmMain::SetStudentEditor(nullptr);
        QCOMPARE(opened, first);
        QVERIFY(!readOnly);
        QCOMPARE(f.ListCell(0, TStudentListModel::Col_StuName), QStringLiteral("改名学生"));
    }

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
        w.cxTreeList->sortByColumn(column, Qt::SortOrder(order));
        QCOMPARE(TfmMain::PrintOrderOf(w.cxTreeList), printOrder);
    }

    void sortingByTotalPutsUnscoredFirst()
    {
        TMainFixture f;
        TfmMain &w = f.Show();
        w.cxTreeList->selectionModel()->select(w.cxTreeList->model()->index(2, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        w.Action(QStringLiteral("ActGrade"))->trigger();
        w.cxTreeList->sortByColumn(TStudentListModel::Col_TotalNum, Qt::DescendingOrder);
        QVERIFY(!f.ListCell(0, TStudentListModel::Col_TotalNum).isEmpty());
        QVERIFY(f.ListCell(1, TStudentListModel::Col_TotalNum).isEmpty());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
