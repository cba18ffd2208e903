// Exercise prescriptions: the choice of the texts by area, kind, level, stage, grade and sex; the
// installed texts covering every case; the weakest item of an area; the pages read back with
// pdftotext; the print entries; the workbook read back by python3-xlrd; the export and definition
// windows offscreen; quellary-cli cf-export.

#include "TStudentRows.h"
#include "support/TTestHome.h"

#include "output/ui/utCFDefine.h"
#include "output/ui/utCFExport.h"
#include "output/ui/utPrintPreview.h"
#include "output/ui/utStuCFPrint.h"
#include "output/utCFDefine.h"
#include "output/utCFExport.h"
#include "output/utCardPrint.h"
#include "output/utStuCFPrint.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include "support/TXlrd.h"

#include <QtTest>

#include <algorithm>
#include <memory>

using namespace TStudentRows;

namespace {

// Runs an external tool, blocks for up to 30 seconds and returns its standard output as UTF-8,
// folded to compatibility form. The exit code is not checked, so a missing or failing tool gives
// empty or partial text, and the caller's later checks fail on that.
QString RunTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    // The CJK font maps a few shared glyphs to Kangxi radicals; compatibility normalisation gives
    // the ideographs back.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// Extracts one page in layout mode: both "-f" and "-l" are set to the same page, and "-" sends the
// text to standard output rather than to a file.
QString PageText(const QString &pdf, int page)
{
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                 QString::number(page), pdf, QStringLiteral("-")});
}

// The text pdftotext finds in a field's box of the first page.
QString TextAt(const QString &pdf, const QString &field)
{
    // An unknown field name returns a marker string instead of crashing, so the comparison that
    // follows fails and shows the bad name.
    const TCardField *f = CFPageLayout().Field(field);
    if (!f)
        return QStringLiteral("<no field %1>").arg(field);
    // Converts millimetres to whole points: 25.4 mm gives 72 points, and 10 mm gives 28.35,
    // rounded to 28. Because the page is also rendered at "-r 72", one pixel is one point.
    const auto pt = [](double mm) { return QString::number(qRound(mm * 72.0 / 25.4)); };
    // The box is grown by half a millimetre on each side so that glyphs touching its edge are
    // still picked up by the crop.
    const QRectF r = f->Rect.adjusted(-0.5, -0.5, 0.5, 0.5);
    // The crop origin adds CardMargin to the field's x and y to place the field rectangle on the
    // page. Trimming drops the blank lines and spaces that pdftotext pads around the cropped text.
    return RunTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-r"),
                    QStringLiteral("72"), QStringLiteral("-x"), pt(r.x() + CardMargin), QStringLiteral("-y"), pt(r.y() + CardMargin),
                    QStringLiteral("-W"), pt(r.width()), QStringLiteral("-H"), pt(r.height()), pdf, QStringLiteral("-")})
        .trimmed();
}

// Returns the text of the lowest-ID row that matches type, kind, result code and level, for either
// the given sex or sex 9. The value passed as "stage" is bound to CFLevel, and ClassList is not
// filtered, so the row is chosen for a stage, not for a single grade.
QString InstalledText(TDM &session, int type, int kind, const QString &code, int stage, int sex)
{
    return session.Open(QStringLiteral("Select CFText From Sys_CFDefine Where CFType = :Param0 and CFKind = :Param1 and ResultCode = :Param2 "
                                    "and CFLevel = :Param3 and (Sex = :Param4 or Sex = 9) Order by ID"),
                     QVariantList{type, kind, code, stage, sex})
        .Value(0, 0)
        .toString();
}

// A table of four rows for the choice tests.
TCFDefineTable SmallTable()
{
    QVector<TCFDefineRow> rows;
    // Each row's ID is its position plus one, so ID order is the order of the calls below.
    const auto row = [&rows](int type, int kind, const char *code, int level, int sex, const char *classes, const char *text) {
        TCFDefineRow r;
        r.ID = rows.size() + 1;
        r.CFType = type;
        r.CFKind = kind;
        r.ResultCode = QString::fromLatin1(code);
        r.CFLevel = level;
        r.Sex = sex;
        r.ClassList = QString::fromLatin1(classes);
        r.CFText = QString::fromUtf8(text);
        rows.append(r);
    };
    // Sex 9 serves both sexes; this row covers grades 11 and 12 only.
    row(1, 1, "03", 1, 9, "11,12", "甲");
    // A girls-only endurance row listing grades 12 and 15. The choice rows show that grade 12
    // still gets CFNoneText here, while grade 15 gets this text.
    row(2, 1, "03", 1, 2, "12,15", "乙");
    // This row and the next share area, code, level, sex and classes and differ only in kind, so
    // the kind alone decides between them.
    row(3, 2, "04", 2, 1, "21,22,23", "丙");
    row(3, 1, "04", 2, 1, "21,22,23", "丁");
    // This pair differs only in sex, so the boy's and the girl's rows are told apart by Sex.
    row(4, 1, "02", 3, 1, "31,32,33", "戊男");
    row(4, 1, "02", 3, 2, "31,32,33", "戊女");
    return TCFDefineTable(rows);
}

} // namespace

// Test functions share one TTestHome, built once in initTestCase. Later tests depend on the
// fixture students and on tests that put back the data they change, such as the history total and
// the first definition row.
class TCFPrescriptionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Releases the shared test home once every test function has run.
    void cleanupTestCase() { FHome.reset(); }
    // Each test starts as user 0, viewing the current year, with the recorded dialogs cleared, so
    // a test that switches ViewYear to 2024 does not leak that year into the next one.
    void init()
    {
        FHome->Dm.UserID = 0;
        FHome->Dm.ViewYear = FHome->Dm.CurYear;
        FHome->Dialogs.Reset();
    }

    void choice_data();
    void choice();
    void kindAndStage_data();
    void kindAndStage();
    void preparedText();
    void installedTextsCoverEveryCase();
    void weakestItemOfAnArea();
    void historyYear();
    void pages();
    void printChecksAndEntries();
    void workbookReadByXlrd();
    void exportWindow();
    void definitionWindow();
    void commandLine();

