#pragma once
// Reading workbooks: every cell of a worksheet as the text Excel shows for its value (numbers in
// their shortest form with at most 15 significant digits, dates as yyyy-mm-dd, texts as typed,
// long digit strings kept exact). Excel 97-2003 files (.xls) are read by our own compound-file
// and BIFF reader, Excel 2007 and later files (.xlsx) through libzip and QXmlStreamReader; the
// kind is found from the file's contents, not its name. Only the sheets asked for are read, and
// every size a file states is checked against the file and the limits below before anything is
// allocated for it: a damaged or hostile file gives a reason, never a crash or an exhausted
// machine.

#include <QString>
#include <QStringList>
#include <QVector>

struct TSheetData {
    QString Name;
    QVector<QStringList> Rows;   // sheet row 1 first; a row holds its cells from column 1

    // The cell's text (1-based); empty outside the used range.
    QString Cell(int row, int col) const;
    int RowCount() const { return int(Rows.size()); }
};

class TExcelReader {
public:
    // The first `sheetCount` worksheets (every one when -1). Throws EFileError with a reason the
    // user can read for a missing, empty, damaged, truncated, password-protected, oversized or
    // foreign file; never reads without bound.
    static QVector<TSheetData> Read(const QString &path, int sheetCount = 1);
    static TSheetData ReadFirstSheet(const QString &path);

    // The same from a file's bytes; `name` stands for the file in messages.
    static QVector<TSheetData> ReadData(const QByteArray &data, const QString &name, int sheetCount = 1);

    // Limits that keep a hostile file from exhausting the machine.
    static constexpr qint64 MaxFileSize = 200LL * 1024 * 1024;   // bytes on disk
    static constexpr qint64 MaxPartSize = 128LL * 1024 * 1024;   // one unpacked part of an .xlsx
    static constexpr int MaxRows = 200000;         // rows of a sheet read (a school's students)
    static constexpr int MaxColumns = 1024;        // columns of a sheet read
    // Cells stored by one read: every position of a row up to its last filled cell, and one per
    // row up to the last filled row.
    static constexpr qint64 MaxStoredCells = 4LL * 1000 * 1000;
    static constexpr int MaxSheets = 1024;         // worksheets a workbook lists
    static constexpr int MaxStrings = 2000000;     // entries of the shared string table
    static constexpr qint64 MaxStringChars = 64LL * 1024 * 1024;   // characters of that table
    static constexpr int MaxXmlDepth = 64;         // nesting of an .xlsx part's elements
    // Addresses Excel allows at all (an .xlsx cell reference beyond them is damaged).
    static constexpr int MaxRow = 1048576;
    static constexpr int MaxCol = 16384;
};
