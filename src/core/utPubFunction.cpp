// Shared free routines.
#include "utPubFunction.h"

#include "utDM.h"
#include "utTransaction.h"
#include "utItemDict.h"
#include "utSQLDB.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>
#include <charconv>
#include <cstdlib>

int GetNewID(TDM &session, const QString &field, const QString &table)
{
    RequireTransaction(session.ADOConn);
    return int(session.ADOConn.NextID(table, field));
}

int AllocStudentID(TDM &session, int count)
{
    // The counter is stepped and read inside the writing transaction, so two installations
    // never hand out the same ID.
    RequireTransaction(session.ADOConn);
    // The result stays 1 only if no MAXID row is found.
    int result = 1;
    // Each attempt steps the counter by count and reads it back. The loop ends at the first value
    // that no Stu_Main row holds, so IDs already taken are stepped over. With MAXID at 500 and
    // count 3, the result is 503; if 503 is taken, the next attempt gives 506. At most 99 attempts
    // are made.
    for (int attempt = 1; attempt <= 99; ++attempt) {
        session.Exec(QStringLiteral("Update Sys_Param Set ParamValue = Str(Val(ParamValue) + :IDCount) Where ParamName = :ParamName "),
                TParams{{QStringLiteral("IDCount"), count}, {QStringLiteral("ParamName"), QStringLiteral("MAXID")}});
        const TDataSet param = session.Open(QStringLiteral("Select * from Sys_Param Where ParamName = :ParamName "),
                                         TParams{{QStringLiteral("ParamName"), QStringLiteral("MAXID")}});
        if (!param.IsEmpty())
            result = param.AsInteger(QStringLiteral("ParamValue"));
        const TDataSet taken = session.Open(QStringLiteral("Select Stu_ID From Stu_Main Where Stu_ID = :StuID "),
                                         TParams{{QStringLiteral("StuID"), result}});
        if (taken.IsEmpty())
            break;
    }
    return result;
}

namespace {
QVariant FirstValue(TDM &session, const QString &sql, const QString &param, const QVariant &value, const QString &column)
{
    // Returns a null QVariant when no row matches, which the callers turn into 0 (toInt) or an
    // empty text (toString). Testing IsEmpty first keeps FieldByName from throwing on a set with
    // no rows.
    const TDataSet rows = session.Open(sql, TParams{{param, value}});
    return rows.IsEmpty() ? QVariant() : rows.FieldByName(column);
}
} // namespace

int GradeCodeOf(TDM &session, const QString &gradeName)
{
    // A grade name not in the dictionary gives 0.
    return FirstValue(session, QStringLiteral("Select Code From Code01Dict where Value = :Value "), QStringLiteral("Value"),
                      gradeName, QStringLiteral("Code")).toInt();
}

QString GradeNameOf(TDM &session, int gradeCode)
{
    return FirstValue(session, QStringLiteral("Select Value From Code01Dict where Code = :Code "), QStringLiteral("Code"),
                      gradeCode, QStringLiteral("Value")).toString();
}

int ItemCodeOf(TDM &session, const QString &itemName)
{
    return FirstValue(session, QStringLiteral("Select Code From Code03Dict where Value = :Value "), QStringLiteral("Value"),
                      itemName, QStringLiteral("Code")).toInt();
}

int GetNationID(TDM &session, const QString &nationName)
{
    // The nation is matched by its name and its Nation_ID is returned, or 0 when none is stored.
    return FirstValue(session, QStringLiteral("Select * From Sys_Nation where Nation = :NID "), QStringLiteral("NID"),
                      nationName, QStringLiteral("Nation_ID")).toInt();
}

QString ClassNoOf(TDM &session, int gradeCode, const QString &className)
{
    // The class number is looked up for the viewed year only, so the same grade and class name can
    // carry another GroupNo in another year. The result is empty when no row matches.
    const TDataSet rows = session.Open(
        QStringLiteral("Select GroupNo From Sys_GroupDefine where Class_ID = :Class_ID and GroupName = :GroupName and StuYear = :StuYear "),
        TParams{{QStringLiteral("Class_ID"), gradeCode}, {QStringLiteral("GroupName"), className},
                {QStringLiteral("StuYear"), session.ViewYear}});
    return rows.IsEmpty() ? QString() : rows.AsString(QStringLiteral("GroupNo"));
}

