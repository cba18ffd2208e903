// The Excel export: the three templates' columns, a girl's shared columns, values and results
// found by type, the class-rights views, list and empty selections, the workbook read back by
// python3-xlrd with its formats; the window and quellary-cli export.

#include "TStudentRows.h"
#include "support/TTestHome.h"

#include "output/ui/utExport.h"
#include "output/utExport.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include "support/TXlrd.h"

#include <QtTest>

#include <memory>

using namespace TStudentRows;

namespace {

// Returns the highest 1-based row number among the dumped cells, so a sheet holding only the
// header row gives 1 and a sheet with no cells gives 0.
int RowCount(const QJsonObject &dump)
{
    int rows = 0;
    for (const QJsonValue &v : dump.value(QStringLiteral("sheet")).toObject().value(QStringLiteral("cells")).toArray())
        rows = qMax(rows, v.toObject().value(QStringLiteral("row")).toInt());
    return rows;
}

} // namespace

// One TTestHome is built in initTestCase and shared by every slot, so tests read the same fixed
// school and must put back any session field they change.
class TExportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { FHome.reset(); }
    void init()
    {
        // Every test starts as user 0, which sees all classes (girlsSharedColumns finds both
        // students), and in the current year; classRights and historyYear change these values and
        // rely on this reset.
        FHome->Dm.UserID = 0;
        FHome->Dm.ViewYear = FHome->Dm.CurYear;
        // Clears the recorded hints and warnings so the window test compares only messages raised
        // by its own clicks.
        FHome->Dialogs.Reset();
    }

    void headers_data();
    void headers();
    void girlsSharedColumns();
    void resultWithoutValue();
    void classRights();
    void listIgnoresGrade();
    void historyYear();
    void workbookReadByXlrd();
    void emptySelectionWritesHeader();
    void window();
    void commandLine();

private:
    std::unique_ptr<TTestHome> FHome;
    // Holds every .xls the tests write; it lives as long as the fixture.
    QTemporaryDir FDir;
    // Returns one value list per student in the chosen template's order, with list index = sheet
    // column - 1.
    QVector<QVariantList> Gather(int templ, const TExportSelection &selection)
    {
        return TExport::Gather(FHome->Dm, templ, selection);
    }
};

void TExportTest::initTestCase()
{
    FHome = std::make_unique<TTestHome>();
    // The counts below (two current students, one history student) hold only because the tables
    // start without students.
    ClearStudents(FHome->Dm);
    AddClass(FHome->Dm, 22, QStringLiteral("01"), QStringLiteral("初二(1)班"), 2025);
    AddClass(FHome->Dm, 22, QStringLiteral("02"), QStringLiteral("初二(2)班"), 2025);
    // Gives user 5 rights to class 01 of grade 22 in 2025 and nothing else; classRights expects
    // that user to see only S1.
    Exec(FHome->Dm, QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID, Class_ID, GroupNo, StuYear) Values(5, 22, '01', 2025)"));
    // A girl with 800 m and sit-ups, a boy with 1000 m and pull-ups and a height result without
    // height value.
    AddStudent(FHome->Dm, 1, QStringLiteral("林女"), QStringLiteral("女"), 22, QStringLiteral("01"), QStringLiteral("初二(1)班"), QStringLiteral("S1"));
    // The height 158.26 is expected back as "158.3" in index 10.
    AddValue(FHome->Dm, 1, 1, 158.26, 1);
    AddValue(FHome->Dm, 1, 2, 45.0, 2);
    AddValue(FHome->Dm, 1, 10, 215, 16);
    AddValue(FHome->Dm, 1, 12, 40, 11);
    AddResult(FHome->Dm, 1, 24, 100, QStringLiteral("01"), QStringLiteral("正常"), 18, 1);
    AddResult(FHome->Dm, 1, 10, 76, QStringLiteral("03"), QStringLiteral("及格"), 215, 16);
    AddResult(FHome->Dm, 1, 12, 80, QStringLiteral("02"), QStringLiteral("良好"), 40, 11);
    // A result row whose value argument is null.
    AddResult(FHome->Dm, 1, 99, 81.5, QStringLiteral("02"), QStringLiteral("良好"), QVariant(), 99);
    SetTotal(FHome->Dm, 1, 81.5, QStringLiteral("02"), QStringLiteral("良好"));
    AddStudent(FHome->Dm, 2, QStringLiteral("高男"), QStringLiteral("男"), 22, QStringLiteral("02"), QStringLiteral("初二(2)班"), QStringLiteral("S2"));
    AddValue(FHome->Dm, 2, 11, 230, 15);
    AddValue(FHome->Dm, 2, 14, 8, 14);
    AddResult(FHome->Dm, 2, 24, 100, QStringLiteral("01"), QStringLiteral("正常"), 19, 1);
    AddResult(FHome->Dm, 2, 11, 70, QStringLiteral("03"), QStringLiteral("及格"), 230, 15);
    // A student who exists only in the 2024 history tables; they appear only when ViewYear is
    // 2024.
    AddHistoryYear(FHome->Dm, 3, QStringLiteral("往年"), QStringLiteral("男"), 2024, 21, QStringLiteral("01"), QStringLiteral("初一(1)班"), 70);
    AddHistoryValue(FHome->Dm, 3, 2024, 5, 8.44, 8);
    AddHistoryResult(FHome->Dm, 3, 2024, 5, 80, QStringLiteral("02"), QStringLiteral("良好"), 8.4, 8);
    // Gives user 0 a rights row for the 2024 class, the same kind of row that user 5 has for 2025.
    Exec(FHome->Dm, QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID, Class_ID, GroupNo, StuYear) Values(0, 21, '01', 2024)"));
}

