// The environment windows, headless: the list with new, edit, delete and import, and the edit
// window's lists, checks in order, focus and saving.

#include "support/TTestHome.h"

#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"
#include "intake/ui/utEnvirEdit.h"
#include "intake/ui/utEnvirList.h"
#include "intake/utObjEnvirClass.h"
#include "sheets/N16ExcelObj.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// The list window with its edit window driven by a script instead of a modal loop.
class TScriptedEnvirList : public TfmEnvirList {
public:
    // Keeps the session so that EditRecord can open edit windows on it.
    explicit TScriptedEnvirList(TDM &session) : TfmEnvirList(session), FDm(session) {}
    // A reference, so the session must outlive this window.
    TDM &FDm;
    // Runs against the open edit window, standing in for the user. When it is empty, the window is
    // shown and left unanswered.
    std::function<void(TfmEnvirEdit &)> Script;
    // The ID passed to each EditRecord call, in call order. For a new record this is the ID the
    // list made before opening the editor.
    QStringList EditedIDs;

protected:
    // Replaces the modal loop: the window is shown rather than executed, and the script clicks OK
    // or Cancel. The method returns true only for Accepted, which is what makes the list reload.
    // The window is destroyed when the method returns.
    bool EditRecord(const QString &id, bool isNew) override
    {
        EditedIDs.append(id);
        TfmEnvirEdit window(FDm, id, isNew, this);
        // The window is shown so that visibility and focus behave as they would for a real dialog.
        window.show();
        if (Script)
            Script(window);
        return window.result() == QDialog::Accepted;
    }
};

void Choose(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    // A missing text records a failure with the text as its message. The failure returns only from
    // this helper, so the calling test keeps running.
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
}

// Fills a valid record for 一年级 一班, item 身高.
void FillValid(TfmEnvirEdit &window)
{
    // The grade is chosen first because it fills the item and class lists. Choosing the item and
    // class before it would find nothing.
    Choose(window.cbxClassName, QStringLiteral("一年级"));
    Choose(window.cbxObjectName, QStringLiteral("身高"));
    Choose(window.cbxGroupName, QStringLiteral("一年级一班"));
    window.edtTestTeacher->setText(QStringLiteral("王老师"));
    // 2025-05-20 lies in the current year and before the fixed "today" of 2025-06-15, so it passes
    // both date checks.
    window.edtTestDate->setDate(QDate(2025, 5, 20));
    window.edtTestAddress->setText(QStringLiteral("操场"));
    window.edtTestMachine->setText(QStringLiteral("身高计"));
}
} // namespace

// Classes 11/1, 11/2 and 21/0901 exist for 2025, and class 11/7 exists only for 2024. The clock is
// fixed at 2025-06-15 10:30, and the viewing year is set back to the current year before every
// test.
class TEnvirWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void listCaptions();
    void listShowsTheViewingYear();
    void addReloadsTheList();
    void editReloadsTheRowInPlace();
    void deleteAsksFirst();
    void importThroughTheReader();
    void refusedImportKeepsTheList();
    void importAWorkbook();
    void editCaptionsAndStart();
    void gradeFillsItemsAndClasses();
    void checksStopAtTheFirst_data();
    void checksStopAtTheFirst();
    void duplicateRefused();
    void existingRecordFilled();
    void existingRecordMayTakeAnotherKey();
    void failedSaveKeepsTheWindowOpen();

private:
    // Writes a record straight to the table, not through the windows. Teacher, date, place,
    // equipment and kind are fixed. An empty id gets a new one from NewEnvirID.
    void AddRecord(int grade, const QString &no, const QString &item, int year = 2025, const QString &id = QString());
    // The where text is appended after the table name, so it must begin with "Where".
    int Count(const QString &where = QString());

    std::unique_ptr<TTestHome> FHome;
};

void TEnvirWindowsTest::initTestCase()
{
    FHome = std::make_unique<TTestHome>();
    TClock::SetNow([] { return QDateTime(QDate(2025, 6, 15), QTime(10, 30)); });
}

void TEnvirWindowsTest::cleanupTestCase()
{
    // The sheet reader and file-name hooks are static and outlive each window. They are cleared
    // here so that nothing set by the import tests stays installed after the run.
    TfmEnvirList::SetSheetReader({});
    TfmEnvirList::SetOpenFileNameHook({});
    TClock::SetNow({});
    FHome.reset();
}

