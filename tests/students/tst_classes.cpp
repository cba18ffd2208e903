// Classes and class change: the class rules and the administrator's right on a new class, the class
// management window and its class dialog, and moving students within, down and up grades.

#include "core/utSQLDB.h"
#include "students/utGroupDefineCore.h"
#include "students/utStuClassChangeCore.h"
#include "students/ui/utDropDownCombo.h"
#include "students/ui/utGroupDefine.h"
#include "students/ui/utGroupEdit.h"
#include "students/ui/utStuClassChange.h"
#include "support/TModal.h"
#include "support/TTestHome.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QHeaderView>
#include <QtTest>

#include <memory>

namespace {

// Runs the query and returns its first cell as an integer, so it serves both for Count(*) queries
// and for reading one student's Class_ID when only one row exists.
int Count(TDM &session, const QString &sql, const QVariantList &params = {})
{
    return session.Open(sql, params).Value(0, 0).toInt();
}

// Gives a student filled totals (AddNum 1.5, TotalNum 88, text and code set), three value rows for
// items 1, 2 and 5 with values 11, 12 and 15, and one result row; class moves are then checked
// against these filled values.
void AddStudent(TDM &session, int id, int grade, const QString &groupNo, const QString &groupName, const QString &sex = QStringLiteral("男"))
{
    // The student number ends in the last digit of the id, so ids one to nine get distinct
    // numbers.
    session.Exec(QStringLiteral("Insert Into Stu_Main (Stu_ID, StuName, Class_ID, GroupNo, GroupName, Sex, Birthday, Nation_ID, StuNo, "
                           "AddNum, TotalNum, TotalText, TotalCode) Values (:Param0, '张三', :Param1, :Param2, :Param3, :Param4, "
                           "'2016-05-01 00:00:00', 1, :Param5, 1.5, 88, '良好', '02')"),
            QVariantList{id, grade, groupNo, groupName, sex, QStringLiteral("G1101052016050112%1").arg(id % 10)});
    // Three value rows per student: two students give 6 non-null values, which
    // moveWithinGradeKeepsValues counts.
    for (int item : {1, 2, 5})
        session.Exec(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(:Param0,:Param1,:Param2,1)"),
                QVariantList{id, item, 10 + item});
    session.Exec(QStringLiteral("Insert Into STU_ResultData(STU_ID, Result_ID, ResultValue) Values(:Param0, 99, 88)"), QVariantList{id});
}

// Adds one history year for a student with exactly one value row and one result row, so
// per-student counts of HIS_ObjectData equal the number of years kept.
void AddHistoryYear(TDM &session, int id, int year, int grade)
{
    // Insert Or Ignore keeps a single His_Main row when the same student gets several years.
    session.Exec(QStringLiteral("Insert Or Ignore Into His_Main (Stu_ID, StuName, Sex, StuNo) Values (:Param0, '张三', '男', 'X')"), QVariantList{id});
    session.Exec(QStringLiteral("Insert Into His_Year (Stu_ID, StuYear, Class_ID, GroupNo, GroupName, TotalNum) Values (:Param0, :Param1, :Param2, '1', '一班', 80)"),
            QVariantList{id, year, grade});
    session.Exec(QStringLiteral("Insert Into HIS_ObjectData (Stu_ID, StuYear, Object_ID, ObjectValue, ObjectType) Values (:Param0, :Param1, 1, 120, 1)"),
            QVariantList{id, year});
    session.Exec(QStringLiteral("Insert Into HIS_ResultData (Stu_ID, StuYear, Result_ID, ResultValue) Values (:Param0, :Param1, 99, 80)"),
            QVariantList{id, year});
}

// Returns the student's history years in ascending order, or an empty list when none remain.
QList<int> HistoryYears(TDM &session, int id)
{
    QList<int> years;
    const TDataSet rows = session.Open(QStringLiteral("Select StuYear From His_Year Where Stu_ID = :Param0 Order by StuYear"), QVariantList{id});
    for (int row = 0; row < rows.RecordCount(); ++row)
        years.append(rows.Value(row, 0).toInt());
    return years;
}

// The value rows a grade's settings stand for, for a sex, as item codes in row order.
QList<int> ValueItems(TDM &session, int id)
{
    QList<int> items;
    // In the order written: a file's row number, a server's row position (the rows are new).
    const QString written = session.ADOConn.Engine() == TEngine::SQLite ? QStringLiteral("rowid") : QStringLiteral("ctid");
    // Ordering by the insertion position keeps the rows in the order the class change wrote them,
    // which is what the expected item list is compared against.
    const TDataSet rows = session.Open(QStringLiteral("Select Object_ID, ObjectValue From STU_ObjectData Where Stu_ID = :Param0 Order by ") + written,
                                    QVariantList{id});
    for (int row = 0; row < rows.RecordCount(); ++row) {
        // Each row gives its item code, followed by -1 when its value is set: rows (1, null), (2,
        // 12) give [1, 2, -1].
        items.append(rows.Value(row, 0).toInt());
        if (!rows.Value(row, 1).isNull())
            items.append(-1);   // a value that should have been empty
    }
    return items;
}

// Looks only one level down, at the class rows under each grade, and returns the first whose
// column 2 (class number) matches, or nullptr.
QTreeWidgetItem *FindClassRow(QTreeWidget *tree, const QString &groupNo)
{
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
        for (int c = 0; c < tree->topLevelItem(g)->childCount(); ++c)
            if (tree->topLevelItem(g)->child(c)->text(2) == groupNo)
                return tree->topLevelItem(g)->child(c);
    return nullptr;
}

// Column 0 holds the grade code; text that is not a number reads as 0 and matches no grade.
QTreeWidgetItem *FindGradeRow(QTreeWidget *tree, int grade)
{
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
        if (tree->topLevelItem(g)->text(0).toInt() == grade)
            return tree->topLevelItem(g);
    return nullptr;
}

// Answers the next class dialog with the texts.
void AnswerClassDialog(const QString &groupNo, const QString &groupName)
{
    // OnNextModal hands the callback the next modal window, so this must be called before the
    // click that opens the dialog.
    OnNextModal([groupNo, groupName](QWidget *modal) {
        auto *dialog = qobject_cast<TfmGroupEdit *>(modal);
        // If the modal is not the class dialog the check fails and the callback returns without
        // touching it.
        QVERIFY(dialog);
        dialog->edtGroupNo->setText(groupNo);
        dialog->edtGroupName->setText(groupName);
        // Clicking OK lets the dialog's own text check run, as classDialogKeepsOpenOnBadTexts
        // exercises.
        dialog->btnOK->click();
    });
}

} // namespace

