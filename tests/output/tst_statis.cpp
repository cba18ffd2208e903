// Statistics: counts and shares of the overall levels by school, grade and class, current and
// closed years; the window's checks and figures; the printed pages read back with pdftotext;
// quellary-cli stats.

#include "TStudentRows.h"
#include "support/TTestHome.h"

#include "core/utTransaction.h"
#include "output/ui/utPagePreview.h"
#include "output/ui/utPrintPreview.h"
#include "output/ui/utStatis.h"
#include "output/ui/utStatisPrint.h"
#include "output/utStatis.h"

#include <QChart>
#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QPieSeries>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

using namespace TStudentRows;

namespace {
// Level codes in order: Count(0) to Count(3) follow this order, and Count(4) counts students who
// have no level.
const QStringList Levels = {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04")};

// 200 students of grade 21: 30 excellent, 50 good, 60 pass, 20 fail, 40 not scored; class
// (1) holds the first 100.
void AddSchool(TDM &session)
{
    // All rows go in under one transaction, which is committed only after the last history student
    // has been added.
    TTransaction transaction(session.ADOConn);
    AddClass(session, 21, QStringLiteral("01"), QStringLiteral("初一(1)班"), 2025);
    AddClass(session, 21, QStringLiteral("02"), QStringLiteral("初一(2)班"), 2025);
    // Grade 22 gets a class but no student. counts_data, printPages and the window test use it as
    // the empty grade.
    AddClass(session, 22, QStringLiteral("01"), QStringLiteral("初二(1)班"), 2025);
    // These are cumulative upper bounds. Student i below 30 gets level 0 with score 90, 30 to 79
    // get level 1 with 80, 80 to 139 get level 2 with 70, 140 to 159 get level 3 with 60, and 160
    // to 199 get no total, giving 30, 50, 60, 20 and 40.
    const int bounds[] = {30, 80, 140, 160};
    for (int i = 0; i < 200; ++i) {
        // Students 0 to 99 go to class 01 and the rest to class 02. Class (2) thus gets students
        // 100 to 139 at level 2, 140 to 159 at level 3 and 160 to 199 unscored, the 40, 20 and 40
        // that the class row of counts_data expects.
        const bool first = i < 100;
        AddStudent(session, i + 1, QStringLiteral("学生%1").arg(i), QStringLiteral("男"), 21, first ? QStringLiteral("01") : QStringLiteral("02"),
                   first ? QStringLiteral("初一(1)班") : QStringLiteral("初一(2)班"));
        for (int level = 0; level < 4; ++level)
            if (i < bounds[level]) {
                SetTotal(session, i + 1, 90 - level * 10, Levels.at(level), QStringLiteral("x"));
                // Stops at the first bound above i, so each student receives exactly one total
                // rather than one for every higher bound.
                break;
            }
    }
    // A closed year: 4 students of grade 11, one excellent.
    for (int i = 0; i < 4; ++i)
        AddHistoryYear(session, 1000 + i, QStringLiteral("旧%1").arg(i), QStringLiteral("女"), 2024, 11, QStringLiteral("01"),
                       QStringLiteral("一年级(1)班"), i == 0 ? 95 : -1, i == 0 ? QStringLiteral("01") : QString());
    transaction.Commit();
}
} // namespace

class TStatisTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        FHome = std::make_unique<TTestHome>();
        // ClearStudents runs first so that the counts below see only the students AddSchool adds.
        ClearStudents(FHome->Dm);
        AddSchool(FHome->Dm);
    }
    void cleanupTestCase() { FHome.reset(); }
    void init()
    {
        // historyYear moves ViewYear to the closed year 2024. Putting it back before every test
        // keeps the other counts on the current year, and resetting the recorded hints lets each
        // test compare only its own.
        FHome->Dm.ViewYear = FHome->Dm.CurYear;
        FHome->Dialogs.Reset();
    }

    void counts_data();
    void counts();
    void historyYear();
    void printPages();
    void windowChecksAndFigures();
    void commandLine();

private:
    std::unique_ptr<TTestHome> FHome;
    QTemporaryDir FDir;
};

// Each row gives the scope kind, grade and class name, then the expected total and five counts.
// The empty grade row checks that a grade with a class but no students yields zero everywhere.
void TStatisTest::counts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("grade");
    QTest::addColumn<QString>("group");
    QTest::addColumn<double>("total");
    QTest::addColumn<QVector<double>>("groups");
    QTest::newRow("school") << int(TStatisScope::School) << 0 << "" << 200.0 << QVector<double>{30, 50, 60, 20, 40};
    QTest::newRow("grade") << int(TStatisScope::Grade) << 21 << "" << 200.0 << QVector<double>{30, 50, 60, 20, 40};
    QTest::newRow("class") << int(TStatisScope::Class) << 21 << "初一(2)班" << 100.0 << QVector<double>{0, 0, 40, 20, 40};
    QTest::newRow("empty grade") << int(TStatisScope::Grade) << 22 << "" << 0.0 << QVector<double>{0, 0, 0, 0, 0};
}

