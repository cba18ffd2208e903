// The student editor offscreen: adding and editing, value entry, the grade and sex question,
// taking a student over from history, the save with its immediate scoring, the read-only view.

#include "core/utClock.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"
#include "students/utGroupDefineCore.h"
#include "students/utStuInfoCore.h"
#include "students/ui/utDropDownCombo.h"
#include "students/ui/utStuInfo.h"
#include "support/TTestHome.h"

#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

int Count(TDM &session, const QString &sql, const QVariantList &params = {})
{
    return session.Open(sql, params).Value(0, 0).toInt();
}

QTreeWidgetItem *ItemRow(QTreeWidget *grid, int itemCode)
{
    for (int row = 0; row < grid->topLevelItemCount(); ++row)
        if (grid->topLevelItem(row)->data(0, Qt::UserRole).toInt() == itemCode)
            return grid->topLevelItem(row);
    return nullptr;
}

void Choose(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(box->findText(text));
}

// A new pupil of grade 11, class 一班, every required field filled; the number typed in lower case.
void FillNewPupil(TfmStuInfo &w, const QString &sex = QStringLiteral("男"))
{
    // The grade is picked by its item data (code 11), not by its text, so the pick matches the
    // class row that initTestCase added for that grade.
    w.cbxClassName->setCurrentIndex(w.cbxClassName->findData(11));
    // Grade and sex are both set before any value is typed; the value grid gets its item rows only
    // once both are chosen, as itemRowsOfGradeAndSex shows.
    Choose(w.cbxsex, sex);
    w.edtname->setText(QStringLiteral("王小明"));
    // newStudentWithoutValues expects this number to reach Stu_Main upper-cased.
    w.edtNo->setText(QStringLiteral("g110105201801011234"));
    Choose(w.cbxNation, QStringLiteral("汉族"));
    w.dtpDate->setDate(QDate(2018, 3, 1));
    // The class combo's item list is set from its own CurrentItems() before the class is picked by
    // text; every test that picks a class repeats this pair of calls.
    w.cbxGroupName->SetItems(w.cbxGroupName->CurrentItems());
    // Each of grades 11, 13 and 41 has a class with this name, added in initTestCase.
    Choose(w.cbxGroupName, QStringLiteral("一班"));
    w.edtAddress->setText(QStringLiteral("北京市海淀区"));
}

} // namespace

// Drives TfmStuInfo offscreen against the TTestHome database, with dialogs recorded instead of
// shown. A window whose Stu_ID is set before show() opens the stored student; otherwise it opens
// empty for a new one.
class TestStuEditor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A fixed clock keeps the date defaults predictable: newWindowState expects the birth date
        // field to start at 2025-09-15.
        TClock::SetNow([] { return QDateTime(QDate(2025, 9, 15), QTime(10, 30)); });
        FHome = std::make_unique<TTestHome>();
        // One class per grade, all sharing a name, with group numbers 1101, 1301 and 4101. The
        // other tests look for these numbers after a class is picked.
        QCOMPARE(TGroupDefine::AddClass(FHome->Dm, 11, QStringLiteral("1101"), QStringLiteral("一班")), TClassRefusal::None);
        QCOMPARE(TGroupDefine::AddClass(FHome->Dm, 13, QStringLiteral("1301"), QStringLiteral("一班")), TClassRefusal::None);
        QCOMPARE(TGroupDefine::AddClass(FHome->Dm, 41, QStringLiteral("4101"), QStringLiteral("一班")), TClassRefusal::None);
    }
    void cleanupTestCase()
    {
        // The home is destroyed while the fixed clock is still in place; then SetNow gets an empty
        // function.
        FHome.reset();
        TClock::SetNow({});
    }
    void init()
    {
        // Every student, value and result table is emptied in both the current and the history
        // set, so no test sees another's rows. The classes from initTestCase stay.
        for (const char *table : {"Stu_Main", "STU_ObjectData", "STU_ResultData", "His_Main", "His_Year", "HIS_ObjectData", "HIS_ResultData"})
            FHome->Dm.Exec(QStringLiteral("Delete From ") + QLatin1String(table));
        // readOnlyInHistoryYear moves ViewYear to 2024; this puts it back before each test.
        FHome->Dm.ViewYear = FHome->Dm.CurYear;
        // Clears the recorded hints, questions, error lists and queued answers, so each test
        // asserts only on its own dialogs.
        FHome->Dialogs.Reset();
    }

    void newWindowState();
    void itemRowsOfGradeAndSex();
    void newStudentWithoutValues();
    // Each _data function gives rows to the slot of the same name, which reads them with QFETCH.
    void valueEntry_data();
    void valueEntry();
    void valueOutOfRangeStoresNothing();
    void firstRuleFailureFocusesField();
    void sexChangeOfStudentWithValuesAsks();
    void editRescoresStudent();
    void fromHistoryRefusesGraduate();
    void fromHistoryTakesOver();
    void fromHistoryNeedsNumber();
    void universityGradeOpensFields();
    void readOnlyInHistoryYear();
    void birthDateTakesTypedDigits_data();
    void birthDateTakesTypedDigits();
    void resultGridShowsTheBonusColumn();
    void cancelWithChangesAsks_data();
    void cancelWithChangesAsks();