class TestClasses : public QObject {
    Q_OBJECT

private slots:
    // One test home serves every test; init clears its tables so the tests do not see each other's
    // rows.
    void initTestCase() { FHome = std::make_unique<TTestHome>(); }
    void cleanupTestCase() { FHome.reset(); }
    void init()
    {
        // Every table the tests write to is emptied, including the class rights table, so counts
        // such as Count(*) = 0 start from zero.
        for (const char *table : {"Stu_Main", "STU_ObjectData", "STU_ResultData", "His_Main", "His_Year", "HIS_ObjectData",
                                  "HIS_ResultData", "Sys_GroupDefine", "Sys_UserGroupDefine"})
            FHome->Dm.Exec(QStringLiteral("Delete From ") + QLatin1String(table));
        // Clears the recorded hints, questions and queued answers, so indices like Hints.value(0)
        // refer to this test alone.
        FHome->Dialogs.Reset();
        // Classes and rights are written for the current year; tests use FYear - n to place rows
        // in earlier years.
        FYear = FHome->Dm.CurYear;
    }

    void classTexts_data();
    void classTexts();
    void addGrantsAdministrator();
    void classNumberUniqueAcrossGrades();
    void classNameUniqueWithinGrade();
    void classWithStudentsNeitherEditedNorDeleted();
    void editAndDeleteCarryRights();

    void windowShowsGradesAndClasses();
    void windowAddsClassThroughDialog();
    void windowRefusesDuplicateAndStudents();
    void classDialogKeepsOpenOnBadTexts();

