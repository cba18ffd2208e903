// The report package of a demonstration school, built for real: it opens with 7zz and the
// secret only, holds exactly the five workbooks, and python3-xlrd reads each one (sheet
// "Sheet1", the headings of row 1, one row per record in query order, text cells, dates as
// yyyy/mm/dd, timed runs in minutes and seconds, empty values as empty cells).

#include "support/TEnvirRecords.h"
#include "support/TTestHome.h"

#include "core/utSQLDB.h"
#include "report/utReportPackage.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "support/TXlrd.h"

#include <QtTest>

#include <memory>

namespace {

// Set as the platform secret before the build. The package must open with this value and with no
// other.
const QString Secret = QStringLiteral("Demo-Secret 7");

// xlrd cell types.
enum { ctEmpty = 0, ctText = 1, ctNumber = 2, ctDate = 3, ctBlank = 6 };

// One worksheet as xlrd read it.
struct TSheet {
    // The names of every sheet in the workbook, used to check that Sheet1 is the only one.
    QStringList SheetNames;
    // Name of the sheet whose cells and row heights the dump holds.
    QString Name;
    // Cells keyed by their row and column numbers as the dump gives them. Headings are row 1 and
    // data starts at row 2, and only cells present in the dump are stored.
    QHash<QPair<int, int>, QJsonObject> Cells;
    // The highest row number found in any cell. A trailing row with no cells at all is not
    // counted.
    int RowCount = 0;
    // Row heights in twips, keyed by the row number written as a string, as JSON object keys must
    // be.
    QJsonObject RowHeights;

    // A cell missing from the dump gives an empty object. Its type then reads as 0, ctEmpty, so
    // Text returns "" for it.
    QJsonObject At(int row, int col) const { return Cells.value({row, col}); }
    // The cell as text: a text cell's text, "" for an empty or blank cell, "D:" + yyyy-mm-dd
    // for a date, "N:" + the number for a number.
    QString Text(int row, int col) const
    {
        const QJsonObject cell = At(row, col);
        switch (cell.value(QStringLiteral("type")).toInt()) {
        case ctText: return cell.value(QStringLiteral("value")).toString();
        case ctDate: return QStringLiteral("D:") + cell.value(QStringLiteral("value")).toString();
        // QString::number gives the shortest form of the number, so 205.0 becomes "N:205".
        case ctNumber: return QStringLiteral("N:") + QString::number(cell.value(QStringLiteral("value")).toDouble());
        default: return QString();
        }
    }
    // Collects columns 1 to columns of one row, so a whole row can be compared with a list of
    // expected texts. Missing cells give "".
    QStringList Row(int row, int columns) const
    {
        QStringList texts;
        for (int col = 1; col <= columns; ++col)
            texts.append(Text(row, col));
        return texts;
    }
};

// Reads the path through XlrdDump and turns its JSON into a TSheet. Cells go into the hash and
// RowCount tracks the largest row seen.
TSheet ReadSheet(const QString &path)
{
    const QJsonObject dump = XlrdDump(path);
    TSheet sheet;
    for (const QJsonValue &name : dump.value(QStringLiteral("sheets")).toArray())
        sheet.SheetNames.append(name.toString());
    const QJsonObject body = dump.value(QStringLiteral("sheet")).toObject();
    sheet.Name = body.value(QStringLiteral("name")).toString();
    sheet.RowHeights = body.value(QStringLiteral("rowheights")).toObject();
    for (const QJsonValue &v : body.value(QStringLiteral("cells")).toArray()) {
        const QJsonObject cell = v.toObject();
        const int row = cell.value(QStringLiteral("row")).toInt();
        sheet.Cells.insert({row, cell.value(QStringLiteral("col")).toInt()}, cell);
        sheet.RowCount = qMax(sheet.RowCount, row);
    }
    return sheet;
}

// Runs 7zz with the password on its standard input; its exit code and output.
int Run7zz(const QStringList &arguments, const QString &password, QString *output = nullptr)
{
    // Merged channels mean the captured output also holds 7zz's error messages.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("7zz"), arguments);
    if (!process.waitForStarted())
        return -1;
    // The password is sent as one line on standard input, and closing the channel then gives end
    // of input. A password given without a newline would not reach 7zz as a complete line.
    process.write(password.toUtf8() + '\n');
    process.closeWriteChannel();
    // -1 waits with no time limit, so extracting or testing is never cut off by a timeout.
    process.waitForFinished(-1);
    if (output)
        *output = QString::fromUtf8(process.readAll());
    // Returns -1 when 7zz could not be started, otherwise its exit code, where 0 means success.
    return process.exitCode();
}

// Builds the expected text of a date cell in TSheet::Text's "D:" form. A date-time keeps its date
// part. Anything else is parsed from its first ten characters, so "2010-03-04 00:00:00" gives
// "D:2010-03-04".
QString Date(const QVariant &value)
{
    const QDate date = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date()
                                                                : QDate::fromString(value.toString().left(10), Qt::ISODate);
    return QStringLiteral("D:") + date.toString(Qt::ISODate);
}

QString Text(const QVariant &value)
{
    // A null database value must show up as an empty cell, which TSheet::Text reports as "".
    return value.isNull() ? QString() : value.toString();
}

// Progress sink that records the part total given to Start, the number of Step calls and whether
// Finish ran, so the build's progress calls can be checked.
class TCountingProgress final : public TProgress {
public:
    void Start(int parts) override { Parts = parts; }
    void Step() override { ++Steps; }
    // Percentages are ignored; only parts and steps are checked.
    void SetPercent(int) override {}
    void Finish() override { Finished = true; }
    int Parts = -1;
    int Steps = 0;
    bool Finished = false;
};

} // namespace

class TPackageWorkbooksTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void packageHoldsTheFiveWorkbooks();
    void layout_data();
    void layout();
    void classesRows();
    void studentsRows();
    void resultsRows();
    void environmentRows();
    void chosenItemsHasOnlyHeadings();
    void minuteSecond_data();
    void minuteSecond();
    void rebuildReplacesThePackage();

private:
    // Path of a workbook inside the folder the package was extracted to.
    QString Extracted(const QString &name) const { return QDir(FOut->path()).filePath(name); }

    std::unique_ptr<TTestHome> FHome;
    std::unique_ptr<QTemporaryDir> FOut;
    TPackageFiles FFiles;
    // Filled by the single build in initTestCase and checked later in
    // packageHoldsTheFiveWorkbooks.
    TCountingProgress FProgress;
    int FRunner = 0;   // a student with a 1000 m time of 205 s
    int FEmpty = 0;    // a student with an empty height and an empty 1000 m value
};

void TPackageWorkbooksTest::initTestCase()
{
    // Without 7zz the test case stops here, before any data is prepared.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("7zz")).isEmpty(), "7zz (Debian package 7zip) is needed");
    // Forty students reach the university grades, whose students have area codes and ID cards.
    FHome = std::make_unique<TTestHome>(40);
    FHome->Dm.PlatformSecret = Secret;
    // Every student gets a total of 85, which passes the unscored check. TotalNum <> -1 then
    // selects the students that should appear in the workbooks.
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 85, TotalCode = '02', TotalText = '良好'"));
    // The first two scored students become the runner and the empty student. resultsRows later
    // finds them again with the same query.
    const TDataSet ids = FHome->Dm.Open(QStringLiteral("Select Stu_ID From Stu_Main Where TotalNum <> -1 "));
    FRunner = ids.Value(0, 0).toInt();
    FEmpty = ids.Value(1, 0).toInt();
    // Item 11 rows for both students are removed, then inserted again with a known value: 205 for
    // the runner and Null for the empty student.
    FHome->Dm.Exec(QStringLiteral("Delete From STU_ObjectData Where Object_ID = 11 and Stu_ID in (:Param0, :Param1)"), QVariantList{FRunner, FEmpty});
    FHome->Dm.Exec(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(:Param0, 11, 205, 15)"),
            QVariantList{FRunner});
    FHome->Dm.Exec(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(:Param0, 11, Null, 15)"),
            QVariantList{FEmpty});
    // The empty student's item 1 value is set to Null as well, so both of that student's cells
    // checked in resultsRows, columns 10 and 20, must be empty.
    FHome->Dm.Exec(QStringLiteral("Update STU_ObjectData Set ObjectValue = Null Where Stu_ID = :Param0 and Object_ID = 1"), QVariantList{FEmpty});
    RecordEveryEnvirItem(FHome->Dm, FHome->Dm.CurYear);
    // Only the 50 m run records get this test machine text. environmentRows compares it like any
    // other cell.
    FHome->Dm.Exec(QStringLiteral("Update Obj_Envir Set TestMachine = '秒表' Where ObjectName = '50米跑'"));
    // The build runs only after the preconditions pass. A refusal fails here, before any package
    // is built.
    QCOMPARE(int(CheckPackagePreconditions(FHome->Dm).Kind), int(TPackageCheck::Ok));

    FFiles = TPackageFiles::OfSchool(FHome->Dm);
    // The package is built once. Every test reads the extracted copies, because the build deletes
    // the workbooks themselves.
    BuildReportPackage(FHome->Dm, FFiles, FProgress);
    FOut = std::make_unique<QTemporaryDir>();
    // The package is extracted with the secret into a temporary folder, where Extracted finds each
    // workbook by name.
    QCOMPARE(Run7zz({QStringLiteral("x"), QStringLiteral("-o") + FOut->path(), FFiles.PackagePath()}, Secret), 0);
}

