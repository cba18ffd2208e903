// The spreadsheet object every export and report writes through.
#include "N16ExcelObj.h"

#include "core/utErrors.h"

#include <QDate>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

// Two formats are equal only when every field matches, so formats that look alike share one index
// in Intern; qHash hashes the same fields to stay consistent with this.
bool TCellFormat::operator==(const TCellFormat &o) const
{
    return FontName == o.FontName && FontSize == o.FontSize && Bold == o.Bold && Underline == o.Underline
           && HAlign == o.HAlign && VAlign == o.VAlign && Wrap == o.Wrap && NumberFormat == o.NumberFormat
           && BorderLeft == o.BorderLeft && BorderRight == o.BorderRight && BorderTop == o.BorderTop
           && BorderBottom == o.BorderBottom;
}

size_t qHash(const TCellFormat &f, size_t seed)
{
    // Packs the small fields into one word: font size in the low byte, flags and alignments above
    // it, and each border style in a 4-bit nibble from bit 16. Overlapping bits only make equal
    // hashes more likely, because equality is still decided by operator==.
    const quint32 bits = quint32(f.FontSize) | (quint32(f.Bold) << 8) | (quint32(f.Underline) << 9)
                         | (quint32(f.HAlign) << 10) | (quint32(f.VAlign) << 12) | (quint32(f.Wrap) << 14)
                         | (quint32(f.BorderLeft) << 16) | (quint32(f.BorderRight) << 20)
                         | (quint32(f.BorderTop) << 24) | (quint32(f.BorderBottom) << 28);
    return qHashMulti(seed, f.FontName, f.NumberFormat, bits);
}

namespace {

// Day 0 of the 1900 serial numbering used by ExcelSerialOfDate and DateOfExcelSerial.
const QDate ExcelEpoch(1899, 12, 30);

void CheckCell(int row, int col)
{
    // These are the BIFF8 sheet bounds of 65536 rows by 256 columns. Anything outside them throws
    // before a cell is created, so FCells never holds an out-of-range key.
    if (row < 1 || col < 1 || row > TExcelObj::MaxRows || col > TExcelObj::MaxCols)
        throw ELogicError(QStringLiteral("单元格(%1, %2)超出工作表的范围。").arg(row).arg(col));
}

void NormaliseRange(int &r1, int &c1, int &r2, int &c2)
{
    // Callers may give the corners in any order. After the swaps r1 <= r2 and c1 <= c2, which the
    // loops of ChangeFormats, MergeRange and DrawBorders need. Both corners are checked, so every
    // cell between them is in range.
    if (r1 > r2)
        std::swap(r1, r2);
    if (c1 > c2)
        std::swap(c1, c2);
    CheckCell(r1, c1);
    CheckCell(r2, c2);
}

// A text that Excel takes as a number when it is typed into a cell.
bool ReadsAsNumber(const QString &text, double &value)
{
    // Matches an optional sign, digits with an optional point or a leading point, and an optional
    // exponent. "1e5" and ".5" match; "1,000" and "0x1F" do not.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return false;
    // More than 15 significant digits cannot be held by a number without losing some.
    const int exponent = int(t.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive));
    // Only the mantissa's significant digits are counted. For "00123.4500", removing signs and the
    // point gives "001234500", stripping leading zeros gives "1234500", and stripping trailing
    // zeros gives "12345", which is 5 digits.
    QString mantissa = exponent < 0 ? t : t.left(exponent);
    mantissa.remove(QLatin1Char('+')).remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    while (mantissa.startsWith(QLatin1Char('0')))
        mantissa.remove(0, 1);
    // Trailing zeros are dropped only when the text has a point. A long integer such as an
    // 18-digit identifier keeps every digit in the count, so it stays text.
    while (mantissa.endsWith(QLatin1Char('0')) && t.contains(QLatin1Char('.')))
        mantissa.chop(1);
    if (mantissa.size() > 15)
        return false;
    bool ok = false;
    // The parsed value is used only when the conversion reports success.
    value = t.toDouble(&ok);
    return ok;
}