private:
    // Saves a pupil with values through the editor; returns its id.
    int SavePupilWithValues()
    {
        // Saves a new pupil with height 125.4 (item 1) and weight 24.3 (item 2) through the same
        // window and button a user would use.
        TfmStuInfo w(FHome->Dm);
        w.show();
        FillNewPupil(w);
        ItemRow(w.ValueList, 1)->setText(1, QStringLiteral("125.4"));
        ItemRow(w.ValueList, 2)->setText(1, QStringLiteral("24.3"));
        w.btnOK->click();
        // Returns 0 when the save was refused, so callers can check for id > 0 before opening the
        // student again.
        return w.Saved ? w.Stu_ID : 0;
    }

    // Created once for the whole run; the per-test reset happens in init.
    std::unique_ptr<TTestHome> FHome;
};

void TestStuEditor::newWindowState()
{
    // Stu_ID is never set here, so the window opens in add mode ("A").
    TfmStuInfo w(FHome->Dm);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("学生信息"));
    QCOMPARE(w.EditMode, QStringLiteral("A"));
    QCOMPARE(w.SavedMode, QStringLiteral("A"));
    QVERIFY(w.btnFromHIS->isEnabled() && w.cbxClassName->isEnabled());
    // The birth date starts at the clock's today, 2025-09-15 from initTestCase.
    QCOMPARE(w.dtpDate->date(), QDate(2025, 9, 15));
    QVERIFY(w.edtGroupNo->isReadOnly() && w.edtArea->isReadOnly() && w.edtIDCardNo->isReadOnly());
    QCOMPARE(w.cbxClassName->count(), 3);   // the grades with the administrator's class rights
    // Neither grade nor sex is chosen yet, which is why the value grid below has no rows.
    QCOMPARE(w.cbxClassName->currentIndex(), -1);
    QCOMPARE(w.cbxsex->currentIndex(), -1);
    // The nation combo lists every row of Sys_Nation.
    QCOMPARE(w.cbxNation->count(), Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_Nation")));
    QCOMPARE(w.ValueList->topLevelItemCount(), 0);
    QCOMPARE(w.edtname->maxLength(), 50);
    QCOMPARE(w.edtAddress->maxLength(), 100);
}