// Each row gives a template, its expected header count, a 1-based column and the header expected
// there.
void TExportTest::headers_data()
{
    QTest::addColumn<int>("templ");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("header");
    QTest::newRow("primary") << int(etPrimary) << 34 << 33 << "测试总分";
    QTest::newRow("primary sit-ups") << int(etPrimary) << 34 << 32 << "一分钟仰卧起坐成绩";
    QTest::newRow("middle") << int(etMiddle) << 34 << 21 << "1000或800米跑";
    QTest::newRow("university") << int(etUniversity) << 35 << 9 << "学生来源";
}

void TExportTest::headers()
{
    QFETCH(int, templ);
    QFETCH(int, column);
    const QStringList headers = TExport::Headers(templ);
    QTEST(int(headers.size()), "count");
    // The data uses 1-based sheet columns, so one is subtracted to index the list.
    QTEST(headers.at(column - 1), "header");
}

void TExportTest::girlsSharedColumns()
{
    // An empty selection with user 0 takes both current students, girl first.
    const QVector<QVariantList> rows = Gather(etMiddle, {});
    QCOMPARE(rows.size(), 2);
    const QVariantList &girl = rows.at(0);
    // The gathered row holds 36 values.
    QCOMPARE(girl.size(), 36);
    QCOMPARE(girl.at(6).toString(), QStringLiteral("2"));
    QCOMPARE(girl.at(10).toString(), QStringLiteral("158.3"));   // rounded by DataLen
    QCOMPARE(girl.at(20).toString(), QStringLiteral("215"));     // 800 m in "1000或800米跑"
    QCOMPARE(girl.at(21).toString(), QStringLiteral("76"));
    QCOMPARE(girl.at(22).toString(), QStringLiteral("及格"));
    QCOMPARE(girl.at(29).toString(), QStringLiteral("40"));      // sit-ups in "引体向上或一分钟仰卧起坐"
    QCOMPARE(girl.at(31).toString(), QStringLiteral("良好"));
    QCOMPARE(girl.at(32).toString(), QStringLiteral("81.5"));
    const QVariantList &boy = rows.at(1);
    // The boy's 1000 m value lands in the same index 20 that holds the girl's 800 m.
    QCOMPARE(boy.at(20).toString(), QStringLiteral("230"));
    QCOMPARE(boy.at(29).toString(), QStringLiteral("8"));
    QCOMPARE(boy.at(30).toString(), QString());                   // pull-ups value without result
}

