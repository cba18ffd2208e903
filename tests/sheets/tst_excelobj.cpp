// The spreadsheet object and the workbook readers: files we write are read back by python3-xlrd
// (cells, number formats, fonts, alignment, borders, merged ranges, widths, heights, sheet name,
// page set-up) and by our own reader; workbooks saved by LibreOffice are read as the import
// expects; bad files give a readable error.

#include "core/utErrors.h"
#include "sheets/N16ExcelObj.h"
#include "sheets/utBiff8Writer.h"
#include "sheets/utExcelReader.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include "support/TXlrd.h"

#include <QtTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The fixture directory, given as a macro at build time.
const QString Fixtures = QStringLiteral(QUELLARY_FIXTURES);
// The prefix of every damage refusal. The damage rows match on it alone.
const QString Damaged = QStringLiteral("文件已损坏或不是有效的 Excel 文件。");

// xlrd cell types.
enum { ctEmpty = 0, ctText = 1, ctNumber = 2, ctDate = 3, ctBlank = 6 };

void WriteFile(const QString &path, const QByteArray &data)
{
    // WriteOnly truncates the file, so a name reused by later rows is overwritten each time.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Reads the file's first `sheets` sheets in a child process whose address space is limited to
// 1 GB and which is stopped after a minute: a read that needs more memory or time than that
// fails the test instead of taking the machine. The outcome: the sheets' names and row counts
// ("学生:2 大表1:65536"), or the message of the refusal.
QString BoundedReadOutcome(const QString &path, int sheets)
{
    // One gigabyte. It is the soft and hard RLIMIT_AS limit, so the child cannot raise it again.
    constexpr rlim_t AddressSpace = 1024UL * 1024 * 1024;
    int pipeEnds[2];
    // The pipe carries the outcome text from the child to the parent. The parent never shares the
    // reader's memory, so a failed read cannot harm the test process.
    if (pipe(pipeEnds) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const rlimit limit{AddressSpace, AddressSpace};
        // With the address space limited, a large allocation fails as std::bad_alloc, which is
        // caught below and reported as "out of memory" instead of the child being killed.
        setrlimit(RLIMIT_AS, &limit);
        // SIGALRM's default action ends the child after 60 seconds. The parent then sees an exit
        // that is not normal and reports the raw status, for example 14 for the alarm signal.
        alarm(60);
        QStringList outcome;
        try {
            // The sheet count is passed through: 1 reads only the first sheet, and -1 (as in the
            // extra-sheets rows) reads them all.
            for (const TSheetData &sheet : TExcelReader::Read(path, sheets))
                outcome.append(QStringLiteral("%1:%2").arg(sheet.Name).arg(sheet.RowCount()));
        } catch (const EFileError &e) {
            outcome = QStringList{e.Message()};
        } catch (const std::bad_alloc &) {
            outcome = QStringList{QStringLiteral("out of memory")};
        }
        // The outcome is joined with spaces, so a two-sheet read gives "学生:2 大表1:65536".
        const QByteArray text = outcome.join(QLatin1Char(' ')).toUtf8();
        const bool written = write(pipeEnds[1], text.constData(), size_t(text.size())) == text.size();
        // _exit skips the atexit handlers and static destructors copied from the parent. A short
        // write exits with 1, which the parent reports as abnormal.
        _exit(written ? 0 : 1);
    }
    // The parent closes its write end so that read returns 0 once the child has exited and closed
    // its own end. Otherwise the loop below would never end.
    close(pipeEnds[1]);
    QByteArray text;
    char buffer[4096];
    // Reads until end of file or an error. Text is collected before waitpid, so a child writing
    // more than the pipe holds is not blocked.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A normal exit with status 0 is the only case that returns the child's text. A signal or a
    // failed write gives a message that contains none of the expected outcomes.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the reading process ended abnormally (status %1)").arg(status);
    return QString::fromUtf8(text);
}

} // namespace

class TExcelObjTest : public QObject {
    Q_OBJECT

private slots:
    void writtenWorkbookReadByXlrd();
    void borders_data();
    void borders();
    void textAndNumberCells_data();
    void textAndNumberCells();
    void longStringsSpanRecords();
    void largeCompoundFileReadByXlrd();
    void ownFilesReadBack();
    void workbookOfTwoSheetsWithColumnFormats();
    void libreOfficeFixtures_data();
    void libreOfficeFixtures();
    void badFiles_data();
    void badFiles();
    void hostileFiles_data();
    void hostileFiles();
    void saveFailsOnUnwritablePath();

private:
    // Holds every file the tests write. It is removed with the test object, and rows that reuse a
    // name overwrite the earlier file.
    QTemporaryDir FDir;
    QString Path(const QString &name) const { return FDir.filePath(name); }
};