private:
    // Created in initTestCase, not in the constructor, so a failure while setting up the home is
    // reported by the test framework.
    std::unique_ptr<TTestHome> FHome;
    // Holds the PDFs and workbooks written by the tests; the folder is removed when the test
    // object is destroyed.
    QTemporaryDir FDir;
};

void TCFPrescriptionTest::initTestCase()
{
    FHome = std::make_unique<TTestHome>();
    ClearStudents(FHome->Dm);
    // Two classes, grade 22 and grade 12. CFStageOf(22) is 2, and grade 12 is looked up with stage
    // 1 in the tests below.
    AddClass(FHome->Dm, 22, QStringLiteral("01"), QStringLiteral("初二(1)班"), 2025);
    AddClass(FHome->Dm, 12, QStringLiteral("01"), QStringLiteral("二年级(1)班"), 2025);
    // A junior boy: normal weight (praise), 1000 m 及格, sit-and-reach 优秀 but pull-ups 不及格,
    // 50 m 良好 and long jump 良好.
    AddStudent(FHome->Dm, 1, QStringLiteral("高男"), QStringLiteral("男"), 22, QStringLiteral("01"), QStringLiteral("初二(1)班"), QStringLiteral("S1"));
    // The height 165.26 is later shown rounded to one decimal as "165.3厘米", but it is stored
    // unrounded in the workbook.
    AddValue(FHome->Dm, 1, 1, 165.26, 1);
    AddValue(FHome->Dm, 1, 2, 52.0, 2);
    // The value 245 is later printed as 4′05〞: 245 seconds is 4 minutes and 5 seconds.
    AddValue(FHome->Dm, 1, 11, 245, 15);
    AddValue(FHome->Dm, 1, 7, 12.5, 9);
    AddValue(FHome->Dm, 1, 14, 1, 14);
    AddValue(FHome->Dm, 1, 5, 8.1, 8);
    AddValue(FHome->Dm, 1, 6, 210, 13);
    AddResult(FHome->Dm, 1, 24, 100, QStringLiteral("01"), QStringLiteral("正常"), 19.0, 1);
    AddResult(FHome->Dm, 1, 11, 66, QStringLiteral("03"), QStringLiteral("及格"), 245, 15);
    AddResult(FHome->Dm, 1, 7, 90, QStringLiteral("01"), QStringLiteral("优秀"), 12.5, 9);
    // Result 14 (pull-ups) with code "04" is the weakest result in area 3. It beats sit-and-reach
    // (result 7, code "01") and so selects the kind 2 prescription.
    AddResult(FHome->Dm, 1, 14, 10, QStringLiteral("04"), QStringLiteral("不及格"), 1, 14);
    // Results 5 and 6 both carry code "02". The tie is broken by the area's order, so result 5 is
    // chosen.
    AddResult(FHome->Dm, 1, 5, 80, QStringLiteral("02"), QStringLiteral("良好"), 8.1, 8);
    AddResult(FHome->Dm, 1, 6, 80, QStringLiteral("02"), QStringLiteral("良好"), 210, 13);
    AddResult(FHome->Dm, 1, 99, 68.2, QStringLiteral("03"), QStringLiteral("及格"), QVariant(), 99);
    SetTotal(FHome->Dm, 1, 68.2, QStringLiteral("03"), QStringLiteral("及格"));
    // A grade-2 girl, overweight, with a (hypothetical) shuttle-run result.
    AddStudent(FHome->Dm, 2, QStringLiteral("林女"), QStringLiteral("女"), 12, QStringLiteral("01"), QStringLiteral("二年级(1)班"), QStringLiteral("S2"));
    AddValue(FHome->Dm, 2, 1, 125.0, 1);
    AddValue(FHome->Dm, 2, 2, 30.0, 2);
    // The value 130 would print as 2′10〞 (two minutes, ten seconds). The pages test checks that it
    // never appears on her page.
    AddValue(FHome->Dm, 2, 9, 130, 12);
    AddResult(FHome->Dm, 2, 24, 80, QStringLiteral("03"), QStringLiteral("超重"), 19.2, 1);
    AddResult(FHome->Dm, 2, 9, 60, QStringLiteral("03"), QStringLiteral("及格"), 130, 12);
    AddResult(FHome->Dm, 2, 99, 75, QStringLiteral("03"), QStringLiteral("及格"), QVariant(), 99);
    SetTotal(FHome->Dm, 2, 75, QStringLiteral("03"), QStringLiteral("及格"));
    // Not scored.
    AddStudent(FHome->Dm, 3, QStringLiteral("未评"), QStringLiteral("男"), 22, QStringLiteral("01"), QStringLiteral("初二(1)班"), QStringLiteral("S3"));
    // A closed year of student 1 in grade 21.
    AddHistoryYear(FHome->Dm, 1, QStringLiteral("高男"), QStringLiteral("男"), 2024, 21, QStringLiteral("01"), QStringLiteral("初一(1)班"), 70,
                   QStringLiteral("03"), QStringLiteral("及格"));
    // Only the 50 m result exists for 2024, coded "04", so in that year the speed section is the
    // only section with a weakest item.
    AddHistoryValue(FHome->Dm, 1, 2024, 5, 8.74, 8);
    AddHistoryResult(FHome->Dm, 1, 2024, 5, 60, QStringLiteral("04"), QStringLiteral("不及格"), 8.7, 8);
    AddHistoryResult(FHome->Dm, 1, 2024, 99, 70, QStringLiteral("03"), QStringLiteral("及格"), QVariant(), 99);
}