void TPackageWorkbooksTest::cleanupTestCase()
{
    // The extraction folder is released before the test home.
    FOut.reset();
    FHome.reset();
}

void TPackageWorkbooksTest::packageHoldsTheFiveWorkbooks()
{
    // The workbooks were deleted: only the package stays.
    QCOMPARE(QDir(FFiles.Folder).entryList(QDir::Files), QStringList{FFiles.PackageName()});
    QStringList names;
    for (const QString &path : FFiles.Workbooks())
        names.append(QFileInfo(path).fileName());
    names.sort();
    QCOMPARE(QDir(FOut->path()).entryList(QDir::Files, QDir::Name), names);
    // The secret and nothing else opens it.
    QVERIFY(Run7zz({QStringLiteral("t"), FFiles.PackagePath()}, QStringLiteral("Demo-Secret")) != 0);
    QVERIFY(Run7zz({QStringLiteral("t"), FFiles.PackagePath()}, QString()) != 0);
    QString listing;
    QCOMPARE(Run7zz({QStringLiteral("l"), QStringLiteral("-slt"), FFiles.PackagePath()}, Secret, &listing), 0);
    // Five entries, each compressed with Deflate64 and encrypted with 7zAES.
    QCOMPARE(listing.count(QStringLiteral("Method = Deflate64 7zAES:")), 5);

    // One part per data row, a tenth of the total for the chosen items and one for the archive.
    QCOMPARE(FProgress.Parts, PackageProgressTotal(FHome->Dm));
    // Data rows: the classes of the current year, plus two rows per student (one in the students
    // sheet and one in the results sheet), plus every environment record. The chosen-items sheet
    // adds no rows.
    const int rows = FHome->Dm.Open(QStringLiteral("Select Count(*) From Sys_GroupDefine Where StuYear = :Param0"), QVariantList{FHome->Dm.CurYear}).Value(0, 0).toInt()
                     + 2 * 40 + FHome->Dm.Open(QStringLiteral("Select Count(*) From Obj_Envir")).Value(0, 0).toInt();
    // The expected total is data rows plus a fifth of them; for example, 100 rows give 120 parts.
    // The same number must come from PackageProgressTotal.
    QCOMPARE(FProgress.Parts, rows + rows / 5);
    QCOMPARE(FProgress.Steps, rows + 2 * (FProgress.Parts / 10));
    // Finish must have been called once the build was done.
    QVERIFY(FProgress.Finished);
}

void TPackageWorkbooksTest::layout_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<int>("headingColumns");   // formatted heading range
    QTest::addColumn<int>("dataColumns");      // formatted data range
    // One-based column that must hold date cells, or 0 when the sheet has none.
    QTest::addColumn<int>("dateColumn");
    QTest::newRow("classes") << "class_" << QStringList{"年级编号", "班级编号", "班级名称"} << 3 << 3 << 0;
    QTest::newRow("students") << "student_"
                              << QStringList{"班级编号", "班级名称", "学籍号", "民族代码", "姓名", "性别", "出生日期", "学生来源", "身份证号", "家庭住址"}
                              << 10 << 10 << 7;
    QTest::newRow("results") << "tc_"
                             << QStringList{"年级编号", "班级编号", "班级名称", "学籍号", "民族代码", "姓名", "性别",
                                            "出生日期", "家庭住址", "身高", "体重", "肺活量", "50米跑", "坐位体前屈",
                                            "一分钟跳绳", "引体向上", "一分钟仰卧起坐", "50米×8往返跑", "立定跳远",
                                            "1000米跑", "800米跑"}
                             << 9 << 23 << 8;
    QTest::newRow("environment") << "environment_"
                                 << QStringList{"年级", "班级班号", "班级名称", "项目名称", "测试老师", "测试时间", "测试地点",
                                                "测试器材", "测试方式(手工/仪器)"}
                                 << 9 << 9 << 6;
    // A data column count of 0 means the sheet must hold the heading row and nothing else.
    QTest::newRow("chosen items") << "selectedItem_" << QStringList{"年级", "男选测项目编码", "女选测项目编码"} << 3 << 0 << 0;
}