void TExcelObjTest::writtenWorkbookReadByXlrd()
{
    TExcelObj x(QStringLiteral("学生体质健康"));
    x.ShowGridlines(false);
    // Each margin comes out as its value times 28.35: top 2 gives 56.7, bottom 1.5 gives 42.525
    // (shown as 42.53), and left 1 gives 28.35.
    x.SetMargins(2, 1.5, 1, 1, 0.5, 0.8, 28.35);
    x.PageSetup().Orientation = xlLandscape;
    // The footer is written with a centre-section prefix, so the dump shows "&C" before it.
    x.PageSetup().CenterFooter = QStringLiteral("第&P页");
    // Stored widths include a padding of 0.71: 20 becomes 20.71 × 256, which the check at 433
    // rounds to 21.
    x.SetColumnWidth(1, 20);
    x.SetColumnWidth(3, 8.5);
    // Heights are stored in twentieths of a point, so 30 becomes 600.
    x.SetRowHeight(1, 30);
    x.SetCellValue(1, 1, QStringLiteral("学生体质健康测试成绩"));
    // The arguments are rows 1-1 and columns 1-4, centred both ways, no wrap, merged, the font,
    // size 16, bold and no underline. "-1" as the format passes none.
    x.FormatRange(1, 1, 1, 4, xlCenter, xlCenter, false, true, QStringLiteral("黑体"), 16, true, false, QStringLiteral("-1"));
    // -1, "-1" and 0 are passed for alignment, font and size, so only the text format is given to
    // this column.
    x.FormatRange(2, 1, 4, 1, -1, -1, false, false, QStringLiteral("-1"), 0, false, false, NumberFormatText);
    x.FormatRange(2, 2, 4, 2, xlLeft, xlTop, true, false, QStringLiteral("宋体"), 10, false, true, QStringLiteral("-1"));
    x.FormatRange(2, 3, 4, 3, xlRight, -1, false, false, QStringLiteral("-1"), 0, false, false, NumberFormatDate);
    x.SetCellValue(2, 1, QStringLiteral("G110101201201010011"));
    x.SetCellValue(3, 1, QStringLiteral("0901"));
    x.SetCellValue(2, 2, QStringLiteral("北京市海淀区中关村大街一号院"));
    x.SetCellValue(2, 3, QDate(2012, 9, 1));
    // A date written as text in a date-formatted cell is stored as a date, which the check at 418
    // confirms.
    x.SetCellValue(3, 3, QStringLiteral("2005/10/30"));
    x.SetCellValue(2, 4, 172.5);
    x.SetCellValue(3, 4, 205);
    x.SetCellValue(4, 4, QDate(2001, 2, 3));
    // With false, the block of rows 5-6 is merged row by row, which is why two ranges {5,1,5,3}
    // and {6,1,6,3} appear.
    x.MergeRange(5, 1, 6, 3, false);
    x.SaveAs(Path(QStringLiteral("full.xls")), xlExcel8);

    const QJsonObject dump = XlrdDump(Path(QStringLiteral("full.xls")));
    const QJsonObject sheet = dump.value(QStringLiteral("sheet")).toObject();
    QCOMPARE(dump.value(QStringLiteral("sheets")).toArray().size(), 1);
    QCOMPARE(sheet.value(QStringLiteral("name")).toString(), QStringLiteral("学生体质健康"));
    QCOMPARE(sheet.value(QStringLiteral("gridlines")).toInt(), 0);

    const QJsonObject title = CellOf(dump, 1, 1);
    QCOMPARE(title.value(QStringLiteral("value")).toString(), QStringLiteral("学生体质健康测试成绩"));
    QCOMPARE(title.value(QStringLiteral("font")).toString(), QStringLiteral("黑体"));
    QCOMPARE(title.value(QStringLiteral("size")).toInt(), 16);
    QCOMPARE(title.value(QStringLiteral("bold")).toInt(), 1);
    // In xlrd's codes, horizontal 1, 2, 3 mean left, centre, right, and vertical 0 and 1 mean top
    // and centre.
    QCOMPARE(title.value(QStringLiteral("halign")).toInt(), 2);
    QCOMPARE(title.value(QStringLiteral("valign")).toInt(), 1);

    const QJsonObject number = CellOf(dump, 2, 1);
    QCOMPARE(number.value(QStringLiteral("type")).toInt(), int(ctText));
    QCOMPARE(number.value(QStringLiteral("value")).toString(), QStringLiteral("G110101201201010011"));
    QCOMPARE(number.value(QStringLiteral("format")).toString(), QStringLiteral("@"));
    QCOMPARE(CellOf(dump, 3, 1).value(QStringLiteral("value")).toString(), QStringLiteral("0901"));

    const QJsonObject address = CellOf(dump, 2, 2);
    QCOMPARE(address.value(QStringLiteral("wrap")).toInt(), 1);
    QCOMPARE(address.value(QStringLiteral("halign")).toInt(), 1);
    QCOMPARE(address.value(QStringLiteral("valign")).toInt(), 0);
    QCOMPARE(address.value(QStringLiteral("underline")).toInt(), 1);
    QCOMPARE(address.value(QStringLiteral("size")).toInt(), 10);

    for (int row : {2, 3}) {
        const QJsonObject date = CellOf(dump, row, 3);
        QCOMPARE(date.value(QStringLiteral("type")).toInt(), int(ctDate));
        QCOMPARE(date.value(QStringLiteral("format")).toString(), QStringLiteral("yyyy/mm/dd;@"));
        QCOMPARE(date.value(QStringLiteral("halign")).toInt(), 3);
    }
    QCOMPARE(CellOf(dump, 2, 3).value(QStringLiteral("value")).toString(), QStringLiteral("2012-09-01"));
    QCOMPARE(CellOf(dump, 3, 3).value(QStringLiteral("value")).toString(), QStringLiteral("2005-10-30"));
    // A date in a General cell takes the program's date format.
    QCOMPARE(CellOf(dump, 4, 4).value(QStringLiteral("type")).toInt(), int(ctDate));
    QCOMPARE(CellOf(dump, 4, 4).value(QStringLiteral("value")).toString(), QStringLiteral("2001-02-03"));
    QCOMPARE(CellOf(dump, 2, 4).value(QStringLiteral("value")).toDouble(), 172.5);
    QCOMPARE(CellOf(dump, 3, 4).value(QStringLiteral("type")).toInt(), int(ctNumber));
    QCOMPARE(CellOf(dump, 3, 4).value(QStringLiteral("format")).toString(), QStringLiteral("General"));

    QJsonArray merged = sheet.value(QStringLiteral("merged")).toArray();
    // The title merge from FormatRange comes first, then one range for each row of the MergeRange
    // block.
    QCOMPARE(merged.size(), 3);
    QCOMPARE(merged.at(0).toArray(), (QJsonArray{1, 1, 1, 4}));
    QCOMPARE(merged.at(1).toArray(), (QJsonArray{5, 1, 5, 3}));
    QCOMPARE(merged.at(2).toArray(), (QJsonArray{6, 1, 6, 3}));

    const QJsonObject widths = sheet.value(QStringLiteral("colwidths")).toObject();
    QCOMPARE(qRound(widths.value(QStringLiteral("1")).toDouble() / 256.0), 21);
    // A width of 8.5 plus its padding is above 8 characters, given in 256ths.
    QVERIFY(widths.value(QStringLiteral("3")).toInt() > 8 * 256);
    QCOMPARE(sheet.value(QStringLiteral("rowheights")).toObject().value(QStringLiteral("1")).toInt(), 600);

    const QJsonObject page = sheet.value(QStringLiteral("page")).toObject();
    QCOMPARE(page.value(QStringLiteral("top")).toDouble(), 56.7);
    QCOMPARE(page.value(QStringLiteral("bottom")).toDouble(), 42.53);
    QCOMPARE(page.value(QStringLiteral("left")).toDouble(), 28.35);
    QCOMPARE(page.value(QStringLiteral("hcenter")).toInt(), 1);
    // The landscape orientation set at 363 comes back as portrait false.
    QCOMPARE(page.value(QStringLiteral("portrait")).toBool(), false);
    QCOMPARE(page.value(QStringLiteral("footer")).toString(), QStringLiteral("&C第&P页"));
}

