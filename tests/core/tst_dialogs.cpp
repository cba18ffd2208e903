// The common dialogs, headless: the error list, the student chooser, the program's message
// boxes, and the choice of an earlier record of a student number.

#include "support/TModal.h"
#include "support/TTestHome.h"
#include "core/ui/utEditBase.h"
#include "core/ui/utGuiDialogs.h"
#include "core/ui/utHintInfo.h"
#include "core/ui/utStuSelect.h"
#include "core/utSQLDB.h"
#include "core/utPubClass.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Returns the file's text decoded as UTF-8, or a marker string when the file cannot be opened, so
// a missing file shows up as a mismatch in the comparison message. Text mode turns line ends into
// \n on reading, so the expected strings use \n only.
QString ReadText(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(file.readAll());
}

// QVERIFY inside a void helper records the failure and returns from this helper only; the calling
// test keeps running.
void WriteText(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Rows as the earlier-record statement returns them, years out of order on purpose.
TDataSet EarlierRecords()
{
    // The column order matters: the chooser recorder below reads the year by position 5, and the
    // chooser tests expect the Value column (the grade name) under the class-name column and
    // Class_ID under the Class_ID column.
    const QStringList names{QStringLiteral("Stu_ID"), QStringLiteral("StuName"), QStringLiteral("StuNo"),
                            QStringLiteral("Sex"), QStringLiteral("Birthday"), QStringLiteral("StuYear"),
                            QStringLiteral("Value"), QStringLiteral("Class_ID"), QStringLiteral("Groupname"),
                            QStringLiteral("GroupNo"), QStringLiteral("AddRess"), QStringLiteral("AreaCode"),
                            QStringLiteral("Nation")};
    // Each row is the same student with the same id; only the year, grade code, grade name and
    // class number change, and the Groupname is the class number prefixed with 班.
    const auto row = [](int id, int year, int grade, const QString &gradeName, const QString &classNo) {
        return QVariantList{id, QStringLiteral("王小明"), QStringLiteral("G110101201203040011"), QStringLiteral("男"),
                            QDateTime(QDate(2012, 3, 4), QTime(0, 0)), year, gradeName, grade,
                            QStringLiteral("班") + classNo, classNo, QStringLiteral("北京路1号"),
                            QStringLiteral("110101"), QStringLiteral("汉族")};
    };
    // The data set rows are 2025, 2023, 2024, so data-set row 0 is 2025, row 1 is 2023 and row 2
    // is 2024. Because the chooser lists them by year, list row 0 maps back to data-set row 1 and
    // list row 2 to data-set row 0, which is where the expected indexes in the chooser tests come
    // from.
    return TDataSet(names, {row(7, 2025, 13, QStringLiteral("三年级"), QStringLiteral("0301")),
                            row(7, 2023, 11, QStringLiteral("一年级"), QStringLiteral("0101")),
                            row(7, 2024, 12, QStringLiteral("二年级"), QStringLiteral("0201"))});
}

} // namespace

// The whole class shares one TTestHome. Each test runs inside a transaction that cleanup rolls
// back, so the rows AddHistory and AddCurrent insert never reach the next test. The fake dialogs
// record hints, chooser row counts and queued choices, and init resets them.
class TestDialogs : public QObject {
    Q_OBJECT

private:
    // Created in initTestCase and destroyed in cleanupTestCase, so it outlives every test
    // function.
    std::unique_ptr<TTestHome> FHome;
    // Reset in init, so whatever one test recorded or queued here is gone before the next one
    // starts.
    TFakeDialogs &Dialogs() { return FHome->Dialogs; }