void TEnvirWindowsTest::init()
{
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Envir"));
    FHome->Dm.Exec(QStringLiteral("Delete From Sys_GroupDefine"));
    for (const auto &[grade, no, name, year] : {std::tuple{11, "1", "一年级一班", 2025}, std::tuple{11, "2", "一年级二班", 2025},
                                                std::tuple{21, "0901", "初一一班", 2025}, std::tuple{11, "7", "去年的班", 2024}})
        FHome->Dm.Exec(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(:Param0, :Param1, :Param2, :Param3)"),
                QVariantList{grade, QString::fromUtf8(no), QString::fromUtf8(name), year});
    // listShowsTheViewingYear moves the viewing year to 2024. It is reset here so the other tests
    // see the current year.
    FHome->Dm.ViewYear = FHome->Dm.CurYear;
    FHome->Dialogs.Reset();
}

void TEnvirWindowsTest::AddRecord(int grade, const QString &no, const QString &item, int year, const QString &id)
{
    TObjEnvir envir;
    envir.EnvirID = id.isEmpty() ? NewEnvirID() : id;
    envir.Class_ID = grade;
    envir.GroupNo = no;
    // The class name matches what init stores for 11/1 and 11/2. Any other grade gets the name of
    // class 21/0901.
    envir.GroupName = grade == 11 ? (no == QStringLiteral("1") ? QStringLiteral("一年级一班") : QStringLiteral("一年级二班"))
                                  : QStringLiteral("初一一班");
    envir.ObjectName = item;
    envir.TestTeacher = QStringLiteral("张老师");
    envir.TestDate = QDateTime(QDate(2025, 4, 2), QTime(0, 0));
    envir.TestAddress = QStringLiteral("体育馆");
    envir.TestMachine = QStringLiteral("电子秤");
    // Kind "by instrument" shows as "2" in the list's kind column.
    envir.TestKind = EnvirKindByInstrument;
    envir.StuYear = year;
    envir.Insert(FHome->Dm);
}

int TEnvirWindowsTest::Count(const QString &where)
{
    return FHome->Dm.Open(QStringLiteral("Select Count(*) as N From Obj_Envir ") + where).AsInteger(QStringLiteral("N"));
}

void TEnvirWindowsTest::listCaptions()
{
    TfmEnvirList window(FHome->Dm);
    QCOMPARE(window.windowTitle(), QStringLiteral("测试环境信息列表"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lbNote"))->text(),
             QStringLiteral("1.每个年级、每个班级、每个测试项目都要有测试环境的记录。"));
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("tlMain"));
    QVERIFY(tree);
    const QStringList captions = {QStringLiteral("年级"), QStringLiteral("班号"), QStringLiteral("班级名"), QStringLiteral("项目名称"),
                                  QStringLiteral("测试老师"), QStringLiteral("测试时间"), QStringLiteral("测试地点"),
                                  QStringLiteral("测试器材"), QStringLiteral("测试方式"), QStringLiteral("PKID")};
    QCOMPARE(tree->columnCount(), captions.size());
    for (int column = 0; column < captions.size(); ++column) {
        QCOMPARE(tree->headerItem()->text(column), captions.at(column));
        // Every column is visible except Col_PKID, which holds the record ID.
        QCOMPARE(tree->isColumnHidden(column), column == TfmEnvirList::Col_PKID);
    }
    const QStringList buttons = {QStringLiteral("btnAdd"), QStringLiteral("btnEdit"), QStringLiteral("btnDelete"),
                                 QStringLiteral("btnImport"), QStringLiteral("btnClose")};
    const QStringList texts = {QStringLiteral("新增"), QStringLiteral("编辑"), QStringLiteral("删除"), QStringLiteral("导入"),
                               QStringLiteral("关闭")};
    for (int i = 0; i < buttons.size(); ++i)
        QCOMPARE(window.findChild<QPushButton *>(buttons.at(i))->text(), texts.at(i));
    QVERIFY(window.btnImport->isEnabled());
}