void TExcelObjTest::borders_data()
{
    // Which of left, top, bottom, right each cell of a 3 × 3 range gets, row by row.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("7 left") << int(xlEdgeLeft)
                            << QStringList{"1000", "0000", "0000", "1000", "0000", "0000", "1000", "0000", "0000"};
    QTest::newRow("8 top") << int(xlEdgeTop)
                           << QStringList{"0100", "0100", "0100", "0000", "0000", "0000", "0000", "0000", "0000"};
    QTest::newRow("9 bottom") << int(xlEdgeBottom)
                              << QStringList{"0000", "0000", "0000", "0000", "0000", "0000", "0010", "0010", "0010"};
    QTest::newRow("10 right") << int(xlEdgeRight)
                              << QStringList{"0000", "0000", "0001", "0000", "0000", "0001", "0000", "0000", "0001"};
    // The outer edges give the corners two lines, the middle of each side one line, and the centre
    // cell none.
    QTest::newRow("34 outer") << int(xlOuterEdges)
                              << QStringList{"1100", "0100", "0101", "1000", "0000", "0001", "1010", "0010", "0011"};
    QTest::newRow("57 all") << int(xlAllLines)
                            << QStringList{"1111", "1111", "1111", "1111", "1111", "1111", "1111", "1111", "1111"};
}