double RoundForItem(TDM &session, int itemCode, double x)
{
    const TItemDef *item = session.ItemDict.Find(itemCode);
    // An item code missing from the dictionary counts as data length 0, so its value is cut toward
    // zero to a whole number.
    return RoundByDataLen(item ? item->DataLen : 0, x);
}

int StudentCountOfGrade(TDM &session, int gradeCode)
{
    QString sql = QStringLiteral("Select Count(Stu_ID) as StuCount From Stu_Main ");
    TParams params;
    // A grade of -1 counts the students of every grade; any other code filters on Class_ID.
    if (gradeCode != -1) {
        sql += QStringLiteral(" Where Class_ID = :ClassID");
        params.append({QStringLiteral("ClassID"), gradeCode});
    }
    // A count without grouping always yields one row, so reading StuCount needs no empty check.
    return session.Open(sql, params).FieldByName(QStringLiteral("StuCount")).toInt();
}

QString ClassCaption(const QString &gradeName, const QString &className)
{
    // An empty grade name, such as a student whose Class_ID has no dictionary row through the left
    // join below, also leaves the class name alone.
    if (gradeName.isEmpty() || className.contains(gradeName))
        return className;
    return gradeName + QLatin1Char(' ') + className;
}

QString UnscoredStudentsText(TDM &session)
{
    constexpr int Named = 10;
    // The count is taken first, so the text can give the full number while only the first ten
    // students are fetched and named.
    const int count = session.Open(QStringLiteral("Select Count(Stu_ID) as StuCount From Stu_Main Where TotalNum = -1 "))
                          .FieldByName(QStringLiteral("StuCount"))
                          .toInt();
    if (count == 0)
        return QString();
    // The left join keeps a student whose grade code has no dictionary entry. Stu_ID breaks ties,
    // so the same ten are named each time.
    const TDataSet first = session.Open(
        QStringLiteral("Select S.StuName, S.GroupName, G.Value as GradeName From Stu_Main S Left Join Code01Dict G On G.Code = S.Class_ID "
                       "Where S.TotalNum = -1 Order by S.Class_ID, S.GroupNo, S.StuNo, S.Stu_ID Limit ") +
        QString::number(Named));
    QStringList names;
    for (int row = 0; row < first.RecordCount(); ++row)
        names.append(ClassCaption(first.Value(row, QStringLiteral("GradeName")).toString(),
                                  first.Value(row, QStringLiteral("GroupName")).toString()) +
                     QLatin1Char(' ') + first.Value(row, QStringLiteral("StuName")).toString());
    // With 12 unscored students, ten are named and 等 follows; with 7, all seven are named and
    // nothing follows.
    return QStringLiteral("有 %1 名学生未评分：").arg(count) + names.join(QStringLiteral("，")) +
           (count > names.size() ? QStringLiteral("等") : QString());
}

int StudentCountOfClass(TDM &session, int gradeCode, const QString &classNo)
{
    // "1=1" lets each optional filter begin with "and". A grade of -1 or an empty class number
    // drops that filter.
    QString sql = QStringLiteral("Select Count(Stu_ID) as StuCount From Stu_Main where 1=1 ");
    TParams params;
    if (gradeCode != -1) {
        sql += QStringLiteral(" and Class_ID = :ClassID");
        params.append({QStringLiteral("ClassID"), gradeCode});
    }
    if (!classNo.isEmpty()) {
        sql += QStringLiteral(" and GroupNo = :GroupNo");
        params.append({QStringLiteral("GroupNo"), classNo});
    }
    return session.Open(sql, params).FieldByName(QStringLiteral("StuCount")).toInt();
}

QString SexCodeOf(const QString &sex)
{
    return sex == QStringLiteral("男") ? QStringLiteral("1") : QStringLiteral("2");
}

QString LevelCodeOf(double score)
{
    // The levels are tested from the top down, so 89.99 falls to "02" and exactly 60 to "03".
    if (score >= 90)
        return QStringLiteral("01");
    if (score >= 80)
        return QStringLiteral("02");
    if (score >= 60)
        return QStringLiteral("03");
    return QStringLiteral("04");
}

QString LevelTextOf(double score)
{
    return LevelTextOfCode(LevelCodeOf(score));
}

QString LevelTextOfCode(const QString &code)
{
    if (code == QStringLiteral("01"))
        return QStringLiteral("优秀");
    if (code == QStringLiteral("02"))
        return QStringLiteral("良好");
    if (code == QStringLiteral("03"))
        return QStringLiteral("及格");
    return QStringLiteral("不及格");
}