void TPackageWorkbooksTest::layout()
{
    QFETCH(QString, prefix);
    QFETCH(QStringList, headings);
    QFETCH(int, headingColumns);
    QFETCH(int, dataColumns);
    QFETCH(int, dateColumn);
    // Each workbook is named by its prefix, the school code and ".xls".
    const TSheet sheet = ReadSheet(Extracted(prefix + FFiles.Code + QStringLiteral(".xls")));
    QCOMPARE(sheet.SheetNames, QStringList{QStringLiteral("Sheet1")});
    QCOMPARE(sheet.Row(1, headings.size()), headings);
    // Row 1 is 30 points (600 twips) high.
    QCOMPARE(sheet.RowHeights.value(QStringLiteral("1")).toInt(), 600);
    // In xlrd's codes, halign 2 is centred and valign 1 is centred vertically. Heading cells are
    // also wrapped and not bold.
    for (int col = 1; col <= headingColumns; ++col) {
        const QJsonObject cell = sheet.At(1, col);
        QCOMPARE(cell.value(QStringLiteral("font")).toString(), QStringLiteral("宋体"));
        QCOMPARE(cell.value(QStringLiteral("size")).toInt(), 9);
        QCOMPARE(cell.value(QStringLiteral("bold")).toInt(), 0);
        QCOMPARE(cell.value(QStringLiteral("wrap")).toInt(), 1);
        QCOMPARE(cell.value(QStringLiteral("halign")).toInt(), 2);
        QCOMPARE(cell.value(QStringLiteral("valign")).toInt(), 1);
    }
    // For the chosen-items sheet, checking that only row 1 exists ends the test.
    if (dataColumns == 0) {
        QCOMPARE(sheet.RowCount, 1);
        return;
    }
    // Data rows must exist, or the format checks below would pass without checking anything.
    QVERIFY(sheet.RowCount > 1);
    int texts = 0;
    for (int row = 2; row <= sheet.RowCount; ++row)
        for (int col = 1; col <= dataColumns; ++col) {
            const QJsonObject cell = sheet.At(row, col);
            const int type = cell.value(QStringLiteral("type")).toInt();
            QCOMPARE(cell.value(QStringLiteral("font")).toString(), QStringLiteral("宋体"));
            QCOMPARE(cell.value(QStringLiteral("size")).toInt(), 9);
            QCOMPARE(cell.value(QStringLiteral("wrap")).toInt(), 0);
            QCOMPARE(cell.value(QStringLiteral("halign")).toInt(), 1);
            QCOMPARE(cell.value(QStringLiteral("valign")).toInt(), 1);
            if (col == dateColumn) {
                // The date column carries a date format and must be read as a date cell. Every
                // other column carries the text format "@".
                QCOMPARE(cell.value(QStringLiteral("format")).toString(), QStringLiteral("yyyy/mm/dd;@"));
                QCOMPARE(type, int(ctDate));
            } else {
                QCOMPARE(cell.value(QStringLiteral("format")).toString(), QStringLiteral("@"));
                // Every other cell must be text or blank (formatted but without a value). A number
                // cell fails, and the message names its row and column.
                QVERIFY2(type == ctText || type == ctBlank, qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(col)));
                texts += type == ctText;
            }
        }
    // At least one text cell must appear, so a sheet of blanks alone cannot pass.
    QVERIFY(texts > 0);
}