void TestStuEditor::itemRowsOfGradeAndSex()
{
    TfmStuInfo w(FHome->Dm);
    w.show();
    w.cbxClassName->setCurrentIndex(w.cbxClassName->findData(11));
    QCOMPARE(w.ValueList->topLevelItemCount(), 0);   // no sex yet
    Choose(w.cbxsex, QStringLiteral("女"));
    // ItemRowsOfGrade gives the item list expected for grade 11 and a girl; the grid must hold
    // exactly that many rows.
    const QVector<TItemGridRow> rows = ItemRowsOfGrade(FHome->Dm, 11, QStringLiteral("女"));
    QVERIFY(rows.size() >= 4);
    QCOMPARE(w.ValueList->topLevelItemCount(), rows.size());
    // BMI stands for height and weight, in that order, first.
    QCOMPARE(w.ValueList->topLevelItem(0)->text(0), QStringLiteral("01 身高 (厘米)"));
    QCOMPARE(w.ValueList->topLevelItem(1)->text(0), QStringLiteral("02 体重 (千克)"));
    // Column 2 holds the item code as text and is hidden from the user.
    QCOMPARE(w.ValueList->topLevelItem(1)->text(2), QStringLiteral("2"));
    QVERIFY(w.ValueList->isColumnHidden(2));
    // New rows start with an empty value column.
    for (int row = 0; row < w.ValueList->topLevelItemCount(); ++row)
        QVERIFY(w.ValueList->topLevelItem(row)->text(1).isEmpty());
    // Grids empty of values: a change of grade asks nothing and clears the class.
    w.cbxGroupName->SetItems(w.cbxGroupName->CurrentItems());
    Choose(w.cbxGroupName, QStringLiteral("一班"));
    // Picking the class fills the read-only group number from that grade's class (1101).
    QCOMPARE(w.edtGroupNo->text(), QStringLiteral("1101"));
    // Moving to grade 13 must empty the class and group number, because class 1101 belongs to
    // grade 11.
    w.cbxClassName->setCurrentIndex(w.cbxClassName->findData(13));
    QVERIFY(FHome->Dialogs.Questions.size() == 1);   // the grid had rows
    QVERIFY(w.edtGroupNo->text().isEmpty() && w.cbxGroupName->currentText().isEmpty());
    // ClassID follows the combo's new grade.
    QCOMPARE(w.ClassID, 13);
}

void TestStuEditor::newStudentWithoutValues()
{
    TfmStuInfo w(FHome->Dm);
    w.show();
    FillNewPupil(w);
    // One value row per item of the chosen grade and sex; the stored row count is compared with it
    // below.
    const int rows = w.ValueList->topLevelItemCount();
    QVERIFY(rows > 0);
    w.btnOK->click();
    // On failure, the recorded hints are printed, which shows which rule stopped the save.
    QVERIFY2(FHome->Dialogs.Hints.isEmpty(), qPrintable(FHome->Dialogs.Hints.join(QLatin1Char('\n'))));
    QVERIFY(FHome->Dialogs.ErrorLists.isEmpty());
    QVERIFY(w.Saved);
    // A successful save closes the dialog with Accepted.
    QCOMPARE(w.result(), int(QDialog::Accepted));
    const TDataSet s = FHome->Dm.Open(QStringLiteral("Select * From Stu_Main"));
    QCOMPARE(s.RecordCount(), 1);
    QCOMPARE(s.AsInteger(QStringLiteral("Stu_ID")), w.Stu_ID);
    QCOMPARE(s.AsString(QStringLiteral("StuNo")), QStringLiteral("G110105201801011234"));   // typed in lower case
    QCOMPARE(s.AsString(QStringLiteral("GroupNo")), QStringLiteral("1101"));
    QCOMPARE(s.AsString(QStringLiteral("Sex")), QStringLiteral("男"));
    // A student saved without any values is unscored: TotalNum -1 and an empty TotalCode.
    QCOMPARE(s.AsFloat(QStringLiteral("TotalNum")), -1.0);
    QVERIFY(s.AsString(QStringLiteral("TotalCode")).isEmpty());
    // The editor writes one value row per grid row even when all values are blank; each of them is
    // stored as null.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ObjectData Where Stu_ID = :Param0 and ObjectValue is null"), {w.Stu_ID}), rows);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ObjectData Where ObjectValue is not null")), 0);
    // The save runs scoring at once, but with no values no total result (Result_ID 99) above -1 is
    // written.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData Where Result_ID = 99 and ResultValue > -1")), 0);
}

