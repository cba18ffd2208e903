// The import windows, offscreen: the setup window's enabling rule, checks and keys; the
// existing-student dialog's four answers; the bonus table window replacing Sys_AddNum.

#include "support/TTestHome.h"

#include "core/utSQLDB.h"
#include "core/ui/utDialog.h"
#include "intake/ui/utImportPreview.h"
#include "intake/ui/utObjectImportSetup.h"
#include "scoring/ui/utAddNumImport.h"
#include "sheets/N16ExcelObj.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
const QString Fixtures = QStringLiteral(QUELLARY_FIXTURES);

int Count(TDM &session, const QString &sql)
{
    return session.Open(sql).Value(0, 0).toInt();
}

// Saves the window's picture when QUELLARY_GRAB_DIR names a folder (for looking at it).
void Grab(QWidget &w, const QString &name)
{
    // A picture is saved only when the environment variable names a folder, using the given name
    // plus .png.
    const QString dir = qEnvironmentVariable("QUELLARY_GRAB_DIR");
    if (!dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A label shows every line of its text: its height holds its size hint and it lies inside the
// window.
bool WhollyShown(const QLabel *label)
{
    // The label's rectangle is mapped into window coordinates. The check then needs both its full
    // hinted height and its whole rectangle inside the window.
    const QRect inWindow(label->mapTo(label->window(), QPoint(0, 0)), label->size());
    return label->height() >= label->sizeHint().height() && label->window()->rect().contains(inWindow);
}

void AddClass(TDM &session, int grade, const QString &no, const QString &name)
{
    session.Exec(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(:Param0, :Param1, :Param2, 2025)"),
            QVariantList{grade, no, name});
    session.Exec(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID, Class_ID, GroupNo, StuYear) Values(0, :Param0, :Param1, 2025)"),
            QVariantList{grade, no});
}
} // namespace

class TImportWindowsTest : public QObject {
    Q_OBJECT

private slots:
    // One home serves every case, and init resets only the recorded dialogs, so classes added by
    // one case remain for the later ones.
    void initTestCase() { FHome = std::make_unique<TTestHome>(); }
    void cleanupTestCase() { FHome.reset(); }
    void init() { FHome->Dialogs.Reset(); }

    void setupEnablingRule();
    void setupRefusesMissingChoices();
    void setupBuildsKeys_data();
    void setupBuildsKeys();
    void existingStudentDialog_data();
    void existingStudentDialog();
    void bonusTableReplaced();
    void bonusTableKeptOnBadFile();
    void setupNoteNotClipped();
    void setupByHeadings();
    void previewListsRefusedCells();
    void previewChangedMatchThenStore();

private:
    std::unique_ptr<TTestHome> FHome;
};

void TImportWindowsTest::setupEnablingRule()
{
    TfmObjectImportSetup w(FHome->Dm);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("项目导入"));
    QVERIFY(w.rbTemplate1->isChecked() && w.rbRange1->isChecked());
    // With the first range, chbSG is both disabled and unticked.
    QVERIFY(!w.chbSG->isEnabled() && !w.chbSG->isChecked());
    w.rbRange3->click();
    // Choosing the third range enables chbSG and ticks it together with chObj7.
    QVERIFY(w.chbSG->isEnabled() && w.chbSG->isChecked() && w.chObj7->isChecked());
    QVERIFY(w.chObj18->isEnabled() && w.chObj9->isEnabled() && w.chObj12->isEnabled());
    // With the first template, chObj6, chObj14_12 and chObj11_10 stay disabled, while chObj18,
    // chObj9 and chObj12 can be chosen.
    QVERIFY(!w.chObj6->isEnabled() && !w.chObj14_12->isEnabled() && !w.chObj11_10->isEnabled());
    w.rbTemplate2->click();
    // The second template swaps which item boxes are enabled, with only chObj12 enabled in both.
    QVERIFY(!w.chObj18->isEnabled() && !w.chObj9->isEnabled());
    QVERIFY(w.chObj12->isEnabled() && w.chObj6->isEnabled() && w.chObj14_12->isEnabled() && w.chObj11_10->isEnabled());
    w.chObj6->setChecked(true);
    w.rbRange1->click();
    // Going back to the first range unticks chbSG and disables the item boxes, yet chObj6 keeps
    // its tick.
    QVERIFY(!w.chbSG->isChecked() && !w.chObj6->isEnabled());
    QVERIFY(w.chObj6->isChecked());   // the other boxes keep their tick
    w.rbRange3->click();
    QVERIFY(w.chbSG->isChecked());
}