void TExcelObjTest::borders()
{
    QFETCH(int, kind);
    QFETCH(QStringList, expected);
    TExcelObj x;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            x.SetCellValue(r, c, r * 10 + c);
    x.DrawBorders(1, 1, 3, 3, kind, true, 2, 1);
    const QString path = Path(QStringLiteral("borders.xls"));
    x.SaveAs(path);
    const QJsonObject dump = XlrdDump(path);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            QString got;
            for (const QJsonValue &v : CellOf(dump, r, c).value(QStringLiteral("borders")).toArray())
                got += v.toInt() == 1 ? QLatin1Char('1') : (v.toInt() == 0 ? QLatin1Char('0') : QLatin1Char('?'));
            QCOMPARE(got, expected.at((r - 1) * 3 + c - 1));
        }
    // Switched off again, no line is left.
    x.DrawBorders(1, 1, 3, 3, xlAllLines, false, 2, 1);
    // After switching off, the check reads the object's own formats, not a saved file. Left, top
    // and right must each be zero for the sum to be 0.
    QCOMPARE(x.FormatOf(2, 2).BorderLeft + x.FormatOf(1, 1).BorderTop + x.FormatOf(3, 3).BorderRight, 0);
}

void TExcelObjTest::textAndNumberCells_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");   // what our reader gives back
    // Numeric text in General is stored as a number, so "172.50" comes back as 172.5 and "01" as
    // 1. The same "01" under the text format stays text.
    QTest::newRow("number text in General") << QVariant(QStringLiteral("172.50")) << NumberFormatGeneral << int(ctNumber) << "172.5";
    QTest::newRow("leading zero in General") << QVariant(QStringLiteral("01")) << NumberFormatGeneral << int(ctNumber) << "1";
    QTest::newRow("leading zero as text") << QVariant(QStringLiteral("01")) << NumberFormatText << int(ctText) << "01";
    QTest::newRow("number as text") << QVariant(2024001) << NumberFormatText << int(ctText) << "2024001";
    // Twenty or eighteen digits exceed what a double holds exactly, so they stay text and keep
    // every digit. Fifteen digits still fit and become a number.
    QTest::newRow("20 digits stay exact") << QVariant(QStringLiteral("12345678901234567890")) << NumberFormatGeneral << int(ctText) << "12345678901234567890";
    QTest::newRow("18-digit identity card") << QVariant(QStringLiteral("110101200501011234")) << NumberFormatGeneral << int(ctText) << "110101200501011234";
    QTest::newRow("15 digits are a number") << QVariant(QStringLiteral("123456789012345")) << NumberFormatGeneral << int(ctNumber) << "123456789012345";
    QTest::newRow("minute-second") << QVariant(QStringLiteral("3′25")) << NumberFormatGeneral << int(ctText) << "3′25";
    // The stored double is 0.30000000000000004, and the reader's text gives it back as 0.3.
    QTest::newRow("double") << QVariant(0.1 + 0.2) << NumberFormatGeneral << int(ctNumber) << "0.3";
    QTest::newRow("negative") << QVariant(-3.5) << NumberFormatGeneral << int(ctNumber) << "-3.5";
    QTest::newRow("date text in General") << QVariant(QStringLiteral("2012-09-01")) << NumberFormatGeneral << int(ctText) << "2012-09-01";
    QTest::newRow("date") << QVariant(QDate(1999, 12, 31)) << NumberFormatDate << int(ctDate) << "1999-12-31";
    // An empty value in a formatted cell is written as a blank, xlrd's type 6, and our reader
    // gives "".
    QTest::newRow("empty text") << QVariant(QString()) << NumberFormatGeneral << int(ctBlank) << "";
}