void TPackageWorkbooksTest::classesRows()
{
    const TSheet sheet = ReadSheet(Extracted(FFiles.ClassesFile()));
    const TDataSet classes = FHome->Dm.Open(QStringLiteral("Select Class_ID, GroupNo, GroupName From Sys_GroupDefine Where StuYear = :Param0"),
                                       QVariantList{FHome->Dm.CurYear});
    // One data row per class, in query order, below the heading row.
    QCOMPARE(sheet.RowCount, classes.RecordCount() + 1);
    for (int row = 0; row < classes.RecordCount(); ++row)
        QCOMPARE(sheet.Row(row + 2, 3), (QStringList{Text(classes.Value(row, 0)), Text(classes.Value(row, 1)), Text(classes.Value(row, 2))}));
}

void TPackageWorkbooksTest::studentsRows()
{
    const TSheet sheet = ReadSheet(Extracted(FFiles.StudentsFile()));
    const TDataSet students = FHome->Dm.Open(QStringLiteral("Select * From Stu_Main Where TotalNum <> -1"));
    // The home was made with 40 students, and each must have its row.
    QCOMPARE(students.RecordCount(), 40);
    QCOMPARE(sheet.RowCount, 41);
    bool idCards = false;
    for (int row = 0; row < students.RecordCount(); ++row) {
        auto field = [&](const char *name) { return students.Value(row, QString::fromLatin1(name)); };
        // Sex is written as "1" for 男 and "2" for anything else. The birthday is a date cell and
        // the remaining fields are text.
        QCOMPARE(sheet.Row(row + 2, 10),
                 (QStringList{Text(field("GroupNo")), Text(field("GroupName")), Text(field("StuNo")), Text(field("Nation_ID")),
                              Text(field("StuName")), field("Sex").toString() == QStringLiteral("男") ? QStringLiteral("1") : QStringLiteral("2"),
                              Date(field("Birthday")), Text(field("AreaCode")), Text(field("IDCardNo")), Text(field("Address"))}));
        // At least one student must have an ID card number, or the check below would prove
        // nothing.
        idCards = idCards || !Text(field("IDCardNo")).isEmpty();
    }
    // Eighteen-character identity card numbers stay whole text.
    QVERIFY(idCards);
}

void TPackageWorkbooksTest::resultsRows()
{
    const TSheet sheet = ReadSheet(Extracted(FFiles.ResultsFile()));
    const TDataSet ids = FHome->Dm.Open(QStringLiteral("Select Stu_ID From Stu_Main Where TotalNum <> -1 "));
    QCOMPARE(sheet.RowCount, ids.RecordCount() + 1);
    // Item code -> column of the workbook; the timed runs in minutes and seconds.
    const QMap<int, int> columns = {{1, 10}, {2, 11}, {4, 12}, {5, 13}, {7, 14}, {18, 15},
                                    {14, 16}, {12, 17}, {9, 18}, {6, 19}, {11, 20}, {10, 21}};
    for (int row = 0; row < ids.RecordCount(); ++row) {
        const int id = ids.Value(row, 0).toInt();
        const TDataSet student = FHome->Dm.Open(QStringLiteral("Select * From Stu_Main Where Stu_ID = :Param0"), QVariantList{id});
        auto field = [&](const char *name) { return student.Value(0, QString::fromLatin1(name)); };
        QStringList expected{Text(field("Class_ID")), Text(field("GroupNo")), Text(field("GroupName")), Text(field("StuNo")),
                             Text(field("Nation_ID")), Text(field("StuName")),
                             field("Sex").toString() == QStringLiteral("男") ? QStringLiteral("1") : QStringLiteral("2"),
                             Date(field("Birthday")), Text(field("Address"))};
        // Columns 10 to 23 start empty. Items with no row, a null value or no mapped column stay
        // "".
        for (int col = 10; col <= 23; ++col)
            expected.append(QString());
        const TDataSet values = FHome->Dm.Open(QStringLiteral("Select Object_ID, ObjectValue From STU_ObjectData Where Stu_ID = :Param0"), QVariantList{id});
        for (int v = 0; v < values.RecordCount(); ++v) {
            const int item = values.Value(v, 0).toInt();
            if (!columns.contains(item) || values.Value(v, 1).isNull())
                continue;
            const double x = values.Value(v, 1).toDouble();
            const bool timed = item == 9 || item == 10 || item == 11;
            // A timed value is split into minutes and two-digit seconds, so 205 gives 3'25". Other
            // values use QString::number, so 170.0 gives "170".
            expected[columns.value(item) - 1] = timed ? QStringLiteral("%1'%2\"").arg(int(x) / 60).arg(int(x) % 60, 2, 10, QLatin1Char('0'))
                                                      : QString::number(x);
        }
        QCOMPARE(sheet.Row(row + 2, 23), expected);
    }
    // Rows() returns each record as a QVariantList, so indexOf finds the record of a student ID.
    // Adding 2 allows for the heading row and one-based row numbers.
    const int runner = ids.Rows().indexOf(QVariantList{FRunner}) + 2;
    const int empty = ids.Rows().indexOf(QVariantList{FEmpty}) + 2;
    QCOMPARE(sheet.Text(runner, 20), QStringLiteral("3'25\""));
    // The run time is stored as a text cell, not as a number.
    QCOMPARE(sheet.At(runner, 20).value(QStringLiteral("type")).toInt(), int(ctText));
    for (int col : {10, 20}) {
        QCOMPARE(sheet.Text(empty, col), QString());
        // Empty values may be empty or blank cells, but never text cells, not even empty text.
        QVERIFY(sheet.At(empty, col).value(QStringLiteral("type")).toInt() != ctText);
    }
}