void TImportWindowsTest::setupRefusesMissingChoices()
{
    TfmObjectImportSetup w(FHome->Dm);
    w.show();
    w.rbRange3->click();
    // Every box is unticked, so OK meets the no-item hint and the window stays open.
    for (QCheckBox *b : w.findChildren<QCheckBox *>())
        b->setChecked(false);
    w.btnOK->click();
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("请选择至少一个项目。")});
    QVERIFY(w.isVisible());
    // The first range needs no item, so the next refusal is the missing file.
    w.rbRange1->click();
    w.btnOK->click();
    QCOMPARE(FHome->Dialogs.Hints.last(), QStringLiteral("请选择要导入文件。"));
    QVERIFY(w.isVisible());
    // Replacing ChooseFile keeps Browse from opening a file dialog; the returned path fills the
    // edit box.
    w.ChooseFile = [](QWidget *) { return QStringLiteral("/tmp/学生.xlsx"); };
    w.btnBrowse->click();
    QCOMPARE(w.edtFileName->text(), QStringLiteral("/tmp/学生.xlsx"));
    w.btnOK->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(w.Params().FileName, QStringLiteral("/tmp/学生.xlsx"));
}

void TImportWindowsTest::setupBuildsKeys_data()
{
    QTest::addColumn<QString>("templateButton");
    QTest::addColumn<QString>("rangeButton");
    QTest::addColumn<QStringList>("ticked");   // boxes ticked after the range was chosen (the five defaults cleared)
    QTest::addColumn<QList<int>>("checkSlots");
    QTest::addColumn<QList<int>>("storeSlots");
    // The base slots are checked in every case. basic adds the class fields, and the university
    // template adds area code and ID card. Only the third range has store slots, and they equal
    // its item slots: in "example", chbSG gives slHeight and chObj11_10 gives both run slots.
    const QList<int> base{slGrade, slStuNo, slName, slSex};
    const QList<int> basic = base + QList<int>{slClassNo, slClassName, slNation, slBirthday, slAddress};
    QTest::newRow("all") << "rbTemplate1" << "rbRange1" << QStringList() << base << QList<int>();
    QTest::newRow("basic middle") << "rbTemplate2" << "rbRange2" << QStringList() << basic << QList<int>();
    QTest::newRow("basic university") << "rbTemplate3" << "rbRange2" << QStringList()
                                      << basic + QList<int>{slAreaCode, slIDCard} << QList<int>();
    QTest::newRow("example") << "rbTemplate2" << "rbRange3" << QStringList{"chbSG", "chObj11_10"}
                             << base + QList<int>{slHeight, slRun1000, slRun800} << QList<int>{slHeight, slRun1000, slRun800};
    QTest::newRow("pull-ups middle") << "rbTemplate2" << "rbRange3" << QStringList{"chObj14_12"}
                                     << base + QList<int>{slPullUps, slSitUps} << QList<int>{slPullUps, slSitUps};
    QTest::newRow("primary items") << "rbTemplate1" << "rbRange3" << QStringList{"chObj18", "chObj9"}
                                   << base + QList<int>{slRope, slShuttle} << QList<int>{slRope, slShuttle};
}

void TImportWindowsTest::setupBuildsKeys()
{
    QFETCH(QString, templateButton);
    QFETCH(QString, rangeButton);
    QFETCH(QStringList, ticked);
    QFETCH(QList<int>, checkSlots);
    QFETCH(QList<int>, storeSlots);
    TfmObjectImportSetup w(FHome->Dm);
    w.show();
    w.findChild<QRadioButton *>(templateButton)->click();
    w.findChild<QRadioButton *>(rangeButton)->click();
    // The boxes are set after the range is chosen, because choosing the range ticks its defaults.
    if (rangeButton == QLatin1String("rbRange3"))
        for (QCheckBox *b : w.findChildren<QCheckBox *>())
            b->setChecked(ticked.contains(b->objectName()));
    w.ChooseFile = [](QWidget *) { return QStringLiteral("a.xls"); };
    w.btnBrowse->click();
    w.btnOK->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // The slot lists become TSlotSets, so the comparison ignores their order.
    auto slotSet = [](const QList<int> &list) {
        TSlotSet set;
        for (const int slot : list)
            set.insert(TImportSlot(slot));
        return set;
    };
    QCOMPARE(w.Params().CheckSlots, slotSet(checkSlots));
    QCOMPARE(w.Params().StoreSlots, slotSet(storeSlots));
}

