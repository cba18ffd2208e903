// The forms in which people write an import's values, read into the one form the checks take.
#include "utImportValues.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ImportValues {

QString Plain(const QString &text)
{
    // Most cells hold no full-width form; they skip the (costly) normalisation.
    const bool wide = std::any_of(text.begin(), text.end(), [](QChar c) {
        // U+FF01 to U+FF5E are the full-width ASCII forms and U+3000 is the ideographic space.
        // Text without them is only trimmed, so other compatibility forms such as ″ pass
        // unchanged, which MinuteSeconds allows for.
        return (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E) || c.unicode() == 0x3000;
    });
    return (wide ? text.normalized(QString::NormalizationForm_KC) : text).trimmed();
}

std::optional<QString> SexCode(const QString &text)
{
    // Upper case lets "m" and "f" count as well.
    const QString s = Plain(text).toUpper();
    if (s == QLatin1String("1") || s == QStringLiteral("男") || s == QLatin1String("M"))
        return QStringLiteral("1");
    if (s == QLatin1String("2") || s == QStringLiteral("女") || s == QLatin1String("F"))
        return QStringLiteral("2");
    return std::nullopt;
}

std::optional<double> Number(const QString &text)
{
    bool ok = false;
    const double x = Plain(text).toDouble(&ok);
    // The finiteness test refuses a text that parses to infinity or NaN.
    if (!ok || !std::isfinite(x))
        return std::nullopt;
    return x;
}

std::optional<double> MinuteSeconds(const QString &text)
{
    // NFKC turns ″ into ′′ and leaves ’ ” alone; every minute mark becomes ' and every second
    // mark (and a trailing 秒) goes.
    QString s = Plain(text);
    for (const QChar c : {QChar(0x2032), QChar(0x2019), QChar(0x2018), QChar(u':'), QChar(u'分')})
        s.replace(c, QLatin1Char('\''));
    for (const QChar c : {QChar(u'"'), QChar(0x201C), QChar(0x201D), QChar(0x2033), QChar(0x301E), QChar(u'秒')})
        s.remove(c);
    static const QRegularExpression marked(QStringLiteral("^(\\d+)'(\\d{1,2})?'*$"));
    static const QRegularExpression dotted(QStringLiteral("^(\\d+)\\.(\\d{1,2})$"));
    QRegularExpressionMatch m = marked.match(s);
    bool hundredths = false;
    if (!m.hasMatch()) {
        m = dotted.match(s);
        hundredths = true;   // 3.5 is 3 minutes 50 seconds, as 3′5 is
        if (!m.hasMatch())
            return std::nullopt;
    }
    QString secs = m.captured(2);
    // A single seconds digit is padded with a zero, so "3'5" and "3.5" both give 3·60 + 50 = 230,
    // "3'25" and "3.25" give 205, and "3'" gives 180.
    if (hundredths || secs.size() == 1)
        while (secs.size() < 2)
            secs.append(QLatin1Char('0'));
    const int seconds = secs.toInt();
    // "3'75" reads as 75 seconds and is refused.
    if (seconds > 59)
        return std::nullopt;
    return m.captured(1).toDouble() * 60 + seconds;
}

QDate DateOf(const QString &text)
{
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?(\\s+\\d{1,2}:\\d{2}(:\\d{2})?)?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString s = Plain(text);
    QRegularExpressionMatch m = separated.match(s);
    // The compact form matches exactly eight digits, such as "20120304". A day that does not
    // exist, such as 2012-02-30, yields an invalid QDate from the constructor.
    if (!m.hasMatch())
        m = compact.match(s);
    if (!m.hasMatch())
        return QDate();
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

bool IsScientific(const QString &text)
{
    // Only one digit may stand before the point, as Excel shows it, so "1.10101E+18" matches but
    // "11E5" does not.
    static const QRegularExpression form(QStringLiteral("^\\d(\\.\\d+)?E[+-]?\\d+$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return form.match(Plain(text)).hasMatch();
}

} // namespace ImportValues