namespace {
// x rounded to `decimals` places (halves away from zero) on its 15-significant-digit decimal
// form, so that 12.35 (stored as 12.3499999...) rounds to 12.4 as it is written; decimals 0
// with truncate cuts toward zero instead.
double DecimalRound(double x, int decimals, bool truncate)
{
    // Infinity and NaN come back unchanged; zero, negative zero included, comes back as 0.
    if (!std::isfinite(x) || x == 0)
        return x == 0 ? 0 : x;
    char buffer[40];
    // d.dddddddddddddde±XX: 15 significant digits
    const auto written = std::to_chars(buffer, buffer + sizeof buffer - 1, x, std::chars_format::scientific, 14);
    *written.ptr = '\0';
    const QByteArray text(buffer, written.ptr - buffer);
    const bool negative = text.startsWith('-');
    const QByteArray body = negative ? text.mid(1) : text;
    const int ePos = body.indexOf('e');
    QByteArray digits = body.left(ePos);
    // For 12.35 the text is 1.23500000000000e+01, because the binary 12.3499... rounds up at 15
    // digits. That gives digits 123500000000000 and exponent 1.
    digits.remove(1, 1);                                 // drop the point
    const int exponent = body.mid(ePos + 1).toInt();
    // For 12.35 with one decimal, keep = 1 + 1 + 1 = 3, so 123 is kept. The 5 after it raises it
    // to 124, which is read back as 124e-1 = 12.4.
    const int keep = exponent + 1 + decimals;            // digits before the rounding place
    // When every one of the 15 digits lies before the rounding place, nothing is left to round and
    // the 15-digit form is returned.
    if (keep >= digits.size())
        return std::strtod(buffer, nullptr);
    // The value lies wholly below the rounding place, e.g. 0.001 with one decimal (exponent -3,
    // keep -1), so it rounds to 0.
    if (keep < 0)
        return 0;
    // With keep 0, only the first digit decides: 0.06 with one decimal keeps 0, its 6 rounds that
    // up to 1, and the result is 1e-1 = 0.1.
    qint64 kept = keep == 0 ? 0 : digits.left(keep).toLongLong();
    // When cutting, the next digit is ignored, so 7.9 with no decimals gives 7.
    if (!truncate && digits.at(keep) >= '5')
        ++kept;
    // The sign goes back on after rounding the magnitude, so halves round away from zero: -12.35
    // gives -12.4.
    const QByteArray result = (negative ? QByteArray("-") : QByteArray()) + QByteArray::number(kept) + "e-"
                              + QByteArray::number(decimals);
    return std::strtod(result.constData(), nullptr);
}
} // namespace

double RoundByDataLen(int dataLen, double x)
{
    // A value that already has no more decimals than asked for is the double nearest to
    // k / 10^dataLen, which the decimal rounding gives back unchanged: skip the conversion.
    if (dataLen >= 0 && dataLen <= 2 && std::isfinite(x)) {
        // For 3.5 with one decimal, 35 / 10 is exactly 3.5, so 3.5 is returned as it is. The 1e14
        // bound keeps scaled well inside the range of exact whole-number doubles.
        const double scale = dataLen == 0 ? 1 : (dataLen == 1 ? 10 : 100);
        const double scaled = x * scale;
        if (std::fabs(scaled) < 1e14 && std::nearbyint(scaled) / scale == x)
            return x;
        // Far from a half (or, when cutting, from the next whole number) the 15-digit decimal
        // form rounds as the binary value does: no conversion needed either.
        const double magnitude = std::fabs(scaled);
        // For 3.14159 with two decimals, the fraction of 314.159 is 0.159, far from a half, so 314
        // / 100 = 3.14 is returned. For 7.9 with none, 1 - 0.9 exceeds 1e-6, so 7 is returned. A
        // fraction within 1e-6 of the half (or of 1 when cutting) goes on to DecimalRound.
        if (magnitude < 1e9) {
            const double whole = std::floor(magnitude);
            const double fraction = magnitude - whole;
            // The sign is applied after working on the magnitude, so negative values round and cut
            // as mirrors of positive ones.
            const double sign = x < 0 ? -1 : 1;
            if (dataLen == 0 && 1 - fraction > 1e-6)
                return sign * whole;
            if (dataLen > 0 && std::fabs(fraction - 0.5) > 1e-6)
                return sign * (fraction > 0.5 ? whole + 1 : whole) / scale;
        }
    }
    switch (dataLen) {
    case 0:
        return DecimalRound(x, 0, true);
    case 1:
    case 2:
        return DecimalRound(x, dataLen, false);
    default:
        return 0;
    }
}