// The boy has a height result (100, "正常") but no height value, so the value cell stays empty while
// the score and level cells are filled.
void TExportTest::resultWithoutValue()
{
    const QVariantList boy = Gather(etMiddle, {}).at(1);
    QCOMPARE(boy.at(10).toString(), QString());
    QCOMPARE(boy.at(12).toString(), QStringLiteral("100"));
    QCOMPARE(boy.at(13).toString(), QStringLiteral("正常"));
}

void TExportTest::classRights()
{
    // User 5 sees only class 01, so the empty selection shrinks to the girl.
    FHome->Dm.UserID = 5;
    const QVector<QVariantList> rows = Gather(etMiddle, {});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().at(3).toString(), QStringLiteral("S1"));
    // Asks for a class that user 5 has no rights to; the result must be empty rather than falling
    // back to all students.
    TExportSelection klass{TExportSelection::Class, 22, QStringLiteral("初二(2)班"), {}};
    QVERIFY(Gather(etMiddle, klass).isEmpty());
    // A class name cannot widen the selection.
    klass.GroupName = QStringLiteral("' or 1=1 --");
    // With user 0 the rights no longer limit anything, so an empty result here comes only from the
    // quoted text being matched as a plain class name.
    FHome->Dm.UserID = 0;
    QVERIFY(Gather(etMiddle, klass).isEmpty());
}

void TExportTest::listIgnoresGrade()
{
    // The grade 21 in the selection is ignored: the list's single id 2 belongs to grade 22 and is
    // still returned.
    const TExportSelection list{TExportSelection::List, 21, QString(), {2}};
    const QVector<QVariantList> rows = Gather(etMiddle, list);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().at(3).toString(), QStringLiteral("S2"));
}

void TExportTest::historyYear()
{
    // With ViewYear 2024 the rows come from the history tables; the stored 8.44 is written as
    // "8.4".
    FHome->Dm.ViewYear = 2024;
    const QVector<QVariantList> rows = Gather(etMiddle, {});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().at(17).toString(), QStringLiteral("8.4"));
    QCOMPARE(rows.first().at(19).toString(), QStringLiteral("良好"));
}

void TExportTest::workbookReadByXlrd()
{
    const QString path = FDir.filePath(QStringLiteral("export.xls"));
    // Run returns the number of students written: two for the empty selection with user 0.
    QCOMPARE(TExport::Run(FHome->Dm, etMiddle, {}, path), 2);
    const QJsonObject dump = XlrdDump(path);
    QCOMPARE(dump.value(QStringLiteral("sheets")).toArray().first().toString(), QStringLiteral("Sheet1"));
    // CellOf takes a 1-based row and column, so row 1 is the header line and row 2 is the first
    // student.
    const QJsonObject header = CellOf(dump, 1, 21);
    QCOMPARE(header.value(QStringLiteral("value")).toString(), QStringLiteral("1000或800米跑"));
    QCOMPARE(header.value(QStringLiteral("bold")).toInt(), 1);
    QCOMPARE(header.value(QStringLiteral("font")).toString(), QStringLiteral("Times New Roman"));
    QCOMPARE(header.value(QStringLiteral("wrap")).toInt(), 1);
    const QJsonObject cell = CellOf(dump, 2, 21);
    QCOMPARE(cell.value(QStringLiteral("value")).toString(), QStringLiteral("215"));
    // The value is stored as text with the "@" format rather than as a number.
    QCOMPARE(cell.value(QStringLiteral("type")).toInt(), 1);   // text
    QCOMPARE(cell.value(QStringLiteral("format")).toString(), QStringLiteral("@"));
    QCOMPARE(cell.value(QStringLiteral("halign")).toInt(), 1);
    QCOMPARE(cell.value(QStringLiteral("borders")).toArray().first().toInt(), 1);
    // Dates are written as yyyy-MM-dd text.
    QCOMPARE(CellOf(dump, 2, 8).value(QStringLiteral("value")).toString(), QStringLiteral("2012-03-04"));
    // Row 3, column 36 is the last cell of the last student; its right border must be set too.
    QCOMPARE(CellOf(dump, 3, 36).value(QStringLiteral("borders")).toArray().last().toInt(), 1);
    // Excel header and footer codes: the page number and page count, centered.
    QCOMPARE(dump.value(QStringLiteral("sheet")).toObject().value(QStringLiteral("page")).toObject().value(QStringLiteral("footer")).toString(),
             QStringLiteral("&C&P of &N"));
}