QDate ReadsAsDate(const QString &text)
{
    // Matches a four-digit year, then a one- or two-digit month and day, separated by '-', '/' or
    // '.'. An impossible month or day gives an invalid QDate, which StoredValue treats as no date.
    static const QRegularExpression date(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    const QRegularExpressionMatch m = date.match(text.trimmed());
    if (!m.hasMatch())
        return QDate();
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

// Maps Excel's horizontal constants onto HAlign codes 1, 2 and 3. Any other value, such as -1,
// keeps the current code. xlCenter is shared with VAlignOf.
int AlignOf(int excelAlign, int current)
{
    switch (excelAlign) {
    case xlLeft: return 1;
    case xlCenter: return 2;
    case xlRight: return 3;
    default: return current;
    }
}

// Maps Excel's vertical constants onto VAlign codes 0, 1 and 2. Any other value keeps the current
// code.
int VAlignOf(int excelAlign, int current)
{
    switch (excelAlign) {
    case xlTop: return 0;
    case xlCenter: return 1;
    case xlBottom: return 2;
    default: return current;
    }
}

// BIFF line style of Excel's border weight.
quint8 LineStyleOf(int weight)
{
    // Weight 2 (thin) and any unknown weight both fall through to style 1.
    switch (weight) {
    case 1: return 7;       // hairline
    case -4138: return 2;   // medium
    case 4: return 5;       // thick
    default: return 1;      // thin
    }
}

// Side selector of SetBorder; any value other than left, right or top sets the bottom border.
enum TSide { sdLeft, sdRight, sdTop, sdBottom };

} // namespace

double ExcelSerialOfDate(const QDate &date)
{
    // A day count of 61 or more is used as the serial unchanged; smaller counts get one less. A
    // count of 2 gives serial 1 and a count of 61 stays 61, so serial 60 is never produced.
    const qint64 days = ExcelEpoch.daysTo(date);
    return double(days < 61 ? days - 1 : days);
}

QDate DateOfExcelSerial(double serial, bool date1904)
{
    // Excel's 1900 system counts a 29 February 1900 that never was: serials below 60 are one
    // day later than the epoch of 1899-12-30 gives.
    qint64 days = qint64(std::floor(serial));
    // The 1904 system's day 0 lies 1462 days after the 1900 epoch. Any fraction of a day (a time)
    // is dropped by the floor.
    if (date1904)
        days += 1462;
    else if (days < 60)
        days += 1;
    return ExcelEpoch.addDays(days);
}

bool IsDateNumberFormat(const QString &format)
{
    // Quoted text is skipped whole, so a letter inside quotes never makes the format a date.
    bool inQuote = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (inQuote) {
            if (c == QLatin1Char('"'))
                inQuote = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuote = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // The character after '\', '_' or '*' is literal, a space width or a fill, so it is
            // skipped and cannot count as a date letter.
            ++i;
        } else if (c == QLatin1Char('[')) {
            // [h], [mm], [ss] are elapsed times; colours and locales are not.
            const int end = format.indexOf(QLatin1Char(']'), i);
            // When the bracket is never closed, the rest of the format is taken as its inner text
            // and scanning stops afterwards.
            const QString inner = format.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            if (!inner.isEmpty() && std::all_of(inner.begin(), inner.end(), [](QChar ch) {
                    return ch == QLatin1Char('h') || ch == QLatin1Char('m') || ch == QLatin1Char('s');
                }))
                return true;
            if (end < 0)
                break;
            // Scanning resumes after ']' so that letters inside such as the 'd' of "[Red]" are not
            // counted. "[Red]0.00" is therefore not a date, while "[h]:mm" is.
            i = end;
        } else if (c == QLatin1Char(';')) {
            // Only the first section decides (the text section "@" follows date formats).
            break;
        } else {
            // "General", "0.00" and "@" contain none of these letters and return false.
            // "yyyy/mm/dd;@" returns true at its first 'y'.
            const QChar l = c.toLower();
            if (l == QLatin1Char('y') || l == QLatin1Char('m') || l == QLatin1Char('d') || l == QLatin1Char('h')
                || l == QLatin1Char('s'))
                return true;
        }
    }
    return false;
}

TExcelObj::TExcelObj(const QString &sheetName)
    : FSheetName(QStringLiteral("Sheet1"))
{
    // Index 0 is the default format, which a new cell carries and which FormatOf reports for a
    // cell that does not exist.
    FFormats.append(TCellFormat());
    FFormatIndex.insert(FFormats.first(), 0);
    // An empty or blank name is ignored, so the initializer's "Sheet1" stays.
    SetSheetName(sheetName);
    // One centimetre on every side, centred horizontally (the default of a new workbook here).
    SetMargins(1, 1, 1, 1, 0, 0, 28.35);
}