    // An earlier record: a history student with years, or a current-year student.
    int AnyNation()
    {
        // Takes the first row of the ordered query, that is the lowest Nation_ID. The tests then
        // look up that id's name instead of assuming it.
        return FHome->Dm.Open(QStringLiteral("Select Nation_ID From Sys_Nation Order by Nation_ID")).AsInteger(QStringLiteral("Nation_ID"));
    }
    // Inserts one HIS_Main row, then one HIS_Year row per year. Grade codes count up from 11 in
    // the order the years are given: {2022, 2023, 2024, 2025} gets 11, 12, 13, 14, while {2024,
    // 2022} gets 2024 as 11 and 2022 as 12. The class name is 历史班 followed by the year, and the
    // class number is 0 followed by the year.
    void AddHistory(int id, const QString &stuNo, const QVector<int> &years)
    {
        FHome->Dm.Exec(QStringLiteral("Insert Into HIS_Main(Stu_ID, StuName, Sex, Birthday, Nation_ID, StuNo, Address, AreaCode) "
                               "Values(:ID, '李历史', '女', :Birthday, :Nation, :StuNo, '旧地址', '110102')"),
                TParams{{QStringLiteral("ID"), id}, {QStringLiteral("Birthday"), QDate(2011, 9, 30)},
                        {QStringLiteral("Nation"), AnyNation()}, {QStringLiteral("StuNo"), stuNo}});
        // The expected grade codes in chooseHistoryRecord_data follow from this counter: 2022 is
        // the first year, so 11; 2024 is the third, so 13.
        int grade = 11;
        for (int year : years)
            FHome->Dm.Exec(QStringLiteral("Insert Into HIS_Year(Stu_ID, StuYear, Class_ID, GroupName, GroupNo, TotalNum) "
                                   "Values(:ID, :Year, :Grade, :Name, :No, -1)"),
                    TParams{{QStringLiteral("ID"), id}, {QStringLiteral("Year"), year}, {QStringLiteral("Grade"), grade++},
                            {QStringLiteral("Name"), QStringLiteral("历史班%1").arg(year)},
                            {QStringLiteral("No"), QStringLiteral("0%1").arg(year)}});
    }
    // A current-year student in Stu_Main with fixed class data (Class_ID 14, class 0401, 四一班), so
    // a chosen current row can be told apart from every history row.
    void AddCurrent(int id, const QString &stuNo)
    {
        FHome->Dm.Exec(QStringLiteral("Insert Into Stu_Main(STU_ID, StuName, Class_ID, GroupNo, GroupName, Sex, Birthday, Nation_ID, StuNo, "
                               "Address, AreaCode, TotalNum) Values(:ID, '李现在', 14, '0401', '四一班', '女', :Birthday, :Nation, "
                               ":StuNo, '新地址', '110105', -1)"),
                TParams{{QStringLiteral("ID"), id}, {QStringLiteral("Birthday"), QDate(2011, 9, 30)},
                        {QStringLiteral("Nation"), AnyNation()}, {QStringLiteral("StuNo"), stuNo}});
    }

private Q_SLOTS:
    // One home for all tests; the per-test transaction in init keeps them apart.
    void initTestCase() { FHome = std::make_unique<TTestHome>(); }
    void cleanupTestCase()
    {
        // The save-file hook is static, and a test's hook can capture that test's locals by
        // reference. Clearing it keeps a dead lambda from being called later.
        TfmHintInfo::SetSaveFileNameHook({});
        FHome.reset();
    }
    void init()
    {
        Dialogs().Reset();
        // Begun before every test and rolled back in cleanup, so inserted students never persist.
        FHome->Dm.ADOConn.BeginTrans();
    }
    void cleanup()
    {
        FHome->Dm.ADOConn.RollbackTrans();
        // chooseHistoryRecordFollowsTheViewedYear moves ViewYear, and later tests assume it equals
        // CurYear.
        FHome->Dm.ViewYear = FHome->Dm.CurYear;
        // Clears the hook after each test too, because hintInfoSaveAs captures fileName and asked,
        // which are locals of that test.
        TfmHintInfo::SetSaveFileNameHook({});
    }

    // ---- frame ---------------------------------------------------------------------------------

    void frameLayout()
    {
        TfmEditBase frame;
        QCOMPARE(frame.size(), QSize(500, 369));
        QCOMPARE(frame.findChild<QPushButton *>(QStringLiteral("btnOK"))->text(), QStringLiteral("确定"));
        QCOMPARE(frame.findChild<QPushButton *>(QStringLiteral("btnCancel"))->text(), QStringLiteral("取消"));
        QVERIFY(frame.findChild<QLabel *>(QStringLiteral("Picture")));
        // The panel heights are checked only after show, once the layout has set the geometry.
        frame.show();
        QCOMPARE(frame.findChild<QWidget *>(QStringLiteral("Panel1"))->height(), 89);
        QCOMPARE(frame.findChild<QWidget *>(QStringLiteral("Panel3"))->height(), 34);
        QVERIFY(!frame.Picture->pixmap().isNull());

        // OK accepts. The window is then shown again so that Cancel can be seen both hiding it and
        // setting the result to Rejected.
        frame.btnOK->click();
        QCOMPARE(frame.result(), int(QDialog::Accepted));
        frame.show();
        frame.btnCancel->click();
        QVERIFY(!frame.isVisible());
        QCOMPARE(frame.result(), int(QDialog::Rejected));
    }