void TStatisTest::counts()
{
    QFETCH(int, kind);
    QFETCH(int, grade);
    QFETCH(QString, group);
    QFETCH(double, total);
    QFETCH(QVector<double>, groups);
    // The school scope is the default TStatisScope. The row's int is compared with the enum values
    // to pick the class, grade or school scope.
    const TStatisScope scope = kind == TStatisScope::Class ? TStatis::ClassScope(FHome->Dm, grade, group)
                               : kind == TStatisScope::Grade ? TStatis::GradeScope(FHome->Dm, grade)
                                                             : TStatisScope();
    const TStatisResult result = TStatis::Count(FHome->Dm, scope);
    QCOMPARE(result.Total, total);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(result.Count(i), groups.at(i));
    // Only the school row checks the text forms: 30 of 200 students prints as 30, and the share 30
    // / 200 = 0.15 prints as 15.00% with two decimals.
    if (kind == TStatisScope::School) {
        QCOMPARE(StatisCountText(result.Count(0)), QStringLiteral("30"));
        QCOMPARE(StatisShareText(result.Share(0)), QStringLiteral("15.00%"));
    }
}

void TStatisTest::historyYear()
{
    // In the closed year, the one student with a level is Count(0). The three stored with -1 and
    // no level fall into Count(4), so 1 / 4 gives 25.00%.
    FHome->Dm.ViewYear = 2024;
    const TStatisResult result = TStatis::Count(FHome->Dm, TStatisScope());
    QCOMPARE(result.Total, 4.0);
    QCOMPARE(result.Count(0), 1.0);
    QCOMPARE(result.Count(4), 3.0);
    QCOMPARE(StatisShareText(result.Share(0)), QStringLiteral("25.00%"));
}

void TStatisTest::printPages()
{
    // Grade pages: one per grade with students (grade 22 has a class but no student).
    const QVector<TStatisPage> grades = StatisPages(FHome->Dm, TStatisScope::Grade);
    QCOMPARE(grades.size(), 1);
    QCOMPARE(grades.first().ScopeText, QStringLiteral("年级：初一"));
    const QVector<TStatisPage> classes = StatisPages(FHome->Dm, TStatisScope::Class);
    QCOMPARE(classes.size(), 2);
    // Classes come in order, so index 1 is class (2). Grade and class are joined by the run of
    // spaces shown.
    QCOMPARE(classes.at(1).ScopeText, QStringLiteral("年级：初一       班级：初一(2)班"));

    const QString path = FDir.filePath(QStringLiteral("statis.pdf"));
    // The pages are rendered into a PDF and read back with pdftotext, which must be on the path.
    // -layout keeps table rows on lines, and - sends the text to standard output.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    RenderStatisPages(printer, classes);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    text.waitForFinished();
    // NFKC normalization folds compatibility characters from the text extraction into their
    // ordinary forms, so the plain string comparisons below can match.
    const QString pages = QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    QCOMPARE(pages.count(QStringLiteral("评分等级比例表")), 4);   // title and chart title on each page
    // 30.00% can only come from class (1), where 30 of its 100 students have the first level. On
    // failure the whole extracted text is printed.
    QVERIFY2(pages.contains(QStringLiteral("30.00%")), qPrintable(pages));
    QVERIFY(pages.contains(QStringLiteral("初一(2)班")));
    // pdftotext ends each page with a form feed, so two form feeds mean exactly the two class
    // pages.
    QCOMPARE(pages.count(QLatin1Char('\f')), 2);
}