void TExcelObjTest::textAndNumberCells()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(int, type);
    QFETCH(QString, text);
    TExcelObj x;
    x.FormatRange(1, 1, 1, 1, -1, -1, false, false, QStringLiteral("-1"), 0, false, false, format);
    x.SetCellValue(1, 1, value);
    // The second cell keeps the sheet two columns wide, so xlrd reports cell 1,1 even in the row
    // where that cell is blank.
    x.SetCellValue(1, 2, QStringLiteral("end"));
    const QString path = Path(QStringLiteral("cell.xls"));
    x.SaveAs(path);
    QCOMPARE(CellOf(XlrdDump(path), 1, 1).value(QStringLiteral("type")).toInt(), type);
    // The same file is checked twice: xlrd decides the stored type, and our reader checks the text
    // shown.
    QCOMPARE(TExcelReader::ReadFirstSheet(path).Cell(1, 1), text);
}

void TExcelObjTest::longStringsSpanRecords()
{
    // More strings than one record holds, and one string longer than a record.
    TExcelObj x;
    QString longText;
    // The long string is 6000 characters drawn from 500 code points, each taking two bytes, so it
    // is 12000 bytes.
    for (int i = 0; i < 6000; ++i)
        longText += QChar(0x4E00 + i % 500);
    x.SetCellValue(1, 1, longText);
    // 2999 distinct short strings fill the shared-string table across several records. Rows 2999
    // and 3000 check that indices near the end still land on the right text.
    for (int r = 2; r <= 3000; ++r)
        x.SetCellValue(r, 1, QStringLiteral("学生%1").arg(r));
    const QString path = Path(QStringLiteral("strings.xls"));
    x.SaveAs(path);
    const TSheetData sheet = TExcelReader::ReadFirstSheet(path);
    QCOMPARE(sheet.Cell(1, 1), longText);
    QCOMPARE(sheet.Cell(2999, 1), QStringLiteral("学生2999"));
    QCOMPARE(sheet.RowCount(), 3000);
    const QJsonObject dump = XlrdDump(path);
    QCOMPARE(CellOf(dump, 1, 1).value(QStringLiteral("value")).toString(), longText);
    QCOMPARE(CellOf(dump, 3000, 1).value(QStringLiteral("value")).toString(), QStringLiteral("学生3000"));
}

void TExcelObjTest::largeCompoundFileReadByXlrd()
{
    // Beyond 109 FAT sectors (about 7 MB) the container needs DIFAT sectors.
    QByteArray stream(9 * 1024 * 1024 + 123, '\0');
    for (int i = 0; i < stream.size(); ++i)
        stream[i] = char((i * 7919) >> 3);
    const QString path = Path(QStringLiteral("large.cfb"));
    WriteFile(path, TBiff8Writer::CompoundFile(stream, QStringLiteral("Workbook")));
    QProcess python;
    // xlrd's compound-document reader is given the file, with its log sent to /dev/null. It prints
    // the Workbook stream's length and SHA-1, which are compared with those of the bytes written.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys,hashlib; from xlrd import compdoc; "
                                 "d=compdoc.CompDoc(open(sys.argv[1],'rb').read(), logfile=open('/dev/null','w')); "
                                 "s=d.get_named_stream('Workbook'); print(len(s), hashlib.sha1(s).hexdigest())"),
                  path});
    QVERIFY(python.waitForFinished(60000));
    const QString expected = QStringLiteral("%1 %2").arg(stream.size()).arg(
        QString::fromLatin1(QCryptographicHash::hash(stream, QCryptographicHash::Sha1).toHex()));
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), expected);
}