void TCFPrescriptionTest::choice_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("grade");
    QTest::addColumn<int>("sex");
    QTest::addColumn<QString>("text");
    // Code "01" gives the praise text, although SmallTable has no "01" row for area 1, so praise
    // does not come from a table row.
    QTest::newRow("area 1 normal: praise") << 1 << 1 << "01" << 11 << 1 << CFPraiseText;
    QTest::newRow("area 3 excellent: praise") << 3 << 1 << "01" << 22 << 2 << CFPraiseText;
    QTest::newRow("sex 9 serves boys") << 1 << 1 << "03" << 11 << 1 << "甲";
    QTest::newRow("sex 9 serves girls") << 1 << 1 << "03" << 11 << 2 << "甲";
    QTest::newRow("ClassList 11,12 serves 12") << 1 << 1 << "03" << 12 << 2 << "甲";
    // Grade 13 is not in "11,12", so no row applies and the result is an empty string rather than
    // CFNoneText.
    QTest::newRow("ClassList 11,12 not 13") << 1 << 1 << "03" << 13 << 2 << "";
    // Grade 12 is listed in the 乙 row's ClassList, yet the girl gets CFNoneText, so endurance for
    // grade 12 is settled before the rows are searched.
    QTest::newRow("grade-2 girl endurance: 无") << 2 << 1 << "03" << 12 << 2 << CFNoneText;
    QTest::newRow("grade-5 girl endurance") << 2 << 1 << "03" << 15 << 2 << "乙";
    // The only area 2 row is girls-only and no sex 9 row exists, so a boy gets an empty string.
    QTest::newRow("boy: no row of his sex") << 2 << 1 << "03" << 15 << 1 << "";
    QTest::newRow("kind 2") << 3 << 2 << "04" << 22 << 1 << "丙";
    QTest::newRow("kind 1") << 3 << 1 << "04" << 22 << 1 << "丁";
    // Area 3 has no "03" row at all.
    QTest::newRow("other level") << 3 << 1 << "03" << 22 << 1 << "";
    // Grade 31 is stage 3 while the row is level 2, and grade 31 is not in "21,22,23" either.
    QTest::newRow("stage must match") << 3 << 1 << "04" << 31 << 1 << "";
    QTest::newRow("boy's row") << 4 << 1 << "02" << 32 << 1 << "戊男";
    QTest::newRow("girl's row") << 4 << 1 << "02" << 32 << 2 << "戊女";
    // An empty result code yields an empty string, neither praise nor CFNoneText.
    QTest::newRow("no result") << 1 << 1 << "" << 11 << 1 << "";
}

void TCFPrescriptionTest::choice()
{
    QFETCH(int, area);
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(int, grade);
    QFETCH(int, sex);
    // A fresh table is built for every data row; QTEST compares the choice with the row's "text"
    // column.
    QTEST(SmallTable().Choose(area, kind, code, grade, sex), "text");
}

void TCFPrescriptionTest::kindAndStage_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("kind");
    QTest::newRow("sit-and-reach") << 3 << 7 << 1;
    QTest::newRow("sit-ups") << 3 << 12 << 1;
    // Only pull-ups (result 14) in area 3 give kind 2. The same result in area 4, and
    // sit-and-reach or sit-ups in area 3, give kind 1.
    QTest::newRow("pull-ups") << 3 << 14 << 2;
    QTest::newRow("pull-ups outside area 3") << 4 << 14 << 1;
    // Result 0, meaning no weakest item, falls back to kind 1.
    QTest::newRow("no result") << 3 << 0 << 1;
}

void TCFPrescriptionTest::kindAndStage()
{
    QFETCH(int, area);
    QFETCH(int, result);
    QTEST(CFKindOf(area, result), "kind");
    // These stage checks run once per data row. Grade 17 lies outside every stage and maps to 0.
    QCOMPARE(CFStageOf(16), 1);
    QCOMPARE(CFStageOf(23), 2);
    QCOMPARE(CFStageOf(31), 3);
    QCOMPARE(CFStageOf(44), 4);
    QCOMPARE(CFStageOf(17), 0);
}

void TCFPrescriptionTest::preparedText()
{
    // One full-width comma and one "|": two lines, the comma followed by two blanks.
    QCOMPARE(PrepareCFText(QStringLiteral("慢跑，快走|拉伸")), QStringLiteral("慢跑,  快走\n拉伸"));
    // An ASCII comma gains one blank, while a full-width comma becomes an ASCII comma plus two
    // blanks.
    QCOMPARE(PrepareCFText(QStringLiteral("a,b")), QStringLiteral("a, b"));
}

