// libFuzzer target: the .xlsx reader on any bytes. A zip archive goes to the reader as it is;
// other bytes are the parts of a workbook (the sheet, the shared strings, the styles and the
// workbook, cut at NUL bytes) packed without compression, so that the XML is reached without the
// archive's checksums in the way. Every sheet is read.

#include "core/utErrors.h"
#include "sheets/utExcelReader.h"

#include <zip.h>

#include <cstdint>

namespace {

const char *const DefaultWorkbook =
    "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<sheets><sheet name=\"S\" sheetId=\"1\"/><sheet name=\"T\" sheetId=\"2\"/></sheets></workbook>";

// The parts as an archive with stored (uncompressed) members.
QByteArray Archive(const QList<QPair<const char *, QByteArray>> &parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t *zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto &[name, data] : parts) {
        zip_source_t *member = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index = zip_file_add(zip, name, member, ZIP_FL_OVERWRITE);
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    zip_close(zip);
    QByteArray archive;
    if (zip_source_open(buffer) == 0) {
        char chunk[65536];
        for (zip_int64_t n; (n = zip_source_read(buffer, chunk, sizeof chunk)) > 0;)
            archive.append(chunk, qsizetype(n));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return archive;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!bytes.startsWith("PK")) {
        const QList<QByteArray> parts = bytes.split('\0');
        bytes = Archive({{"xl/worksheets/sheet1.xml", parts.value(0)},
                         {"xl/sharedStrings.xml", parts.value(1)},
                         {"xl/styles.xml", parts.value(2)},
                         {"xl/workbook.xml", parts.size() > 3 ? parts.at(3) : QByteArray(DefaultWorkbook)},
                         {"xl/worksheets/sheet2.xml", parts.value(4)}});
    }
    try {
        TExcelReader::ReadData(bytes, QStringLiteral("fuzz.xlsx"), -1);
    } catch (const EFileError &) {
    }
    return 0;
}