void TestStuEditor::valueEntry_data()
{
    // Columns: the item code of the edited row, the text typed, the text the cell shows
    // afterwards, and whether the range hint appears.
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("refused");
    // Item 1 rounds to one decimal, e.g. 140.56 becomes 140.6; item 4 cuts to whole numbers,
    // 1234.9 becomes 1234.
    QTest::newRow("rounded by DataLen 1") << 1 << "140.56" << "140.6" << false;
    QTest::newRow("DataLen 0 cuts") << 4 << "1234.9" << "1234" << false;
    QTest::newRow("blank is empty") << 1 << "   " << "" << false;
    // The grid accepts -100 to 9999 inclusive for every item. The narrower dictionary bounds are
    // checked only at save time, as valueOutOfRangeStoresNothing shows.
    QTest::newRow("lowest") << 1 << "-100" << "-100" << false;
    QTest::newRow("highest") << 4 << "9999" << "9999" << false;
    // A refused entry leaves the previous text (1500) in the cell and raises one hint.
    QTest::newRow("above 9999") << 4 << "10000" << "1500" << true;
    QTest::newRow("below -100") << 1 << "-100.5" << "1500" << true;
    QTest::newRow("no number") << 1 << "abc" << "1500" << true;
}

void TestStuEditor::valueEntry()
{
    QFETCH(int, item);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, refused);
    TfmStuInfo w(FHome->Dm);
    w.show();
    FillNewPupil(w);
    QTreeWidgetItem *row = ItemRow(w.ValueList, item);
    QVERIFY(row);
    // Writing 1500 first gives a known earlier value, so a refusal can be seen as the cell keeping
    // it.
    row->setText(1, QStringLiteral("1500"));
    row->setText(1, typed);
    QCOMPARE(row->text(1), shown);
    // Only a refused entry records a hint, and only one.
    QCOMPARE(FHome->Dialogs.Hints, refused ? QStringList{QStringLiteral("数据超出范围！")} : QStringList());
    // Typing in the label column does nothing.
    QVERIFY(!w.ValueList->itemDelegate()->createEditor(w.ValueList, {}, w.ValueList->model()->index(0, 0)));
}

void TestStuEditor::valueOutOfRangeStoresNothing()
{
    // MAXID in Sys_Param is read so the test can check later that a refused save takes no new id.
    const int maxID = FHome->Dm.Open(QStringLiteral("Select ParamValue From Sys_Param Where ParamName = 'MAXID'")).Value(0, 0).toString().trimmed().toInt();
    TfmStuInfo w(FHome->Dm);
    w.show();
    FillNewPupil(w);
    // 300 passes the grid's own entry range; only the check at save time refuses it.
    ItemRow(w.ValueList, 1)->setText(1, QStringLiteral("300"));   // height above 220
    w.btnOK->click();
    // After a refused save the window stays open in add mode and nothing is marked saved.
    QVERIFY(w.isVisible());
    QVERIFY(!w.Saved);
    QCOMPARE(w.EditMode, QStringLiteral("A"));
    // One error list is shown: element 0 holds its title, element 2 the lines of the check that
    // failed.
    QCOMPARE(FHome->Dialogs.ErrorLists.size(), 1);
    QCOMPARE(FHome->Dialogs.ErrorLists.at(0).at(0), QStringLiteral("评分过程未完成！"));
    QVERIFY(FHome->Dialogs.ErrorLists.at(0).at(2).contains(QStringLiteral("身高数据超出标准值范围。标准值范围：80 - 220 厘米")));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main")), 0);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ObjectData")), 0);
    // The id counter is unchanged, so the refused save took no id.
    QCOMPARE(FHome->Dm.Open(QStringLiteral("Select ParamValue From Sys_Param Where ParamName = 'MAXID'")).Value(0, 0).toString().trimmed().toInt(), maxID);

    // Corrected, the same window saves.
    ItemRow(w.ValueList, 1)->setText(1, QStringLiteral("130"));
    w.btnOK->click();
    QVERIFY(w.Saved);
    // The same window, corrected, now writes the student.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main")), 1);
}

void TestStuEditor::firstRuleFailureFocusesField()
{
    TfmStuInfo w(FHome->Dm);
    w.show();
    // Saving an empty form records exactly one hint, for the first rule that fails (the grade),
    // and focuses that field.
    w.btnOK->click();
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("学生年级必须填写。")});
    QCOMPARE(w.focusWidget(), w.cbxClassName);
    FillNewPupil(w);
    // Every other field is filled, so the address rule is the first to fail on this click.
    w.edtAddress->clear();
    w.btnOK->click();
    QCOMPARE(FHome->Dialogs.Hints.last(), QStringLiteral("家庭地址必须填写。"));
    QCOMPARE(w.focusWidget(), w.edtAddress);
    QVERIFY(!w.Saved);
    // Neither failed click wrote a student.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main")), 0);
}