// Only the three 2025 records are listed. The rows come out with 11/1 first and grade 21 last,
// whatever order they were inserted in. The first row is made current, the date shows without a
// time, and the kind shows as its number.
void TEnvirWindowsTest::listShowsTheViewingYear()
{
    AddRecord(21, QStringLiteral("0901"), QStringLiteral("立定跳远"));
    AddRecord(11, QStringLiteral("2"), QStringLiteral("身高"));
    AddRecord(11, QStringLiteral("1"), QStringLiteral("体重"));
    AddRecord(11, QStringLiteral("7"), QStringLiteral("身高"), 2024);
    TfmEnvirList window(FHome->Dm);
    window.show();
    QCOMPARE(window.tlMain->topLevelItemCount(), 3);
    QTreeWidgetItem *first = window.tlMain->topLevelItem(0);
    QCOMPARE(window.tlMain->currentItem(), first);
    const QStringList cells = {QStringLiteral("11"), QStringLiteral("1"), QStringLiteral("一年级一班"), QStringLiteral("体重"),
                               QStringLiteral("张老师"), QStringLiteral("2025-04-02"), QStringLiteral("体育馆"),
                               QStringLiteral("电子秤"), QStringLiteral("2")};
    for (int column = 0; column < cells.size(); ++column)
        QCOMPARE(first->text(column), cells.at(column));
    QCOMPARE(first->text(TfmEnvirList::Col_PKID).size(), 32);
    QCOMPARE(window.tlMain->topLevelItem(2)->text(TfmEnvirList::Col_ClassID), QStringLiteral("21"));

    // A closed year shows its own records.
    FHome->Dm.ViewYear = 2024;
    TfmEnvirList older(FHome->Dm);
    older.show();
    QCOMPARE(older.tlMain->topLevelItemCount(), 1);
    QCOMPARE(older.tlMain->topLevelItem(0)->text(TfmEnvirList::Col_GroupNo), QStringLiteral("7"));
}

// After a new record is saved, the list reloads and places it first, ahead of the grade-21 record.
// Its PKID is the ID the list passed to EditRecord. Its kind is 1 because FillValid keeps the
// manual default.
void TEnvirWindowsTest::addReloadsTheList()
{
    AddRecord(21, QStringLiteral("0901"), QStringLiteral("立定跳远"));
    TScriptedEnvirList window(FHome->Dm);
    window.show();
    window.Script = [](TfmEnvirEdit &edit) {
        FillValid(edit);
        QTest::mouseClick(edit.btnOK, Qt::LeftButton);
    };
    QTest::mouseClick(window.btnAdd, Qt::LeftButton);
    QCOMPARE(window.EditedIDs.size(), 1);
    QCOMPARE(window.EditedIDs.first().size(), 32);
    QCOMPARE(window.tlMain->topLevelItemCount(), 2);
    QTreeWidgetItem *added = window.tlMain->topLevelItem(0);
    QCOMPARE(added->text(TfmEnvirList::Col_ObjectName), QStringLiteral("身高"));
    QCOMPARE(added->text(TfmEnvirList::Col_PKID), window.EditedIDs.first());
    QCOMPARE(added->text(TfmEnvirList::Col_TestKind), QStringLiteral("1"));
    QCOMPARE(Count(), 2);

    // Cancel adds nothing.
    window.Script = [](TfmEnvirEdit &edit) { QTest::mouseClick(edit.btnCancel, Qt::LeftButton); };
    QTest::mouseClick(window.btnAdd, Qt::LeftButton);
    QCOMPARE(window.tlMain->topLevelItemCount(), 2);
    QCOMPARE(Count(), 2);
}