    void moveDownDeletesHistoryItMust();
    void moveDownRemovesHistoryPerson();
    void moveUpKeepsHistory();
    void moveWithinGradeKeepsValues();
    void changeWindowChecksAndMoves();
    void windowHighlightsTheChosenClass();
    void demotionAsksASecondTime_data();
    void demotionAsksASecondTime();

private:
    // Fails the test unless the class is accepted; tests that expect a refusal call
    // TGroupDefine::AddClass directly.
    void AddClass(int grade, const QString &no, const QString &name)
    {
        QCOMPARE(TGroupDefine::AddClass(FHome->Dm, grade, no, name), TClassRefusal::None);
    }

    std::unique_ptr<TTestHome> FHome;
    int FYear = 0;
};

// An empty message means the texts are accepted; the 20-digit row is refused while the 18-digit
// one passes, so the number must fit a 64-bit integer, not just be all digits.
void TestClasses::classTexts_data()
{
    QTest::addColumn<QString>("no");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("ok") << "0901" << "一班" << "";
    QTest::newRow("no number") << "" << "一班" << "班级号，班级名称必须填写！";
    QTest::newRow("no name") << "0901" << "" << "班级号，班级名称必须填写！";
    QTest::newRow("letters") << "09A1" << "一班" << "班级号的值不是有效的整数！";
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << "一班" << "班级号的值不是有效的整数！";
    QTest::newRow("18 digits") << "123456789012345678" << "一班" << "";
}

void TestClasses::classTexts()
{
    QFETCH(QString, no);
    QFETCH(QString, name);
    QFETCH(QString, message);
    // CheckClassTexts returns the hint text, or an empty string when the number and name are
    // valid.
    QCOMPARE(CheckClassTexts(no, name), message);
}

void TestClasses::addGrantsAdministrator()
{
    AddClass(21, QStringLiteral("0901"), QStringLiteral("一班"));
    // Adding a class writes it for the current year and gives user 0 the right on it.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_GroupDefine Where Class_ID = 21 and GroupNo = '0901' and GroupName = '一班' and StuYear = :Param0"),
                   {FYear}), 1);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_UserGroupDefine Where User_ID = 0 and Class_ID = 21 and GroupNo = '0901' and StuYear = :Param0"),
                   {FYear}), 1);
    // A right the administrator already holds is not written twice.
    FHome->Dm.Exec(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID,Class_ID,GroupNo,StuYear) Values(0, 21, '0902', :Param0)"), QVariantList{FYear});
    AddClass(21, QStringLiteral("0902"), QStringLiteral("二班"));
    // Exactly one right for 0902 shows AddClass checked for the right inserted just before.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_UserGroupDefine Where User_ID = 0 and GroupNo = '0902'")), 1);
}

void TestClasses::classNumberUniqueAcrossGrades()
{
    AddClass(11, QStringLiteral("0901"), QStringLiteral("一班"));
    // The number 0901 already used in grade 11 refuses the same number in grade 21: numbers are
    // unique across all grades of a year.
    QCOMPARE(TGroupDefine::AddClass(FHome->Dm, 21, QStringLiteral("0901"), QStringLiteral("二班")), TClassRefusal::DuplicateNo);
    QCOMPARE(RefusalMessage(TClassRefusal::DuplicateNo), QStringLiteral("班级号不能重复！"));
    // Texts: '901' is another number than '0901'.
    AddClass(21, QStringLiteral("901"), QStringLiteral("二班"));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_GroupDefine")), 2);
    // A class of another year does not count.
    FHome->Dm.Exec(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID,GroupNo,GroupName,StuYear) Values(12, '1001', '一班', :Param0)"), QVariantList{FYear - 1});
    AddClass(12, QStringLiteral("1001"), QStringLiteral("一班"));
}

void TestClasses::classNameUniqueWithinGrade()
{
    AddClass(11, QStringLiteral("0901"), QStringLiteral("一班"));
    QCOMPARE(TGroupDefine::AddClass(FHome->Dm, 11, QStringLiteral("0902"), QStringLiteral("一班")), TClassRefusal::DuplicateName);
    AddClass(12, QStringLiteral("0902"), QStringLiteral("一班"));
    // Editing a class may keep its own number and name.
    QCOMPARE(TGroupDefine::EditClass(FHome->Dm, 11, QStringLiteral("0901"), QStringLiteral("一班"), QStringLiteral("0901"), QStringLiteral("一班")),
             TClassRefusal::None);
    // Renumbering to 0902, which exists in grade 12, is refused, so edits check numbers across
    // grades too.
    QCOMPARE(TGroupDefine::EditClass(FHome->Dm, 11, QStringLiteral("0901"), QStringLiteral("一班"), QStringLiteral("0902"), QStringLiteral("三班")),
             TClassRefusal::DuplicateNo);
}