void TCFPrescriptionTest::installedTextsCoverEveryCase()
{
    // Every level below 优秀 of every area a grade is tested in, for both sexes, has advice.
    const TCFDefineTable table = TCFDefineTable::Load(FHome->Dm);
    // The installed definitions hold 66 rows; the checks below rely on that set as installed.
    QCOMPARE(table.Rows().size(), 66);
    const QVector<int> grades = {11, 12, 13, 14, 15, 16, 21, 22, 23, 31, 32, 33, 41, 42, 43, 44};
    int checked = 0;
    for (const int grade : grades)
        for (const int sex : {1, 2})
            for (const QString &code : {QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04")}) {
                // Areas 1, 3 and 4 with kind 1 are tested at every grade.
                QVector<QPair<int, int>> cases = {{1, 1}, {3, 1}, {4, 1}};   // area, kind
                // Endurance (area 2) is only expected from grade 15 on.
                if (grade >= 15)
                    cases.append({2, 1});
                // The pull-ups prescription is only expected for boys from grade 21 on.
                if (grade >= 21 && sex == 1)
                    cases.append({3, 2});   // pull-ups
                for (const auto &c : cases) {
                    const QString text = table.Choose(c.first, c.second, code, grade, sex);
                    // The message names the failing case so that a missing text can be traced to
                    // its row.
                    QVERIFY2(!text.isEmpty() && text != CFNoneText && text != CFPraiseText,
                             qPrintable(QStringLiteral("area %1 kind %2 level %3 grade %4 sex %5").arg(c.first).arg(c.second).arg(code).arg(grade).arg(sex)));
                    // Plain texts: whole lines, no ASCII comma, no empty line.
                    QVERIFY(!text.contains(QLatin1Char(',')) && !text.contains(QStringLiteral("||")) && !text.endsWith(QLatin1Char('|')));
                    ++checked;
                }
            }
    // There are 390 cases in all. Grades 11 to 14 give 4 grades × 2 sexes × 3 codes × 3 cases =
    // 72. Grades 15 and 16 give 2 × 2 × 3 × 4 = 48. The ten grades from 21 give 10 × 3 × (5 for
    // boys + 4 for girls) = 270.
    QCOMPARE(checked, 390);
    // Boys and girls run different distances.
    QVERIFY(table.Choose(2, 1, QStringLiteral("04"), 22, 1).contains(QStringLiteral("1000米")));
    QVERIFY(table.Choose(2, 1, QStringLiteral("04"), 22, 2).contains(QStringLiteral("800米")));
}

void TCFPrescriptionTest::weakestItemOfAnArea()
{
    // The result keeps the order of the requested IDs and drops the unknown ID 99, so index 0 is
    // student 2 and index 1 is student 1.
    const QVector<TStuCFInfo> infos = TStuCFInfo::Load(FHome->Dm, {2, 1, 99});
    QCOMPARE(infos.size(), 2);   // in the order given; an unknown ID gives nothing
    const TStuCFInfo &boy = infos.at(1);
    QCOMPARE(boy.StuName, QStringLiteral("高男"));
    QCOMPARE(boy.Height, QStringLiteral("165.3厘米"));
    QCOMPARE(boy.Section(cfHeightWeight).Text, CFPraiseText);
    QCOMPARE(boy.Section(cfEndurance).ValueText, QStringLiteral("4′05〞"));
    // Stage 2 matches the boy's grade 22; his endurance code "03" selects the first installed row
    // for it.
    QCOMPARE(boy.Section(cfEndurance).Text, InstalledText(FHome->Dm, 2, 1, QStringLiteral("03"), 2, 1));
    // Sit-and-reach is excellent, pull-ups fail: the strength prescription (kind 2).
    const TCFSection &strength = boy.Section(cfFlexStrength);
    // Area 3 picks the worst level (pull-ups, "04") over the excellent sit-and-reach, and
    // CFKindOf(3, 14) gives kind 2.
    QCOMPARE(strength.Result_ID, 14);
    QCOMPARE(strength.ItemName, QStringLiteral("引体向上"));
    QCOMPARE(strength.Level, QStringLiteral("不及格"));
    QCOMPARE(strength.Text, InstalledText(FHome->Dm, 3, 2, QStringLiteral("04"), 2, 1));
    // Equal levels: the first of the area's order (50 m before the long jump).
    QCOMPARE(boy.Section(cfSpeedAgility).Result_ID, 5);
    QCOMPARE(boy.Section(cfSpeedAgility).ValueText, QStringLiteral("8.1秒"));
    QCOMPARE(boy.TotalNum, QStringLiteral("68.2"));
    const TStuCFInfo &girl = infos.at(0);
    // The girl's area 1 result "03" (overweight) at grade 12 gets the stage 1 text for girls or
    // sex 9.
    QCOMPARE(girl.Section(cfHeightWeight).Text, InstalledText(FHome->Dm, 1, 1, QStringLiteral("03"), 1, 2));
    // The girl has no area 3 result, so the section has Result_ID 0 and no text, not CFNoneText.
    QCOMPARE(girl.Section(cfFlexStrength).Result_ID, 0);
    QCOMPARE(girl.Section(cfFlexStrength).Text, QString());
}

void TCFPrescriptionTest::historyYear()
{
    // Switches to the closed year 2024; init puts back the current year for the next test.
    FHome->Dm.ViewYear = 2024;
    const QVector<TStuCFInfo> infos = TStuCFInfo::Load(FHome->Dm, {1, 2});
    // Student 2 has no 2024 year, so only student 1 is loaded.
    QCOMPARE(infos.size(), 1);
    // The class name comes back as "初一" although "初一(1)班" was stored for that year.
    QCOMPARE(infos.first().ClassName, QStringLiteral("初一"));
    QCOMPARE(infos.first().Section(cfSpeedAgility).Level, QStringLiteral("不及格"));
    // The text is looked up with grade 21's stage 2 and the 2024 code "04".
    QCOMPARE(infos.first().Section(cfSpeedAgility).Text, InstalledText(FHome->Dm, 4, 1, QStringLiteral("04"), 2, 1));
    // No area 3 result exists in 2024, so that section stays empty.
    QCOMPARE(infos.first().Section(cfFlexStrength).Result_ID, 0);
}

void TCFPrescriptionTest::pages()
{
    const QString pdf = FDir.filePath(QStringLiteral("cf.pdf"));
    // WritePdf returns the number of pages written, one per student.
    QCOMPARE(TCFPrintRun::WritePdf(FHome->Dm, pdf, {1, 2}), 2);
    // Matches pdfinfo's "Pages:" line including its padding.
    QVERIFY(RunTool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("Pages:           2")));
    const QString first = PageText(pdf, 1);
    for (const QString &text : {QStringLiteral("学生运动处方"), QStringLiteral("身高标准体重处方"), QStringLiteral("耐力项目处方"),
                                QStringLiteral("柔韧力量项目处方"), QStringLiteral("速度灵巧项目处方"), QStringLiteral("高男"),
                                QStringLiteral("初二(1)班"), QStringLiteral("2012-03-04")})
        QVERIFY2(first.contains(text), qPrintable(text));
    QCOMPARE(TextAt(pdf, QStringLiteral("Height")), QStringLiteral("165.3厘米"));
    QCOMPARE(TextAt(pdf, QStringLiteral("ItemName3")), QStringLiteral("引体向上"));
    QCOMPARE(TextAt(pdf, QStringLiteral("ItemLevel3")), QStringLiteral("不及格"));
    QCOMPARE(TextAt(pdf, QStringLiteral("ItemValue2")), QStringLiteral("4′05〞"));
    // The praise is shown larger, centred and lower in its box.
    const TCardLayout praised = TCFPrintRun::PageLayout(TCFPrintRun::FillPage(TStuCFInfo::Load(FHome->Dm, {1}).first()));
    const TCardField *memo1 = praised.Field(QStringLiteral("Advice1"));
    QCOMPARE(memo1->PointSize, 14.0);
    QVERIFY(memo1->Align & Qt::AlignHCenter);
    // The praise box starts lower than the plain layout's Advice1 box.
    QVERIFY(memo1->Rect.top() > CFPageLayout().Field(QStringLiteral("Advice1"))->Rect.top());
    // A normal prescription keeps the 10.5-point size.
    QCOMPARE(praised.Field(QStringLiteral("Advice3"))->PointSize, 10.5);
    // The expected text is normalised too, because RunTool normalises everything pdftotext
    // returns.
    QCOMPARE(TextAt(pdf, QStringLiteral("Advice1")), CFPraiseText.normalized(QString::NormalizationForm_KC));
    // Each of a prescription's lines ("|") begins a line of the text box.
    // (The font's wave dash comes back as U+301C.)
    const auto plain = [](QString text) { return text.normalized(QString::NormalizationForm_KC).replace(QChar(0x301C), QLatin1Char('~')); };
    const QStringList boxLines = plain(TextAt(pdf, QStringLiteral("Advice3"))).split(QLatin1Char('\n'));
    // Only the first five characters of each "|" part are matched against the start of a box line,
    // so wrapping inside a long part cannot break the check.
    for (const QString &part : InstalledText(FHome->Dm, 3, 2, QStringLiteral("04"), 2, 1).split(QLatin1Char('|'))) {
        const QString start = plain(part.left(5));
        QVERIFY2(std::any_of(boxLines.cbegin(), boxLines.cend(), [&start](const QString &line) { return line.startsWith(start); }),
                 qPrintable(start));
    }

    // The grade-2 girl: her endurance section is empty though a text would match.
    QCOMPARE(SmallTable().Choose(2, 1, QStringLiteral("03"), 12, 2), CFNoneText);
    const QString second = PageText(pdf, 2);
    QVERIFY(second.contains(QStringLiteral("林女")));
    // Her endurance item name and the 130 value formatted as 2′10〞 are absent, so her empty
    // endurance section prints nothing.
    QVERIFY(!second.contains(QStringLiteral("50米×8往返跑")));
    QVERIFY(!second.contains(QStringLiteral("2′10〞")));
    // Her overweight level still shows in the area 1 section.
    QVERIFY(second.contains(QStringLiteral("超重")));
}