    // ---- error list ----------------------------------------------------------------------------

    void hintInfoShowsLines()
    {
        TfmHintInfo window;
        QCOMPARE(window.size(), QSize(634, 476));
        auto *hint = window.findChild<QLabel *>(QStringLiteral("LbHint"));
        auto *memo = window.findChild<QPlainTextEdit *>(QStringLiteral("Memo"));
        QVERIFY(hint && memo);
        QCOMPARE(hint->text(), QStringLiteral("发现数据中存在下列错误："));
        QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("btnOK"))->text(), QStringLiteral("另存为"));
        QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("btnCancel"))->text(), QStringLiteral("关闭"));
        QVERIFY(memo->isReadOnly());

        window.SetHint(QStringLiteral("下列学生未能评分："));
        QCOMPARE(hint->text(), QStringLiteral("下列学生未能评分："));
        // An empty hint brings back the default text rather than leaving the label blank.
        window.SetHint(QString());
        QCOMPARE(hint->text(), QStringLiteral("发现数据中存在下列错误："));

        // All three line-end styles (\r\n, lone \r and \n) split the text, giving four blocks that
        // read back joined by \n.
        window.SetLines(QStringLiteral("第1行\r\n第2行\r第3行\n第4行"));
        QCOMPARE(memo->blockCount(), 4);
        QCOMPARE(memo->toPlainText(), QStringLiteral("第1行\n第2行\n第3行\n第4行"));
    }

    void hintInfoSaveAs_data()
    {
        // An empty value means no file is written before the save, so the save creates it.
        QTest::addColumn<QByteArray>("existing");   // empty: no file yet
        QTest::newRow("new file") << QByteArray();
        // Ten copies of the line are far longer than the new text, so any old bytes left behind
        // after the write would show in the comparison.
        QTest::newRow("replaces a longer file") << QByteArray("an older and much longer list of lines\n").repeated(10);
        QTest::newRow("replaces a shorter file") << QByteArray("x");
    }
    void hintInfoSaveAs()
    {
        QFETCH(QByteArray, existing);
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("错误.txt"));
        // Only the non-empty rows put a file at the path first.
        if (!existing.isEmpty())
            WriteText(fileName, existing);
        int asked = 0;
        // The hook takes the place of the file dialog: it counts how often it is asked and always
        // returns the same path.
        TfmHintInfo::SetSaveFileNameHook([&](QWidget *) {
            ++asked;
            return fileName;
        });

        TfmHintInfo window;
        window.SetLines(QStringLiteral("学号1：身高超出范围\n学号2：体重超出范围"));
        window.show();
        window.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        QCOMPARE(asked, 1);
        // The saved text ends with a newline after the last line, even though the lines set on the
        // window do not.
        QCOMPARE(ReadText(fileName), QStringLiteral("学号1：身高超出范围\n学号2：体重超出范围\n"));
        // Saving does not close the window, and a successful save shows no hint.
        QVERIFY(window.isVisible());   // the window stays open
        QVERIFY(Dialogs().Hints.isEmpty());
    }

    void hintInfoSaveCancelled()
    {
        // An empty file name counts as a cancelled save: the window stays open and no hint is
        // recorded.
        TfmHintInfo::SetSaveFileNameHook([](QWidget *) { return QString(); });
        TfmHintInfo window;
        window.SetLines(QStringLiteral("a"));
        window.show();
        window.btnOK->click();
        QVERIFY(window.isVisible());
        QVERIFY(Dialogs().Hints.isEmpty());
    }

    void hintInfoWriteFailureIsReported()
    {
        QTemporaryDir dir;
        // The folder in the path does not exist, so the file cannot be created. Exactly one hint
        // is expected, it names the path, and no file appears.
        const QString fileName = dir.filePath(QStringLiteral("没有的文件夹/错误.txt"));
        TfmHintInfo::SetSaveFileNameHook([&](QWidget *) { return fileName; });
        TfmHintInfo window;
        window.SetLines(QStringLiteral("a"));
        window.show();
        window.btnOK->click();
        QVERIFY(window.isVisible());
        QCOMPARE(Dialogs().Hints.size(), 1);
        QVERIFY(Dialogs().Hints.constFirst().contains(fileName));
        QVERIFY(!QFile::exists(fileName));
    }

    void hintInfoClose()
    {
        TfmHintInfo window;
        window.show();
        // Close rejects the dialog and hides the window.
        window.btnCancel->click();
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Rejected));
    }

    void errorListThroughTheProgramsDialogs()
    {
        TGuiDialogs gui;
        QString caption, hint, lines;
        // The window is run modally, so the checks happen inside the handler, which then clicks
        // Close so the call returns. Any other modal is closed so the test cannot hang on it.
        OnNextModal([&](QWidget *modal) {
            auto *window = qobject_cast<TfmHintInfo *>(modal);
            if (!window)
                return modal->close(), void();
            caption = window->windowTitle();
            hint = window->LbHint->text();
            lines = window->Memo->toPlainText();
            window->btnCancel->click();
        });
        // An empty hint argument gives the default hint, and the \r\n in the lines arrives as \n
        // in the memo.
        gui.ShowErrorList(QStringLiteral("评分错误"), QString(), QStringLiteral("一\r\n二"));
        QCOMPARE(caption, QStringLiteral("评分错误"));
        QCOMPARE(hint, QStringLiteral("发现数据中存在下列错误："));
        QCOMPARE(lines, QStringLiteral("一\n二"));
    }

    // ---- message boxes -------------------------------------------------------------------------

    void messageBoxes_data()
    {
        QTest::addColumn<int>("kind");   // 0 hint, 1 warning, 2 question, 3 question with the information icon
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("answer");
        // Every kind but the warning uses the caption 提示. The information question differs from
        // the plain question only in its icon.
        QTest::newRow("hint") << 0 << int(QMessageBox::Ok) << "提示" << int(QMessageBox::Information) << false;
        QTest::newRow("warning") << 1 << int(QMessageBox::Ok) << "警告" << int(QMessageBox::Warning) << false;
        QTest::newRow("question yes") << 2 << int(QMessageBox::Yes) << "提示" << int(QMessageBox::Question) << true;
        QTest::newRow("question no") << 2 << int(QMessageBox::No) << "提示" << int(QMessageBox::Question) << false;
        QTest::newRow("information question yes") << 3 << int(QMessageBox::Yes) << "提示" << int(QMessageBox::Information) << true;
        QTest::newRow("information question no") << 3 << int(QMessageBox::No) << "提示" << int(QMessageBox::Information) << false;
    }
    void messageBoxes()
    {
        QFETCH(int, kind);
        QFETCH(int, button);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QFETCH(bool, answer);
        TGuiDialogs gui;
        QString seenCaption, seenText;
        int seenIcon = -1;
        bool hasNo = false;
        // The handler records what the box shows and whether it has a No button, then clicks the
        // button given in the data row.
        OnNextModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return modal->close(), void();
            seenCaption = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            hasNo = box->button(QMessageBox::No) != nullptr;
            box->button(QMessageBox::StandardButton(button))->click();
        });
        bool result = false;
        switch (kind) {
        case 0: gui.Hint(QStringLiteral("消息")); break;
        // Warning returns the mrOK value after Ok is clicked.
        case 1: QCOMPARE(gui.Warning(QStringLiteral("消息")), int(mrOK)); break;
        case 2: result = gui.Question(QStringLiteral("消息")); break;
        default: result = gui.InfoQuestion(QStringLiteral("消息")); break;
        }
        QCOMPARE(seenCaption, caption);
        QCOMPARE(seenText, QStringLiteral("消息"));
        QCOMPARE(seenIcon, icon);
        // Only the two question kinds (2 and 3) offer a No button.
        QCOMPARE(hasNo, kind >= 2);
        // Hint and Warning leave result false; both question kinds return true only for Yes.
        QCOMPARE(result, answer);
    }

    // ---- student chooser -----------------------------------------------------------------------

    void chooserLayout()
    {
        TfmStuSelect window;
        QCOMPARE(window.windowTitle(), QStringLiteral("学生列表"));
        QCOMPARE(window.size(), QSize(460, 313));
        auto *list = window.findChild<QTreeWidget *>(QStringLiteral("StudentList"));
        QVERIFY(list);
        // Twelve columns, in the order the row texts are placed below.
        const QStringList captions{"年度", "姓名", "年级", "学号", "性别", "班级名", "班号", "出生日期",
                                   "Class_ID", "民族ID", "学生来源", "通讯地址"};
        QCOMPARE(list->columnCount(), captions.size());
        for (int column = 0; column < captions.size(); ++column) {
            QCOMPARE(list->headerItem()->text(column), captions.at(column));
            // Every column from cClassID onward is hidden, and every column before it is shown.
            QCOMPARE(list->isColumnHidden(column), column >= TfmStuSelect::cClassID);
        }
        QVERIFY(list->editTriggers() == QAbstractItemView::NoEditTriggers);
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(!list->rootIsDecorated());
        QVERIFY(window.findChild<QLabel *>(QStringLiteral("lblMatches"))->text().contains(QStringLiteral("系统将选择的学生与新增的学生做关联。")));
    }

    void chooserOKWithEmptyListDoesNothing()
    {
        TfmStuSelect window;
        // The same field names with no rows: the list is empty, so no row can be current.
        window.LoadRecords(TDataSet(EarlierRecords().FieldNames(), {}));
        window.show();
        // With nothing selected, OK neither accepts nor closes, and SelectedIndex stays -1.
        window.btnOK->click();
        QVERIFY(window.isVisible());
        QVERIFY(window.result() != QDialog::Accepted);
        QCOMPARE(window.SelectedIndex(), -1);
        // The signal is emitted directly with a null item, which reaches the double-click handler
        // with no row; the window must stay open.
        emit window.StudentList->itemDoubleClicked(nullptr, 0);
        QVERIFY(window.isVisible());
        window.btnCancel->click();
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Rejected));
    }

    void chooserShowsRowsByYear()
    {
        TfmStuSelect window;
        // The rows arrive as 2025, 2023, 2024 and the list shows them ascending by year.
        window.LoadRecords(EarlierRecords());
        QTreeWidget *list = window.StudentList;
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(list->topLevelItem(0)->text(TfmStuSelect::cYear), QStringLiteral("2023"));
        QCOMPARE(list->topLevelItem(1)->text(TfmStuSelect::cYear), QStringLiteral("2024"));
        QCOMPARE(list->topLevelItem(2)->text(TfmStuSelect::cYear), QStringLiteral("2025"));
        const QTreeWidgetItem *first = list->topLevelItem(0);
        QCOMPARE(first->text(TfmStuSelect::cName), QStringLiteral("王小明"));
        // The class-name column shows the Value field (the grade name), and the Class_ID column
        // shows the grade code 11.
        QCOMPARE(first->text(TfmStuSelect::cClassName), QStringLiteral("一年级"));
        QCOMPARE(first->text(TfmStuSelect::cNO), QStringLiteral("G110101201203040011"));
        QCOMPARE(first->text(TfmStuSelect::cSex), QStringLiteral("男"));
        QCOMPARE(first->text(TfmStuSelect::cGroupname), QStringLiteral("班0101"));
        QCOMPARE(first->text(TfmStuSelect::cGroupNo), QStringLiteral("0101"));
        // The birthday is stored as a date-time at midnight and shown as yyyy-MM-dd, without the
        // time.
        QCOMPARE(first->text(TfmStuSelect::cDate), QStringLiteral("2012-03-04"));
        QCOMPARE(first->text(TfmStuSelect::cClassID), QStringLiteral("11"));
        QCOMPARE(first->text(TfmStuSelect::cNationID), QStringLiteral("汉族"));
        QCOMPARE(first->text(TfmStuSelect::cArea), QStringLiteral("110101"));
        QCOMPARE(first->text(TfmStuSelect::cAddress), QStringLiteral("北京路1号"));
        // The first row is focused; it is row 1 of the data set.
        QCOMPARE(list->currentItem(), list->topLevelItem(0));
        // SelectedIndex maps the current list row back to its data-set row: list row 0 is 2023,
        // which is data-set row 1.
        QCOMPARE(window.SelectedIndex(), 1);

        window.show();
        // When shown, the window gives focus to the list.
        QCOMPARE(window.focusWidget(), static_cast<QWidget *>(list));
        window.btnOK->click();
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(window.SelectedIndex(), 1);
    }

    void chooserDoubleClickTakesTheRow()
    {
        TfmStuSelect window;
        window.LoadRecords(EarlierRecords());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeWidgetItem *last = window.StudentList->topLevelItem(2);
        const QPoint at = window.StudentList->visualItemRect(last).center();
        // The single click makes the last row current before the double click takes it.
        // QTRY_VERIFY keeps processing events until the window has hidden or the timeout runs out.
        QTest::mouseClick(window.StudentList->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(window.StudentList->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(window.SelectedIndex(), 0);   // 2025 is row 0 of the data set
    }

    void chooserThroughTheProgramsDialogs_data()
    {
        // expected is a data-set index, not a list row: list row 0 (2023) maps to 1, list row 2
        // (2025) maps to 0, and a cancel gives -1.
        QTest::addColumn<int>("focusRow");   // the list row focused before the button
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("expected");
        QTest::newRow("first row") << 0 << true << 1;
        QTest::newRow("last row") << 2 << true << 0;
        QTest::newRow("cancelled") << 1 << false << -1;
    }
    void chooserThroughTheProgramsDialogs()
    {
        QFETCH(int, focusRow);
        QFETCH(bool, confirm);
        QFETCH(int, expected);
        TGuiDialogs gui;
        OnNextModal([&](QWidget *modal) {
            auto *window = qobject_cast<TfmStuSelect *>(modal);
            if (!window)
                return modal->close(), void();
            // The handler sets the current row before pressing the button, so the result depends
            // only on the data row.
            window->StudentList->setCurrentItem(window->StudentList->topLevelItem(focusRow));
            (confirm ? window->btnOK : window->btnCancel)->click();
        });
        QCOMPARE(gui.ChooseRecord(EarlierRecords()), expected);
    }

    // ---- earlier records of a student number ----------------------------------------------------

    void chooseHistoryRecordWithoutRows()
    {
        // A history student exists, but under a different number. The lookup finds nothing, shows
        // a single hint and never opens the chooser, which leaves ChooserRowCounts empty.
        AddHistory(900, QStringLiteral("S0900"), {2023});
        const auto result = TStuPub::ChooseHistoryRecord(FHome->Dm, QStringLiteral("S0999"));
        QVERIFY(!result.has_value());
        QCOMPARE(Dialogs().Hints, QStringList{QStringLiteral("历史年度与当前年度中均无与该学籍号关联的数据。")});
        QVERIFY(Dialogs().ChooserRowCounts.isEmpty());
    }

    void chooseHistoryRecord_data()
    {
        // choice is the row index the fake chooser returns; -1 means a cancel.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QVariantList>("expected");
        // The marker stands for the name of the nation AnyNation picks; the test swaps in the real
        // name before comparing. It appears twice because got12 holds Nation at positions 4 and
        // 11.
        const QString nation = QStringLiteral("<nation>");
        QTest::newRow("earliest history year")
            << 0 << QVariantList{900, "李历史", "0090000000000000001", 11, nation, "历史班2022", "02022", "女",
                                 QDate(2011, 9, 30), "旧地址", "110102", nation};
        QTest::newRow("later history year")
            << 2 << QVariantList{900, "李历史", "0090000000000000001", 13, nation, "历史班2024", "02024", "女",
                                 QDate(2011, 9, 30), "旧地址", "110102", nation};
        // Index 3 is the fourth row offered, the current-year student 901 from Stu_Main with its
        // fixed class data.
        QTest::newRow("current year")
            << 3 << QVariantList{901, "李现在", "0090000000000000001", 14, nation, "四一班", "0401", "女",
                                 QDate(2011, 9, 30), "新地址", "110105", nation};
        QTest::newRow("cancelled") << -1 << QVariantList{};
    }
    void chooseHistoryRecord()
    {
        QFETCH(int, choice);
        QFETCH(QVariantList, expected);
        // History rows of 2022 to 2025; the viewed year 2025 only looks at years up to 2024.
        const QString stuNo = QStringLiteral("0090000000000000001");
        AddHistory(900, stuNo, {2022, 2023, 2024, 2025});
        AddCurrent(901, stuNo);
        AddHistory(902, QStringLiteral("0090000000000000002"), {2023});   // another student number
        const QString nation = FHome->Dm.Open(QStringLiteral("Select Nation From Sys_Nation Where Nation_ID = :ID"),
                                         TParams{{QStringLiteral("ID"), AnyNation()}}).AsString(QStringLiteral("Nation"));

        // Queued before the call; the fake chooser hands this value back and records how many rows
        // it was offered.
        Dialogs().Choices.enqueue(choice);
        const auto result = TStuPub::ChooseHistoryRecord(FHome->Dm, stuNo);
        // Four rows: the history years 2022 to 2024 plus the current-year record. The 2025 history
        // row and the other student number are not offered.
        QCOMPARE(Dialogs().ChooserRowCounts, QList<int>{4});
        QVERIFY(Dialogs().Hints.isEmpty());
        if (choice < 0) {
            QVERIFY(!result.has_value());
            return;
        }
        QVERIFY(result.has_value());
        const THistoryRecord &r = *result;
        // An invalid birthday becomes a null QVariant, so it fails the date type check instead of
        // comparing as an empty string.
        const QVariantList got12{r.StuID, r.StuName, r.StuNo, r.GradeCode, r.Nation, r.ClassName,
                                 r.ClassNo, r.Sex, r.Birthday.isValid() ? QVariant(r.Birthday) : QVariant(), r.Address, r.AreaCode, r.Nation};
        for (int i = 0; i < 12; ++i) {
            QVariant want = expected.at(i);
            if (want.toString() == QStringLiteral("<nation>"))
                want = nation;
            const QVariant got = got12.at(i);
            // Dates are compared as dates. All other values are compared as text, so an integer id
            // matches the same number given as a string.
            if (want.typeId() == QMetaType::QDate) {
                QCOMPARE(got.typeId(), QMetaType::QDate);
                QCOMPARE(got.toDate(), want.toDate());
            } else {
                QVERIFY2(got.toString() == want.toString(),
                         qPrintable(QStringLiteral("value %1: %2 <> %3").arg(i).arg(got.toString(), want.toString())));
            }
        }
    }

    void chooseHistoryRecordRowsByYear()
    {
        const QString stuNo = QStringLiteral("0090000000000000001");
        AddCurrent(901, stuNo);
        // The history years are inserted as 2024 then 2022, out of order, so the ascending order
        // the recorder sees cannot come from insertion order.
        AddHistory(900, stuNo, {2024, 2022});
        // The chooser is handed the rows ascending by year.
        struct TRecorder : TFakeDialogs {
            QList<int> Years;
            // Records the StuYear column (position 5) of every row it is offered, then returns -1,
            // so ChooseHistoryRecord yields no record.
            int ChooseRecord(const TDataSet &rows) override
            {
                for (int row = 0; row < rows.RecordCount(); ++row)
                    Years.append(rows.Value(row, 5).toInt());
                return -1;
            }
        };
        QList<int> years;
        {
            TRecorder recorder;
            // The recorder is never passed to the call. After it is destroyed at the end of this
            // block, SetUserDialogs points the dialogs back at the home's fake.
            QVERIFY(!TStuPub::ChooseHistoryRecord(FHome->Dm, stuNo).has_value());
            years = recorder.Years;
        }
        SetUserDialogs(&FHome->Dialogs);
        // The two history years come first in ascending order, then 2025, the year of the
        // current-year record.
        QCOMPARE(years, (QList<int>{2022, 2024, 2025}));
    }

    void chooseHistoryRecordFollowsTheViewedYear()
    {
        const QString stuNo = QStringLiteral("0090000000000000001");
        AddHistory(900, stuNo, {2022, 2023, 2024});
        // With ViewYear 2023, only 2022 is offered: the chooser gets one row, and 2023 and 2024
        // are left out.
        FHome->Dm.ViewYear = 2023;   // a closed year: only the years before it
        Dialogs().Choices.enqueue(-1);
        TStuPub::ChooseHistoryRecord(FHome->Dm, stuNo);
        QCOMPARE(Dialogs().ChooserRowCounts, QList<int>{1});
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