void TestClasses::classWithStudentsNeitherEditedNorDeleted()
{
    AddClass(11, QStringLiteral("0901"), QStringLiteral("一班"));
    AddStudent(FHome->Dm, 1, 11, QStringLiteral("0901"), QStringLiteral("一班"));
    // Student 1 sits in grade 11, class 0901, so the class counts as having students.
    QVERIFY(TGroupDefine::ClassHasStudents(FHome->Dm, 11, QStringLiteral("0901")));
    QCOMPARE(TGroupDefine::EditClass(FHome->Dm, 11, QStringLiteral("0901"), QStringLiteral("一班"), QStringLiteral("0909"), QStringLiteral("九班")),
             TClassRefusal::HasStudentsEdit);
    QCOMPARE(TGroupDefine::DeleteClass(FHome->Dm, 11, QStringLiteral("0901")), TClassRefusal::HasStudentsDelete);
    // After both refusals the class keeps its number and name and its single right stays.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_GroupDefine Where GroupNo = '0901' and GroupName = '一班'")), 1);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_UserGroupDefine Where GroupNo = '0901'")), 1);
}

void TestClasses::editAndDeleteCarryRights()
{
    AddClass(11, QStringLiteral("0901"), QStringLiteral("一班"));
    // A second user's right on the class; the edit must carry it along with the administrator's.
    FHome->Dm.Exec(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID,Class_ID,GroupNo,StuYear) Values(3, 11, '0901', :Param0)"), QVariantList{FYear});
    QCOMPARE(TGroupDefine::EditClass(FHome->Dm, 11, QStringLiteral("0901"), QStringLiteral("一班"), QStringLiteral("0905"), QStringLiteral("五班")),
             TClassRefusal::None);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_GroupDefine Where GroupNo = '0905' and GroupName = '五班'")), 1);
    // Both rights, of user 0 and user 3, now name 0905.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_UserGroupDefine Where GroupNo = '0905'")), 2);
    QCOMPARE(TGroupDefine::DeleteClass(FHome->Dm, 11, QStringLiteral("0905")), TClassRefusal::None);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_GroupDefine")), 0);
    // Deleting the class removes every right on it as well.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_UserGroupDefine")), 0);
}

void TestClasses::windowShowsGradesAndClasses()
{
    // Classes are added out of order; the tree lists them by class number, so child 0 is 0901.
    AddClass(11, QStringLiteral("0902"), QStringLiteral("二班"));
    AddClass(11, QStringLiteral("0901"), QStringLiteral("一班"));
    TfmGroupDefine w(FHome->Dm);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("班级管理"));
    QVERIFY(w.btnOK->isHidden());
    QCOMPARE(w.btnCancel->text(), QStringLiteral("关闭"));
    // One grade row per row of Code01Dict, so grades without classes still appear (grade 21 is
    // used below with no classes).
    QCOMPARE(w.tlGroup->topLevelItemCount(), Count(FHome->Dm, QStringLiteral("Select Count(*) From Code01Dict")));
    QTreeWidgetItem *grade11 = FindGradeRow(w.tlGroup, 11);
    QVERIFY(grade11 && grade11->isExpanded());
    QCOMPARE(grade11->childCount(), 2);
    QCOMPARE(grade11->child(0)->text(2), QStringLiteral("0901"));   // by class number
    QCOMPARE(grade11->child(1)->text(3), QStringLiteral("二班"));
    // The first grade row starts as current; Add is enabled only on a grade row and Edit/Delete
    // only on a class row.
    QCOMPARE(w.tlGroup->currentItem(), w.tlGroup->topLevelItem(0));
    QVERIFY(w.btnAdd->isEnabled() && !w.btnEdit->isEnabled() && !w.btnDelete->isEnabled());
    w.tlGroup->setCurrentItem(grade11->child(0));
    QVERIFY(!w.btnAdd->isEnabled() && w.btnEdit->isEnabled() && w.btnDelete->isEnabled());
    w.btnCollapse->click();
    QVERIFY(!grade11->isExpanded());
    w.btnExpand->click();
    QVERIFY(grade11->isExpanded());
}