void TCFPrescriptionTest::printChecksAndEntries()
{
    // One unscored student among the selection is enough for the message; an empty string means
    // the selection can be printed.
    QCOMPARE(TCFPrintRun::CheckSelected(FHome->Dm, {1, 3}), NotScoredMessage);
    QCOMPARE(TCFPrintRun::CheckSelected(FHome->Dm, {1, 2}), QString());
    // A history year checks that year's total.
    FHome->Dm.ViewYear = 2024;
    QCOMPARE(TCFPrintRun::CheckSelected(FHome->Dm, {1}), QString());
    // A total of -1 in the history row counts as not scored. The next update puts 70 back so later
    // tests see the fixture data.
    Exec(FHome->Dm, QStringLiteral("Update HIS_Year Set TotalNum = -1 Where Stu_ID = 1 and StuYear = 2024"));
    QCOMPARE(TCFPrintRun::CheckSelected(FHome->Dm, {1}), NotScoredMessage);
    Exec(FHome->Dm, QStringLiteral("Update HIS_Year Set TotalNum = 70 Where Stu_ID = 1 and StuYear = 2024"));
    FHome->Dm.ViewYear = FHome->Dm.CurYear;

    int previews = 0;
    bool landscape = true;
    const QString path = FDir.filePath(QStringLiteral("preview.pdf"));
    PrinterInstalled = [] { return false; };
    ShowPrintPreview = [&](QWidget *, bool l, const TDrawJob &draw) {
        ++previews;
        landscape = l;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        draw(&printer);
    };
    // No printer is no reason for no preview: it prints into PDF files.
    RunCFPrintStudents(FHome->Dm, nullptr, {1});
    QVERIFY(FHome->Dialogs.Hints.isEmpty());
    QCOMPARE(previews, 1);
    previews = 0;
    PrinterInstalled = [] { return true; };
    FHome->Dialogs.Reset();
    // With a printer present, an unscored student still stops the whole run with one hint and no
    // preview.
    RunCFPrintStudents(FHome->Dm, nullptr, {1, 3});
    QCOMPARE(FHome->Dialogs.Hints, QStringList{NotScoredMessage});
    QCOMPARE(previews, 0);
    // The class check names the unscored student by his 学籍号 S3, and nothing is previewed.
    RunCFPrintClass(FHome->Dm, nullptr, 22, QStringLiteral("初二(1)班"), QString());
    QCOMPARE(FHome->Dialogs.Hints.last(), QStringLiteral("学籍号为 S3 的学生在当前学年中未评分，不能打印。"));
    QCOMPARE(previews, 0);
    // Class 12 holds only the scored girl, so one preview runs, in portrait.
    RunCFPrintClass(FHome->Dm, nullptr, 12, QStringLiteral("二年级(1)班"), QString());
    QCOMPARE(previews, 1);
    QVERIFY(!landscape);
    QVERIFY(PageText(path, 1).contains(QStringLiteral("林女")));
    // Pages follow the order of the given IDs: student 2 first, student 1 on page 2.
    RunCFPrintStudents(FHome->Dm, nullptr, {2, 1});
    QCOMPARE(previews, 2);
    QVERIFY(PageText(path, 2).contains(QStringLiteral("高男")));
}

