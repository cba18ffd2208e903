// libFuzzer target: the .xls reader on any bytes. A compound file goes to the reader as it is;
// other bytes become the workbook stream of a compound file, so that the BIFF records are
// reached without the container in the way. Every sheet is read.

#include "core/utErrors.h"
#include "sheets/utBiff8Writer.h"
#include "sheets/utExcelReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool compound = bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    try {
        TExcelReader::ReadData(compound ? bytes : TBiff8Writer::CompoundFile(bytes, QStringLiteral("Workbook")),
                               QStringLiteral("fuzz.xls"), -1);
    } catch (const EFileError &) {
    }
    return 0;
}