void TestStuEditor::sexChangeOfStudentWithValuesAsks()
{
    // Creates a stored student with height and weight, so the edit below starts from a scored
    // record.
    const int id = SavePupilWithValues();
    QVERIFY(id > 0);
    TfmStuInfo w(FHome->Dm);
    // Setting Stu_ID before show() opens that student in edit mode ("E"), with the grade combo and
    // the history button disabled.
    w.Stu_ID = id;
    w.show();
    QCOMPARE(w.EditMode, QStringLiteral("E"));
    QVERIFY(!w.cbxClassName->isEnabled() && !w.btnFromHIS->isEnabled());
    QCOMPARE(w.edtname->text(), QStringLiteral("王小明"));
    QCOMPARE(w.cbxGroupName->currentText(), QStringLiteral("一班"));
    QCOMPARE(ItemRow(w.ValueList, 1)->text(1), QStringLiteral("125.4"));
    // The result grid: an empty row after the height-weight result, the total last as "总分".
    QTreeWidgetItem *bmi = ItemRow(w.ResultList, 24);
    QVERIFY(bmi);
    QVERIFY(!bmi->text(1).isEmpty());
    QTreeWidgetItem *spacer = w.ResultList->topLevelItem(w.ResultList->indexOfTopLevelItem(bmi) + 1);
    QVERIFY(spacer->text(0).isEmpty() && spacer->text(1).isEmpty());
    QTreeWidgetItem *last = w.ResultList->topLevelItem(w.ResultList->topLevelItemCount() - 1);
    QCOMPARE(last->text(0), QStringLiteral("总分"));
    // The last result row carries Result_ID 99 in its UserRole.
    QCOMPARE(last->data(0, Qt::UserRole).toInt(), 99);
    const int gridRows = w.ValueList->topLevelItemCount();

    // The queued "no" answers the sex-change question. The combo goes back to the old sex, and the
    // grid keeps its rows and values.
    FHome->Dialogs.Answers.enqueue(false);
    Choose(w.cbxsex, QStringLiteral("女"));
    QCOMPARE(FHome->Dialogs.Questions, QStringList{QStringLiteral("修改年级或性别，将导致测试项目改变，测试数据被清空。是否确定修改？")});
    QCOMPARE(w.cbxsex->currentText(), QStringLiteral("男"));
    QCOMPARE(ItemRow(w.ValueList, 1)->text(1), QStringLiteral("125.4"));
    QCOMPARE(w.ValueList->topLevelItemCount(), gridRows);

    // Asking again, with no answer queued, applies the change: the result grid empties and the
    // value grid is rebuilt with empty values for the new sex.
    Choose(w.cbxsex, QStringLiteral("女"));
    QCOMPARE(FHome->Dialogs.Questions.size(), 2);
    QCOMPARE(w.SexText, QStringLiteral("女"));
    QCOMPARE(w.ResultList->topLevelItemCount(), 0);
    QVERIFY(w.ValueList->topLevelItemCount() > 0);
    QVERIFY(ItemRow(w.ValueList, 1)->text(1).isEmpty());
    // Nothing is stored until the save.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ObjectData Where ObjectValue is not null")), 2);
}