// Only the edited row changes, and it stays at its position. The other row keeps its teacher, and
// the stored record matches the row shown.
void TEnvirWindowsTest::editReloadsTheRowInPlace()
{
    AddRecord(11, QStringLiteral("1"), QStringLiteral("体重"), 2025, QStringLiteral("FIRSTID"));
    AddRecord(11, QStringLiteral("2"), QStringLiteral("身高"), 2025, QStringLiteral("SECONDID"));
    TScriptedEnvirList window(FHome->Dm);
    window.show();
    window.tlMain->setCurrentItem(window.tlMain->topLevelItem(1));
    window.Script = [](TfmEnvirEdit &edit) {
        edit.edtTestTeacher->setText(QStringLiteral("李老师"));
        // The record was stored with kind 2, so checking "manual" changes it to 1.
        edit.rbTestKind1->setChecked(true);
        QTest::mouseClick(edit.btnOK, Qt::LeftButton);
    };
    QTest::mouseClick(window.btnEdit, Qt::LeftButton);
    QCOMPARE(window.EditedIDs, QStringList{QStringLiteral("SECONDID")});
    QTreeWidgetItem *row = window.tlMain->topLevelItem(1);
    QCOMPARE(row->text(TfmEnvirList::Col_TestTeacher), QStringLiteral("李老师"));
    QCOMPARE(row->text(TfmEnvirList::Col_TestKind), QStringLiteral("1"));
    QCOMPARE(row->text(TfmEnvirList::Col_PKID), QStringLiteral("SECONDID"));
    QCOMPARE(window.tlMain->topLevelItem(0)->text(TfmEnvirList::Col_TestTeacher), QStringLiteral("张老师"));
    QCOMPARE(TObjEnvir(FHome->Dm, QStringLiteral("SECONDID")).TestTeacher, QStringLiteral("李老师"));

    // A double click edits the row as well.
    window.Script = [](TfmEnvirEdit &edit) {
        edit.edtTestAddress->setText(QStringLiteral("操场"));
        QTest::mouseClick(edit.btnOK, Qt::LeftButton);
    };
    // The current item is still row 1, yet the double click edits row 0. A double click edits the
    // clicked row, not the current one.
    emit window.tlMain->itemDoubleClicked(window.tlMain->topLevelItem(0), 0);
    QCOMPARE(window.EditedIDs.last(), QStringLiteral("FIRSTID"));
    QCOMPARE(window.tlMain->topLevelItem(0)->text(TfmEnvirList::Col_TestAddress), QStringLiteral("操场"));
}

void TEnvirWindowsTest::deleteAsksFirst()
{
    AddRecord(11, QStringLiteral("1"), QStringLiteral("体重"), 2025, QStringLiteral("FIRSTID"));
    AddRecord(11, QStringLiteral("2"), QStringLiteral("身高"), 2025, QStringLiteral("SECONDID"));
    TfmEnvirList window(FHome->Dm);
    window.show();
    window.tlMain->setCurrentItem(window.tlMain->topLevelItem(0));
    // Answers are taken in order by the question dialogs. A "no" leaves both the list and the
    // table unchanged.
    FHome->Dialogs.Answers.enqueue(false);
    QTest::mouseClick(window.btnDelete, Qt::LeftButton);
    QCOMPARE(FHome->Dialogs.Questions, QStringList{QStringLiteral("是否确定要删除选中信息？")});
    QCOMPARE(window.tlMain->topLevelItemCount(), 2);
    QCOMPARE(Count(), 2);

    FHome->Dialogs.Answers.enqueue(true);
    QTest::mouseClick(window.btnDelete, Qt::LeftButton);
    QCOMPARE(window.tlMain->topLevelItemCount(), 1);
    QCOMPARE(window.tlMain->topLevelItem(0)->text(TfmEnvirList::Col_PKID), QStringLiteral("SECONDID"));
    QCOMPARE(Count(), 1);
    QVERIFY(!TObjEnvir(FHome->Dm, QStringLiteral("FIRSTID")).Found);

    // A delete that fails keeps its row and says why.
    FHome->RefuseWrites(QStringLiteral("KeepEnvir"), QStringLiteral("Obj_Envir"), QStringLiteral("Delete"), QStringLiteral("locked"));
    window.tlMain->setCurrentItem(window.tlMain->topLevelItem(0));
    FHome->Dialogs.Answers.enqueue(true);
    QTest::mouseClick(window.btnDelete, Qt::LeftButton);
    FHome->AllowWrites(QStringLiteral("KeepEnvir"), QStringLiteral("Obj_Envir"));
    QCOMPARE(window.tlMain->topLevelItemCount(), 1);
    QCOMPARE(FHome->Dialogs.Warnings.size(), 1);
    // The warning starts with a heading and a CR, followed by the failure text.
    QVERIFY(FHome->Dialogs.Warnings.first().startsWith(QStringLiteral("删除出错！信息：\r")));
}

