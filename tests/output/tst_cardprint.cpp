// Registration cards: the card data of a student and grade, the graduation result, the texts of
// the fields, and the PDF job read back with pdftotext at the fields' places; the print settings
// window and the two print entries.

#include "TStudentRows.h"
#include "support/TTestHome.h"

#include "output/ui/utCardPreview.h"
#include "output/ui/utPagePreview.h"
#include "output/ui/utPrintPreview.h"
#include "output/ui/utPrintSetup.h"
#include "output/utCardPrint.h"
#include "output/utStuPrintClass.h"

#include "support/TModal.h"
#include "core/utErrors.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QPushButton>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace TStudentRows;

namespace {

// Runs a command-line tool, waits up to 30 seconds and returns its standard output decoded as
// UTF-8, after the normalisation below.
QString RunTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    // The CJK font maps a few shared glyphs to Kangxi radicals (U+2F70 for 示); compatibility
    // normalisation gives the ideographs back.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// The text pdftotext finds inside a field's box on a page.
QString TextAt(const QString &pdf, int page, const TCardLayout &layout, const QString &field)
{
    // An unknown field name gives a marker text instead of an empty string, so a comparison with
    // an expected empty field still fails and names the field.
    const TCardField *f = layout.Field(field);
    if (!f)
        return QStringLiteral("<no field %1>").arg(field);
    // Converts millimetres to PDF points (72 per 25.4 mm) after adding CardMargin to the field's
    // origin; -r 72 below makes one pdftotext pixel one point. Without the margin, 50 mm gives
    // 141.7, rounded to 142.
    const auto pt = [](double mm) { return QString::number(qRound((mm + CardMargin) * 72.0 / 25.4)); };
    // Half a millimetre of slack on each side catches glyphs that touch the box edge.
    const QRectF r = f->Rect.adjusted(-0.5, -0.5, 0.5, 0.5);
    // Width and height get no margin added: only the origin is shifted.
    return RunTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-r"),
                    QStringLiteral("72"), QStringLiteral("-x"), pt(r.x()), QStringLiteral("-y"), pt(r.y()), QStringLiteral("-W"),
                    QString::number(qRound(r.width() * 72.0 / 25.4)), QStringLiteral("-H"),
                    QString::number(qRound(r.height() * 72.0 / 25.4)), pdf, QStringLiteral("-")})
        .trimmed();
}

// The whole text of one page, for checks where the place on the card does not matter.
QString PageText(const QString &pdf, int page)
{
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                 QString::number(page), pdf, QStringLiteral("-")});
}

QStringList PageSizes(const QString &pdf)
{
    // pdfinfo is asked for pages 1 to 20 only, so a longer file reports at most 20 sizes.
    const QString info = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                             QStringLiteral("20"), pdf});
    QStringList sizes;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("Page +\\d+ size: +(\\d+) x (\\d+)")).globalMatch(info);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Width less than height counts as portrait and anything else, a square too, as landscape;
        // an A4 sheet of 595 x 842 points reads portrait.
        sizes.append(m.captured(1).toInt() < m.captured(2).toInt() ? QStringLiteral("portrait") : QStringLiteral("landscape"));
    }
    return sizes;
}

// A scored current-year student of a grade with a BMI result and a total.
void AddScored(TDM &session, int id, const QString &name, const QString &sex, int grade, double total)
{
    // The class name is built from the grade, so grade 12 gives 12(1)班, the class that
    // classStudentsChecksAndOrder looks up.
    AddStudent(session, id, name, sex, grade, QStringLiteral("01"), QStringLiteral("%1(1)班").arg(grade));
    AddResult(session, id, 24, 100, QStringLiteral("01"), QStringLiteral("正常"), 16.5, 1);
    // Result 99 and the Stu_Main total carry the same value and code 02.
    AddResult(session, id, 99, total, QStringLiteral("02"), QStringLiteral("良好"), QVariant(), 99);
    SetTotal(session, id, total, QStringLiteral("02"), QStringLiteral("良好"));
}

} // namespace