void TImportWindowsTest::existingStudentDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("choice");
    QTest::newRow("覆盖") << "btnOverwrite" << int(ecOverwrite);
    QTest::newRow("忽略") << "btnSkip" << int(ecSkip);
    QTest::newRow("全部覆盖") << "btnOverwriteAll" << int(ecOverwriteAll);
    QTest::newRow("全部忽略") << "btnSkipAll" << int(ecSkipAll);
    QTest::newRow("closed") << "" << int(ecSkip);
}

void TImportWindowsTest::existingStudentDialog()
{
    QFETCH(QString, button);
    QFETCH(int, choice);
    int got = -1;
    // The zero-time shot runs once Execute has opened its modal dialog, so the dialog is the
    // active modal widget. A failed check inside the lambda returns only from the lambda.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TfmDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("提示"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("lbStuNo"))->text(),
                 QStringLiteral("学籍号为 G110101201201010011 的学生数据已经存在"));
        if (button.isEmpty())
            dialog->reject();
        else
            dialog->findChild<QPushButton *>(button)->click();
    });
    // Execute blocks until a button is pressed or the dialog is closed. A closed dialog yields
    // ecSkip, the same answer as 忽略.
    got = TfmDialog::Execute(QStringLiteral("G110101201201010011"));
    QCOMPARE(got, choice);
}

void TImportWindowsTest::bonusTableReplaced()
{
    TfmAddNumImport w(FHome->Dm);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("加分表数据导入"));
    w.ChooseFile = [](QWidget *) { return Fixtures + QStringLiteral("/bonus.xls"); };
    w.btnBrowse->click();
    // Button2 starts the import, and success is shown as a single OK hint.
    w.Button2->click();
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("OK")});
    // 2 × 20 × 6 rope-skipping cells and 4 × 10 × 10 for the other items.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_AddNum")), 240 + 400);
    const TDataSet row = FHome->Dm.Open(QStringLiteral("Select * From Sys_AddNum Where Object_ID = 11 and Class_ID = 12 and AddNum = 9"));
    QCOMPARE(row.RecordCount(), 1);
    QCOMPARE(row.AsInteger(QStringLiteral("Sex")), 1);
    QCOMPARE(row.AsInteger(QStringLiteral("AddValue")), 8);   // 5 + 2 × 1 + 1, written 8"
}

void TImportWindowsTest::bonusTableKeptOnBadFile()
{
    // roster.xls is not a bonus table. The import must report the read error in one hint and leave
    // the row count of Sys_AddNum as before.
    const int before = Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_AddNum"));
    TfmAddNumImport w(FHome->Dm);
    w.ChooseFile = [](QWidget *) { return Fixtures + QStringLiteral("/roster.xls"); };
    w.btnBrowse->click();
    w.Button2->click();
    QCOMPARE(FHome->Dialogs.Hints.size(), 1);
    QVERIFY(FHome->Dialogs.Hints.first().startsWith(QStringLiteral("读Excel出现异常!\r\n")));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_AddNum")), before);
}

void TImportWindowsTest::setupNoteNotClipped()
{
    TfmObjectImportSetup w(FHome->Dm);
    w.show();
    // Waiting for exposure lets the layout settle before sizes are read.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Grab(w, QStringLiteral("import-setup"));
    // The whole window must fit a screen 768 pixels high.
    QVERIFY(w.height() <= 768);
    QVERIFY(WhollyShown(w.lblSteps));
    // Below the picture band, not under it.
    QVERIFY(w.lblSteps->mapTo(&w, QPoint(0, 0)).y() >= w.Panel1->height());
}

void TImportWindowsTest::setupByHeadings()
{
    TfmObjectImportSetup w(FHome->Dm);
    w.show();
    // rbTemplate0 selects itByHeadings, as the last check confirms.
    w.rbTemplate0->click();
    w.rbRange3->click();
    // Every item of every grade can be chosen.
    QVERIFY(w.chObj18->isEnabled() && w.chObj9->isEnabled() && w.chObj6->isEnabled() && w.chObj11_10->isEnabled());
    w.ChooseFile = [](QWidget *) { return QStringLiteral("a.xlsx"); };
    w.btnBrowse->click();
    w.btnOK->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(w.Params().Template, int(itByHeadings));
}