void TStatisTest::windowChecksAndFigures()
{
    TfmStatis w(FHome->Dm);
    w.show();
    QVERIFY(w.rbSchool->isChecked() && !w.cbxClassName1->isEnabled() && !w.cbxGroupName->isEnabled());
    QCOMPARE(w.cbxClassName1->count(), 2);   // the grades of the user's class rights
    w.btnSearch->click();
    // The figures are the school ones from AddSchool: 200 in all, 30 at the first level with
    // 15.00%, and 40 unscored with 40 / 200 = 20.00%.
    QCOMPARE(w.edtTotal->text(), QStringLiteral("200"));
    QCOMPARE(w.edtTotal1->text(), QStringLiteral("30"));
    QCOMPARE(w.edtRate1->text(), QStringLiteral("15.00%"));
    QCOMPARE(w.edtNotTotal->text(), QStringLiteral("40"));
    QCOMPARE(w.edtNotRate->text(), QStringLiteral("20.00%"));
    // One pie series holds five slices, the four levels plus the unscored. The first slice's value
    // is the count 30, not its share.
    auto *pie = qobject_cast<QPieSeries *>(w.Chart->series().value(0));
    QVERIFY(pie);
    QCOMPARE(pie->count(), 5);
    QCOMPARE(pie->slices().at(0)->value(), 30.0);

    w.rbGroup->click();
    QVERIFY(w.cbxClassName2->isEnabled() && w.cbxGroupName->isEnabled() && !w.cbxClassName1->isEnabled());
    w.btnSearch->click();
    // A search with no grade chosen only adds a hint. Once a grade is chosen, the missing choice
    // moves on to the class.
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("请选择年级。")});
    w.cbxClassName2->setCurrentIndex(w.cbxClassName2->findText(QStringLiteral("初一")));
    w.btnSearch->click();
    QCOMPARE(FHome->Dialogs.Hints.last(), QStringLiteral("请选择班级。"));

    // An empty grade leaves the figures as they were.
    w.rbClass->click();
    w.cbxClassName1->setCurrentIndex(w.cbxClassName1->findText(QStringLiteral("初二")));
    w.btnSearch->click();
    QCOMPARE(w.edtTotal->text(), QStringLiteral("200"));

    int previews = 0;
    // PrinterInstalled and ShowPrintPreview are replaceable functions. Here the preview only
    // counts its calls, so no window opens.
    PrinterInstalled = [] { return false; };
    ShowPrintPreview = [&previews](QWidget *, bool, const TDrawJob &) { ++previews; };
    const int hints = FHome->Dialogs.Hints.size();
    // No printer is no reason for no preview: it prints into PDF files.
    w.btnPrint->click();
    QCOMPARE(previews, 1);
    // A missing printer adds no hint.
    QCOMPARE(FHome->Dialogs.Hints.size(), hints);
    PrinterInstalled = [] { return true; };
    w.btnPrint->click();
    QCOMPARE(previews, 2);

    // The page in the preview window: one portrait page, drawn when the window shows.
    int pages = 0;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    // This time a real preview window is built, shown at a fixed size, and asked for its page
    // count and the orientation of page 1. The variable starts as landscape, so a page that is
    // never drawn fails the portrait check.
    ShowPrintPreview = [&](QWidget *, bool landscape, const TDrawJob &draw) {
        TfmPrintPreview preview(landscape, draw);
        preview.resize(1366, 768);
        preview.show();
        pages = preview.PageCount();
        orientation = preview.findChild<TPageView *>(QStringLiteral("ppPreview"))->LayoutOf(1).orientation();
        // Setting QUELLARY_GRAB_DIR saves a picture of the preview there; without it nothing is
        // written.
        const QString dir = qEnvironmentVariable("QUELLARY_GRAB_DIR");
        if (!dir.isEmpty())
            preview.grab().save(dir + QStringLiteral("/print-preview-statistics.png"));
    };
    w.btnPrint->click();
    QCOMPARE(pages, 1);
    QCOMPARE(orientation, QPageLayout::Portrait);
}

void TStatisTest::commandLine()
{
    // Without --grade or --year the stats command reports the school scope of the current year as
    // JSON, with counts and shares keyed by level name.
    const TCliRun run = RunCli({QStringLiteral("stats"), QStringLiteral("--home"), FHome->Path()});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Json.value(QStringLiteral("scope")).toString(), QStringLiteral("学校"));
    QCOMPARE(run.Json.value(QStringLiteral("total")).toInt(), 200);
    QCOMPARE(run.Json.value(QStringLiteral("counts")).toObject().value(QStringLiteral("优秀")).toInt(), 30);
    QCOMPARE(run.Json.value(QStringLiteral("counts")).toObject().value(QStringLiteral("未评分")).toInt(), 40);
    QCOMPARE(run.Json.value(QStringLiteral("shares")).toObject().value(QStringLiteral("优秀")).toString(), QStringLiteral("15.00%"));

    const TCliRun klass = RunCli({QStringLiteral("stats"), QStringLiteral("--home"), FHome->Path(), QStringLiteral("--grade"),
                                  QStringLiteral("21"), QStringLiteral("--class"), QStringLiteral("初一(2)班")});
    QCOMPARE(klass.Json.value(QStringLiteral("total")).toInt(), 100);
    // --year 2024 counts the closed year, whose 4 history students make the total.
    const TCliRun history = RunCli({QStringLiteral("stats"), QStringLiteral("--home"), FHome->Path(), QStringLiteral("--year"),
                                    QStringLiteral("2024")});
    QCOMPARE(history.Json.value(QStringLiteral("total")).toInt(), 4);
    // A class name made of quote and SQL-like text is matched as a plain name. It finds no class,
    // and the run ends with exit code 3.
    const TCliRun unknown = RunCli({QStringLiteral("stats"), QStringLiteral("--home"), FHome->Path(), QStringLiteral("--grade"),
                                    QStringLiteral("21"), QStringLiteral("--class"), QStringLiteral("' or 1=1 --")});
    QCOMPARE(unknown.ExitCode, 3);
}

QTEST_MAIN(TStatisTest)
#include "tst_statis.moc"