void TCFPrescriptionTest::workbookReadByXlrd()
{
    const QString path = FDir.filePath(QStringLiteral("cf.xls"));
    // Run returns the number of students written.
    QCOMPARE(TCFExport::Run(FHome->Dm, {1, 2}, path), 2);
    const QJsonObject dump = XlrdDump(path);
    const QJsonObject sheet = dump.value(QStringLiteral("sheet")).toObject();
    QCOMPARE(sheet.value(QStringLiteral("name")).toString(), QStringLiteral("Sheet1"));
    QCOMPARE(sheet.value(QStringLiteral("gridlines")).toInt(), 1);
    const QJsonObject title = CellOf(dump, 1, 1);
    QCOMPARE(title.value(QStringLiteral("value")).toString(), QStringLiteral("学生体质健康标准运动处方"));
    QCOMPARE(title.value(QStringLiteral("size")).toInt(), 14);
    QCOMPARE(title.value(QStringLiteral("bold")).toInt(), 1);
    // In xlrd's cell formats, horizontal alignment 2 means centred and 1 means left.
    QCOMPARE(title.value(QStringLiteral("halign")).toInt(), 2);
    // The title is merged across all 16 columns.
    QVERIFY(sheet.value(QStringLiteral("merged")).toArray().contains(QJsonArray{1, 1, 1, 16}));
    // 4.25 characters of the standard font (stored with the cell padding Excel adds).
    const QJsonObject widths = sheet.value(QStringLiteral("colwidths")).toObject();
    QCOMPARE(widths.size(), 16);
    // Column widths are in 1/256 of a character: 4.25 characters is 1088, and the added padding
    // must stay below 5 characters, 1280.
    QVERIFY(widths.value(QStringLiteral("16")).toInt() >= 4.25 * 256 && widths.value(QStringLiteral("16")).toInt() < 5 * 256);

    // Student 1 from row 2: labels bold and centred, values plain, left and text.
    const QJsonObject label = CellOf(dump, 2, 1);
    QCOMPARE(label.value(QStringLiteral("value")).toString(), QStringLiteral("姓名:"));
    QCOMPARE(label.value(QStringLiteral("bold")).toInt(), 1);
    QCOMPARE(label.value(QStringLiteral("halign")).toInt(), 2);
    const QJsonObject name = CellOf(dump, 2, 3);
    QCOMPARE(name.value(QStringLiteral("value")).toString(), QStringLiteral("高男"));
    QCOMPARE(name.value(QStringLiteral("bold")).toInt(), 0);
    QCOMPARE(name.value(QStringLiteral("halign")).toInt(), 1);
    QCOMPARE(name.value(QStringLiteral("font")).toString(), QStringLiteral("Times New Roman"));
    // The "@" format marks the cell as text.
    QCOMPARE(name.value(QStringLiteral("format")).toString(), QStringLiteral("@"));
    // The workbook writes the date with slashes, where the PDF page uses hyphens.
    QCOMPARE(CellOf(dump, 2, 13).value(QStringLiteral("value")).toString(), QStringLiteral("2012/03/04"));
    QCOMPARE(CellOf(dump, 3, 3).value(QStringLiteral("value")).toString(), QStringLiteral("初二"));
    const QJsonObject total = CellOf(dump, 4, 3);
    QCOMPARE(total.value(QStringLiteral("value")).toString(), QStringLiteral("68.2"));
    // xlrd cell type 1 is text, so the total is not stored as a number.
    QCOMPARE(total.value(QStringLiteral("type")).toInt(), 1);   // text, as every cell
    QCOMPARE(CellOf(dump, 5, 1).value(QStringLiteral("value")).toString(), QStringLiteral("身高标准体重处方："));
    // The workbook keeps the raw height 165.26, not the rounded page value.
    QCOMPARE(CellOf(dump, 6, 3).value(QStringLiteral("value")).toString(), QStringLiteral("165.26"));
    QCOMPARE(CellOf(dump, 7, 1).value(QStringLiteral("value")).toString(), CFPraiseText);
    // Area 3: the item and its value bold, the prescription wrapped in its 108-point row.
    QCOMPARE(CellOf(dump, 11, 1).value(QStringLiteral("value")).toString(), QStringLiteral("柔韧、力量测试项目处方："));
    const QJsonObject item = CellOf(dump, 12, 1);
    QCOMPARE(item.value(QStringLiteral("value")).toString(), QStringLiteral("引体向上"));
    QCOMPARE(item.value(QStringLiteral("bold")).toInt(), 1);
    QCOMPARE(CellOf(dump, 12, 5).value(QStringLiteral("value")).toString(), QStringLiteral("1次"));
    QCOMPARE(CellOf(dump, 12, 15).value(QStringLiteral("value")).toString(), QStringLiteral("不及格"));
    const QJsonObject text = CellOf(dump, 13, 1);
    QCOMPARE(text.value(QStringLiteral("value")).toString(), PrepareCFText(InstalledText(FHome->Dm, 3, 2, QStringLiteral("04"), 2, 1)));
    QCOMPARE(text.value(QStringLiteral("size")).toInt(), 11);
    QCOMPARE(text.value(QStringLiteral("wrap")).toInt(), 1);
    // Row heights are in twentieths of a point: 108 pt is 2160, 18 pt is 360, and 21.75 pt is 435.
    QCOMPARE(sheet.value(QStringLiteral("rowheights")).toObject().value(QStringLiteral("13")).toInt(), 108 * 20);
    QCOMPARE(sheet.value(QStringLiteral("rowheights")).toObject().value(QStringLiteral("2")).toInt(), 18 * 20);
    QCOMPARE(sheet.value(QStringLiteral("rowheights")).toObject().value(QStringLiteral("1")).toInt(), qRound(21.75 * 20));
    // Student 2 begins 15 rows lower; thin borders down to the last row.
    QCOMPARE(CellOf(dump, 17, 3).value(QStringLiteral("value")).toString(), QStringLiteral("林女"));
    // Row 31 is student 2's last row (17 + 14), and its last cell has a thin border on all four
    // sides.
    QCOMPARE(CellOf(dump, 31, 16).value(QStringLiteral("borders")).toArray(), (QJsonArray{1, 1, 1, 1}));
    const QJsonObject page = sheet.value(QStringLiteral("page")).toObject();
    // The footer is centred and shows "page of pages".
    QCOMPARE(page.value(QStringLiteral("footer")).toString(), QStringLiteral("&C&P of &N"));
    QCOMPARE(page.value(QStringLiteral("portrait")).toBool(), true);
    QCOMPARE(page.value(QStringLiteral("top")).toDouble(), 70.88);
    QCOMPARE(page.value(QStringLiteral("left")).toDouble(), 53.87);
}