void TExcelObj::SetSheetName(const QString &name)
{
    QString n = name.trimmed();
    if (n.isEmpty())
        return;
    // Excel refuses these characters in a sheet name and more than 31 characters.
    static const QRegularExpression forbidden(QStringLiteral("[\\[\\]:*?/\\\\]"));
    // Each forbidden character becomes '_', and the name is cut to 31 characters after trimming
    // and replacing.
    n.replace(forbidden, QStringLiteral("_"));
    FSheetName = n.left(31);
}

void TExcelObj::SetMargins(double top, double bottom, double left, double right, double header, double footer,
                           double factor)
{
    // Each margin in points is value × factor; with factor 28.35, one centimetre is 28.35 points.
    // Every call also turns horizontal centring back on.
    FPageSetup.Top = top * factor;
    FPageSetup.Bottom = bottom * factor;
    FPageSetup.Left = left * factor;
    FPageSetup.Right = right * factor;
    FPageSetup.Header = header * factor;
    FPageSetup.Footer = footer * factor;
    FPageSetup.CenterHorizontally = true;
}

void TExcelObj::SetColumnWidth(int col, double width)
{
    CheckCell(1, col);
    // Widths are clamped to 0..255 characters, so a negative width becomes 0.
    FColumnWidths[col] = std::clamp(width, 0.0, 255.0);
}

void TExcelObj::SetColumnFormat(int col, const QString &numberFormat)
{
    CheckCell(1, col);
    TCellFormat format;
    format.NumberFormat = numberFormat;
    // The column format is a default TCellFormat in which only the number format differs, interned
    // in the same table as cell formats.
    FColumnFormats[col] = Intern(format);
}

void TExcelObj::SetRowHeight(int row, double height)
{
    CheckCell(row, 1);
    // Heights are clamped to 0..409 points.
    FRowHeights[row] = std::clamp(height, 0.0, 409.0);
}

TExcelObj::TCell &TExcelObj::CellAt(int row, int col)
{
    CheckCell(row, col);
    // operator[] inserts a cell with a null value and format 0 when none exists, so formatting an
    // empty cell creates it. The key makes map order row-major: row 1 column 256 is 65792, before
    // row 2 column 1 at 131073.
    return FCells[Key(row, col)];
}

void TExcelObj::SetCellValue(int row, int col, const QVariant &value)
{
    CellAt(row, col).Value = value;
}

int TExcelObj::Intern(const TCellFormat &format)
{
    // FFormats only grows, so the indices already stored in cells and column formats stay valid.
    const auto it = FFormatIndex.constFind(format);
    if (it != FFormatIndex.constEnd())
        return it.value();
    FFormats.append(format);
    FFormatIndex.insert(format, FFormats.size() - 1);
    return FFormats.size() - 1;
}

template <typename F>
void TExcelObj::ChangeFormats(int r1, int c1, int r2, int c2, F change)
{
    NormaliseRange(r1, c1, r2, c2);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) {
            TCell &cell = CellAt(r, c);
            // Each cell's own format is copied, changed and re-interned, so the attributes the
            // change leaves alone survive. Cells that started with different formats may end with
            // different indices.
            TCellFormat format = FFormats.at(cell.Format);
            change(format);
            cell.Format = Intern(format);
        }
}

void TExcelObj::FormatRange(int r1, int c1, int r2, int c2, int hAlign, int vAlign, bool wrap, bool merge,
                            const QString &fontName, int size, bool bold, bool underline, const QString &numberFormat)
{
    ChangeFormats(r1, c1, r2, c2, [&](TCellFormat &f) {
        if (wrap)
            f.Wrap = true;
        // "-1" leaves the whole font untouched; any other name also sets size, bold and underline
        // together.
        if (fontName != QLatin1String("-1")) {
            f.FontName = fontName;
            f.FontSize = size;
            f.Bold = bold;
            f.Underline = underline;
        }
        f.HAlign = AlignOf(hAlign, f.HAlign);
        f.VAlign = VAlignOf(vAlign, f.VAlign);
        if (numberFormat != QLatin1String("-1"))
            f.NumberFormat = numberFormat.isEmpty() ? NumberFormatGeneral : numberFormat;
    });
    if (merge)
        MergeRange(r1, c1, r2, c2, true);
}