void TImportWindowsTest::previewListsRefusedCells()
{
    AddClass(FHome->Dm, 21, QStringLiteral("2101"), QStringLiteral("初一(1)班"));
    // The preview reads and checks the file as it is built, so its tables are filled without
    // further calls.
    TfmImportPreview w(FHome->Dm, TImportParams::Make(itByHeadings, irAll, {}, Fixtures + QStringLiteral("/refused.xlsx")));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Grab(w, QStringLiteral("import-preview-refused"));
    // Row 20 is the 21st column, U, the same column as the last refusal.
    QCOMPARE(w.tbColumns->rowCount(), 21);
    QCOMPARE(w.tbColumns->item(20, 1)->text(), QStringLiteral("800米跑（女）"));
    QCOMPARE(qobject_cast<QComboBox *>(w.tbColumns->cellWidget(20, 2))->currentText(), QStringLiteral("800米跑"));
    QCOMPARE(w.lstRefused->count(), 5);
    QCOMPARE(w.lstRefused->item(0)->text(), QStringLiteral("第2行 D列 学籍号 1.10101E+18 已被 Excel 改成科学计数法"));
    // All four students of refused.xlsx are counted as having errors, so none would be added.
    QVERIFY(w.lbSummary->text().contains(QStringLiteral("共 4 名学生：新增 0 名，已存在 0 名，有误 4 名。")));
    // OK stays disabled while any cell is refused, and the final count shows the preview stored
    // nothing.
    QVERIFY(!w.btnOK->isEnabled());
    QVERIFY(WhollyShown(w.findChild<QLabel *>(QStringLiteral("lbHint"))));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main")), 0);
}

void TImportWindowsTest::previewChangedMatchThenStore()
{
    AddClass(FHome->Dm, 21, QStringLiteral("2102"), QStringLiteral("初一(2)班"));
    const QString path = FHome->FDir.filePath(QStringLiteral("teacher.xls"));
    TExcelObj x;
    // The headings use other wording than the templates; only 身高(厘米) is unknown, so it alone is
    // listed.
    const QStringList headings{"学号", "姓名", "性别", "年级", "班号", "班级", "民族", "出生日期", "身高(厘米)"};
    const QStringList row{"G110101201201010011", "张三", "男", "21", "2102", "初一(2)班", "1", "2012-03-04", "161.5"};
    for (int c = 0; c < headings.size(); ++c) {
        x.SetCellValue(1, c + 1, headings.at(c));
        x.SetCellValue(2, c + 1, row.at(c));
    }
    x.SaveAs(path);
    TfmImportPreview w(FHome->Dm, TImportParams::Make(itByHeadings, irAll, {}, path));
    w.show();
    QVERIFY(w.lbSummary->text().contains(QStringLiteral("未识别、不导入的列：身高(厘米)")));
    QVERIFY(w.btnOK->isEnabled());
    // Column 8 is the ninth heading, the height column, whose match starts as (不导入).
    auto *height = qobject_cast<QComboBox *>(w.tbColumns->cellWidget(8, 2));
    QCOMPARE(height->currentText(), QStringLiteral("（不导入）"));
    // The match is chosen by the field code stored as item data, not by the shown text.
    height->setCurrentIndex(height->findData(QStringLiteral("height")));
    // The recheck reads the file again with the new match, and the unknown-column note disappears.
    w.btnRecheck->click();
    QVERIFY(!w.lbSummary->text().contains(QStringLiteral("未识别")));
    Grab(w, QStringLiteral("import-preview-ok"));
    w.btnOK->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main")), 0);   // the preview stores nothing
    // RunStuImport imports from the accepted params, which carry the hand-set match, so the height
    // reaches item 1 as 161.5.
    const TImportOutcome outcome = RunStuImport(FHome->Dm, w.Params());
    QCOMPARE(outcome.Kind, TImportOutcome::Imported);
    QCOMPARE(FHome->Dm.Open(QStringLiteral("Select ObjectValue From STU_ObjectData Where Object_ID = 1")).Value(0, 0).toDouble(), 161.5);
}

// QTEST_MAIN creates the application object needed for these widgets.
QTEST_MAIN(TImportWindowsTest)
#include "tst_importwindows.moc"