// One test home serves the whole case. init clears the student tables and resets the print
// parameters before each test, so every test sees only the rows it adds.
class TCardPrintTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        FHome = std::make_unique<TTestHome>();
        // Kept so that tests needing the real preview window can restore it after printEntries
        // replaces ShowPrintPreview with a stub.
        FDefaultPreview = ShowPrintPreview;
    }
    void cleanupTestCase() { FHome.reset(); }
    void init()
    {
        ClearStudents(FHome->Dm);
        // Every test starts from PrintType 0, which the setup window shows as rbAll, with base
        // information and data on and PrintOver off.
        SetParam(FHome->Dm, QStringLiteral("PrintType"), QStringLiteral("0"));
        SetParam(FHome->Dm, QStringLiteral("PrintBaseInfo"), QStringLiteral("1"));
        SetParam(FHome->Dm, QStringLiteral("PrintData"), QStringLiteral("1"));
        SetParam(FHome->Dm, QStringLiteral("PrintOver"), QStringLiteral("0"));
        // noGradeRowNoCard moves ViewYear, so it is set back to the current year before each test.
        FHome->Dm.ViewYear = FHome->Dm.CurYear;
        // Clears the collected hints, so each test checks only its own.
        FHome->Dialogs.Reset();
    }

    void repeatedGradeShowsLatestYear();
    void unscoredYearGivesEmptyColumn();
    void graduation_data();
    void graduation();
    void cardTexts_data();
    void cardTexts();
    void standardScoreWithoutBonus();
    void girlsRowsShared();
    void mixedOrientationJob();
    void cardPdfTextIsFindable_data();
    void cardPdfTextIsFindable();
    void formModeWithoutBaseInfo();
    void formModeFillsOnlyTheViewedGrade();
    void noGradeRowNoCard();
    void classStudentsChecksAndOrder();
    void printEntries();
    void printSetupWindow();
    void previewPrintsToPdfWithoutAPrinter();
    void previewShowsEachPageInItsOrientation();
    void previewOfManyCardsCanBeCancelled();
    void renderStopsWhenCancelled();

private:
    std::function<void(QWidget *, bool, const TDrawJob &)> FDefaultPreview;
    std::unique_ptr<TTestHome> FHome;
    // All PDFs of the case are written here and removed with the directory when the case ends.
    QTemporaryDir FDir;
    // Writes the cards of ids, in their order, to one path; each call overwrites the previous
    // cards.pdf.
    QString Pdf(const QVector<int> &ids)
    {
        const QString path = FDir.filePath(QStringLiteral("cards.pdf"));
        TCardRun::WritePdf(FHome->Dm, path, TCardRun::CardsOf(FHome->Dm, ids));
        return path;
    }
};

// With two closed years at grade 11, TStuPrintInfo for grade 11 takes the later one: its class
// name and its single result 15.2, not 13.1.
void TCardPrintTest::repeatedGradeShowsLatestYear()
{
    // Grade 11 in 2023 and again in 2024, grade 12 now.
    AddHistoryYear(FHome->Dm, 1, QStringLiteral("王一"), QStringLiteral("男"), 2023, 11, QStringLiteral("01"), QStringLiteral("一年级(1)班"), 60);
    AddHistoryResult(FHome->Dm, 1, 2023, 24, 60, QStringLiteral("02"), QStringLiteral("低体重"), 13.1, 1);
    AddHistoryYear(FHome->Dm, 1, QStringLiteral("王一"), QStringLiteral("男"), 2024, 11, QStringLiteral("02"), QStringLiteral("一年级(2)班"), 70);
    AddHistoryResult(FHome->Dm, 1, 2024, 24, 100, QStringLiteral("01"), QStringLiteral("正常"), 15.2, 1);
    AddScored(FHome->Dm, 1, QStringLiteral("王一"), QStringLiteral("男"), 12, 80);

    const TStuPrintInfo info(FHome->Dm, 1, 11);
    QCOMPARE(info.GroupName, QStringLiteral("一年级(2)班"));
    QCOMPARE(info.Results.size(), 1);
    QCOMPARE(info.Results.first().ObjectValue.toDouble(), 15.2);

    const QString pdf = Pdf({1});
    const TCardLayout &layout = CardLayout(ckPrimary12);
    // On this layout the C1 fields show grade 11 and the C2 fields the current grade 12.
    QCOMPARE(TextAt(pdf, 1, layout, QStringLiteral("C1_24_V")), QStringLiteral("15.2"));
    QCOMPARE(TextAt(pdf, 1, layout, QStringLiteral("C2_24_V")), QStringLiteral("16.5"));
    // The base information of the rightmost column with data.
    QCOMPARE(TextAt(pdf, 1, layout, QStringLiteral("GroupName")), QStringLiteral("12(1)班"));
    // The school name comes from the test home, not from any row written by this test.
    QCOMPARE(TextAt(pdf, 1, layout, QStringLiteral("lbSchoolName")), QStringLiteral("示例学校"));
}

void TCardPrintTest::cardPdfTextIsFindable_data()
{
    // Runs once on a grade 12 card and once on a grade 21 card, the two layouts named in the rows.
    QTest::addColumn<int>("grade");
    QTest::newRow("primary, portrait") << 12;
    QTest::newRow("junior, landscape") << 21;
}

