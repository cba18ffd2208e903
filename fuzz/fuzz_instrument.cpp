// libFuzzer target: an instrument's record stream. The first byte chooses the maker code (01 to
// 20) and the read size; the rest is fed to the line splitter in reads of that size, as a serial
// line or a socket delivers it, and every record is split into its fields. The record file's
// bounded read takes the same bytes.

#include "core/utBoundedRead.h"
#include "intake/utGBText.h"
#include "intake/utInstrumentComponent.h"
#include "intake/utStuMachineImport.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString maker = QStringLiteral("%1").arg(data[0] % 20 + 1, 2, 10, QLatin1Char('0'));
    const int readSize = data[0] / 20 + 1;
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const QByteArray read = ReadAtMost(device, 4096);
    if (read.size() > qMin<qsizetype>(bytes.size(), 4097))
        __builtin_trap();

    TLineSplitter splitter;
    QVector<TRecordLine> lines;
    for (qsizetype pos = 0; pos < bytes.size(); pos += readSize)
        lines += splitter.FeedLines(bytes.mid(pos, readSize));
    lines.append(splitter.FlushLine());
    for (const TRecordLine &line : lines) {
        if (line.TooLong || line.Text.isEmpty())
            continue;
        const TMachineFields fields = TStuMachineImport::Split(maker, ToGBBytes(line.Text));
        if (fields.ItemCode.size() > 2)
            __builtin_trap();
    }
    return 0;
}