void TestClasses::windowAddsClassThroughDialog()
{
    TfmGroupDefine w(FHome->Dm);
    w.show();
    // Grade 21 has no classes yet; the new class is added under the current grade row.
    QTreeWidgetItem *grade21 = FindGradeRow(w.tlGroup, 21);
    w.tlGroup->setCurrentItem(grade21);
    // The spaces around both texts are trimmed before saving, as the checks on '0901' and '一班'
    // show.
    AnswerClassDialog(QStringLiteral(" 0901 "), QStringLiteral(" 一班 "));
    w.btnAdd->click();
    QCOMPARE(grade21->childCount(), 1);
    QCOMPARE(grade21->child(0)->text(2), QStringLiteral("0901"));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_GroupDefine Where Class_ID = 21 and GroupNo = '0901' and GroupName = '一班'")), 1);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_UserGroupDefine Where User_ID = 0 and Class_ID = 21 and GroupNo = '0901'")), 1);

    // Edit it (no students) through the dialog.
    w.tlGroup->setCurrentItem(grade21->child(0));
    AnswerClassDialog(QStringLiteral("0903"), QStringLiteral("三班"));
    w.btnEdit->click();
    QCOMPARE(grade21->child(0)->text(3), QStringLiteral("三班"));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_UserGroupDefine Where GroupNo = '0903'")), 1);

    // The edited class is still current, so Delete removes it; no hint is recorded for any of the
    // three steps.
    w.btnDelete->click();
    QCOMPARE(grade21->childCount(), 0);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_GroupDefine")), 0);
    QVERIFY(FHome->Dialogs.Hints.isEmpty());
}

void TestClasses::windowRefusesDuplicateAndStudents()
{
    AddClass(11, QStringLiteral("0901"), QStringLiteral("一班"));
    AddStudent(FHome->Dm, 1, 11, QStringLiteral("0901"), QStringLiteral("一班"));
    TfmGroupDefine w(FHome->Dm);
    w.show();
    // Adding 0901 under grade 21 collides with 0901 in grade 11 and must be refused after the
    // dialog closes.
    w.tlGroup->setCurrentItem(FindGradeRow(w.tlGroup, 21));
    AnswerClassDialog(QStringLiteral("0901"), QStringLiteral("一班"));
    w.btnAdd->click();
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("班级号不能重复！")});
    QCOMPARE(FindGradeRow(w.tlGroup, 21)->childCount(), 0);

    FHome->Dialogs.Reset();
    w.tlGroup->setCurrentItem(FindClassRow(w.tlGroup, QStringLiteral("0901")));
    // No dialog answer is queued, which holds only because Edit is refused before any dialog
    // appears.
    w.btnEdit->click();   // refused before the dialog opens
    w.btnDelete->click();
    QCOMPARE(FHome->Dialogs.Hints, (QStringList{QStringLiteral("当班级下没有学生时，该班级才能编辑！"),
                                                QStringLiteral("当班级下没有学生时，该班级才能删除！")}));
    QVERIFY(FindClassRow(w.tlGroup, QStringLiteral("0901")));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_GroupDefine")), 1);
}

