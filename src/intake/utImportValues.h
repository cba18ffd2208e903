#pragma once
// The forms in which people write an import's values, read into the one form the checks take:
// sex as "1"/"2", dates as yyyy-MM-dd, numbers and run times (in seconds) as plain numbers.
// Full-width digits and letters count as their ASCII forms; a number stored as text is a number.

#include <QDate>
#include <QString>

#include <optional>

namespace ImportValues {

// Full-width forms folded to ASCII (NFKC) and the ends trimmed.
QString Plain(const QString &text);

// 男/女, 1/2, M/F: "1" for boys, "2" for girls; none for anything else.
std::optional<QString> SexCode(const QString &text);

// A number, also when typed as text ("１６５．５", " 165.5 "); none when not wholly a finite number.
std::optional<double> Number(const QString &text);

// A run time in seconds from 3'25", 3′25″, 3’25”, 3分25秒, 3:25 or 3.25 (minutes.seconds);
// none when the seconds exceed 59 or the text is none of these forms.
std::optional<double> MinuteSeconds(const QString &text);

// A date from 2012-03-04, 2012/3/4, 2012.3.4, 2012年3月4日 or 20120304 (a time after it is
// ignored); an invalid QDate when the text is none of these or no real day.
QDate DateOf(const QString &text);

// True for a number that Excel shows in scientific notation (1.10101E+18): its digits are lost.
bool IsScientific(const QString &text);

} // namespace ImportValues