// The reader hook gets the file name the open hook returns. Its heading row holds a single cell,
// and the import still accepts the data row. The equipment cell is empty, which is allowed.
void TEnvirWindowsTest::importThroughTheReader()
{
    QString readFile;
    TfmEnvirList::SetSheetReader([&readFile](const QString &fileName) {
        readFile = fileName;
        return TSheetRows{{QStringLiteral("年级")},
                          {QStringLiteral("11"), QStringLiteral("2"), QStringLiteral("一年级二班"), QStringLiteral("50米跑"),
                           QStringLiteral("周老师"), QStringLiteral("2025-06-01"), QStringLiteral("跑道"), QString(), QStringLiteral("2")}};
    });
    TfmEnvirList::SetOpenFileNameHook([](QWidget *) { return QStringLiteral("/tmp/测试环境.xls"); });
    TfmEnvirList window(FHome->Dm);
    window.show();
    QVERIFY(window.btnImport->isEnabled());
    QCOMPARE(window.tlMain->topLevelItemCount(), 0);
    QTest::mouseClick(window.btnImport, Qt::LeftButton);
    QCOMPARE(readFile, QStringLiteral("/tmp/测试环境.xls"));
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("导入完成")});
    QCOMPARE(window.tlMain->topLevelItemCount(), 1);
    QCOMPARE(window.tlMain->topLevelItem(0)->text(TfmEnvirList::Col_TestTeacher), QStringLiteral("周老师"));

    // Cancelling the file choice reads nothing.
    readFile.clear();
    // An empty file name means the choice was cancelled. The reader is not called.
    TfmEnvirList::SetOpenFileNameHook([](QWidget *) { return QString(); });
    QTest::mouseClick(window.btnImport, Qt::LeftButton);
    QVERIFY(readFile.isEmpty());
}

void TEnvirWindowsTest::refusedImportKeepsTheList()
{
    AddRecord(11, QStringLiteral("1"), QStringLiteral("体重"));
    TfmEnvirList::SetSheetReader([](const QString &) {
        // Class 11/9 is not defined, so the sheet is refused and the existing record and row stay.
        return TSheetRows{{QStringLiteral("年级")}, {QStringLiteral("11"), QStringLiteral("9")}};
    });
    TfmEnvirList::SetOpenFileNameHook([](QWidget *) { return QStringLiteral("/tmp/x.xls"); });
    TfmEnvirList window(FHome->Dm);
    window.show();
    QTest::mouseClick(window.btnImport, Qt::LeftButton);
    QCOMPARE(FHome->Dialogs.ErrorLists.size(), 1);
    QCOMPARE(FHome->Dialogs.ErrorLists.first().first(), QStringLiteral("导入过程未完成！"));
    QCOMPARE(window.tlMain->topLevelItemCount(), 1);
    QCOMPARE(Count(), 1);

    // A workbook that cannot be read is reported.
    TfmEnvirList::SetSheetReader([](const QString &) -> TSheetRows { throw EFileError(QStringLiteral("无法打开文件")); });
    QTest::mouseClick(window.btnImport, Qt::LeftButton);
    QCOMPARE(FHome->Dialogs.Warnings, QStringList{QStringLiteral("无法打开文件")});
}