void TExcelObjTest::ownFilesReadBack()
{
    TExcelObj x(QStringLiteral("名单"));
    // Column 4 of rows 1-3 is text, so "20240010" stays text while "41" in General becomes a
    // number and reads back as "41".
    x.FormatRange(1, 4, 3, 4, -1, -1, false, false, QStringLiteral("-1"), 0, false, false, NumberFormatText);
    x.SetCellValue(1, 1, 21);
    x.SetCellValue(1, 4, QStringLiteral("G110101201201010011"));
    x.SetCellValue(1, 8, QDate(2012, 1, 1));
    x.SetCellValue(3, 1, QStringLiteral("41"));
    x.SetCellValue(3, 4, QStringLiteral("20240010"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Saving through SaveTo into a buffer checks that path, rather than SaveAs.
    x.SaveTo(&buffer);
    const QString path = Path(QStringLiteral("own.xls"));
    WriteFile(path, buffer.data());
    const TSheetData sheet = TExcelReader::ReadFirstSheet(path);
    QCOMPARE(sheet.Name, QStringLiteral("名单"));
    // Row 2 holds nothing, yet it counts: the row count runs to the last filled row, 3, and cell
    // 2,1 reads as empty.
    QCOMPARE(sheet.RowCount(), 3);
    QCOMPARE(sheet.Cell(1, 1), QStringLiteral("21"));
    QCOMPARE(sheet.Cell(1, 4), QStringLiteral("G110101201201010011"));
    QCOMPARE(sheet.Cell(1, 8), QStringLiteral("2012-01-01"));
    QCOMPARE(sheet.Cell(2, 1), QString());
    QCOMPARE(sheet.Cell(3, 1), QStringLiteral("41"));
    QCOMPARE(sheet.Cell(3, 4), QStringLiteral("20240010"));
}

void TExcelObjTest::workbookOfTwoSheetsWithColumnFormats()
{
    // The first sheet: a text column and a date column without any cell of their own below the
    // headings, and a column with a width and a format; the second sheet: cells in other formats.
    TExcelObj first(QStringLiteral("模板"));
    first.SetCellValue(1, 1, QStringLiteral("学籍号"));
    first.SetCellValue(1, 3, QStringLiteral("出生日期"));
    first.SetColumnFormat(1, NumberFormatText);
    first.SetColumnFormat(3, NumberFormatDate);
    first.SetColumnWidth(3, 15);
    // Column 4 has a width but no format, so its column format comes back as General.
    first.SetColumnWidth(4, 9);
    TExcelObj second(QStringLiteral("示例"));
    second.FormatRange(2, 1, 2, 1, -1, -1, false, false, QStringLiteral("-1"), 0, false, false, NumberFormatText);
    second.SetCellValue(2, 1, QStringLiteral("0012"));
    second.SetCellValue(2, 2, 3.5);
    second.SetCellValue(2, 3, QDate(2014, 9, 1));
    const QString path = Path(QStringLiteral("two.xls"));
    // The sheets are written in the order given. xlrd lists them in that order, and "others" holds
    // every sheet after the first.
    SaveWorkbook(path, {&first, &second});

    const QJsonObject dump = XlrdDump(path);
    QCOMPARE(dump.value(QStringLiteral("sheets")).toArray(), (QJsonArray{QStringLiteral("模板"), QStringLiteral("示例")}));
    const QJsonObject sheet = dump.value(QStringLiteral("sheet")).toObject();
    QCOMPARE(sheet.value(QStringLiteral("colformats")).toObject(),
             (QJsonObject{{QStringLiteral("1"), QStringLiteral("@")}, {QStringLiteral("3"), NumberFormatDate},
                          {QStringLiteral("4"), QStringLiteral("General")}}));
    // A width of 15 becomes int((15 + 0.71) × 256) = 4021.
    QCOMPARE(sheet.value(QStringLiteral("colwidths")).toObject().value(QStringLiteral("3")).toInt(), int((15 + 0.71) * 256));
    const QJsonArray others = dump.value(QStringLiteral("others")).toArray();
    QCOMPARE(others.size(), 1);
    QStringList cells;
    for (const QJsonValue &v : others.first().toObject().value(QStringLiteral("cells")).toArray()) {
        const QJsonObject c = v.toObject();
        cells.append(QStringLiteral("%1,%2 %3 %4").arg(c.value(QStringLiteral("row")).toInt()).arg(c.value(QStringLiteral("col")).toInt())
                         .arg(c.value(QStringLiteral("value")).toVariant().toString(), c.value(QStringLiteral("format")).toString()));
    }
    // On the second sheet, xlrd gives the date as its raw serial, which ExcelSerialOfDate must
    // match, next to the date format.
    QCOMPARE(cells, (QStringList{QStringLiteral("2,1 0012 @"), QStringLiteral("2,2 3.5 General"),
                                 QStringLiteral("2,3 %1 %2").arg(ExcelSerialOfDate(QDate(2014, 9, 1))).arg(NumberFormatDate)}));
    // Our own reader takes the first sheet.
    QCOMPARE(TExcelReader::ReadFirstSheet(path).Name, QStringLiteral("模板"));
}

void TExcelObjTest::libreOfficeFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << QStringLiteral("roster.xls");
    QTest::newRow("xlsx") << QStringLiteral("roster.xlsx");
}

void TExcelObjTest::libreOfficeFixtures()
{
    QFETCH(QString, file);
    // Both fixtures must read the same way, whichever container LibreOffice saved.
    const TSheetData sheet = TExcelReader::ReadFirstSheet(Fixtures + QLatin1Char('/') + file);
    QCOMPARE(sheet.Name, QStringLiteral("学生"));
    QCOMPARE(sheet.Cell(1, 4), QStringLiteral("学籍号"));
    const QStringList first{"21", "1", "初一(1)班", "G110101201201010011", "1", "张三", "1", "2012-01-01",
                            "北京市海淀区", "172.46", "55", "3200", "7.8", "3′25"};
    const QStringList second{"41", "2", "大一(2)班", "2024001", "2", "李四", "2", "2005-09-30",
                             "上海市", "160", "50.5", "2800", "9.1", "4′05"};
    for (int c = 1; c <= 14; ++c) {
        QCOMPARE(sheet.Cell(2, c), first.at(c - 1));
        // Row 3 is empty in the fixtures. It must come back as an empty row between 2 and 4, not
        // be dropped, or row 4 would shift up.
        QCOMPARE(sheet.Cell(3, c), QString());
        QCOMPARE(sheet.Cell(4, c), second.at(c - 1));
    }
    // The trailing row holds a blank only.
    QCOMPARE(sheet.Cell(5, 1).trimmed(), QString());
    QCOMPARE(sheet.Cell(6, 1), QString());
}

void TExcelObjTest::badFiles_data()
{
    QTest::addColumn<QByteArray>("content");   // written to a file; "@name" takes a fixture
    QTest::addColumn<QString>("reason");       // part of the message

    QFile xls(Fixtures + QStringLiteral("/roster.xls"));
    QVERIFY(xls.open(QIODevice::ReadOnly));
    const QByteArray goodXls = xls.readAll();
    QFile xlsx(Fixtures + QStringLiteral("/roster.xlsx"));
    QVERIFY(xlsx.open(QIODevice::ReadOnly));
    const QByteArray goodXlsx = xlsx.readAll();

    // A workbook with a FILEPASS record after the globals' BOF, as Excel writes a protected file.
    QByteArray stream = TBiff8Writer::WorkbookStream(TExcelObj());
    const QByteArray filePass = QByteArray::fromHex("2F00060001000100");   // RC4 header (truncated)
    QByteArray protectedStream = stream;
    // The eight bytes inserted at 20 shift everything after them, including the sheet's BOF.
    protectedStream.insert(20, filePass);
    // The sheet's offset in BOUNDSHEET moves with the insertion.
    const int boundSheet = int(protectedStream.indexOf(QByteArray::fromHex("8500")));
    quint32 offset = qFromLittleEndian<quint32>(protectedStream.constData() + boundSheet + 4);
    // Adds the 8 inserted bytes to the BOUNDSHEET offset, so the sheet is still found and the
    // refusal comes from FILEPASS alone.
    qToLittleEndian<quint32>(offset + quint32(filePass.size()), protectedStream.data() + boundSheet + 4);
    const QByteArray protectedXls = TBiff8Writer::CompoundFile(protectedStream, QStringLiteral("Workbook"));
    // A compound file whose only stream is named EncryptedPackage, with 5000 filler bytes, must be
    // refused as password-protected.
    const QByteArray protectedXlsx = TBiff8Writer::CompoundFile(QByteArray(5000, 'x'), QStringLiteral("EncryptedPackage"));

    // The name refers to a file in the temporary directory that is never created.
    QTest::newRow("missing") << QByteArray("@missing.xls") << QStringLiteral("不存在");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("空文件");
    QTest::newRow("text file") << QByteArray("学籍号,姓名\nG1,张三\n") << QStringLiteral("不是Excel工作簿");
    // Cutting the file in half, keeping only its 512-byte header, or dropping the xlsx's last 300
    // bytes must each give the damage message rather than a crash.
    QTest::newRow("truncated xls") << goodXls.left(goodXls.size() / 2) << Damaged;
    QTest::newRow("xls header only") << goodXls.left(512) << Damaged;
    QTest::newRow("truncated xlsx") << goodXlsx.left(goodXlsx.size() - 300) << Damaged;
    // A zip archive with no entries is refused as not a workbook rather than as damaged.
    QTest::newRow("zip without workbook") << QByteArray::fromHex("504B0506000000000000000000000000000000000000")
                                          << QStringLiteral("不是Excel工作簿");
    QTest::newRow("protected xls") << protectedXls << QStringLiteral("密码保护");
    QTest::newRow("protected xlsx") << protectedXlsx << QStringLiteral("密码保护");
    QTest::newRow("zip bomb") << QByteArray("@zipbomb.xlsx") << QStringLiteral("过大");
}

void TExcelObjTest::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QString path;
    if (content.startsWith('@')) {
        // Only "@missing.xls" points into the temporary directory. Any other "@" name is taken
        // from the fixture directory.
        path = content == "@missing.xls" ? Path(QStringLiteral("missing.xls"))
                                         : Fixtures + QLatin1Char('/') + QString::fromUtf8(content.mid(1));
    } else {
        path = Path(QStringLiteral("bad.xls"));
        WriteFile(path, content);
    }
    try {
        TExcelReader::ReadFirstSheet(path);
        // QFAIL ends the row if the read returns, so only a refusal can pass.
        QFAIL("a bad file was read");
    } catch (const EFileError &e) {
        QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
    }
}

