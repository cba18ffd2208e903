#pragma once
// The spreadsheet object every export and report writes through: one worksheet held in memory
// (cells with their values and formats, merged ranges, column widths, row heights, page set-up),
// saved as an Excel 97-2003 workbook (.xls) by our own BIFF8 writer. Rows and columns count
// from 1, as in Excel.

#include <QHash>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

class QIODevice;

// Excel's constants for the alignments and page orientation the callers pass.
enum TExcelConst {
    xlCenter = -4108,
    xlLeft = -4131,
    xlRight = -4152,
    xlTop = -4160,
    xlBottom = -4107,
    xlPortrait = 1,
    xlLandscape = 2,
    xlExcel8 = 56,   // the Excel 97-2003 file format of SaveAs
};

// Border kinds of DrawBorders.
enum TBorderKind {
    xlEdgeLeft = 7,
    xlEdgeTop = 8,
    xlEdgeBottom = 9,
    xlEdgeRight = 10,
    xlOuterEdges = 34,
    xlAllLines = 57,
};

// The number formats the program uses.
inline const QString NumberFormatGeneral = QStringLiteral("General");
inline const QString NumberFormatText = QStringLiteral("@");
inline const QString NumberFormatDate = QStringLiteral("yyyy/mm/dd;@");

// How one cell looks. Border lines are BIFF line styles (0 none, 1 thin, 2 medium, 5 thick, 7
// hair ...).
struct TCellFormat {
    QString FontName = QStringLiteral("宋体");
    int FontSize = 12;
    bool Bold = false;
    bool Underline = false;
    int HAlign = 0;   // 0 general, 1 left, 2 centre, 3 right
    int VAlign = 2;   // 0 top, 1 centre, 2 bottom
    bool Wrap = false;
    QString NumberFormat = NumberFormatGeneral;
    quint8 BorderLeft = 0, BorderRight = 0, BorderTop = 0, BorderBottom = 0;

    bool operator==(const TCellFormat &o) const;
    bool operator!=(const TCellFormat &o) const { return !(*this == o); }
};
size_t qHash(const TCellFormat &format, size_t seed = 0);

// A merged range, 1-based and inclusive.
struct TCellRange {
    int Row1 = 1, Col1 = 1, Row2 = 1, Col2 = 1;
    bool operator==(const TCellRange &o) const
    {
        return Row1 == o.Row1 && Col1 == o.Col1 && Row2 == o.Row2 && Col2 == o.Col2;
    }
};

struct TPageSetup {
    int Orientation = xlPortrait;
    // Margins in points.
    double Top = 28.35, Bottom = 28.35, Left = 28.35, Right = 28.35, Header = 0, Footer = 0;
    bool CenterHorizontally = true;
    QString CenterFooter;
    bool DisplayAutomaticPageBreaks = false;
};

class TExcelObj {
public:
    // One workbook with one worksheet; the sheet is named unless the trimmed name is empty
    // ("Sheet1" then).
    explicit TExcelObj(const QString &sheetName = QString());

    void SetSheetName(const QString &name);
    QString SheetName() const { return FSheetName; }
    void ShowGridlines(bool on) { FGridlines = on; }
    bool Gridlines() const { return FGridlines; }

    // Each margin is value × factor points (callers give centimetres and 28.35).
    void SetMargins(double top, double bottom, double left, double right, double header, double footer,
                    double factor);
    TPageSetup &PageSetup() { return FPageSetup; }
    const TPageSetup &PageSetup() const { return FPageSetup; }

    // Width in characters of the standard font; height in points.
    void SetColumnWidth(int col, double width);
    // The number format of the whole column (Excel's column format): every cell of it without a
    // format of its own, down to the last row, typed in later too.
    void SetColumnFormat(int col, const QString &numberFormat);
    void SetRowHeight(int row, double height);