void TestClasses::classDialogKeepsOpenOnBadTexts()
{
    TfmGroupEdit dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("班级"));
    // A number with letters and spaces around it; the check runs on the trimmed text.
    dialog.edtGroupNo->setText(QStringLiteral(" 09a "));
    dialog.edtGroupName->setText(QStringLiteral(" 一班 "));
    dialog.btnOK->click();
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("班级号的值不是有效的整数！")});
    // A refused OK leaves the dialog open so the user can correct the texts.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.edtGroupNo->text(), QStringLiteral("09a"));   // trimmed in place
    dialog.edtGroupNo->setText(QStringLiteral("0901"));
    dialog.btnOK->click();
    // With a valid number and the trimmed name the dialog is accepted.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestClasses::moveDownDeletesHistoryItMust()
{
    // A grade-13 student of the current year with history 11 (Y-2), 12 (Y-1), and an earlier
    // repeated 11 (Y-3); another student with the same years.
    AddClass(11, QStringLiteral("1101"), QStringLiteral("一班"));
    // Student 1 is a girl, matching the Sex = '女' settings query below; student 2 has history only
    // and must stay untouched.
    AddStudent(FHome->Dm, 1, 13, QStringLiteral("1301"), QStringLiteral("三(1)班"), QStringLiteral("女"));
    for (int id : {1, 2}) {
        AddHistoryYear(FHome->Dm, id, FYear - 3, 11);
        AddHistoryYear(FHome->Dm, id, FYear - 2, 11);
        AddHistoryYear(FHome->Dm, id, FYear - 1, 12);
    }
    // Only the ids passed are moved; student 1 goes from grade 13 down to grade 11.
    TStuClassChange::Run(FHome->Dm, {1}, 11, QStringLiteral("一班"));
    // Codes 11 and 12 lie between: the years from Y-2 on go.
    QCOMPARE(HistoryYears(FHome->Dm, 1), QList<int>{FYear - 3});
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From HIS_ObjectData Where Stu_ID = 1")), 1);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From HIS_ResultData Where Stu_ID = 1")), 1);
    // One history year remains, so the His_Main row is kept.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From His_Main Where Stu_ID = 1")), 1);
    // Student 2 keeps all three years and their value rows.
    QCOMPARE(HistoryYears(FHome->Dm, 2), (QList<int>{FYear - 3, FYear - 2, FYear - 1}));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From HIS_ObjectData Where Stu_ID = 2")), 3);

    // The moved student takes the target class's number 1101 and its name, and the totals are
    // reset: TotalNum -1, AddNum 0, texts and results empty.
    const TDataSet s = FHome->Dm.Open(QStringLiteral("Select * From Stu_Main Where Stu_ID = 1"));
    QCOMPARE(s.AsInteger(QStringLiteral("Class_ID")), 11);
    QCOMPARE(s.AsString(QStringLiteral("GroupNo")), QStringLiteral("1101"));
    QCOMPARE(s.AsString(QStringLiteral("GroupName")), QStringLiteral("一班"));
    QCOMPARE(s.AsFloat(QStringLiteral("TotalNum")), -1.0);
    QCOMPARE(s.AsFloat(QStringLiteral("AddNum")), 0.0);
    QVERIFY(s.AsString(QStringLiteral("TotalText")).isEmpty() && s.AsString(QStringLiteral("TotalCode")).isEmpty());
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData Where Stu_ID = 1")), 0);
    // The empty value rows of grade 11 for a girl: height and weight for BMI, then the others.
    const TDataSet settings = FHome->Dm.Open(QStringLiteral("Select Object_ID From Obj_Info A, Code03Dict B Where A.Object_ID = B.Code and A.Class_ID = 11 "
                                                       "and A.Sex = '女' Order by A.StuYear, B.ObjectType"));
    QList<int> expected;
    for (int row = 0; row < settings.RecordCount(); ++row) {
        // Code 24 stands for two items, 1 and 2, code 25 for item 4, and any other code for
        // itself: settings [24, 25, 7] give [1, 2, 4, 7].
        const int code = settings.Value(row, 0).toInt();
        if (code == 24)
            expected << 1 << 2;
        else if (code == 25)
            expected << 4;
        else
            expected << code;
    }
    // Guards against an empty settings list making the comparison pass trivially.
    QVERIFY(expected.size() >= 4);
    // No -1 in the expected list, so every new value row must be empty and the old filled rows
    // must be gone.
    QCOMPARE(ValueItems(FHome->Dm, 1), expected);
}

void TestClasses::moveDownRemovesHistoryPerson()
{
    AddClass(12, QStringLiteral("1201"), QStringLiteral("一班"));
    AddStudent(FHome->Dm, 1, 13, QStringLiteral("1301"), QStringLiteral("三(1)班"));
    // The student's only history year is grade 12, the target grade.
    AddHistoryYear(FHome->Dm, 1, FYear - 1, 12);
    TStuClassChange::Run(FHome->Dm, {1}, 12, QStringLiteral("一班"));
    QVERIFY(HistoryYears(FHome->Dm, 1).isEmpty());
    // With no history year left, the His_Main row is deleted too.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From His_Main Where Stu_ID = 1")), 0);
}