void TPackageWorkbooksTest::environmentRows()
{
    const TSheet sheet = ReadSheet(Extracted(FFiles.EnvironmentFile()));
    // The query's order by class, group number and item name must match the order of the sheet's
    // rows.
    const TDataSet records = FHome->Dm.Open(QStringLiteral("Select * from Obj_Envir where StuYear = :Param0 Order by Class_ID, GroupNo, ObjectName "),
                                       QVariantList{FHome->Dm.CurYear});
    QCOMPARE(sheet.RowCount, records.RecordCount() + 1);
    for (int row = 0; row < records.RecordCount(); ++row) {
        auto field = [&](const char *name) { return records.Value(row, QString::fromLatin1(name)); };
        QCOMPARE(sheet.Row(row + 2, 9),
                 (QStringList{Text(field("Class_ID")), Text(field("GroupNo")), Text(field("GroupName")), Text(field("ObjectName")),
                              Text(field("TestTeacher")), Date(field("TestDate")), Text(field("TestAddress")),
                              Text(field("TestMachine")), Text(field("TestKind"))}));
    }
    // The first record's test date must read back as the first of May of the current year.
    QVERIFY(sheet.Text(2, 6) == QStringLiteral("D:%1-05-01").arg(FHome->Dm.CurYear));
}

void TPackageWorkbooksTest::chosenItemsHasOnlyHeadings()
{
    const TSheet sheet = ReadSheet(Extracted(FFiles.ChosenItemsFile()));
    QCOMPARE(sheet.RowCount, 1);
    // The three heading cells are the only cells in the workbook.
    QCOMPARE(sheet.Cells.size(), 3);
}

void TPackageWorkbooksTest::minuteSecond_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("205") << 205.0 << "3'25\"";
    QTest::newRow("a minute") << 60.0 << "1'00\"";
    QTest::newRow("under a minute") << 59.0 << "0'59\"";
    QTest::newRow("ten minutes") << 600.0 << "10'00\"";
    // Rounded to whole seconds before the split: never 3'60".
    QTest::newRow("rounds up") << 239.6 << "4'00\"";
}

void TPackageWorkbooksTest::minuteSecond()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    // For example, 239.6 rounds to 240 before the split, giving 4 minutes and 0 seconds.
    QCOMPARE(PackageMinuteSecond(seconds), text);
}

void TPackageWorkbooksTest::rebuildReplacesThePackage()
{
    // Qt runs slots in declaration order, so this rebuild comes after every check of the first
    // package. The secret is put back afterwards so the shared home keeps its first value.
    FHome->Dm.PlatformSecret = QStringLiteral("Next-Secret");
    TNullProgress progress;
    BuildReportPackage(FHome->Dm, FFiles, progress);
    FHome->Dm.PlatformSecret = Secret;
    // The rebuilt package replaces the old one: it is again the only file. The old secret no
    // longer opens it, but the new one does.
    QCOMPARE(QDir(FFiles.Folder).entryList(QDir::Files), QStringList{FFiles.PackageName()});
    QVERIFY(Run7zz({QStringLiteral("t"), FFiles.PackagePath()}, Secret) != 0);
    QCOMPARE(Run7zz({QStringLiteral("t"), FFiles.PackagePath()}, QStringLiteral("Next-Secret")), 0);
}

QTEST_GUILESS_MAIN(TPackageWorkbooksTest)
#include "tst_packageworkbooks.moc"