void TCardPrintTest::cardPdfTextIsFindable()
{
    // Every text is text a PDF reader finds as typed, read back without any normalisation: the
    // student number (letters and digits), a name and captions whose characters a CJK font
    // shares with radical forms (文, 生, 民), and the scores.
    QFETCH(int, grade);
    AddStudent(FHome->Dm, 5, QStringLiteral("马文生"), QStringLiteral("男"), grade, QStringLiteral("01"), QStringLiteral("1班"),
               QStringLiteral("G110101201409010012"));
    AddResult(FHome->Dm, 5, 24, 100, QStringLiteral("01"), QStringLiteral("正常"), 16.5, 1);
    AddResult(FHome->Dm, 5, 99, 86.5, QStringLiteral("02"), QStringLiteral("良好"), QVariant(), 99);
    SetTotal(FHome->Dm, 5, 86.5, QStringLiteral("02"), QStringLiteral("良好"));
    const QString pdf = Pdf({5});
    // Calls pdftotext directly rather than through RunTool, whose NFKC step would turn radical
    // forms back into ideographs and let this check pass even when the PDF holds radicals.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString &expected : {QStringLiteral("G110101201409010012"), QStringLiteral("马文生"), QStringLiteral("国家学生体质健康标准登记卡"),
                                    QStringLiteral("民"), QStringLiteral("出生日期"), QStringLiteral("16.5"), QStringLiteral("86.5"),
                                    QStringLiteral("良好")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + text.left(400)));
}

void TCardPrintTest::unscoredYearGivesEmptyColumn()
{
    // A history total of -1 marks the closed year as unscored, so its stored result is left out of
    // Results and the whole C1 column prints empty.
    AddHistoryYear(FHome->Dm, 2, QStringLiteral("李二"), QStringLiteral("女"), 2024, 11, QStringLiteral("01"), QStringLiteral("一年级(1)班"), -1);
    AddHistoryResult(FHome->Dm, 2, 2024, 24, 100, QStringLiteral("01"), QStringLiteral("正常"), 15.2, 1);
    AddScored(FHome->Dm, 2, QStringLiteral("李二"), QStringLiteral("女"), 12, 80);
    QVERIFY(TStuPrintInfo(FHome->Dm, 2, 11).Results.isEmpty());
    const QString pdf = Pdf({2});
    QCOMPARE(TextAt(pdf, 1, CardLayout(ckPrimary12), QStringLiteral("C1_24_V")), QString());
    QCOMPARE(TextAt(pdf, 1, CardLayout(ckPrimary12), QStringLiteral("C1_99_N")), QString());
    // The current column still shows the total 80 written by AddScored.
    QCOMPARE(TextAt(pdf, 1, CardLayout(ckPrimary12), QStringLiteral("C2_99_N")), QStringLiteral("80"));
}

void TCardPrintTest::graduation_data()
{
    QTest::addColumn<QString>("printOver");
    QTest::addColumn<QVector<double>>("earlier");
    QTest::addColumn<double>("final");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("level");
    // The level follows the unrounded total: 89.96 prints as 90 but keeps the level of a total
    // below 90, while exactly 90 gives 优秀. With PrintOver 0 both texts are empty.
    QTest::newRow("no earlier years") << "1" << QVector<double>{} << 88.0 << "88" << "良好";
    QTest::newRow("70, 81 then 90") << "1" << QVector<double>{70, 81} << 90.0 << "82.5" << "良好";
    QTest::newRow("89.96 shows 90, level of 89") << "1" << QVector<double>{} << 89.96 << "90" << "良好";
    QTest::newRow("exactly 90") << "1" << QVector<double>{} << 90.0 << "90" << "优秀";
    QTest::newRow("PrintOver off") << "0" << QVector<double>{70, 81} << 90.0 << "" << "";
}

void TCardPrintTest::graduation()
{
    QFETCH(QString, printOver);
    QFETCH(QVector<double>, earlier);
    QFETCH(double, final);
    SetParam(FHome->Dm, QStringLiteral("PrintOver"), printOver);
    int year = 2022;
    // Each earlier total becomes one closed year with a result 99 of that total, starting at grade
    // 12 and going up one grade per year.
    for (double total : earlier) {
        AddHistoryYear(FHome->Dm, 3, QStringLiteral("张三"), QStringLiteral("男"), year, 12 + year - 2022, QStringLiteral("01"), QStringLiteral("班"), total);
        AddHistoryResult(FHome->Dm, 3, year, 99, total, QStringLiteral("03"), QStringLiteral("及格"), QVariant(), 99);
        ++year;
    }
    // The current grade 16 prints on the ckPrimary56 layout, whose OverValue and OverText fields
    // are read below.
    AddScored(FHome->Dm, 3, QStringLiteral("张三"), QStringLiteral("男"), 16, final);
    // Value and level are checked twice: as GraduationResult returns them and as printed on the
    // card.
    const QPair<QString, QString> over = GraduationResult(FHome->Dm, 3);
    QTEST(over.first, "value");
    QTEST(over.second, "level");
    const QString pdf = Pdf({3});
    QTEST(TextAt(pdf, 1, CardLayout(ckPrimary56), QStringLiteral("OverValue")), "value");
    QTEST(TextAt(pdf, 1, CardLayout(ckPrimary56), QStringLiteral("OverText")), "level");
}

