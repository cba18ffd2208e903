// libFuzzer target: the environment workbook reader. The bytes are read as a workbook (.xls or
// .xlsx by their contents) and its first sheet's rows go through the import's row reading: the
// data rows it counts and the test dates it parses. The checks against the database are not
// reached here (they take the texts as they are).

#include "core/utErrors.h"
#include "intake/utEnvirImport.h"
#include "sheets/utExcelReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const TSheetData sheet = TExcelReader::ReadData(bytes, QStringLiteral("fuzz.xls")).first();
        const TEnvirImport import(sheet.Rows);
        const int rows = import.DataRowCount();
        if (rows < 0 || rows > sheet.RowCount())
            __builtin_trap();
        for (const QStringList &row : sheet.Rows)
            TEnvirImport::ParseDate(row.value(5));
    } catch (const EFileError &) {
    }
    return 0;
}