// With the reader hook cleared, the list reads a real workbook written here by TExcelObj.
void TEnvirWindowsTest::importAWorkbook()
{
    // The spreadsheet reader reads the workbook: numbers, a class number kept as text, a date.
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("测试环境.xls"));
    TExcelObj excel;
    const QVariantList headings = {QStringLiteral("年级"), QStringLiteral("班号"), QStringLiteral("班级名"), QStringLiteral("项目名称"),
                                   QStringLiteral("测试老师"), QStringLiteral("测试时间"), QStringLiteral("测试地点"),
                                   QStringLiteral("测试器材"), QStringLiteral("测试方式")};
    const QVariantList first = {11, 1, QStringLiteral("一年级一班"), QStringLiteral("身高"), QStringLiteral("王老师"),
                                QDate(2025, 5, 20), QStringLiteral("操场"), QStringLiteral("身高计"), 2};
    const QVariantList second = {21, QStringLiteral("0901"), QStringLiteral("初一一班"), QStringLiteral("立定跳远"),
                                 QStringLiteral("李老师"), QDate(2025, 6, 1), QStringLiteral("沙坑"), QString(), 1};
    // The cell at row 3, column 2 holds 0901 and is given the text format, so the leading zero
    // survives. Column 6 of rows 2 and 3 holds the dates and is given the date format.
    excel.FormatRange(3, 2, 3, 2, -1, -1, false, false, QStringLiteral("-1"), 0, false, false, NumberFormatText);
    excel.FormatRange(2, 6, 3, 6, -1, -1, false, false, QStringLiteral("-1"), 0, false, false, NumberFormatDate);
    // Headings go in row 1 and the two records in rows 2 and 3, with cell columns counted from 1.
    for (const auto &[row, values] : {std::pair{1, headings}, std::pair{2, first}, std::pair{3, second}})
        for (int col = 1; col <= values.size(); ++col)
            excel.SetCellValue(row, col, values.at(col - 1));
    excel.SaveAs(file);

    TfmEnvirList::SetSheetReader({});
    TfmEnvirList::SetOpenFileNameHook([file](QWidget *) { return file; });
    TfmEnvirList window(FHome->Dm);
    window.show();
    QTest::mouseClick(window.btnImport, Qt::LeftButton);
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("导入完成")});
    QVERIFY(FHome->Dialogs.ErrorLists.isEmpty());
    QCOMPARE(window.tlMain->topLevelItemCount(), 2);
    const TDataSet rows = FHome->Dm.Open(QStringLiteral("Select Class_ID, GroupNo, ObjectName, TestDate, TestMachine, TestKind From Obj_Envir Order by Class_ID"));
    QCOMPARE(rows.RecordCount(), 2);
    // The numeric class number 1 from the workbook is stored as the text "1".
    QCOMPARE(rows.Value(0, QStringLiteral("GroupNo")).toString(), QStringLiteral("1"));
    QCOMPARE(rows.Value(0, QStringLiteral("TestDate")).toDateTime().date(), QDate(2025, 5, 20));
    QCOMPARE(rows.Value(0, QStringLiteral("TestKind")).toInt(), 2);
    QCOMPARE(rows.Value(1, QStringLiteral("GroupNo")).toString(), QStringLiteral("0901"));
    QCOMPARE(rows.Value(1, QStringLiteral("ObjectName")).toString(), QStringLiteral("立定跳远"));
    QCOMPARE(rows.Value(1, QStringLiteral("TestKind")).toInt(), 1);

    // A file that is no workbook is reported and nothing is written.
    const QString broken = QDir(dir.path()).filePath(QStringLiteral("坏文件.xls"));
    QFile text(broken);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a workbook");
    text.close();
    TfmEnvirList::SetOpenFileNameHook([broken](QWidget *) { return broken; });
    QTest::mouseClick(window.btnImport, Qt::LeftButton);
    QCOMPARE(FHome->Dialogs.Warnings.size(), 1);
    QCOMPARE(Count(), 2);
}

// A new record starts with 16 grades and none chosen, and with empty item and class lists. The
// date defaults to today from the clock, "manual" is checked, the class number is read-only, and
// the three text fields take at most 50 characters.
void TEnvirWindowsTest::editCaptionsAndStart()
{
    TfmEnvirEdit window(FHome->Dm, NewEnvirID(), true);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("测试环境信息"));
    QVERIFY(window.Panel2->isAncestorOf(window.cbxClassName));
    QCOMPARE(window.cbxClassName->count(), 16);
    QCOMPARE(window.cbxClassName->itemText(0), QStringLiteral("一年级"));
    QCOMPARE(window.cbxClassName->currentIndex(), -1);
    QCOMPARE(window.cbxObjectName->count(), 0);
    QCOMPARE(window.cbxGroupName->count(), 0);
    QVERIFY(window.edtGroupNo->isReadOnly());
    QCOMPARE(window.edtTestDate->date(), QDate(2025, 6, 15));
    QVERIFY(window.rbTestKind1->isChecked());
    QCOMPARE(window.rbTestKind1->text(), QStringLiteral("手工"));
    QCOMPARE(window.rbTestKind2->text(), QStringLiteral("仪器"));
    for (QLineEdit *edit : {window.edtTestTeacher, window.edtTestAddress, window.edtTestMachine})
        QCOMPARE(edit->maxLength(), 50);
    const QStringList labels = {QStringLiteral("年级："), QStringLiteral("项目名称："), QStringLiteral("班级名："), QStringLiteral("班号："),
                                QStringLiteral("测试老师："), QStringLiteral("测试时间："), QStringLiteral("测试地点："),
                                QStringLiteral("测试器材："), QStringLiteral("测试方式：")};
    QStringList shown;
    // The captions are collected from every label under Panel2, and each expected caption must be
    // among them.
    for (QLabel *label : window.Panel2->findChildren<QLabel *>())
        shown.append(label->text());
    for (const QString &label : labels)
        QVERIFY2(shown.contains(label), qPrintable(label));
}