void TCardPrintTest::cardTexts_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // Times in seconds print as minutes'seconds" with two-digit seconds, so 65 gives 1'05". Item 5
    // prints one decimal (9.25 gives 9.3), a whole number prints without decimals, and an invalid
    // QVariant gives an empty text.
    QTest::newRow("1000 m 225 s") << 11 << QVariant(225.0) << "3'45\"";
    QTest::newRow("800 m 200 s") << 10 << QVariant(200.0) << "3'20\"";
    QTest::newRow("shuttle 65 s") << 9 << QVariant(65.0) << "1'05\"";
    QTest::newRow("50 m 9.25") << 5 << QVariant(9.25) << "9.3";
    QTest::newRow("whole number") << 4 << QVariant(2100.0) << "2100";
    QTest::newRow("missing") << 5 << QVariant() << "";
}

void TCardPrintTest::cardTexts()
{
    QFETCH(int, item);
    QFETCH(QVariant, value);
    // CardValueText needs no database, so this test writes no rows.
    QTEST(CardValueText(item, value), "text");
}

void TCardPrintTest::standardScoreWithoutBonus()
{
    AddScored(FHome->Dm, 4, QStringLiteral("赵四"), QStringLiteral("男"), 12, 92.5);
    // Result 18 carries AddValue 10 and AddNum 2.5, with objectType 10.
    AddResult(FHome->Dm, 4, 18, 100, QStringLiteral("01"), QStringLiteral("优秀"), 170, 10, 10, 2.5);
    const QString pdf = Pdf({4});
    const TCardLayout &layout = CardLayout(ckPrimary12);
    // The standard score leaves the bonus out: the total 92.5 minus AddNum 2.5 gives 90, while
    // C2_99_N keeps the full 92.5.
    QCOMPARE(TextAt(pdf, 1, layout, QStringLiteral("C2_TmpTotal")), QStringLiteral("90"));
    QCOMPARE(TextAt(pdf, 1, layout, QStringLiteral("C2_99_N")), QStringLiteral("92.5"));
    QCOMPARE(TextAt(pdf, 1, layout, QStringLiteral("C2_Add_18_V")), QStringLiteral("10"));
    QCOMPARE(TextAt(pdf, 1, layout, QStringLiteral("C2_Add_18_N")), QStringLiteral("2.5"));
}

void TCardPrintTest::girlsRowsShared()
{
    // Grade 22 prints on the ckJunior layout and grade 14 below on ckPrimary34; pages follow the
    // order of ids.
    AddScored(FHome->Dm, 5, QStringLiteral("孙五"), QStringLiteral("女"), 22, 80);
    AddResult(FHome->Dm, 5, 10, 70, QStringLiteral("03"), QStringLiteral("及格"), 225, 16);
    AddResult(FHome->Dm, 5, 12, 90, QStringLiteral("01"), QStringLiteral("优秀"), 48, 11);
    AddScored(FHome->Dm, 6, QStringLiteral("周六"), QStringLiteral("女"), 14, 80);
    AddResult(FHome->Dm, 6, 12, 90, QStringLiteral("01"), QStringLiteral("优秀"), 40, 11);
    const QString pdf = Pdf({5, 6});
    const TCardLayout &middle = CardLayout(ckJunior);
    // On the junior card, result 10 fills the row tagged 11 and result 12 the row tagged 14, and
    // 225 s prints as 3'45".
    QCOMPARE(TextAt(pdf, 1, middle, QStringLiteral("C2_11_V")), QStringLiteral("3'45\""));
    QCOMPARE(TextAt(pdf, 1, middle, QStringLiteral("C2_11_T")), QStringLiteral("及格"));
    QCOMPARE(TextAt(pdf, 1, middle, QStringLiteral("C2_14_V")), QStringLiteral("48"));
    // Grades 3 to 6 keep the sit-ups in their own row.
    QCOMPARE(TextAt(pdf, 2, CardLayout(ckPrimary34), QStringLiteral("C2_12_V")), QStringLiteral("40"));
}

void TCardPrintTest::mixedOrientationJob()
{
    AddScored(FHome->Dm, 7, QStringLiteral("吴七"), QStringLiteral("男"), 12, 80);
    AddScored(FHome->Dm, 8, QStringLiteral("郑八"), QStringLiteral("男"), 22, 80);
    // CardsOf keeps the order of ids, with one card per scored student.
    const QVector<TCardPage> cards = TCardRun::CardsOf(FHome->Dm, {7, 8});
    QCOMPARE(cards.size(), 2);
    QCOMPARE(int(cards.at(0).Kind), int(ckPrimary12));
    QCOMPARE(int(cards.at(1).Kind), int(ckJunior));
    // With one junior card in the job JobLandscape is true, yet each PDF page keeps the
    // orientation of its own card.
    QVERIFY(TCardRun::JobLandscape(cards));
    QCOMPARE(PageSizes(Pdf({7, 8})), (QStringList{QStringLiteral("portrait"), QStringLiteral("landscape")}));
}