void TestStuEditor::editRescoresStudent()
{
    const int id = SavePupilWithValues();
    // Saving with height and weight scores at once: the result with Result_ID 24 is above 0.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData Where Stu_ID = :Param0 and Result_ID = 24 and ResultValue > 0"), {id}), 1);
    // A stray result row (77) that scoring never writes; it shows whether the save deletes the
    // stored results before rescoring.
    FHome->Dm.Exec(QStringLiteral("Insert Into STU_ResultData(STU_ID, Result_ID, ResultValue) Values(:Param0, 77, 1)"), QVariantList{id});
    TfmStuInfo w(FHome->Dm);
    w.Stu_ID = id;
    w.show();
    w.edtname->setText(QStringLiteral("王大明"));
    ItemRow(w.ValueList, 2)->setText(1, QStringLiteral("30"));
    w.btnOK->click();
    QVERIFY(w.Saved);
    // An edit keeps the grade the student was opened with.
    QCOMPARE(w.ClassID, w.OldClassID);
    QCOMPARE(FHome->Dm.Open(QStringLiteral("Select StuName From Stu_Main")).Value(0, 0).toString(), QStringLiteral("王大明"));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ObjectData Where Object_ID = 2 and ObjectValue = 30")), 1);
    // The stored results were deleted before the rescoring.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData Where Result_ID = 77")), 0);
    // Rescoring wrote fresh result rows for the student.
    QVERIFY(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData Where Stu_ID = :Param0"), {id}) > 0);
}

void TestStuEditor::fromHistoryRefusesGraduate()
{
    // The history student's latest year is in grade 44, which none of the grades offered by the
    // editor (11, 13, 41) matches.
    FHome->Dm.Exec(QStringLiteral("Insert Into His_Main (Stu_ID, StuName, Sex, Birthday, Nation_ID, StuNo) Values (70, '李四', '男', '2002-01-01 00:00:00', 1, '2021000070')"));
    FHome->Dm.Exec(QStringLiteral("Insert Into His_Year (Stu_ID, StuYear, Class_ID, GroupNo, GroupName, TotalNum) Values (70, 2024, 44, '4401', '一班', 80)"));
    TfmStuInfo w(FHome->Dm);
    w.show();
    w.edtNo->setText(QStringLiteral("2021000070"));
    w.btnFromHIS->click();
    // The chooser of matching history students was shown once, with one row.
    QCOMPARE(FHome->Dialogs.ChooserRowCounts, QList<int>{1});
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("该学生已经毕业，不能关联增加。")});
    QVERIFY(!w.FromHistory);
    QVERIFY(w.edtname->text().isEmpty());
    // A refused takeover leaves the window as new: Stu_ID stays -1 and the history button stays
    // enabled.
    QCOMPARE(w.Stu_ID, -1);
    QVERIFY(w.btnFromHIS->isEnabled());
}

void TestStuEditor::fromHistoryTakesOver()
{
    FHome->Dm.Exec(QStringLiteral("Insert Into His_Main (Stu_ID, StuName, Sex, Birthday, Nation_ID, StuNo, Address, AreaCode) "
                           "Values (80, '赵六', '女', '2016-02-03 00:00:00', 1, 'G110105201602031234', '上海', '')"));
    // The only history year is grade 12, in 2024.
    FHome->Dm.Exec(QStringLiteral("Insert Into His_Year (Stu_ID, StuYear, Class_ID, GroupNo, GroupName, TotalNum) Values (80, 2024, 12, '1201', '一班', 80)"));
    TfmStuInfo w(FHome->Dm);
    w.show();
    // The number is typed in lower case while His_Main stores it upper-cased, so the lookup must
    // match without regard to letter case.
    w.edtNo->setText(QStringLiteral("g110105201602031234"));
    w.btnFromHIS->click();
    QVERIFY(w.FromHistory);
    QCOMPARE(w.Stu_ID, 80);
    // The student is placed one grade above the history year's grade 12, and OldClassID starts at
    // the same grade.
    QCOMPARE(w.ClassID, 13);
    QCOMPARE(w.OldClassID, 13);
    QCOMPARE(w.cbxClassName->currentData().toInt(), 13);
    QCOMPARE(w.edtname->text(), QStringLiteral("赵六"));
    QCOMPARE(w.cbxsex->currentText(), QStringLiteral("女"));
    QCOMPARE(w.dtpDate->date(), QDate(2016, 2, 3));
    QCOMPARE(w.edtAddress->text(), QStringLiteral("上海"));
    QVERIFY(!w.btnFromHIS->isEnabled());
    // The value grid is rebuilt for grade 13 and the stored sex.
    QCOMPARE(w.ValueList->topLevelItemCount(), ItemRowsOfGrade(FHome->Dm, 13, QStringLiteral("女")).size());
    // The class of the new grade, then the save keeps the history student's id.
    Choose(w.cbxGroupName, QString());
    w.cbxGroupName->SetItems(w.cbxGroupName->CurrentItems());
    Choose(w.cbxGroupName, QStringLiteral("一班"));
    QCOMPARE(w.edtGroupNo->text(), QStringLiteral("1301"));
    w.btnOK->click();
    // The save keeps the history student's id 80 instead of taking a new one.
    QVERIFY2(w.Saved, qPrintable(FHome->Dialogs.Hints.join(QLatin1Char('\n'))));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main Where Stu_ID = 80 and Class_ID = 13 and GroupNo = '1301'")), 1);
}