// Choosing a grade fills the items from EnvirItemNames and the classes of that grade for the
// current year only. The count of 2 leaves out the 2024 class 11/7. The first item and class are
// selected, and the number follows the chosen class.
void TEnvirWindowsTest::gradeFillsItemsAndClasses()
{
    TfmEnvirEdit window(FHome->Dm, NewEnvirID(), true);
    window.show();
    Choose(window.cbxClassName, QStringLiteral("一年级"));
    QCOMPARE(window.cbxObjectName->count(), EnvirItemNames(FHome->Dm, 11).size());
    QCOMPARE(window.cbxObjectName->currentText(), QStringLiteral("身高"));
    QCOMPARE(window.cbxGroupName->count(), 2);
    QCOMPARE(window.cbxGroupName->currentText(), QStringLiteral("一年级一班"));
    QCOMPARE(window.edtGroupNo->text(), QStringLiteral("1"));
    Choose(window.cbxGroupName, QStringLiteral("一年级二班"));
    QCOMPARE(window.edtGroupNo->text(), QStringLiteral("2"));
    // A grade without classes this year leaves class and number empty.
    Choose(window.cbxClassName, QStringLiteral("二年级"));
    QCOMPARE(window.cbxGroupName->count(), 0);
    QVERIFY(window.edtGroupNo->text().isEmpty());
    Choose(window.cbxClassName, QStringLiteral("初一"));
    QVERIFY(window.cbxObjectName->findText(QStringLiteral("1000米跑")) >= 0);
    QCOMPARE(window.edtGroupNo->text(), QStringLiteral("0901"));
}

// The checks run in this order. Each case breaks one thing in a valid form, and only the first
// failing check reports. Its message is the only hint, and focus moves to its widget.
void TEnvirWindowsTest::checksStopAtTheFirst_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no grade") << "grade" << "年级必须填写！" << "cbxClassName";
    QTest::newRow("no class") << "class" << "班级名必须填写！" << "cbxGroupName";
    QTest::newRow("no teacher") << "teacher" << "测试老师必须填写！" << "edtTestTeacher";
    QTest::newRow("last year") << "lastyear" << "测试时间必须属于当前年！" << "edtTestDate";
    QTest::newRow("tomorrow") << "tomorrow" << "测试时间不能超过当前日期！" << "edtTestDate";
    QTest::newRow("no place") << "place" << "测试地址必须填写！" << "edtTestAddress";
}

void TEnvirWindowsTest::checksStopAtTheFirst()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TfmEnvirEdit window(FHome->Dm, NewEnvirID(), true);
    window.show();
    // In the grade case nothing is filled in, yet only the grade message appears, because the
    // checks stop at the first failure.
    if (change != QStringLiteral("grade"))
        FillValid(window);
    if (change == QStringLiteral("class"))
        Choose(window.cbxClassName, QStringLiteral("二年级"));
    if (change == QStringLiteral("teacher"))
        window.edtTestTeacher->setText(QStringLiteral("  "));
    if (change == QStringLiteral("lastyear"))
        window.edtTestDate->setDate(QDate(2024, 12, 31));
    if (change == QStringLiteral("tomorrow"))
        window.edtTestDate->setDate(QDate(2025, 6, 16));
    if (change == QStringLiteral("place"))
        window.edtTestAddress->clear();
    QTest::mouseClick(window.btnOK, Qt::LeftButton);
    QCOMPARE(FHome->Dialogs.Hints, QStringList{message});
    QCOMPARE(window.focusWidget()->objectName(), focus);
    QVERIFY(window.isVisible());
    // A refused check leaves the window open, keeps the result Rejected and saves nothing.
    QCOMPARE(window.result(), int(QDialog::Rejected));
    QCOMPARE(Count(), 0);
}