void TCardPrintTest::formModeWithoutBaseInfo()
{
    AddScored(FHome->Dm, 9, QStringLiteral("钱九"), QStringLiteral("男"), 12, 80);
    // Form mode (PrintType 1) without base information prints data only: no name, school, title or
    // yyyy-mm-dd date, but the value 16.5 and the level do appear.
    SetParam(FHome->Dm, QStringLiteral("PrintType"), QStringLiteral("1"));
    SetParam(FHome->Dm, QStringLiteral("PrintBaseInfo"), QStringLiteral("0"));
    const QString text = PageText(Pdf({9}), 1);
    QVERIFY2(!text.contains(QStringLiteral("钱九")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("示例学校")));
    QVERIFY(!text.contains(QStringLiteral("登记卡")));
    QVERIFY(!text.contains(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\d"))));
    QVERIFY(text.contains(QStringLiteral("16.5")));
    QVERIFY(text.contains(QStringLiteral("良好")));
}

void TCardPrintTest::formModeFillsOnlyTheViewedGrade()
{
    // In form mode only the viewed grade is filled: the grade 11 history is in the database, yet
    // C1 stays empty. The name still prints because init left PrintBaseInfo at 1.
    AddHistoryYear(FHome->Dm, 10, QStringLiteral("冯十"), QStringLiteral("男"), 2024, 11, QStringLiteral("01"), QStringLiteral("一年级(1)班"), 70);
    AddHistoryResult(FHome->Dm, 10, 2024, 24, 100, QStringLiteral("01"), QStringLiteral("正常"), 15.2, 1);
    AddScored(FHome->Dm, 10, QStringLiteral("冯十"), QStringLiteral("男"), 12, 80);
    SetParam(FHome->Dm, QStringLiteral("PrintType"), QStringLiteral("1"));
    const QString pdf = Pdf({10});
    QCOMPARE(TextAt(pdf, 1, CardLayout(ckPrimary12), QStringLiteral("C1_24_V")), QString());
    QCOMPARE(TextAt(pdf, 1, CardLayout(ckPrimary12), QStringLiteral("C2_24_V")), QStringLiteral("16.5"));
    QCOMPARE(TextAt(pdf, 1, CardLayout(ckPrimary12), QStringLiteral("Name")), QStringLiteral("冯十"));
}

void TCardPrintTest::noGradeRowNoCard()
{
    AddScored(FHome->Dm, 11, QStringLiteral("陈十一"), QStringLiteral("男"), 12, 80);
    AddHistoryYear(FHome->Dm, 12, QStringLiteral("褚十二"), QStringLiteral("男"), 2024, 33, QStringLiteral("01"), QStringLiteral("高三(1)班"), 70);
    // Viewing the year of the history row, student 11 has no row in that year and gets no card,
    // while student 12 gets one ckSenior card.
    FHome->Dm.ViewYear = 2024;
    const QVector<TCardPage> cards = TCardRun::CardsOf(FHome->Dm, {11, 12});
    QCOMPARE(cards.size(), 1);
    QCOMPARE(cards.first().Stu_ID, 12);
    QCOMPARE(int(cards.first().Kind), int(ckSenior));
    // The senior card keeps the junior tags and shows its own title.
    const QString text = PageText(Pdf({12}), 1);
    QVERIFY(text.contains(QStringLiteral("国家学生体质健康标准登记卡(高中)")));
    QVERIFY(text.contains(QStringLiteral("高三")));
}

void TCardPrintTest::classStudentsChecksAndOrder()
{
    AddScored(FHome->Dm, 13, QStringLiteral("乙"), QStringLiteral("男"), 12, 80);
    AddScored(FHome->Dm, 14, QStringLiteral("甲"), QStringLiteral("男"), 12, 70);
    QString refusal;
    // The order string goes into the class query with its trailing space; ascending totals 70 then
    // 80 give ids 14, 13.
    QCOMPARE(TCardRun::ClassStudents(FHome->Dm, 12, QStringLiteral("12(1)班"), QStringLiteral("TotalNum Asc "), &refusal),
             (QVector<int>{14, 13}));
    QCOMPARE(TCardRun::ClassStudents(FHome->Dm, 12, QStringLiteral("12(1)班"), QStringLiteral("TotalNum Desc "), &refusal),
             (QVector<int>{13, 14}));
    // The grade column is not a column of the statement: no order, but the class prints.
    QCOMPARE(TCardRun::ClassStudents(FHome->Dm, 12, QStringLiteral("12(1)班"), QStringLiteral("ClassName Asc "), &refusal).size(), 2);
    QVERIFY(refusal.isEmpty());
    // Student 15 has no total (TotalNum -1), so the class is refused as a whole: the list is empty
    // and the refusal names student number S15.
    AddStudent(FHome->Dm, 15, QStringLiteral("丙"), QStringLiteral("男"), 12, QStringLiteral("01"), QStringLiteral("12(1)班"), QStringLiteral("S15"));
    QVERIFY(TCardRun::ClassStudents(FHome->Dm, 12, QStringLiteral("12(1)班"), QString(), &refusal).isEmpty());
    QCOMPARE(refusal, QStringLiteral("学籍号为 S15 的学生在当前学年中未评分，不能打印。"));
    // CheckSelected refuses a selection that holds any unscored student and returns an empty
    // string when all are scored.
    QCOMPARE(TCardRun::CheckSelected(FHome->Dm, {13, 15}), NotScoredMessage);
    QCOMPARE(TCardRun::CheckSelected(FHome->Dm, {13, 14}), QString());
}

void TCardPrintTest::printEntries()
{
    AddScored(FHome->Dm, 16, QStringLiteral("卫十六"), QStringLiteral("男"), 12, 80);
    AddStudent(FHome->Dm, 17, QStringLiteral("蒋十七"), QStringLiteral("男"), 12, QStringLiteral("01"), QStringLiteral("12(1)班"));
    int previews = 0;
    bool landscape = true;
    const QString path = FDir.filePath(QStringLiteral("preview.pdf"));
    // Both globals are swapped for stubs. The stub preview draws the job into preview.pdf at once
    // instead of opening a window, counts its calls and keeps the orientation flag.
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
    RunPrintCards(FHome->Dm, nullptr, {16});
    // No hint is shown either: a missing printer is not reported before the preview.
    QVERIFY(FHome->Dialogs.Hints.isEmpty());
    QCOMPARE(previews, 1);
    previews = 0;

    PrinterInstalled = [] { return true; };
    FHome->Dialogs.Reset();
    // Unscored student 17 in the selection stops the run before any preview, with one
    // NotScoredMessage hint.
    RunPrintCards(FHome->Dm, nullptr, {16, 17});
    QCOMPARE(FHome->Dialogs.Hints, QStringList{NotScoredMessage});
    QCOMPARE(previews, 0);
    FHome->Dialogs.Reset();
    RunPrintCards(FHome->Dm, nullptr, {16});
    QCOMPARE(previews, 1);
    // A single grade 12 card gives a portrait job.
    QVERIFY(!landscape);
    QVERIFY(PageText(path, 1).contains(QStringLiteral("卫十六")));
    // The class holds unscored student 17, so the class print is refused: previews stays 1 and the
    // hint names the default student number G00000017.
    RunPrintClassCards(FHome->Dm, nullptr, 12, QStringLiteral("12(1)班"), QString());
    QCOMPARE(previews, 1);
    QVERIFY(FHome->Dialogs.Hints.last().startsWith(QStringLiteral("学籍号为 G00000017 ")));
}

void TCardPrintTest::printSetupWindow()
{
    // The window reads the parameters set by init: PrintType 0 checks rbAll and disables both
    // check boxes.
    TfmPrintSetup w(FHome->Dm);
    w.show();
    QVERIFY(w.rbAll->isChecked());
    QVERIFY(!w.chbBaseInfo->isEnabled() && !w.chbGrade->isEnabled());
    w.rbData->click();
    QVERIFY(w.chbBaseInfo->isEnabled() && w.chbGrade->isEnabled());
    w.chbBaseInfo->setChecked(false);
    w.chbGrade->setChecked(false);
    // With both boxes cleared, OK is refused with a hint and the window stays open.
    QTest::mouseClick(w.btnOK, Qt::LeftButton);
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("格式卡打印时，基本信息或成绩及得分，必须至少选择其一！")});
    QVERIFY(w.isVisible());
    w.chbGrade->setChecked(true);
    w.chbOver->setChecked(true);
    QTest::mouseClick(w.btnOK, Qt::LeftButton);
    // Accepting saves the choices, and TPrintParams::Load reads them back from the database as
    // form mode, data and graduation result, without base information.
    QCOMPARE(w.result(), int(QDialog::Accepted));
    const TPrintParams params = TPrintParams::Load(FHome->Dm);
    QVERIFY(params.FormMode && !params.BaseInfo && params.Data && params.Over);

    // A new window shows the saved choices; switching back to rbAll clears and disables chbGrade.
    TfmPrintSetup again(FHome->Dm);
    again.show();
    QVERIFY(again.rbData->isChecked() && again.chbGrade->isChecked() && !again.chbBaseInfo->isChecked());
    again.rbAll->click();
    QVERIFY(!again.chbGrade->isChecked() && !again.chbGrade->isEnabled());
}