void TestStuEditor::fromHistoryNeedsNumber()
{
    TfmStuInfo w(FHome->Dm);
    w.show();
    // A number of blanks only counts as empty: the hint is shown and focus goes to the number
    // field.
    w.edtNo->setText(QStringLiteral("   "));
    w.btnFromHIS->click();
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("请输入学籍号。")});
    QCOMPARE(w.focusWidget(), w.edtNo);
    // A number with no match in the current or any history year gives the second hint.
    w.edtNo->setText(QStringLiteral("G000"));
    w.btnFromHIS->click();
    QCOMPARE(FHome->Dialogs.Hints.last(), QStringLiteral("历史年度与当前年度中均无与该学籍号关联的数据。"));
}

void TestStuEditor::universityGradeOpensFields()
{
    TfmStuInfo w(FHome->Dm);
    w.show();
    // Grade 41 makes the area and ID card fields editable; going back to grade 11 makes them
    // read-only again.
    w.cbxClassName->setCurrentIndex(w.cbxClassName->findData(41));
    QVERIFY(!w.edtArea->isReadOnly() && !w.edtIDCardNo->isReadOnly());
    w.cbxClassName->setCurrentIndex(w.cbxClassName->findData(11));
    QVERIFY(w.edtArea->isReadOnly() && w.edtIDCardNo->isReadOnly());
}

