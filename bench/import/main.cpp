// Imports a 10,000-row workbook (middle-school template, all columns) into an empty year, once
// from an Excel 97-2003 file written by our writer and once from an .xlsx file, and prints the
// time of reading, checking and storing.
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

#include <zip.h>

namespace {

QVector<QStringList> MakeRows(int count, const QString &classNo, const QString &className)
{
    QVector<QStringList> rows;
    for (int i = 0; i < count; ++i) {
        const QDate birthday = QDate(2012, 1, 1).addDays(i / 1000);
        const QString stuNo = QStringLiteral("G110101%1%2%3")
                                  .arg(birthday.toString(QStringLiteral("yyyyMMdd")))
                                  .arg(i % 1000, 3, 10, QLatin1Char('0'))
                                  .arg(i % 10);
        const bool boy = i % 2 == 0;
        rows.append({"21", classNo, className, stuNo, "1", boy ? "张三" : "李梅", boy ? "1" : "2",
                     birthday.toString(QStringLiteral("yyyy-MM-dd")), "北京市海淀区", QString::number(150 + i % 30 + 0.46),
                     QString::number(40 + i % 20), QString::number(2000 + i % 1000), "8.4",
                     boy ? "3′50" : "3′40", "10.5", "190", QString::number(boy ? 5 : 35)});
    }
    return rows;
}

void WriteXls(const QString &path, const QVector<QStringList> &rows)
{
    TExcelObj x;
    for (int c = 0; c < rows.first().size(); ++c)
        x.SetCellValue(1, c + 1, QStringLiteral("列%1").arg(c + 1));
    x.FormatRange(2, 4, rows.size() + 1, 4, -1, -1, false, false, QStringLiteral("-1"), 0, false, false, NumberFormatText);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            x.SetCellValue(r + 2, c + 1, rows.at(r).at(c));
    x.SaveAs(path);
}

QString ColumnName(int col)
{
    QString name;
    for (; col > 0; col = (col - 1) / 26)
        name.prepend(QChar('A' + (col - 1) % 26));
    return name;
}

// A minimal .xlsx: numbers as numbers, texts as inline strings.
void WriteXlsx(const QString &path, const QVector<QStringList> &rows)
{
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = 0; r < rows.size(); ++r) {
        sheet += "<row r=\"" + QByteArray::number(r + 2) + "\">";
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QString &v = rows.at(r).at(c);
            const QByteArray ref = (ColumnName(c + 1) + QString::number(r + 2)).toUtf8();
            bool number = false;
            v.toDouble(&number);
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
    zip_t *zip = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    const QList<QPair<const char *, QByteArray>> parts{
        {"xl/workbook.xml", workbook}, {"xl/_rels/workbook.xml.rels", rels}, {"xl/worksheets/sheet1.xml", sheet}};
    for (const auto &[name, data] : parts) {
        zip_source_t *source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        zip_file_add(zip, name, source, ZIP_FL_OVERWRITE);
    }
    zip_close(zip);   // reads the buffers, which live until here
}

void Run(QTextStream &out, const QString &label, const QString &file)
{
    dm.Exec(QStringLiteral("Delete From Stu_Main"));
    dm.Exec(QStringLiteral("Delete From STU_ObjectData"));
    QElapsedTimer timer;
    timer.start();
    TStuImport import(TImportParams::Make(itMiddle, irAll, {}, file));
    import.Read(file);
    const qint64 read = timer.restart();
    QString errors;
    const bool passed = import.Check(errors, true);
    const qint64 check = timer.restart();
    import.Store();
    const qint64 store = timer.elapsed();
    out << label << ": " << import.RowCount() << " rows, read " << read << " ms, check " << check << " ms, store "
        << store << " ms, total " << read + check + store << " ms, " << import.StoredCount() << " students stored"
        << (passed ? "" : " (CHECK FAILED: " + errors.left(200) + ")") << Qt::endl;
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

    const TDataSet klass = dm.Open(QStringLiteral("Select GroupNo, GroupName From Sys_GroupDefine Where Class_ID = 21 Order by GroupNo"));
    const QVector<QStringList> data = MakeRows(rows, klass.Value(0, 0).toString(), klass.Value(0, 1).toString());
    QElapsedTimer timer;
    timer.start();
    const QString xls = dir.filePath(QStringLiteral("bench.xls"));
    WriteXls(xls, data);
    out << "writing the .xls: " << timer.restart() << " ms" << Qt::endl;
    const QString xlsx = dir.filePath(QStringLiteral("bench.xlsx"));
    WriteXlsx(xlsx, data);
    Run(out, QStringLiteral(".xls "), xls);
    Run(out, QStringLiteral(".xlsx"), xlsx);
    return 0;
}