// A new record with the same grade, class number and item as an existing 2025 record is refused
// and the window stays open. Choosing class 2 then saves, with the date stored at midnight.
void TEnvirWindowsTest::duplicateRefused()
{
    AddRecord(11, QStringLiteral("1"), QStringLiteral("身高"));
    TfmEnvirEdit window(FHome->Dm, NewEnvirID(), true);
    window.show();
    FillValid(window);
    QTest::mouseClick(window.btnOK, Qt::LeftButton);
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("已经存在相同的年级、班号和项目名称的测试环境信息，不能重复！")});
    QCOMPARE(Count(), 1);
    // Another class of the grade is no duplicate.
    FHome->Dialogs.Reset();
    Choose(window.cbxGroupName, QStringLiteral("一年级二班"));
    QTest::mouseClick(window.btnOK, Qt::LeftButton);
    QVERIFY(FHome->Dialogs.Hints.isEmpty());
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(Count(QStringLiteral("Where GroupNo = '2' and StuYear = 2025 and TestDate = '2025-05-20 00:00:00'")), 1);
}

// An existing record loads every field into the form, and kind 2 checks the instrument button.
void TEnvirWindowsTest::existingRecordFilled()
{
    AddRecord(11, QStringLiteral("2"), QStringLiteral("体重"), 2025, QStringLiteral("THEID"));
    TfmEnvirEdit window(FHome->Dm, QStringLiteral("THEID"), false);
    window.show();
    QCOMPARE(window.cbxClassName->currentText(), QStringLiteral("一年级"));
    QCOMPARE(window.cbxObjectName->currentText(), QStringLiteral("体重"));
    QCOMPARE(window.cbxGroupName->currentText(), QStringLiteral("一年级二班"));
    QCOMPARE(window.edtGroupNo->text(), QStringLiteral("2"));
    QCOMPARE(window.edtTestTeacher->text(), QStringLiteral("张老师"));
    QCOMPARE(window.edtTestDate->date(), QDate(2025, 4, 2));
    QCOMPARE(window.edtTestAddress->text(), QStringLiteral("体育馆"));
    QCOMPARE(window.edtTestMachine->text(), QStringLiteral("电子秤"));
    QVERIFY(window.rbTestKind2->isChecked());
}

// Editing record TWO onto the key ONE already holds is accepted. The duplicate refusal seen for
// new records did not stop this edit.
void TEnvirWindowsTest::existingRecordMayTakeAnotherKey()
{
    AddRecord(11, QStringLiteral("1"), QStringLiteral("身高"), 2025, QStringLiteral("ONE"));
    AddRecord(11, QStringLiteral("1"), QStringLiteral("体重"), 2025, QStringLiteral("TWO"));
    TfmEnvirEdit window(FHome->Dm, QStringLiteral("TWO"), false);
    window.show();
    Choose(window.cbxObjectName, QStringLiteral("身高"));
    QTest::mouseClick(window.btnOK, Qt::LeftButton);
    QVERIFY(FHome->Dialogs.Hints.isEmpty());
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(Count(QStringLiteral("Where ObjectName = '身高'")), 2);
}

// An insert refused with "disk full" gives one warning that carries the database text. The window
// stays open, no transaction is left open, and nothing is stored.
void TEnvirWindowsTest::failedSaveKeepsTheWindowOpen()
{
    FHome->RefuseWrites(QStringLiteral("FailEnvir"), QStringLiteral("Obj_Envir"), QStringLiteral("Insert"), QStringLiteral("disk full"));
    TfmEnvirEdit window(FHome->Dm, NewEnvirID(), true);
    window.show();
    FillValid(window);
    QTest::mouseClick(window.btnOK, Qt::LeftButton);
    FHome->AllowWrites(QStringLiteral("FailEnvir"), QStringLiteral("Obj_Envir"));
    QCOMPARE(FHome->Dialogs.Warnings.size(), 1);
    QVERIFY(FHome->Dialogs.Warnings.first().startsWith(QStringLiteral("保存出错！信息：\r")));
    QVERIFY(FHome->Dialogs.Warnings.first().contains(QStringLiteral("disk full")));
    QVERIFY(window.isVisible());
    QVERIFY(!FHome->Dm.ADOConn.InTransaction());
    QCOMPARE(Count(), 0);
    // The next OK saves.
    QTest::mouseClick(window.btnOK, Qt::LeftButton);
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(Count(), 1);
}

// The edit and list windows are widgets, so this main creates a full QApplication.
QTEST_MAIN(TEnvirWindowsTest)
#include "tst_envirwindows.moc"