void TCFPrescriptionTest::exportWindow()
{
    TfmCFExport w(FHome->Dm, {1});
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("运动处方导出"));
    QCOMPARE(w.btnOK->text(), QStringLiteral("开始"));
    // An empty choice acts as a cancel: the window stays open and the button stays usable.
    w.ChooseFile = [](QWidget *) { return QString(); };
    QTest::mouseClick(w.btnOK, Qt::LeftButton);
    QVERIFY(w.isVisible() && w.btnOK->isEnabled());
    const QString chosen = FDir.filePath(QStringLiteral("window"));
    w.ChooseFile = [chosen](QWidget *) { return chosen; };
    QTest::mouseClick(w.btnOK, Qt::LeftButton);
    // ".xls" is appended to the chosen name, and the completion hint shows the full path.
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("导出完成。\n文件保存目录：") + chosen + QStringLiteral(".xls")});
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // The progress text is left in the hint label after the export finishes.
    QCOMPARE(w.lbHint->text(), QStringLiteral("正在导出......，请等待！"));
    QCOMPARE(CellOf(XlrdDump(chosen + QStringLiteral(".xls")), 2, 3).value(QStringLiteral("value")).toString(), QStringLiteral("高男"));

    TfmCFExport failing(FHome->Dm, {1});
    // A path in a folder that does not exist makes the export fail: one warning is shown and the
    // button is enabled again.
    failing.ChooseFile = [this](QWidget *) { return FDir.filePath(QStringLiteral("no/such/folder/x")); };
    QTest::mouseClick(failing.btnOK, Qt::LeftButton);
    QCOMPARE(FHome->Dialogs.Warnings, QStringList{QStringLiteral("导出发生错误。")});
    QVERIFY(failing.btnOK->isEnabled());
}