QString TwoDigits(int n)
{
    // Pads to at least two digits: 5 gives "05", while 123 stays "123".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

bool IsBlank(const QVariant &v)
{
    // Null is blank. Numbers are never blank, 0 included. Any other value is blank when its text
    // is empty or only white space.
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Double:
        return false;
    default:
        return v.toString().trimmed().isEmpty();
    }
}

int YearOfText(const QString &text)
{
    // The year is read from the first four characters; text that does not begin with four digits
    // gives 0 through toInt.
    return text.left(4).toInt();
}

QString NumberText(double x)
{
    // Zero is written apart so that negative zero shows as "0" rather than "-0".
    if (x == 0)
        return QStringLiteral("0");
    // The 'g' form with 15 significant digits drops trailing zeros, so 3.250 shows as "3.25".
    return QString::number(x, 'g', 15);
}

QString NormalizeMinuteSecondMarks(const QString &text)
{
    QString s = text;
    for (QChar c : {QChar(u'\''), QChar(0x2019), QChar(0x2018)})
        s.replace(c, QChar(0x2032));
    for (QChar c : {QChar(u'"'), QChar(0x201C), QChar(0x201D), QChar(0x2033)})
        s.replace(c, QChar(0x301E));
    return s;
}

QString MinuteSecondToSeconds(const QString &text, bool toSeconds)
{
    const QChar prime(0x2032);        // ′
    const QChar secondMark(0x301E);   // 〞
    QString s = NormalizeMinuteSecondMarks(text);
    // Text without a minute mark comes back with only its marks normalized; a plain 12.5 stays as
    // written.
    if (!s.contains(prime))
        return s;

    // 1′30〞 becomes 1.30 here: the minute mark turns into a point and the second mark is dropped.
    s.replace(prime, QLatin1Char('.'));
    s.remove(secondMark);
    s.remove(QLatin1Char('\''));
    s.remove(QLatin1Char('"'));
    s.removeIf([](QChar c) { return c.isSpace(); });
    // The pattern allows an optional sign, the minute digits and the second digits. Text holding
    // anything else, or no digits at all, gives "0" below.
    static const QRegularExpression number(QStringLiteral("^([+-]?)(\\d*)\\.?(\\d*)$"));
    const QRegularExpressionMatch m = number.match(s);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return QStringLiteral("0");
    if (!toSeconds)
        return NumberText(s.toDouble());

    // The digits after the mark are the seconds as two decimal places: a single digit counts
    // as tens (1′5 is 1 minute 50 seconds), further digits are fractions of a second.
    QString fraction = m.captured(3);
    while (fraction.size() < 2)
        fraction.append(QLatin1Char('0'));
    // Second digits 305 become 30.5 seconds, so 1′305 gives 60 + 30.5 = 90.5.
    const double seconds = (fraction.left(2) + QLatin1Char('.') + fraction.mid(2)).toDouble();
    const double minutes = m.captured(2).isEmpty() ? 0 : m.captured(2).toDouble();
    const double result = minutes * 60 + seconds;
    // The sign captured at the start applies to the whole time: -1′30 gives -90.
    return NumberText(m.captured(1) == QStringLiteral("-") ? -result : result);
}

QString SecondsToMinSec(double seconds)
{
    // Whole minutes are cut toward zero and the remaining seconds are rounded to a whole number,
    // so 90.4 gives 1′30〞.
    const qint64 minutes = static_cast<qint64>(std::trunc(seconds / 60));
    const double rest = seconds - static_cast<double>(minutes) * 60;
    const qint64 wholeRest = static_cast<qint64>(std::llround(rest));
    return QString::number(minutes) + QChar(0x2032) + QStringLiteral("%1").arg(wholeRest, 2, 10, QLatin1Char('0'))
           + QChar(0x301E);
}

bool SaveTextLines(const QString &fileName, const QString &text, QString *error)
{
    QSaveFile file(fileName);
    // QIODevice::Text turns each written \n into the platform's line break.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray bytes;
    // "a\nb\n" and "a\nb" both yield the lines a and b and are written as a\nb\n; an empty text
    // writes an empty file.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    // A short write and a failed commit both cancel, leaving the old file. The error text is taken
    // before cancelling.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

QString IdListText(const QVector<int> &ids)
{
    QJsonArray array;
    for (int id : ids)
        array.append(id);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}