void TCardPrintTest::previewPrintsToPdfWithoutAPrinter()
{
    AddScored(FHome->Dm, 21, QStringLiteral("韩二一"), QStringLiteral("男"), 12, 80);
    AddScored(FHome->Dm, 22, QStringLiteral("杨二二"), QStringLiteral("女"), 12, 75);
    // Uses the real preview window, with no printer installed and the PDF file name answered by a
    // stub.
    ShowPrintPreview = FDefaultPreview;
    PrinterInstalled = [] { return false; };
    const QString path = FDir.filePath(QStringLiteral("无打印机.pdf"));
    AskPdfFileName = [&path](QWidget *) { return path; };
    int pages = 0;
    QStringList hintsInPreview;
    // OnNextModal runs this handler when the next modal window opens, before RunPrintCards
    // returns.
    OnNextModal([&](QWidget *window) {
        auto *preview = qobject_cast<TfmPrintPreview *>(window);
        QVERIFY(preview);
        pages = preview->PageCount();
        // A physical printer is what needs installing; the PDF file does not.
        preview->findChild<QPushButton *>(QStringLiteral("btnPrint"))->click();
        // Hints are copied before the PDF click, so only the print button's hint is counted here.
        hintsInPreview = FHome->Dialogs.Hints;
        preview->findChild<QPushButton *>(QStringLiteral("btnPdf"))->click();
    });
    RunPrintCards(FHome->Dm, nullptr, {21, 22});
    // Restored before the checks, which return early on failure and would otherwise leave the stub
    // in place for later tests.
    PrinterInstalled = [] { return true; };
    QCOMPARE(pages, 2);
    QCOMPARE(hintsInPreview.size(), 1);
    QVERIFY(hintsInPreview.first().startsWith(NoPrinterMessage));
    // The saved hint shows the path with native separators.
    QCOMPARE(FHome->Dialogs.Hints.last(), QStringLiteral("已保存为PDF文件：") + QDir::toNativeSeparators(path));
    QVERIFY(PageText(path, 1).contains(QStringLiteral("韩二一")));
    QVERIFY(PageText(path, 2).contains(QStringLiteral("杨二二")));
}

