#pragma once
// Pieces the workbook readers share: the fault a reader raises on a bad workbook (turned into the
// user's message with the file's name by TExcelReader), the sheet builder that keeps a sheet
// within the reading limits before it allocates, and the text of a number cell by its format.

#include "utExcelReader.h"

#include <QString>

// A fault of the workbook's contents; Detail is a short Chinese reason, or empty.
struct EWorkbookFault {
    enum TKind { Damaged, NotWorkbook, TooLarge, Protected, TooOld };
    TKind Kind;
    QString Detail;
};

[[noreturn]] inline void WorkbookDamaged(const QString &detail = QString())
{
    throw EWorkbookFault{EWorkbookFault::Damaged, detail};
}

[[noreturn]] inline void WorkbookTooLarge(const QString &detail = QString())
{
    throw EWorkbookFault{EWorkbookFault::TooLarge, detail};
}

// Stores one cell's text, growing the sheet's rows and the row's cells as needed; refuses a cell
// beyond the rows and columns read, and a sheet whose stored cells (every position up to the
// last filled one of a row) would pass the budget shared by the sheets of one read.
class TSheetBuilder {
public:
    TSheetBuilder(TSheetData &sheet, qint64 &storedCells) : FSheet(sheet), FStoredCells(storedCells) {}

    void Set(int row, int col, const QString &text);

private:
    TSheetData &FSheet;
    qint64 &FStoredCells;
};

// How a cell format shows numbers: plain, as a date (with the time when it has one) or as a time.
enum class TNumberKind { Plain, Date, Time };

// The kind of a built-in number format (by its index) or of a format code.
TNumberKind KindOfBuiltinFormat(int id);
TNumberKind KindOfFormatCode(const QString &code);

// The text Excel shows for a number in a cell of the kind: the shortest form, or yyyy-MM-dd
// (with " hh:mm:ss" when there is a time of day), or hh:mm:ss.
QString NumberCellText(double x, TNumberKind kind, bool date1904);