void TestClasses::moveUpKeepsHistory()
{
    AddClass(13, QStringLiteral("1301"), QStringLiteral("一班"));
    AddStudent(FHome->Dm, 1, 11, QStringLiteral("1101"), QStringLiteral("一(1)班"));
    AddHistoryYear(FHome->Dm, 1, FYear - 1, 11);
    // Moving from grade 11 up to 13 keeps the history year and its value row.
    TStuClassChange::Run(FHome->Dm, {1}, 13, QStringLiteral("一班"));
    QCOMPARE(HistoryYears(FHome->Dm, 1), QList<int>{FYear - 1});
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From HIS_ObjectData Where Stu_ID = 1")), 1);
    const TDataSet s = FHome->Dm.Open(QStringLiteral("Select Class_ID, GroupNo, TotalNum From Stu_Main Where Stu_ID = 1"));
    QCOMPARE(s.AsInteger(QStringLiteral("Class_ID")), 13);
    QCOMPARE(s.AsString(QStringLiteral("GroupNo")), QStringLiteral("1301"));
    QCOMPARE(s.AsFloat(QStringLiteral("TotalNum")), -1.0);
    // Value rows are rewritten for the new grade, and none of them may carry a value.
    QVERIFY(!ValueItems(FHome->Dm, 1).isEmpty() && !ValueItems(FHome->Dm, 1).contains(-1));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData Where Stu_ID = 1")), 0);
}

void TestClasses::moveWithinGradeKeepsValues()
{
    AddClass(11, QStringLiteral("1102"), QStringLiteral("二班"));
    AddStudent(FHome->Dm, 1, 11, QStringLiteral("1101"), QStringLiteral("一班"));
    AddStudent(FHome->Dm, 2, 11, QStringLiteral("1102"), QStringLiteral("旧名"));
    // Both students stay in grade 11; student 1 moves to class 1102, student 2 is already there
    // under another name.
    TStuClassChange::Run(FHome->Dm, {1, 2}, 11, QStringLiteral("二班"));
    const TDataSet s = FHome->Dm.Open(QStringLiteral("Select * From Stu_Main Order by Stu_ID"));
    QCOMPARE(s.Value(0, QStringLiteral("GroupNo")).toString(), QStringLiteral("1102"));
    QCOMPARE(s.Value(0, QStringLiteral("GroupName")).toString(), QStringLiteral("二班"));
    // Within a grade the totals stay as AddStudent wrote them.
    QCOMPARE(s.Value(0, QStringLiteral("TotalNum")).toDouble(), 88.0);
    QCOMPARE(s.Value(0, QStringLiteral("AddNum")).toDouble(), 1.5);
    // Same number, another name: nothing changes.
    QCOMPARE(s.Value(1, QStringLiteral("GroupName")).toString(), QStringLiteral("旧名"));
    // All six values (three per student) and both result rows survive a move within the grade.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ObjectData Where ObjectValue is not null")), 6);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData")), 2);
}

void TestClasses::changeWindowChecksAndMoves()
{
    AddClass(12, QStringLiteral("1201"), QStringLiteral("一班"));
    AddClass(13, QStringLiteral("1301"), QStringLiteral("一班"));
    AddStudent(FHome->Dm, 1, 12, QStringLiteral("1201"), QStringLiteral("一班"));
    // The window works on the given student ids only.
    TfmStuClassChange w(FHome->Dm, {1});
    w.show();
    // Grades 12 and 13 each have a class with the administrator's right, giving two entries.
    QCOMPARE(w.cbxClassName->count(), 2);   // the grades with class rights
    w.btnOK->click();
    // Each refused OK appends a hint, so the grade hint is at index 0 and the class hint at index
    // 1.
    QCOMPARE(FHome->Dialogs.Hints.value(0), QStringLiteral("年级必须选择。"));
    w.cbxClassName->setCurrentIndex(w.cbxClassName->findData(13));
    w.btnOK->click();
    QCOMPARE(FHome->Dialogs.Hints.value(1), QStringLiteral("班级名必须选择。"));
    // Loads the class list for grade 13, which holds only class 1301.
    w.cbxGroupName->SetItems(w.cbxGroupName->CurrentItems());
    QCOMPARE(w.cbxGroupName->count(), 1);
    w.cbxGroupName->setCurrentIndex(0);
    // Another grade clears the class name.
    w.cbxClassName->setCurrentIndex(w.cbxClassName->findData(12));
    QVERIFY(w.cbxGroupName->currentText().isEmpty());
    w.cbxClassName->setCurrentIndex(w.cbxClassName->findData(13));
    w.cbxGroupName->Choose(QStringLiteral("一班"));

    // The first confirmation is declined: nothing moves and the window stays open.
    FHome->Dialogs.Answers.enqueue(false);
    w.btnOK->click();
    QCOMPARE(FHome->Dialogs.Questions.value(0), QStringLiteral("是否确认要将选中的学生调至 三年级 年级 一班 班？"));
    // Count reads the single student's Class_ID, still 12.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Class_ID From Stu_Main")), 12);
    // A second OK without a queued false moves the student and accepts the window.
    w.btnOK->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Class_ID From Stu_Main")), 13);
}