void TCardPrintTest::previewShowsEachPageInItsOrientation()
{
    // Primary cards are portrait, a 初中 card landscape: the preview shows each page as it
    // prints, whatever the orientation of the job's last card.
    AddScored(FHome->Dm, 31, QStringLiteral("周三一"), QStringLiteral("男"), 12, 80);
    AddScored(FHome->Dm, 32, QStringLiteral("吴三二"), QStringLiteral("男"), 22, 80);
    AddScored(FHome->Dm, 33, QStringLiteral("郑三三"), QStringLiteral("女"), 12, 80);
    ShowPrintPreview = FDefaultPreview;
    QStringList orientations;
    // 297 x 210 mm gives 1188 x 840 pixels.
    QImage landscapePage(297 * 4, 210 * 4, QImage::Format_RGB32);   // 4 pixels a millimetre
    QString pageLine;
    OnNextModal([&](QWidget *window) {
        auto *preview = qobject_cast<TfmPrintPreview *>(window);
        QVERIFY(preview);
        auto *view = preview->findChild<TPageView *>(QStringLiteral("ppPreview"));
        QVERIFY(view);
        // Records each page's own layout, one entry per card.
        for (int page = 1; page <= view->PageCount(); ++page)
            orientations.append(view->LayoutOf(page).orientation() == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                                                              : QStringLiteral("portrait"));
        landscapePage.fill(Qt::white);
        QPainter painter(&landscapePage);
        // Page 2, the junior card, is drawn into the landscape image for the ink count below.
        view->RenderPage(2, painter, QRectF(landscapePage.rect()));
        painter.end();
        preview->showNormal();
        preview->resize(1366, 768);
        // Moving to page 2 of 3 sets the page label that is checked after the run.
        preview->findChild<QPushButton *>(QStringLiteral("btnNext"))->click();
        pageLine = preview->findChild<QLabel *>(QStringLiteral("lblPage"))->text();
        // Screenshots are saved only when the environment variable names a directory; otherwise
        // nothing is written.
        const QString dir = qEnvironmentVariable("QUELLARY_GRAB_DIR");
        if (!dir.isEmpty()) {
            preview->grab().save(dir + QStringLiteral("/print-preview-mixed.png"));
            preview->findChild<QPushButton *>(QStringLiteral("btnFitWidth"))->click();
            preview->grab().save(dir + QStringLiteral("/print-preview-mixed-width.png"));
        }
        // Closing with reject ends the modal run, so RunPrintCards returns.
        preview->reject();
    });
    RunPrintCards(FHome->Dm, nullptr, {31, 32, 33});
    QCOMPARE(orientations, (QStringList{QStringLiteral("portrait"), QStringLiteral("landscape"), QStringLiteral("portrait")}));
    QCOMPARE(pageLine, QStringLiteral("第 2 / 3 页"));
    // The landscape card is drawn whole: its ruling reaches beyond where a portrait sheet (210 mm)
    // would have cut it.
    int inkBeyondPortrait = 0;
    // Pixel columns 920 to 1119, that is 230 to 280 mm, lie past a portrait width of 210 mm. Every
    // second row is sampled, and more than 200 dark pixels (gray below 128) there show the card
    // was not clipped.
    for (int x = 230 * 4; x < 280 * 4; ++x)
        for (int y = 0; y < landscapePage.height(); y += 2)
            inkBeyondPortrait += qGray(landscapePage.pixel(x, y)) < 128 ? 1 : 0;
    QVERIFY2(inkBeyondPortrait > 200, qPrintable(QString::number(inkBeyondPortrait)));
}

