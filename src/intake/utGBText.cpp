// Instrument records are texts in the Chinese ANSI code page.
#include "utGBText.h"

#include "core/utErrors.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {
// Qt reaches the code page through ICU; "GBK" is its name for code page 936.
const char *const CodePageName = "GBK";

[[noreturn]] void ThrowNoCodePage()
{
    throw EConvertError(QStringLiteral("系统不支持GB2312编码，无法读取仪器数据。"));
}
} // namespace

QByteArray ToGBBytes(const QString &text)
{
    QStringEncoder encoder(CodePageName);
    if (!encoder.isValid())
        ThrowNoCodePage();
    return encoder.encode(text);
}

QString FromGBBytes(const QByteArray &bytes)
{
    QStringDecoder decoder(CodePageName);
    if (!decoder.isValid())
        ThrowNoCodePage();
    return decoder.decode(bytes);
}