void TExcelObj::MergeRange(int r1, int c1, int r2, int c2, bool whole)
{
    NormaliseRange(r1, c1, r2, c2);
    QVector<TCellRange> added;
    if (whole)
        added.append({r1, c1, r2, c2});
    else
        for (int r = r1; r <= r2; ++r)
            added.append({r, c1, r, c2});
    for (const TCellRange &m : added) {
        // A single cell is not a merge. A one-column range with whole false therefore adds
        // nothing.
        if (m.Row1 == m.Row2 && m.Col1 == m.Col2)
            continue;
        // A new merge swallows the merges it overlaps, as in Excel.
        FMerges.erase(std::remove_if(FMerges.begin(), FMerges.end(),
                                     [&](const TCellRange &o) {
                                         // Two ranges overlap when they overlap on both axes. Each
                                         // overlapped merge is removed before the new one is
                                         // appended, so the merges added here never overlap one
                                         // another.
                                         return o.Row1 <= m.Row2 && m.Row1 <= o.Row2 && o.Col1 <= m.Col2
                                                && m.Col1 <= o.Col2;
                                     }),
                      FMerges.end());
        FMerges.append(m);
    }
}

void TExcelObj::SetBorder(int row, int col, int side, quint8 style)
{
    TCell &cell = CellAt(row, col);
    TCellFormat f = FFormats.at(cell.Format);
    switch (side) {
    case sdLeft: f.BorderLeft = style; break;
    case sdRight: f.BorderRight = style; break;
    case sdTop: f.BorderTop = style; break;
    default: f.BorderBottom = style; break;
    }
    cell.Format = Intern(f);
}

void TExcelObj::DrawBorders(int r1, int c1, int r2, int c2, int kind, bool on, int weight, int lineStyle)
{
    Q_UNUSED(lineStyle)
    NormaliseRange(r1, c1, r2, c2);
    // Style 0 removes the line.
    const quint8 style = on ? LineStyleOf(weight) : 0;
    const bool left = kind == xlEdgeLeft || kind == xlOuterEdges || kind == xlAllLines;
    const bool top = kind == xlEdgeTop || kind == xlOuterEdges || kind == xlAllLines;
    const bool bottom = kind == xlEdgeBottom || kind == xlOuterEdges || kind == xlAllLines;
    const bool right = kind == xlEdgeRight || kind == xlOuterEdges || kind == xlAllLines;
    // With xlAllLines, every inner boundary sets both neighbouring sides: the right of one cell
    // and the left of the next. In a 2×2 range with xlOuterEdges, the top-left cell gets only its
    // left and top sides.
    const bool inner = kind == xlAllLines;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) {
            if ((left && c == c1) || (inner && c > c1))
                SetBorder(r, c, sdLeft, style);
            if ((right && c == c2) || (inner && c < c2))
                SetBorder(r, c, sdRight, style);
            if ((top && r == r1) || (inner && r > r1))
                SetBorder(r, c, sdTop, style);
            if ((bottom && r == r2) || (inner && r < r2))
                SetBorder(r, c, sdBottom, style);
        }
}

bool TExcelObj::SelectCell(int row, int col) const
{
    // Same bounds as CheckCell, but reports the result instead of throwing.
    return row >= 1 && col >= 1 && row <= MaxRows && col <= MaxCols;
}

const TCellFormat &TExcelObj::FormatOf(int row, int col) const
{
    const auto it = FCells.constFind(Key(row, col));
    // Column formats are not consulted here; only the cell's own format index counts.
    return FFormats.at(it == FCells.constEnd() ? 0 : it->Format);
}

QVariant TExcelObj::StoredValue(int row, int col) const
{
    const auto it = FCells.constFind(Key(row, col));
    if (it == FCells.constEnd() || it->Value.isNull())
        return QVariant();
    const QVariant &v = it->Value;
    const QString &format = FFormats.at(it->Format).NumberFormat;
    // Numbers and booleans are stored as doubles unless the cell's own format is "@", in which
    // case they are stored as their text.
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool:
        return format == NumberFormatText ? QVariant(v.toString()) : QVariant(v.toDouble());
    case QMetaType::QDate:
        return v.toDate().isValid() ? v : QVariant();
    case QMetaType::QDateTime:
        // Only the date part of a date-time is kept.
        return v.toDateTime().isValid() ? QVariant(v.toDateTime().date()) : QVariant();
    default:
        break;
    }
    // Any other type goes through its text, and an empty text gives an empty cell.
    const QString text = v.toString();
    if (text.isEmpty())
        return QVariant();
    if (format == NumberFormatText)
        return text;
    // Date texts are tried only in date-formatted cells; a text that does not parse falls through
    // to the number check.
    if (IsDateNumberFormat(format)) {
        const QDate date = ReadsAsDate(text);
        if (date.isValid())
            return date;
    }
    double number = 0;
    // ReadsAsNumber trims the text, so " 12 " becomes 12. A text that is not a number is returned
    // untrimmed.
    if (ReadsAsNumber(text, number))
        return number;
    return text;
}

