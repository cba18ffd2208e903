#pragma once
// Reading workbooks: every cell of a worksheet as the text Excel shows for its value (numbers in
// their shortest form with at most 15 significant digits, dates as yyyy-mm-dd, texts as typed,
// long digit strings kept exact). Excel 97-2003 files (.xls) are read through FreeXL, Excel
// 2007 and later files (.xlsx) through libzip and QXmlStreamReader; the kind is found from the
// file's contents, not its name.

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

    // Limits that keep a hostile file from exhausting the machine.
    static constexpr qint64 MaxFileSize = 200LL * 1024 * 1024;   // bytes on disk
    static constexpr qint64 MaxPartSize = 128LL * 1024 * 1024;   // one unpacked part of an .xlsx
    static constexpr qint64 MaxCells = 20LL * 1000 * 1000;
    static constexpr int MaxRow = 1048576;
    static constexpr int MaxCol = 16384;
};