void TExportTest::emptySelectionWritesHeader()
{
    const QString path = FDir.filePath(QStringLiteral("empty.xls"));
    // A list selection with no ids selects nobody; Run returns 0 but still writes the header row.
    QCOMPARE(TExport::Run(FHome->Dm, etPrimary, {TExportSelection::List, 0, QString(), {}}, path), 0);
    const QJsonObject dump = XlrdDump(path);
    QCOMPARE(RowCount(dump), 1);
    QCOMPARE(CellOf(dump, 1, 1).value(QStringLiteral("value")).toString(), QStringLiteral("年级编号"));
}

void TExportTest::window()
{
    // A window opened for one class shows its grade and class in the note and starts on the first
    // template.
    TfmExport w(FHome->Dm, {TExportSelection::Class, 22, QStringLiteral("初二(1)班"), {}});
    w.show();
    QCOMPARE(w.lbNote->text(), QStringLiteral("导出年级/班级：初二 初二(1)班"));
    QVERIFY(w.rbTemplate1->isChecked());
    QCOMPARE(TfmExport::NoteOf(FHome->Dm, {}), QStringLiteral("导出全部学生"));
    QCOMPARE(TfmExport::NoteOf(FHome->Dm, {TExportSelection::List, 0, QString(), {1}}), QStringLiteral("导出列表中的学生"));
    // An empty path from ChooseFile counts as a cancel: nothing is written, no hint is shown and
    // the dialog stays open.
    w.ChooseFile = [](QWidget *) { return QString(); };
    w.btnOK->click();
    QVERIFY(w.isVisible() && FHome->Dialogs.Hints.isEmpty());
    const QString chosen = FDir.filePath(QStringLiteral("window"));
    w.ChooseFile = [chosen](QWidget *) { return chosen; };
    w.rbTemplate2->click();
    w.btnOK->click();
    // The chosen path has no extension, so ".xls" is added before writing, and the hint shows the
    // full file name.
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("导出完成。\n文件保存目录：") + chosen + QStringLiteral(".xls")});
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // Two rows: the header plus the one student of 初二(1)班.
    QCOMPARE(RowCount(XlrdDump(chosen + QStringLiteral(".xls"))), 2);

    TfmExport failing(FHome->Dm, {});
    // A path in a folder that does not exist makes the export fail; the window shows a warning and
    // stays open instead of closing as accepted.
    failing.ChooseFile = [this](QWidget *) { return FDir.filePath(QStringLiteral("no/such/folder/x")); };
    failing.show();
    failing.btnOK->click();
    QCOMPARE(FHome->Dialogs.Warnings, QStringList{QStringLiteral("导出发生错误。")});
    QVERIFY(failing.isVisible());
}

void TExportTest::commandLine()
{
    const QString path = FDir.filePath(QStringLiteral("cli.xls"));
    // The command line takes the same selection as the window: template 2, grade 22 and class
    // 初二(2)班 give only S2, which the JSON reply counts as one student.
    const TCliRun run = RunCli({QStringLiteral("export"), path, QStringLiteral("--home"), FHome->Path(), QStringLiteral("--template"),
                                QStringLiteral("2"), QStringLiteral("--grade"), QStringLiteral("22"), QStringLiteral("--class"),
                                QStringLiteral("初二(2)班")});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Json.value(QStringLiteral("students")).toInt(), 1);
    QCOMPARE(CellOf(XlrdDump(path), 2, 4).value(QStringLiteral("value")).toString(), QStringLiteral("S2"));
    const TCliRun bad = RunCli({QStringLiteral("export"), path, QStringLiteral("--home"), FHome->Path(), QStringLiteral("--template"),
                                QStringLiteral("4")});
    // An unknown template number makes the program exit with code 2.
    QCOMPARE(bad.ExitCode, 2);
}

QTEST_MAIN(TExportTest)
#include "tst_export.moc"