    // The cell takes the value: numbers, dates and texts. A text is kept as text in a cell
    // formatted "@"; elsewhere it becomes a number when it reads as one (as Excel does when a
    // value is typed), except digit strings longer than Excel's 15 significant digits, which
    // stay text so that no digit is lost; in a date-formatted cell a date text becomes a date.
    void SetCellValue(int row, int col, const QVariant &value);
    // hAlign, vAlign: xlCenter, xlLeft, xlRight, xlTop, xlBottom or -1 (unchanged). The font
    // (name, size, bold, underline) is set unless fontName is "-1"; the number format unless
    // numberFormat is "-1". wrap and merge act only when true.
    void FormatRange(int r1, int c1, int r2, int c2, int hAlign, int vAlign, bool wrap, bool merge,
                     const QString &fontName, int size, bool bold, bool underline, const QString &numberFormat);
    // One merged cell, or one per row when whole is false.
    void MergeRange(int r1, int c1, int r2, int c2, bool whole);
    // kind: TBorderKind. The line is drawn when on, removed otherwise. weight: 1 hairline,
    // 2 thin, -4138 medium, 4 thick; lineStyle 1 continuous (others are drawn as continuous).
    void DrawBorders(int r1, int c1, int r2, int c2, int kind, bool on, int weight, int lineStyle);
    // False when the cell lies outside the sheet.
    bool SelectCell(int row, int col) const;

    // Writes the workbook (always the Excel 97-2003 format). Throws EFileError when the file
    // cannot be written or the sheet exceeds the format's limits; the file is replaced whole or
    // not at all.
    void SaveAs(const QString &path, int fileFormat = xlExcel8) const;
    void SaveTo(QIODevice *device) const;

    // The sheet model, for the writer and for tests.
    struct TCell {
        QVariant Value;   // null for a cell that only carries a format
        int Format = 0;   // index into Formats()
    };
    // Cells keyed by (row << 16) | col.
    const QMap<quint32, TCell> &Cells() const { return FCells; }
    const QVector<TCellFormat> &Formats() const { return FFormats; }
    const QVector<TCellRange> &Merges() const { return FMerges; }
    const QMap<int, double> &ColumnWidths() const { return FColumnWidths; }
    // Column -> index into Formats().
    const QMap<int, int> &ColumnFormats() const { return FColumnFormats; }
    const QMap<int, double> &RowHeights() const { return FRowHeights; }
    // The value that will be stored for a cell: a double, a QDate or a QString; null when empty.
    QVariant StoredValue(int row, int col) const;
    const TCellFormat &FormatOf(int row, int col) const;

    static constexpr int MaxRows = 65536;
    static constexpr int MaxCols = 256;

private:
    static quint32 Key(int row, int col) { return (quint32(row) << 16) | quint32(col); }
    TCell &CellAt(int row, int col);
    int Intern(const TCellFormat &format);
    template <typename F> void ChangeFormats(int r1, int c1, int r2, int c2, F change);
    void SetBorder(int row, int col, int side, quint8 style);

    QString FSheetName;
    bool FGridlines = true;
    TPageSetup FPageSetup;
    QMap<quint32, TCell> FCells;
    QVector<TCellFormat> FFormats;
    QHash<TCellFormat, int> FFormatIndex;
    QVector<TCellRange> FMerges;
    QMap<int, double> FColumnWidths;
    QMap<int, int> FColumnFormats;
    QMap<int, double> FRowHeights;
};

// Writes the sheets as one workbook (Excel 97-2003), in order, the first one selected; replaced
// whole or not at all. Throws EFileError as SaveAs.
void SaveWorkbook(const QString &path, const QVector<const TExcelObj *> &sheets);

// Helpers shared by the writer and the readers.
// Excel's serial day number of a date (1900 date system).
double ExcelSerialOfDate(const QDate &date);
QDate DateOfExcelSerial(double serial, bool date1904 = false);
// True when a number format shows a date (or a time): letters y, m, d, h, s outside quotes,
// brackets and escapes.
bool IsDateNumberFormat(const QString &format);
