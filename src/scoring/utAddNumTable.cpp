// The bonus table (Sys_AddNum) replaced from the standard's bonus workbook.
#include "utAddNumTable.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"
#include "sheets/utExcelReader.h"

#include <cmath>

namespace {

// One block of the workbook.
struct TBonusBlock {
    // Sheet numbers start at 1; the sheets are indexed with Sheet - 1.
    int Sheet;
    int ObjectID;
    int Sex;
    // The row holding the Class_ID of each column of the block.
    int HeaderRow;
    int FirstRow, LastRow;
    int FirstCol, LastCol;
    bool QuotedText;   // the run times are texts such as 5"; the quotes are dropped
};

// Each block yields (LastRow - FirstRow + 1) × (LastCol - FirstCol + 1) rows: 20×6 for each of the
// first two and 10×10 for each of the other four, 640 in all.
const TBonusBlock Blocks[] = {
    {1, 18, 1, 3, 4, 23, 2, 7, false},  {1, 18, 2, 26, 27, 46, 2, 7, false},
    {2, 14, 1, 3, 4, 13, 2, 11, false}, {2, 12, 2, 16, 17, 26, 2, 11, false},
    {3, 11, 1, 3, 4, 13, 2, 11, true},  {3, 10, 2, 16, 17, 26, 2, 11, true},
};

// The cell's number truncated toward zero.
int WholeNumber(const TSheetData &sheet, int sheetNo, int row, int col, bool quoted)
{
    QString text = sheet.Cell(row, col).trimmed();
    if (quoted)
        text.remove(QLatin1Char('"'));
    bool ok = false;
    const double x = text.toDouble(&ok);
    if (!ok || !std::isfinite(x))
        throw EConvertError(QStringLiteral("第%1个工作表第%2行第%3列的值“%4”不是有效的数值。")
                                .arg(sheetNo).arg(row).arg(col).arg(sheet.Cell(row, col)));
    // Truncation goes toward zero: 7.9 gives 7 and -7.9 gives -7.
    return int(std::trunc(x));
}

} // namespace

int ImportAddNumTable(TDM &session, const QString &fileName)
{
    const QVector<TSheetData> sheets = TExcelReader::Read(fileName, 3);
    if (sheets.size() < 3)
        throw EFileError(QStringLiteral("加分表文件应有3个工作表，此文件只有%1个。").arg(sheets.size()));
    // Nothing is committed until Commit below, so an exception in any cell leaves the delete and
    // the inserts uncommitted and the old table standing.
    TTransaction transaction(session.ADOConn);
    session.Exec(QStringLiteral("Delete From Sys_ADDNum"));
    int rows = 0;
    for (const TBonusBlock &b : Blocks) {
        const TSheetData &sheet = sheets.at(b.Sheet - 1);
        for (int r = b.FirstRow; r <= b.LastRow; ++r) {
            // The bonus points come from column 1 and are read once for all the columns of the
            // row.
            const int addNum = WholeNumber(sheet, b.Sheet, r, 1, false);
            for (int c = b.FirstCol; c <= b.LastCol; ++c) {
                session.Exec(QStringLiteral("Insert Into Sys_ADDNum(Object_ID, Class_ID, Sex, AddValue, AddNum) Values(:Object_ID, :Class_ID, :Sex, :AddValue, :AddNum)"),
                        TParams{{QStringLiteral("Object_ID"), b.ObjectID},
                                {QStringLiteral("Class_ID"), WholeNumber(sheet, b.Sheet, b.HeaderRow, c, false)},
                                {QStringLiteral("Sex"), b.Sex},
                                {QStringLiteral("AddValue"), WholeNumber(sheet, b.Sheet, r, c, b.QuotedText)},
                                {QStringLiteral("AddNum"), addNum}});
                ++rows;
            }
        }
    }
    transaction.Commit();
    // For a complete workbook this is 640, the sum over the blocks.
    return rows;
}