void TExcelObjTest::hostileFiles_data()
{
    // Made by fixtures/make_hostile.py; each once crashed a reader or took gigabytes.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sheets");
    QTest::addColumn<QString>("outcome");   // part of the outcome
    QTest::newRow("LABELSST length") << "labelsst-length.xls" << 1 << Damaged;
    QTest::newRow("string length 65535") << "sst-string-length.xls" << 1 << Damaged;
    QTest::newRow("60000 nested elements") << "nested.xlsx" << 1 << Damaged;
    // The message names the sheet ("S") and the limits: 1024 columns, and 200000 rows in the next
    // row.
    QTest::newRow("a cell in column XFD per row") << "column-xfd.xlsx" << 1 << QStringLiteral("内容过大，无法读取（工作表“S”超过 1024 列）");
    QTest::newRow("1048576 rows") << "million-rows.xlsx" << 1 << QStringLiteral("内容过大，无法读取（工作表“S”超过 200000 行）");
    // The large sheets behind the first are not read unless asked for, and then only their cells
    // take room, not the range they declare.
    QTest::newRow("extra sheets, the first read") << "extra-sheets.xls" << 1 << QStringLiteral("学生:2");
    // With -1, every sheet is read. Each of the sixteen large sheets still reports 65536 rows
    // while the child stays within its one-gigabyte limit.
    QTest::newRow("extra sheets, all read") << "extra-sheets.xls" << -1
                                           << QStringLiteral("学生:2 大表1:65536 大表2:65536 大表3:65536 大表4:65536 "
                                                             "大表5:65536 大表6:65536 大表7:65536 大表8:65536 大表9:65536 "
                                                             "大表10:65536 大表11:65536 大表12:65536 大表13:65536 "
                                                             "大表14:65536 大表15:65536 大表16:65536");
}

void TExcelObjTest::hostileFiles()
{
    QFETCH(QString, file);
    QFETCH(int, sheets);
    QFETCH(QString, outcome);
    // Each hostile file is read in the bounded child process, so a runaway read fails only this
    // row.
    const QString got = BoundedReadOutcome(Fixtures + QStringLiteral("/hostile/") + file, sheets);
    QVERIFY2(got.contains(outcome), qPrintable(got));
}

void TExcelObjTest::saveFailsOnUnwritablePath()
{
    TExcelObj x;
    x.SetCellValue(1, 1, 1);
    // The folders on the path do not exist, so the save fails with a file error.
    QVERIFY_THROWS_EXCEPTION(EFileError, x.SaveAs(Path(QStringLiteral("no/such/folder/x.xls"))));
    // Row 65537 is one past the 65536 rows a sheet can hold. It is refused when the value is set,
    // as a logic error rather than a file error.
    QVERIFY_THROWS_EXCEPTION(ELogicError, x.SetCellValue(65537, 1, 1));
}

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TExcelObjTest)
#include "tst_excelobj.moc"