void TCardPrintTest::previewOfManyCardsCanBeCancelled()
{
    QVector<int> ids;
    // Thirty cards keep the drawing busy long enough for the timer to fire while it runs.
    for (int id = 100; id < 130; ++id) {
        AddScored(FHome->Dm, id, QStringLiteral("学生%1").arg(id), QStringLiteral("男"), 12, 70);
        ids.append(id);
    }
    ShowPrintPreview = FDefaultPreview;
    // While the pages are drawn the window takes clicks: its bar moves and 取消 stops it.
    bool barShown = false;
    int valueAtCancel = -1;
    // Created without a parent, so it is deleted by hand after the run.
    auto *canceller = new QTimer;
    QObject::connect(canceller, &QTimer::timeout, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *preview = qobject_cast<TfmPrintPreview *>(window);
            auto *cancel = preview ? preview->findChild<QPushButton *>(QStringLiteral("btnCancelDrawing")) : nullptr;
            // Only a visible cancel button means drawing is under way; the bar's state is read
            // before the click.
            if (cancel && cancel->isVisible()) {
                barShown = preview->findChild<QProgressBar *>(QStringLiteral("pbDrawing"))->isVisible();
                valueAtCancel = preview->findChild<QProgressBar *>(QStringLiteral("pbDrawing"))->value();
                // Stopped first, so the button is clicked just once.
                canceller->stop();
                cancel->click();
            }
        }
    });
    // A zero interval fires whenever the event loop that the preview runs while drawing is free.
    canceller->start(0);
    RunPrintCards(FHome->Dm, nullptr, ids);
    delete canceller;
    QVERIFY(barShown);
    // A value below 100 shows that the drawing was stopped before it completed.
    QVERIFY(valueAtCancel >= 0 && valueAtCancel < 100);
    // The window closed; nothing is open afterwards.
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TfmPrintPreview *>(window) || !window->isVisible());
}

namespace {
// Cancels after a number of steps.
class TCancelAfter final : public TProgress {
public:
    explicit TCancelAfter(int steps) : FLeft(steps) {}
    void Start(int parts) override { Parts = parts; }
    void Step() override { --FLeft; ++Steps; }
    void SetPercent(int) override {}
    void Finish() override {}
    // With steps 3 this is false after two steps and true after the third.
    bool Cancelled() const override { return FLeft <= 0; }
    int Parts = 0;
    int Steps = 0;

private:
    int FLeft;
};
} // namespace

void TCardPrintTest::renderStopsWhenCancelled()
{
    QVector<int> ids;
    for (int id = 200; id < 210; ++id) {
        AddScored(FHome->Dm, id, QStringLiteral("学生%1").arg(id), QStringLiteral("女"), 12, 70);
        ids.append(id);
    }
    const QVector<TCardPage> cards = TCardRun::CardsOf(FHome->Dm, ids);
    // Ten cards never reach an allowance of 100 steps, so the file is written whole, with one part
    // and one step per card.
    TCancelAfter whole(100);
    const QString complete = FDir.filePath(QStringLiteral("全部.pdf"));
    TCardRun::WritePdf(FHome->Dm, complete, cards, whole);
    QCOMPARE(whole.Parts, 10);
    QCOMPARE(whole.Steps, 10);
    QCOMPARE(PageSizes(complete).size(), 10);
    // Stopped after three cards: no file is left.
    TCancelAfter three(3);
    const QString stopped = FDir.filePath(QStringLiteral("取消.pdf"));
    // Cancelled turns true on the third step; WritePdf then throws EFileError, takes no further
    // step and leaves no file at the path.
    QVERIFY_THROWS_EXCEPTION(EFileError, TCardRun::WritePdf(FHome->Dm, stopped, cards, three));
    QCOMPARE(three.Steps, 3);
    QVERIFY(!QFileInfo::exists(stopped));
}

QTEST_MAIN(TCardPrintTest)
#include "tst_cardprint.moc"
