// Export -> import is the identity: a demonstration class written by our export (all three
// templates) and by the report package's results workbook imports by headings into an empty
// year with every value equal, as a second export shows.

#include "support/TTestHome.h"

#include "core/utClock.h"
#include "core/utSQLDB.h"
#include "core/utUserDialogs.h"
#include "intake/utStuImport.h"
#include "output/utExport.h"
#include "report/utReportPackage.h"

#include <QtTest>

#include <memory>

namespace {

// The export's rows without its score and level columns (the import reads values only).
QVector<QVariantList> ValueColumns(TDM &session, int templateKind, const TExportSelection &selection)
{
    const QStringList headers = TExport::Headers(templateKind);
    QVector<QVariantList> rows;
    for (const QVariantList &row : TExport::Gather(session, templateKind, selection)) {
        QVariantList values;
        for (int c = 0; c < headers.size(); ++c) {
            const QString &h = headers.at(c);
            // Score, level and result columns, plus the total, are dropped by their header text,
            // so only the values the import takes back are compared.
            const bool result = h.endsWith(QStringLiteral("分数")) || h.endsWith(QStringLiteral("等级"))
                                || h.endsWith(QStringLiteral("成绩")) || h == QStringLiteral("测试总分");
            if (!result)
                values.append(row.at(c).toString());
        }
        rows.append(values);
    }
    return rows;
}

void ClearYear(TDM &session)
{
    // Only students and their values are deleted; the class definitions stay so that the imported
    // rows find their classes.
    for (const char *table : {"Stu_Main", "STU_ObjectData", "STU_ResultData"})
        session.Exec(QStringLiteral("Delete From ") + QLatin1String(table));
}

} // namespace

class TImportRoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void roundTrip_data();
    void roundTrip();

private:
    std::unique_ptr<TTestHome> FHome;
};

void TImportRoundTripTest::initTestCase()
{
    TClock::SetNow([] { return QDateTime(QDate(2025, 9, 1), QTime(8, 0)); });
}

void TImportRoundTripTest::cleanupTestCase()
{
    FHome.reset();
    TClock::SetNow({});
}

// Every case starts from a new demonstration school.
void TImportRoundTripTest::init()
{
    // Each case rebuilds the school because roundTrip empties its students and changes TotalNum.
    FHome.reset();
    FHome = std::make_unique<TTestHome>(200, QStringLiteral("04"), 2025);
}

void TImportRoundTripTest::roundTrip_data()
{
    QTest::addColumn<int>("templateKind");
    QTest::addColumn<int>("grade");
    QTest::addColumn<bool>("resultsWorkbook");
    QTest::newRow("export primary") << int(etPrimary) << 15 << false;
    QTest::newRow("export middle") << int(etMiddle) << 21 << false;
    QTest::newRow("export university") << int(etUniversity) << 41 << false;
    QTest::newRow("results workbook, middle") << int(etMiddle) << 22 << true;
    QTest::newRow("results workbook, primary") << int(etPrimary) << 16 << true;
}

void TImportRoundTripTest::roundTrip()
{
    QFETCH(int, templateKind);
    QFETCH(int, grade);
    QFETCH(bool, resultsWorkbook);
    TDM &session = FHome->Dm;
    // The classes of the grade are sorted by name, and the first one is exported.
    const TDataSet classes = FHome->Dm.Open(QStringLiteral("Select GroupName, Count(*) From Stu_Main Where Class_ID = :Param0 Group by GroupName Order by GroupName"),
                                       QVariantList{grade});
    QVERIFY(!classes.IsEmpty());
    TExportSelection selection;
    selection.Kind = TExportSelection::Class;
    selection.GradeCode = grade;
    selection.GroupName = classes.Value(0, 0).toString();
    // The reference rows are gathered before anything is changed or deleted.
    const QVector<QVariantList> before = ValueColumns(session, templateKind, selection);
    QVERIFY(before.size() > 0);

    QString file;
    if (resultsWorkbook) {
        // The package holds scored students; this class only.
        FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = -1"));
        FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 60 Where Class_ID = :Param0 and GroupName = :Param1"),
                QVariantList{grade, selection.GroupName});
        // The package files go under Up/ in the test home with code 12345. The folder is created
        // first so the workbooks can be written into it.
        const TPackageFiles files = TPackageFiles::OfCode(FHome->FDir.path() + QStringLiteral("/Up/"), QStringLiteral("12345"));
        QDir().mkpath(files.Folder);
        TNullProgress progress;
        WriteReportWorkbooks(FHome->Dm, files, progress);
        file = files.Folder + files.ResultsFile();
    } else {
        file = FHome->FDir.filePath(QStringLiteral("export.xls"));
        // The export is written from the same Gather that ValueColumns reads, so the file holds
        // exactly the rows in before.
        TExport::Write(TExport::Gather(session, templateKind, selection), templateKind, file);
    }

    // The year is emptied only after the file is written, so the import starts from no students.
    ClearYear(FHome->Dm);
    TStuImport import(TImportParams::Make(itByHeadings, irAll, {}, file));
    import.Read(file);
    QString errors;
    QVERIFY2(import.Check(FHome->Dm, errors, true), qPrintable(errors));
    QCOMPARE(import.RowCount(), before.size());
    import.Store(FHome->Dm);
    // The same selection is gathered again from the imported data; equal lists show the round trip
    // kept every value.
    QCOMPARE(ValueColumns(session, templateKind, selection), before);
}

QTEST_GUILESS_MAIN(TImportRoundTripTest)
#include "tst_importroundtrip.moc"