void TestClasses::windowHighlightsTheChosenClass()
{
    AddClass(11, QStringLiteral("0901"), QStringLiteral("一班"));
    TfmGroupDefine w(FHome->Dm);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTreeWidgetItem *klass = FindGradeRow(w.tlGroup, 11)->child(0);
    w.tlGroup->setCurrentItem(klass);
    // The viewport is grabbed in device pixels, hence the devicePixelRatio scaling of the sample
    // point.
    const QImage shot = w.tlGroup->viewport()->grab().toImage();
    const QColor highlight = w.StyleSelection;
    // The chosen class's row is drawn in the selection colour, its grey grade cell included.
    for (int column : {1, 3}) {
        // Samples the middle of columns 1 and 3 on the chosen class's row; column 1 is the grade
        // cell drawn grey otherwise.
        const QPoint middle = w.tlGroup->visualItemRect(klass).center();
        const int x = w.tlGroup->header()->sectionViewportPosition(column) + w.tlGroup->header()->sectionSize(column) / 2;
        const QColor pixel = shot.pixelColor(QPoint(x, middle.y()) * shot.devicePixelRatio());
        // Only red and blue are compared, each within 24 of the selection colour.
        QVERIFY2(qAbs(pixel.red() - highlight.red()) < 24 && qAbs(pixel.blue() - highlight.blue()) < 24,
                 qPrintable(QStringLiteral("column %1: %2 against %3").arg(column).arg(pixel.name(), highlight.name())));
    }
}

void TestClasses::demotionAsksASecondTime_data()
{
    QTest::addColumn<bool>("secondAnswer");
    QTest::newRow("yes: moves") << true;
    QTest::newRow("no: nothing changes") << false;
}

void TestClasses::demotionAsksASecondTime()
{
    QFETCH(bool, secondAnswer);
    AddClass(12, QStringLiteral("1201"), QStringLiteral("一班"));
    AddClass(13, QStringLiteral("1301"), QStringLiteral("一班"));
    AddStudent(FHome->Dm, 1, 13, QStringLiteral("1301"), QStringLiteral("一班"));
    TfmStuClassChange w(FHome->Dm, {1});
    w.show();
    // Student 1 is in grade 13; choosing grade 12 makes this a demotion, which asks a second
    // question.
    w.cbxClassName->setCurrentIndex(w.cbxClassName->findData(12));
    w.cbxGroupName->Choose(QStringLiteral("一班"));
    // The first answer confirms the move; the second answers the demotion question.
    FHome->Dialogs.Answers.enqueue(true);
    FHome->Dialogs.Answers.enqueue(secondAnswer);
    w.btnOK->click();
    // Both questions are asked whatever the second answer is.
    QCOMPARE(FHome->Dialogs.Questions.size(), 2);
    QVERIFY(FHome->Dialogs.Questions.at(1).startsWith(QStringLiteral("选中学生中有 1 名学生将降级到 二年级")));
    // Declining the demotion leaves the student in grade 13 and rejects the window.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Class_ID From Stu_Main")), secondAnswer ? 12 : 13);
    QCOMPARE(w.result(), int(secondAnswer ? QDialog::Accepted : QDialog::Rejected));
    if (secondAnswer)
        QCOMPARE(FHome->Dialogs.Hints.last(), QStringLiteral("已将 1 名学生调至 二年级 一班。"));
}

// Creates the application the widgets need and runs each private slot, with its data rows, as a
// test.
QTEST_MAIN(TestClasses)
#include "tst_classes.moc"