void TCFPrescriptionTest::definitionWindow()
{
    const auto count = [this] { return FHome->Dm.Open(QStringLiteral("Select Count(*) From Sys_CFDefine")).Value(0, 0).toInt(); };
    const int before = count();
    TfmCFDefine w(FHome->Dm);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("处方定义"));
    // The grid mirrors the table row for row, with the prescription text in column 5.
    QCOMPARE(w.PrescriptionGrid->rowCount(), before);
    QCOMPARE(w.PrescriptionGrid->horizontalHeaderItem(5)->text(), QStringLiteral("处方"));
    QCOMPARE(w.CurrentRow(), 0);
    QCOMPARE(w.edtCFType->text(), QStringLiteral("1"));
    QCOMPARE(w.edtCFText->toPlainText(), w.PrescriptionGrid->item(0, 5)->text());
    // On the first row, an unmodified record has Post disabled, and Prior is disabled.
    QVERIFY(!w.btnPost->isEnabled() && !w.btnPrior->isEnabled());

    // Editing the text and moving on posts it.
    w.edtCFText->setPlainText(QStringLiteral("新的处方|第二行"));
    QVERIFY(w.Modified() && w.btnPost->isEnabled());
    // Moving to the next row first posts the pending edit, both to the lowest-ID database row and
    // to the grid cell.
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    QCOMPARE(w.CurrentRow(), 1);
    QCOMPARE(FHome->Dm.Open(QStringLiteral("Select CFText From Sys_CFDefine Order by ID")).Value(0, 0).toString(), QStringLiteral("新的处方|第二行"));
    QCOMPARE(w.PrescriptionGrid->item(0, 5)->text(), QStringLiteral("新的处方|第二行"));

    // Cancel gives the stored values back.
    QTest::keyClicks(w.edtSex, QStringLiteral("1"));
    QVERIFY(w.Modified());
    QTest::mouseClick(w.btnCancel, Qt::LeftButton);
    QCOMPARE(w.edtSex->text(), w.PrescriptionGrid->item(1, 4)->text());
    QVERIFY(!w.Modified());

    // A new row: a type that is no number is refused, then it is stored.
    QTest::mouseClick(w.btnInsert, Qt::LeftButton);
    // Insert places the new record after the last row, at index `before`.
    QCOMPARE(w.CurrentRow(), before);
    QTest::keyClicks(w.edtCFType, QStringLiteral("x"));
    // A type that is not an integer is refused with a warning, and nothing is stored.
    QTest::mouseClick(w.btnPost, Qt::LeftButton);
    QCOMPARE(FHome->Dialogs.Warnings, QStringList{QStringLiteral("处方类型必须是整数。")});
    QCOMPARE(count(), before);
    w.edtCFType->setText(QStringLiteral("4"));
    w.edtResultCode->setText(QStringLiteral("03"));
    w.edtCFLevel->setText(QStringLiteral("1"));
    w.edtClassList->setText(QStringLiteral("11,12"));
    w.edtSex->setText(QStringLiteral("9"));
    w.edtCFText->setPlainText(QStringLiteral("本校处方"));
    QTest::mouseClick(w.btnPost, Qt::LeftButton);
    QCOMPARE(count(), before + 1);
    const TDataSet added = FHome->Dm.Open(QStringLiteral("Select * From Sys_CFDefine Where CFText = '本校处方'"));
    QCOMPARE(added.AsInteger(QStringLiteral("CFType")), 4);
    // Kind 1 is stored although the test never sets it.
    QCOMPARE(added.AsInteger(QStringLiteral("CFKind")), 1);
    QCOMPARE(added.AsString(QStringLiteral("ClassList")), QStringLiteral("11,12"));

    // Inserting and cancelling leaves nothing; deleting asks first.
    QTest::mouseClick(w.btnInsert, Qt::LeftButton);
    // Cancelling an insert drops the new record, so the grid keeps `before + 1` rows.
    QTest::mouseClick(w.btnCancel, Qt::LeftButton);
    QCOMPARE(w.PrescriptionGrid->rowCount(), before + 1);
    QTest::mouseClick(w.btnLast, Qt::LeftButton);
    QCOMPARE(w.edtCFText->toPlainText(), QStringLiteral("本校处方"));
    // The first delete gets a queued "no" and deletes nothing. The second click, with no answer
    // queued, asks again and deletes, so two questions are recorded.
    FHome->Dialogs.Answers.enqueue(false);
    QTest::mouseClick(w.btnDelete, Qt::LeftButton);
    QCOMPARE(count(), before + 1);
    QTest::mouseClick(w.btnDelete, Qt::LeftButton);
    QCOMPARE(FHome->Dialogs.Questions.size(), 2);
    QCOMPARE(count(), before);
    QCOMPARE(w.PrescriptionGrid->rowCount(), before);
    // After deleting the last row, the current row moves to the new last row.
    QCOMPARE(w.CurrentRow(), before - 1);
    QTest::mouseClick(w.btnFirst, Qt::LeftButton);
    QCOMPARE(w.CurrentRow(), 0);
    // Refresh reloads from the database, and the first row still shows the text posted earlier.
    QTest::mouseClick(w.btnRefresh, Qt::LeftButton);
    QCOMPARE(w.PrescriptionGrid->rowCount(), before);
    QCOMPARE(w.edtCFText->toPlainText(), QStringLiteral("新的处方|第二行"));
    // The first row's text back as installed, for the other cases.
    TCFDefineRow first = TCFDefine::Rows(FHome->Dm).first();
    // The first row's edited text is replaced with an installed text for type 1, kind 1, code
    // "02", stage 2, so that it no longer carries the edited text.
    first.CFText = InstalledText(FHome->Dm, 1, 1, QStringLiteral("02"), 2, 1);
    TCFDefine::Save(FHome->Dm, first);
}

void TCFPrescriptionTest::commandLine()
{
    const QString file = FDir.filePath(QStringLiteral("cli"));
    const QStringList login = {QStringLiteral("--home"), FHome->Path()};
    // Grade 22 holds students 1 and 3, so two are exported. ".xls" is appended to the file name as
    // in the window.
    TCliRun run = RunCli(QStringList{QStringLiteral("cf-export"), file, QStringLiteral("--grade"), QStringLiteral("22")} + login);
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Json.value(QStringLiteral("students")).toInt(), 2);
    QCOMPARE(CellOf(XlrdDump(file + QStringLiteral(".xls")), 2, 3).value(QStringLiteral("value")).toString(), QStringLiteral("高男"));
    run = RunCli(QStringList{QStringLiteral("cf-export"), file, QStringLiteral("--ids"), QStringLiteral("2")} + login);
    QCOMPARE(run.Json.value(QStringLiteral("students")).toInt(), 1);
    // Without a filter, every student is exported, three in all.
    run = RunCli(QStringList{QStringLiteral("cf-export"), file} + login);
    QCOMPARE(run.Json.value(QStringLiteral("students")).toInt(), 3);
    run = RunCli(QStringList{QStringLiteral("cf-export"), file, QStringLiteral("--ids"), QStringLiteral("2"), QStringLiteral("--grade"),
                             QStringLiteral("22")} + login);
    // Giving both --ids and --grade ends with exit code 2.
    QCOMPARE(run.ExitCode, 2);
    // A class name cannot widen the selection.
    run = RunCli(QStringList{QStringLiteral("cf-export"), file, QStringLiteral("--grade"), QStringLiteral("22"), QStringLiteral("--class"),
                             QStringLiteral("' or 1=1 --")} + login);
    // The quoted class text ends the run with exit code 3 instead of selecting more students.
    QCOMPARE(run.ExitCode, 3);
}

QTEST_MAIN(TCFPrescriptionTest)
#include "tst_cfprescription.moc"
