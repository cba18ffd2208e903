// Imports a 10,000-row workbook (middle-school template, all columns) into an empty year, once
// from an Excel 97-2003 file written by our writer, once from an .xlsx file, and once from an
// Excel 97-2003 file whose columns are found by their headings (reversed, under a title row), and
// prints the time of reading, checking and storing. Then it stores the same checked rows directly
// with prepared statements in one transaction (the floor: one student row and its eight value rows
// each) and prints store, floor and their ratio.
//
//   bench_import [rows]

#include "../support/TBenchSchool.h"
#include "core/utDM.h"
#include "core/utDatabaseBuilder.h"
#include "core/utSQLDB.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"
#include "intake/utStuImport.h"
#include "sheets/N16ExcelObj.h"
#include "core/utObjInfoClass.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>
#include <zip.h>

namespace {

// Builds count rows of 17 text cells. The birthday moves one day every 1,000 rows: row 2500 gets
// 2012-01-03.
QVector<QStringList> MakeRows(int count, const QString &classNo, const QString &className)
{
    QVector<QStringList> rows;
    for (int i = 0; i < count; ++i) {
        const QDate birthday = QDate(2012, 1, 1).addDays(i / 1000);
        // The number is the prefix, the birthday, i % 1000 in three digits, then i % 10. For
        // example, i = 2345 gives G110101201201033455. Rows sharing a birthday differ in i % 1000,
        // so the numbers never repeat.
        const QString stuNo = QStringLiteral("G110101%1%2%3")
                                  .arg(birthday.toString(QStringLiteral("yyyyMMdd")))
                                  .arg(i % 1000, 3, 10, QLatin1Char('0'))
                                  .arg(i % 10);
        // Even rows are boys; sex decides the name, sex code, run time and last value (5 or 35).
        const bool boy = i % 2 == 0;
        rows.append({QStringLiteral("21"), classNo, className, stuNo, QStringLiteral("1"),
                     boy ? QStringLiteral("张三") : QStringLiteral("李梅"), boy ? QStringLiteral("1") : QStringLiteral("2"),
                     birthday.toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("北京市海淀区"),
                     QString::number(150 + i % 30 + 0.46), QString::number(40 + i % 20),
                     QString::number(2000 + i % 1000), QStringLiteral("8.4"),
                     boy ? QStringLiteral("3′50") : QStringLiteral("3′40"), QStringLiteral("10.5"),
                     QStringLiteral("190"), QString::number(boy ? 5 : 35)});
    }
    return rows;
}

void WriteXls(const QString &path, const QVector<QStringList> &rows)
{
    TExcelObj x;
    // Row 1 gets a numbered heading per column and data starts at row 2. rows must not be empty,
    // since the column count comes from the first row.
    for (int c = 0; c < rows.first().size(); ++c)
        x.SetCellValue(1, c + 1, QStringLiteral("列%1").arg(c + 1));
    // Column 4, which holds the student numbers, is formatted as text in every data row, so the
    // numbers are stored as text.
    x.FormatRange(2, 4, rows.size() + 1, 4, -1, -1, false, false, QStringLiteral("-1"), 0, false, false, NumberFormatText);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            x.SetCellValue(r + 2, c + 1, rows.at(r).at(c));
    x.SaveAs(path);
}

// The same rows for the import by headings: a title row, then the template's headings with the
// columns in reverse order.
void WriteXlsByHeadings(const QString &path, const QVector<QStringList> &rows)
{
    TExcelObj x;
    const QStringList headings = TStuImport::TemplateHeadings(itMiddle);
    const int last = int(headings.size());
    x.SetCellValue(1, 1, QStringLiteral("2025学年初一学生体质健康测试成绩"));
    // Heading c goes to column last - c, so the first heading lands in the last column. Data cell
    // c uses the same mapping, which keeps each value under its heading.
    for (int c = 0; c < last; ++c)
        x.SetCellValue(2, last - c, headings.at(c));
    // The student number is data column 3, so it lands in column last - 3. That column is
    // formatted as text for rows 3 through rows.size() + 2.
    x.FormatRange(3, last - 3, rows.size() + 2, last - 3, -1, -1, false, false, QStringLiteral("-1"), 0, false, false, NumberFormatText);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            x.SetCellValue(r + 3, last - c, rows.at(r).at(c));
    x.SaveAs(path);
}

QString ColumnName(int col)
{
    QString name;
    // Columns are numbered in bijective base 26, e.g. 28: (27 % 26) gives B, then (27 / 26) = 1
    // gives A, so 28 becomes AB.
    for (; col > 0; col = (col - 1) / 26)
        name.prepend(QChar('A' + (col - 1) % 26));
    return name;
}

// A minimal .xlsx: numbers as numbers, texts as inline strings.
void WriteXlsx(const QString &path, const QVector<QStringList> &rows)
{
    // Only data rows are written, starting at row 2 as in WriteXls; row 1 gets no cells.
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = 0; r < rows.size(); ++r) {
        sheet += "<row r=\"" + QByteArray::number(r + 2) + "\">";
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QString &v = rows.at(r).at(c);
            const QByteArray ref = (ColumnName(c + 1) + QString::number(r + 2)).toUtf8();
            bool number = false;
            v.toDouble(&number);
            // A cell that parses as a double is written as a number, except column index 3
            // (student numbers), which stays text. A value such as 3′50 fails to parse and becomes
            // text.
            if (number && c != 3)
                sheet += "<c r=\"" + ref + "\"><v>" + v.toUtf8() + "</v></c>";
            else
                sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + v.toHtmlEscaped().toUtf8() + "</t></is></c>";
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    const QByteArray workbook = "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                                "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                            "Target=\"worksheets/sheet1.xml\"/></Relationships>";
    int error = 0;
    // ZIP_TRUNCATE replaces any file already at the path.
    zip_t *zip = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    const QList<QPair<const char *, QByteArray>> parts{
        {"xl/workbook.xml", workbook}, {"xl/_rels/workbook.xml.rels", rels}, {"xl/worksheets/sheet1.xml", sheet}};
    for (const auto &[name, data] : parts) {
        // A freep of 0 leaves each buffer owned by its QByteArray, so libzip frees none of them.
        zip_source_t *source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        zip_file_add(zip, name, source, ZIP_FL_OVERWRITE);
    }
    zip_close(zip);   // reads the buffers, which live until here
}

Q_NEVER_INLINE qint64 StoreRun(TDM &session, TStuImport &import)
{
    QElapsedTimer timer;
    timer.start();
    import.Store(session);
    return timer.elapsed();
}

// SQLITE_TRANSIENT makes SQLite copy the text, because utf8 is destroyed when this function
// returns.
void BindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// The same checked rows written directly: a block of IDs, one student row and the eight value
// rows of each student, one transaction.
Q_NEVER_INLINE qint64 FloorRun(const QString &file, const QVector<TStuImportInfo> &rows)
{
    // Unlike the store it is compared with, this timed span also includes opening the file.
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *student = nullptr;
    // New students get TotalNum -1 and empty texts. The report bench's query excludes exactly
    // those rows.
    sqlite3_prepare_v2(db, "Insert Into STU_Main (Stu_ID,STUName,Class_ID,GroupNo,GroupName,Sex,Birthday,Nation_ID,StuNO,Address,AreaCode,IDCardNo,CreateDate,TotalNum,Totaltext,TotalCode) "
                           "Values(?,?,?,?,?,?,?,?,?,?,?,?,?,-1,'','')", -1, &student, nullptr);
    sqlite3_stmt *value = nullptr;
    sqlite3_prepare_v2(db, "Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(?,?,?,?)", -1, &value, nullptr);
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // IDs count up from 1,000,001. Stu_Main was emptied just before, so they cannot collide.
    int id = 1000000;
    for (const TStuImportInfo &row : rows) {
        ++id;
        const bool boy = row[slSex] == QLatin1String("1");
        sqlite3_bind_int(student, 1, id);
        BindText(student, 2, row[slName]);
        sqlite3_bind_int(student, 3, row[slGrade].toInt());
        BindText(student, 4, row[slClassNo]);
        BindText(student, 5, row[slClassName]);
        BindText(student, 6, boy ? QStringLiteral("男") : QStringLiteral("女"));
        BindText(student, 7, row[slBirthday] + QStringLiteral(" 00:00:00"));
        sqlite3_bind_int(student, 8, row[slNation].toInt());
        BindText(student, 9, row[slStuNo]);
        BindText(student, 10, row[slAddress]);
        BindText(student, 11, row[slAreaCode]);
        BindText(student, 12, row[slIDCard]);
        BindText(student, 13, now);
        sqlite3_step(student);
        sqlite3_reset(student);
        // Each triple is Object_ID, the row's column, ObjectType. The last two triples depend on
        // sex, so every student gets eight value rows: 10,000 rows give 80,000.
        const int items[8][3] = {{1, slHeight, 1}, {2, slWeight, 2}, {4, slLung, 3}, {5, slRun50, 8}, {7, slSitReach, 9},
                                 {6, slLongJump, 13}, {boy ? 14 : 12, boy ? slPullUps : slSitUps, boy ? 14 : 11},
                                 {boy ? 11 : 10, boy ? slRun1000 : slRun800, boy ? 15 : 16}};
        for (const auto &item : items) {
            sqlite3_bind_int(value, 1, id);
            sqlite3_bind_int(value, 2, item[0]);
            sqlite3_bind_double(value, 3, row[item[1]].toDouble());
            sqlite3_bind_int(value, 4, item[2]);
            sqlite3_step(value);
            sqlite3_reset(value);
        }
    }
    sqlite3_finalize(student);
    sqlite3_finalize(value);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return timer.elapsed();
}

// Removes every student and every value row. STU_ResultData is left as it is.
void EmptyYear(TDM &session)
{
    TSQLDB db(&session.ADOConn);
    db.Exec(QStringLiteral("Delete From Stu_Main"));
    db.Exec(QStringLiteral("Delete From STU_ObjectData"));
}

void Run(TDM &session, QTextStream &out, const QString &label, const QString &file, int templateKind = itMiddle)
{
    // Each format starts from an empty year. The table is emptied again before the floor, so both
    // write into the same empty state.
    EmptyYear(session);
    QElapsedTimer timer;
    timer.start();
    TStuImport import(TImportParams::Make(templateKind, irAll, {}, file));
    import.Read(file);
    // restart returns the elapsed time and starts again, so read, check and store are consecutive
    // spans.
    const qint64 read = timer.restart();
    QString errors;
    // A failed check does not stop the store. Only the first 200 characters of the errors are
    // printed.
    const bool passed = import.Check(session, errors, true);
    const qint64 check = timer.restart();
    const qint64 store = StoreRun(session, import);
    const int students = import.StoredCount();
    EmptyYear(session);
    const qint64 floor = FloorRun(session.ADOConn.FileName(), import.Rows());
    out << label << ": " << import.RowCount() << " rows, read " << read << " ms, check " << check << " ms, store "
        << store << " ms, total " << read + check + store << " ms, " << students << " students stored"
        << (passed ? QString() : QStringLiteral(" (CHECK FAILED: ") + errors.left(200) + QLatin1Char(')')) << "; floor " << floor << " ms, store/floor "
        << QString::number(double(store) / double(qMax<qint64>(floor, 1)), 'f', 2) << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int rows = args.size() > 1 ? args.at(1).toInt() : 10000;
    QTextStream out(stdout);

    // One demonstration student: the classes of every grade, with the administrator's rights.
    TBenchSchool school(1);
    const QTemporaryDir &dir = school.Dir;

    // The first class of grade 21 receives every row. At least one class must exist because
    // Value(0, …) reads its first row.
    const TDataSet klass = school.Dm.Open(QStringLiteral("Select GroupNo, GroupName From Sys_GroupDefine Where Class_ID = 21 Order by GroupNo"));
    const QVector<QStringList> data = MakeRows(rows, klass.Value(0, 0).toString(), klass.Value(0, 1).toString());
    QElapsedTimer timer;
    timer.start();
    const QString xls = dir.filePath(QStringLiteral("bench.xls"));
    WriteXls(xls, data);
    // Only the .xls write is timed. The .xlsx and by-headings files are written without a timing.
    out << "writing the .xls: " << timer.restart() << " ms" << Qt::endl;
    const QString xlsx = dir.filePath(QStringLiteral("bench.xlsx"));
    WriteXlsx(xlsx, data);
    const QString byHeadings = dir.filePath(QStringLiteral("headings.xls"));
    WriteXlsByHeadings(byHeadings, data);
    Run(school.Dm, out, QStringLiteral(".xls "), xls);
    Run(school.Dm, out, QStringLiteral(".xlsx"), xlsx);
    // Only this run reads with itByHeadings; the other two use the default itMiddle.
    Run(school.Dm, out, QStringLiteral(".xls by headings"), byHeadings, itByHeadings);
    return 0;
}