void TestStuEditor::readOnlyInHistoryYear()
{
    FHome->Dm.Exec(QStringLiteral("Insert Into His_Main (Stu_ID, StuName, Sex, Birthday, Nation_ID, StuNo) Values (90, '钱七', '男', '2016-02-03 00:00:00', 1, 'G90')"));
    FHome->Dm.Exec(QStringLiteral("Insert Into His_Year (Stu_ID, StuYear, Class_ID, GroupNo, GroupName, TotalNum, TotalText) Values (90, 2024, 12, '1201', '一班', 80, '良好')"));
    FHome->Dm.Exec(QStringLiteral("Insert Into HIS_ObjectData (Stu_ID, StuYear, Object_ID, ObjectValue, ObjectType) Values (90, 2024, 1, 131.25, 1)"));
    FHome->Dm.Exec(QStringLiteral("Insert Into HIS_ResultData (Stu_ID, StuYear, Result_ID, ResultValue, ResultText, ObjectType) Values (90, 2024, 99, 80, '良好', 99)"));
    // With ViewYear on 2024, the editor reads student 90 from the history tables.
    FHome->Dm.ViewYear = 2024;
    TfmStuInfo w(FHome->Dm);
    w.Stu_ID = 90;
    // ReadOnlyView must be set before show(): it hides OK, turns Cancel into a close button and
    // locks the fields.
    w.ReadOnlyView = true;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("学生信息 - 只读"));
    QVERIFY(w.btnOK->isHidden());
    QCOMPARE(w.btnCancel->text(), QStringLiteral("关闭"));
    QVERIFY(w.edtname->isReadOnly() && !w.cbxsex->isEnabled() && !w.dtpDate->isEnabled());
    QCOMPARE(w.edtname->text(), QStringLiteral("钱七"));
    QCOMPARE(w.cbxClassName->currentData().toInt(), 12);
    // The stored 131.25 is shown with one decimal, as 131.3.
    QCOMPARE(ItemRow(w.ValueList, 1)->text(1), QStringLiteral("131.3"));
    // The only result stored is the total, so the result grid holds just that row.
    QCOMPARE(w.ResultList->topLevelItemCount(), 1);
    QCOMPARE(w.ResultList->topLevelItem(0)->text(0), QStringLiteral("总分"));
    QCOMPARE(w.ResultList->topLevelItem(0)->text(1), QStringLiteral("80"));
    // The value grid takes no edits at all.
    QCOMPARE(w.ValueList->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestStuEditor::birthDateTakesTypedDigits_data()
{
    QTest::addColumn<QString>("typed");
    // Three ways of typing the same date, with dashes, as bare digits, and with slashes and no
    // leading zeros; each must give 2017-04-09.
    QTest::newRow("with dashes") << QStringLiteral("2017-04-09");
    QTest::newRow("digits only") << QStringLiteral("20170409");
    QTest::newRow("short month and day") << QStringLiteral("2017/4/9");
}

void TestStuEditor::birthDateTakesTypedDigits()
{
    QFETCH(QString, typed);
    TfmStuInfo w(FHome->Dm);
    w.show();
    // Key events need a shown, exposed window to reach the date editor.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Into the field with Tab (its first section selected), then the digits as written.
    w.dtpDate->setFocus(Qt::TabFocusReason);
    w.dtpDate->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(w.dtpDate, typed);
    QCOMPARE(w.dtpDate->date(), QDate(2017, 4, 9));
    // The arrows still step the section under the cursor.
    w.dtpDate->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(w.dtpDate, Qt::Key_Up);
    QCOMPARE(w.dtpDate->date(), QDate(2017, 4, 10));
}

void TestStuEditor::resultGridShowsTheBonusColumn()
{
    // A pupil with values, so the result grid has rows and its columns get their widths.
    const int id = SavePupilWithValues();
    TfmStuInfo w(FHome->Dm);
    w.Stu_ID = id;
    w.show();
    // Column positions and viewport width only mean something once the window is laid out on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.ResultList->topLevelItemCount() > 0);
    QHeaderView *header = w.ResultList->header();
    const int bonus = 4;   // 附加分
    QCOMPARE(w.ResultList->headerItem()->text(bonus), QStringLiteral("附加分"));
    // The column ends inside the visible area and nothing needs scrolling sideways.
    QVERIFY(header->sectionViewportPosition(bonus) >= 0);
    QVERIFY(header->sectionViewportPosition(bonus) + header->sectionSize(bonus) <= w.ResultList->viewport()->width());
    QVERIFY(!w.ResultList->horizontalScrollBar()->isVisible());
}

void TestStuEditor::cancelWithChangesAsks_data()
{
    // Columns: whether a value is changed before Cancel, the queued answer to the question, and
    // whether the window should then be closed.
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("nothing changed: closes") << false << true << true;
    QTest::newRow("changed, keep editing") << true << false << false;
    QTest::newRow("changed, drop them") << true << true << true;
}

void TestStuEditor::cancelWithChangesAsks()
{
    QFETCH(bool, change);
    QFETCH(bool, answer);
    QFETCH(bool, closed);
    const int id = SavePupilWithValues();
    // Forgets the dialogs recorded while the student was being saved, so only Cancel's question is
    // counted.
    FHome->Dialogs.Reset();
    TfmStuInfo w(FHome->Dm);
    w.Stu_ID = id;
    w.show();
    if (change)
        ItemRow(w.ValueList, 2)->setText(1, QStringLiteral("31"));
    // Queued in every row; when nothing changed, no question is asked and the answer is never
    // used.
    FHome->Dialogs.Answers.enqueue(answer);
    w.btnCancel->click();
    QCOMPARE(FHome->Dialogs.Questions.size(), change ? 1 : 0);
    // The window stays open only when a change was made and the answer was "no".
    QCOMPARE(w.isVisible(), !closed);
    // Nothing was stored either way.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ObjectData Where Object_ID = 2 and ObjectValue = 31")), 0);
}

// QTEST_MAIN is used here because the tests build widgets.
QTEST_MAIN(TestStuEditor)
#include "tst_stueditor.moc"
