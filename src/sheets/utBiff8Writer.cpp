// The Excel 97-2003 file writer.
#include "utBiff8Writer.h"

#include "N16ExcelObj.h"
#include "core/utErrors.h"

#include <QIODevice>
#include <QSaveFile>
#include <QDate>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Record types.
enum : quint16 {
    // Each constant is the 16-bit type that TStream::Record writes in the first two bytes of a
    // record header.
    rtEOF = 0x000A, rtHeader = 0x0014, rtFooter = 0x0015, rtDateMode = 0x0022, rtLeftMargin = 0x0026,
    rtRightMargin = 0x0027, rtTopMargin = 0x0028, rtBottomMargin = 0x0029, rtPrintHeaders = 0x002A,
    rtPrintGridlines = 0x002B, rtFont = 0x0031, rtContinue = 0x003C, rtWindow1 = 0x003D, rtCodePage = 0x0042,
    rtDefColWidth = 0x0055, rtColInfo = 0x007D, rtWsBool = 0x0081, rtGridSet = 0x0082, rtHCenter = 0x0083,
    rtVCenter = 0x0084, rtBoundSheet = 0x0085, rtSetup = 0x00A1, rtXF = 0x00E0, rtMergedCells = 0x00E5,
    rtSST = 0x00FC, rtLabelSST = 0x00FD, rtExtSST = 0x00FF, rtDimensions = 0x0200, rtBlank = 0x0201,
    rtNumber = 0x0203, rtRow = 0x0208, rtBOF = 0x0809, rtStyle = 0x0293, rtDefaultRowHeight = 0x0225,
    rtWindow2 = 0x023E, rtFormat = 0x041E,
};

// This is the largest data part one record may hold. TSSTWriter splits the shared string table
// into CONTINUE records so that no record exceeds it, and every other record built here stays well
// below it.
constexpr int MaxRecordData = 8224;
// This XF index comes right after the 15 style XFs (0 to 14) that WorkbookStream writes. Rows, and
// columns without a format of their own, point at it.
constexpr quint16 DefaultCellXF = 15;
// This is the index of the first XF taken from cellXFs, so the n-th appended cell XF (counting
// from 0) gets index 16 + n.
constexpr int FirstCellXF = 16;
// This palette index goes in the colour field of each border side that has a line. A side without
// a line keeps colour 0.
constexpr quint16 BlackColour = 8;

// Little-endian building of record data.
class TBytes {
public:
    // Each builder method appends to FData and returns *this, so calls chain, as in
    // TBytes().U16(a).U32(b).
    TBytes &U8(quint8 v) { FData.append(char(v)); return *this; }
    TBytes &U16(quint16 v) { char b[2]; qToLittleEndian(v, b); FData.append(b, 2); return *this; }
    TBytes &U32(quint32 v) { char b[4]; qToLittleEndian(v, b); FData.append(b, 4); return *this; }
    // The double's bits are copied into an integer before the byte swap, so its IEEE 754
    // representation is written little-endian without a pointer cast.
    TBytes &F64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        FData.append(b, 8);
        return *this;
    }
    // Each UTF-16 code unit is written as two bytes, low byte first. A surrogate pair goes out as
    // two units, so the count matches QString::size(), which the length fields use.
    TBytes &Utf16(const QString &s)
    {
        for (QChar c : s)
            U16(c.unicode());
        return *this;
    }
    // XLUnicodeString with a 16-bit length, always stored as UTF-16.
    TBytes &String16(const QString &s) { return U16(quint16(s.size())).U8(1).Utf16(s); }
    // ShortXLUnicodeString with an 8-bit length.
    TBytes &String8(const QString &s) { return U8(quint8(s.size())).U8(1).Utf16(s); }
    const QByteArray &Data() const { return FData; }

private:
    QByteArray FData;
};

// Collects whole records, each a 4-byte header (type, then data size) followed by the data, into
// one byte array that becomes the workbook stream. Offsets from Pos() are offsets into that array.
class TStream {
public:
    // The size is cast to 16 bits, so callers must keep data at or below MaxRecordData. Only
    // TSSTWriter splits long data itself.
    void Record(quint16 type, const QByteArray &data = QByteArray())
    {
        TBytes header;
        header.U16(type).U16(quint16(data.size()));
        FData.append(header.Data());
        FData.append(data);
    }
    void Record(quint16 type, const TBytes &data) { Record(type, data.Data()); }
    // Returns the offset of the next byte to be appended. WorkbookStream uses it to remember where
    // the BOUNDSHEET offsets sit and to learn where each worksheet begins.
    int Pos() const { return int(FData.size()); }
    // Overwrites four bytes that are already written at pos. The range pos to pos + 4 must lie
    // inside FData.
    void PatchU32(int pos, quint32 v) { qToLittleEndian(v, FData.data() + pos); }
    QByteArray &Data() { return FData; }

private:
    QByteArray FData;
};

// The first word, 0x0600, is the version the reader compares with its Biff8 constant. kind is
// 0x0005 for the globals and 0x0010 for a worksheet, matching the reader's GlobalsKind and
// WorksheetKind.
void BOF(TStream &s, quint16 kind)
{
    s.Record(rtBOF, TBytes().U16(0x0600).U16(kind).U16(0x0DBB).U16(0x07CC).U32(0).U32(0x00000006));
}

// Two formats with equal name, size, bold and underline share one FONT record.
struct TFontKey {
    QString Name;
    int Size;
    bool Bold, Underline;
    bool operator==(const TFontKey &o) const
    {
        return Name == o.Name && Size == o.Size && Bold == o.Bold && Underline == o.Underline;
    }
};
// Hashes the same four fields that operator== compares, as QHash requires for keys.
size_t qHash(const TFontKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.Name, k.Size, k.Bold, k.Underline);
}

// The height is in twentieths of a point, with the size first clamped to 1..409, so size 11 gives
// 220. The weight is 700 when bold and 400 otherwise. The name is cut to its first 31 characters.
TBytes FontRecord(const TFontKey &f)
{
    TBytes b;
    b.U16(quint16(qBound(1, f.Size, 409) * 20)).U16(f.Bold ? 1 : 0).U16(0x7FFF).U16(f.Bold ? 700 : 400).U16(0)
        .U8(f.Underline ? 1 : 0).U8(0).U8(0x86).U8(0).String8(f.Name.left(31));
    return b;
}

// The workbook's fonts and number formats, and one cell XF per format of the model.
struct TStyles {
    QVector<TFontKey> Fonts;                // in record order
    QHash<TFontKey, int> FontIndex;         // BIFF font index (4 is never used)
    QVector<QPair<int, QString>> NumberFormats;   // custom formats, 164 on
    QHash<QString, int> FormatIndex;

    // Returns the BIFF font index of the format's font and appends the key when it is new.
    // WorkbookStream calls this with the default format before anything else, so that font becomes
    // Fonts[0].
    int FontOf(const TCellFormat &f)
    {
        const TFontKey key{f.FontName, f.FontSize, f.Bold, f.Underline};
        const auto it = FontIndex.constFind(key);
        if (it != FontIndex.constEnd())
            return it.value();
        // Font 0 is written four times (indexes 0 to 3) and index 4 does not exist: the others
        // follow from 5 on.
        Fonts.append(key);
        // Worked example: the first key gets 0. The second key makes Fonts.size() 2, so it gets 5,
        // and the third gets 6. This matches the FONT records that WorkbookStream writes after
        // four copies of font 0.
        const int index = Fonts.size() == 1 ? 0 : int(Fonts.size()) + 3;
        FontIndex.insert(key, index);
        return index;
    }

    // General maps to built-in index 0 and Text to 49. Any other string gets the next custom index
    // from 164 on, so the first custom format is 164 and the second 165. A repeated string reuses
    // its index.
    int NumberFormatOf(const QString &format)
    {
        if (format == NumberFormatGeneral)
            return 0;
        if (format == NumberFormatText)
            return 49;
        const auto it = FormatIndex.constFind(format);
        if (it != FormatIndex.constEnd())
            return it.value();
        const int index = 164 + NumberFormats.size();
        NumberFormats.append({index, format});
        FormatIndex.insert(format, index);
        return index;
    }
};

// Builds the 20 bytes of an XF record in this order: font and format indexes, the protection and
// parent word, alignment, two zero bytes, the attribute flags, 8 bytes of borders and 2 bytes of
// fill.
TBytes XFRecord(int font, int numberFormat, bool style, const TCellFormat &f)
{
    TBytes b;
    b.U16(quint16(font)).U16(quint16(numberFormat));
    b.U16(style ? 0xFFF5 : 0x0001);   // locked; a style XF has no parent, a cell XF the Normal style
    // Horizontal alignment takes bits 0-2, wrap bit 3 and vertical alignment bits 4-6. Each value
    // is masked, so a larger value cannot spill into the neighbouring bits.
    b.U8(quint8((f.HAlign & 7) | (f.Wrap ? 0x08 : 0) | ((f.VAlign & 7) << 4)));
    b.U8(0).U8(0);
    b.U8(style ? 0x00 : 0xFC);   // which attributes the cell XF sets itself
    // A side's colour is set only when that side has a style, so a side without a line stays at
    // colour 0.
    const quint32 left = f.BorderLeft ? BlackColour : 0, right = f.BorderRight ? BlackColour : 0;
    const quint32 top = f.BorderTop ? BlackColour : 0, bottom = f.BorderBottom ? BlackColour : 0;
    // The four border styles take 4 bits each in the low 16 bits. The left and right colours take
    // 7 bits each, from bit 16 and from bit 23. The next word holds the top and bottom colours at
    // bits 0 and 7.
    b.U32(quint32(f.BorderLeft & 15) | (quint32(f.BorderRight & 15) << 4) | (quint32(f.BorderTop & 15) << 8)
          | (quint32(f.BorderBottom & 15) << 12) | (left << 16) | (right << 23));
    b.U32(top | (bottom << 7));
    b.U16(quint16(64 | (65 << 7)));   // no fill: system foreground and background
    return b;
}

// The shared string table with its CONTINUE records and the EXTSST index of bucket starts.
class TSSTWriter {
public:
    // Every call counts one use in FTotal, repeats included, but each distinct string is stored
    // once. The returned index is what LABELSST records carry. Adding "a", "b", "a" returns 0, 1,
    // 0, with FTotal 3 and two stored strings.
    int Add(const QString &s)
    {
        ++FTotal;
        const auto it = FIndex.constFind(s);
        if (it != FIndex.constEnd())
            return it.value();
        FStrings.append(s);
        FIndex.insert(s, FStrings.size() - 1);
        return FStrings.size() - 1;
    }

    // Writes SST, then as many CONTINUE records as the strings need, then EXTSST. It must be
    // called where these records are to land in the stream, because the bucket offsets come from
    // stream.Pos().
    void Write(TStream &stream) const
    {
        // This is the number of strings per EXTSST bucket, never fewer than 8. For example, 1000
        // strings give (1000 + 127) / 128 = 8 and 2000 strings give 16.
        const int bucket = qMax(8, (int(FStrings.size()) + 127) / 128);
        TBytes ext;
        ext.U16(quint16(bucket));

        QByteArray record;
        // The first record flushed is SST. flush switches the type to CONTINUE for every later
        // chunk.
        quint16 type = rtSST;
        TBytes head;
        // The SST head holds the total number of uses first and then the number of unique strings.
        head.U32(quint32(FTotal)).U32(quint32(FStrings.size()));
        record = head.Data();
        auto flush = [&]() {
            stream.Record(type, record);
            record.clear();
            type = rtContinue;
        };
        for (int i = 0; i < FStrings.size(); ++i) {
            const QString &s = FStrings.at(i);
            // A string's header (length and flags) and its first character stay in one record.
            if (record.size() + 5 > MaxRecordData)
                flush();
            // The first string of each bucket is indexed in EXTSST. Its absolute offset is the
            // pending record's 4-byte header plus the data already in that record. Its offset
            // within the record counts the header too.
            if (i % bucket == 0) {
                const int pos = stream.Pos() + 4 + int(record.size());
                ext.U32(quint32(pos)).U16(quint16(record.size() + 4)).U16(0);
            }
            TBytes h;
            // The 16-bit character count is followed by option byte 1, which marks the characters
            // as uncompressed UTF-16.
            h.U16(quint16(s.size())).U8(1);
            record.append(h.Data());
            int done = 0;
            while (done < s.size()) {
                // room is the number of whole two-byte characters still free in the record. A
                // string longer than that is split across records.
                const int room = (MaxRecordData - int(record.size())) / 2;
                // When the record is full, the string goes on in a CONTINUE record that must start
                // with its own option byte before any more characters.
                if (room <= 0) {
                    flush();
                    record.append(char(1));   // the continued characters are UTF-16 too
                    continue;
                }
                const int n = qMin(room, int(s.size()) - done);
                TBytes chars;
                chars.Utf16(s.mid(done, n));
                record.append(chars.Data());
                done += n;
            }
        }
        // Writes the last partial record. With no strings at all, this is an SST holding only its
        // 8-byte head.
        flush();
        stream.Record(rtExtSST, ext);
    }

private:
    QVector<QString> FStrings;
    QHash<QString, int> FIndex;
    int FTotal = 0;
};

// Margins are held in points and written as inches, so 72 points gives 1.0.
void Margin(TStream &s, quint16 type, double points)
{
    s.Record(type, TBytes().F64(points / 72.0));
}

// The centre footer keeps Excel's codes (&P page, &N pages) as the caller wrote them.
QByteArray HeaderFooterText(const QString &centre)
{
    // An empty centre gives a FOOTER record with no data. Otherwise the &C prefix places the text
    // in the centre section, and the whole string is cut to 255 characters.
    if (centre.isEmpty())
        return QByteArray();
    return TBytes().String16((QStringLiteral("&C") + centre).left(255)).Data();
}

} // namespace

namespace {

// One sheet's part of the workbook: the XF of each of its formats and its cell records, whose
// strings went into the workbook's shared string table.
struct TSheetParts {
    // A finished cell record, kept with its 1-based row and column so that WriteSheet can place it
    // after the ROW records of its block.
    struct TCellRecord {
        int Row, Col;
        QByteArray Record;
    };
    // Maps each index into sheet.Formats() to the XF index that cells using that format get.
    QVector<int> XfOfFormat;
    QVector<TCellRecord> Cells;
    // These are the largest 1-based row and column among the cells, or 0 when the sheet has no
    // cells.
    int LastRow = 0, LastCol = 0;
};

// This must run for every sheet before the globals are written, because it adds the fonts, number
// formats, cell XFs and shared strings that the globals substream lists.
TSheetParts SheetParts(const TExcelObj &sheet, TStyles &styles, QVector<TBytes> &cellXFs, TSSTWriter &sst)
{
    TSheetParts parts;
    const auto &cells = sheet.Cells();
    for (auto it = cells.constBegin(); it != cells.constEnd(); ++it) {
        // A cell key holds the row in its high 16 bits and the column in its low 16 bits.
        parts.LastRow = qMax(parts.LastRow, int(it.key() >> 16));
        parts.LastCol = qMax(parts.LastCol, int(it.key() & 0xFFFF));
    }

    // Fonts, number formats and cell XFs of the formats in use.
    parts.XfOfFormat.fill(-1, sheet.Formats().size());
    for (int i = 0; i < sheet.Formats().size(); ++i) {
        const TCellFormat &f = sheet.Formats().at(i);
        // Each model format gets its own XF, even when two formats are equal. Its index is
        // FirstCellXF plus the number of XFs already appended across all sheets so far.
        parts.XfOfFormat[i] = FirstCellXF + int(cellXFs.size());
        cellXFs.append(XFRecord(styles.FontOf(f), styles.NumberFormatOf(f.NumberFormat), false, f));
    }
    // A date value in a cell without a date format is shown by the program's date format.
    const int dateFormat = styles.NumberFormatOf(NumberFormatDate);
    QHash<int, int> dateXFOf;   // format index -> XF with the date format added
    // Non-date values, and dates whose format already shows a date, use the format's own XF. Any
    // other date gets one extra XF per format: a copy with the date format, cached in dateXFOf.
    auto xfOfCell = [&](int formatIndex, bool isDate) {
        const TCellFormat &f = sheet.Formats().at(formatIndex);
        if (!isDate || IsDateNumberFormat(f.NumberFormat))
            return parts.XfOfFormat.at(formatIndex);
        auto it = dateXFOf.find(formatIndex);
        if (it == dateXFOf.end()) {
            cellXFs.append(XFRecord(styles.FontOf(f), dateFormat, false, f));
            // The XF just appended has index FirstCellXF + size - 1.
            it = dateXFOf.insert(formatIndex, FirstCellXF + int(cellXFs.size()) - 1);
        }
        return it.value();
    };

    // Cell records, with their strings in the shared string table.
    parts.Cells.reserve(cells.size());
    // WriteSheet appends parts.Cells in this order and expects rows never to decrease.
    for (auto it = cells.constBegin(); it != cells.constEnd(); ++it) {
        const int row = int(it.key() >> 16), col = int(it.key() & 0xFFFF);
        const QVariant value = sheet.StoredValue(row, col);
        const bool isDate = value.typeId() == QMetaType::QDate;
        const int xf = xfOfCell(it->Format, isDate);
        // XF indexes above 0x0FFF are refused with EFileError, and nothing is written.
        if (xf > 0x0FFF)
            throw EFileError(QStringLiteral("工作表的单元格格式超过了Excel 97-2003的上限。"));
        TBytes b;
        // Rows and columns in records are 0-based, while the model's are 1-based, hence the minus
        // one.
        b.U16(quint16(row - 1)).U16(quint16(col - 1)).U16(quint16(xf));
        quint16 type = rtBlank;
        // A null value stays a BLANK record that carries only its XF.
        if (value.isNull()) {
        } else if (isDate) {
            type = rtNumber;
            // The date goes out as the number ExcelSerialOfDate gives, and the XF chosen above
            // makes it show as a date.
            b.F64(ExcelSerialOfDate(value.toDate()));
        } else if (value.typeId() == QMetaType::Double) {
            type = rtNumber;
            b.F64(value.toDouble());
        } else {
            // Any value other than a date or a double is stored as text through the shared string
            // table.
            type = rtLabelSST;
            // Excel holds at most 32767 characters in a cell.
            b.U32(quint32(sst.Add(value.toString().left(32767))));
        }
        // Each cell is framed as a complete record here, so WriteSheet can append its bytes
        // unchanged.
        TStream one;
        one.Record(type, b);
        parts.Cells.append({row, col, one.Data()});
    }
    return parts;
}

// The worksheet substream of a sheet; the first sheet is the selected one.
void WriteSheet(TStream &s, const TExcelObj &sheet, const TSheetParts &parts, bool selected)
{
    // The record order is BOF, DIMENSIONS, print and page settings, DEFCOLWIDTH and COLINFO, ROW
    // blocks with their cells, WINDOW2, MERGEDCELLS and EOF.
    BOF(s, 0x0010);
    // The row and column ends are exclusive. A 1-based last value equals the 0-based last plus
    // one, so a single cell at row 3, column 2 gives rows 0 to 3 and columns 0 to 2.
    s.Record(rtDimensions, TBytes().U32(0).U32(quint32(parts.LastRow)).U16(0).U16(quint16(parts.LastCol)).U16(0));
    s.Record(rtPrintHeaders, TBytes().U16(0));
    s.Record(rtPrintGridlines, TBytes().U16(0));
    s.Record(rtGridSet, TBytes().U16(1));
    // The default height is 285 twentieths of a point, which is 14.25 points.
    s.Record(rtDefaultRowHeight, TBytes().U16(0).U16(285));
    s.Record(rtWsBool, TBytes().U16(0x04C1));
    const TPageSetup &page = sheet.PageSetup();
    // HEADER is written without data, so pages carry no header text.
    s.Record(rtHeader);
    s.Record(rtFooter, HeaderFooterText(page.CenterFooter));
    s.Record(rtHCenter, TBytes().U16(page.CenterHorizontally ? 1 : 0));
    s.Record(rtVCenter, TBytes().U16(0));
    Margin(s, rtLeftMargin, page.Left);
    Margin(s, rtRightMargin, page.Right);
    Margin(s, rtTopMargin, page.Top);
    Margin(s, rtBottomMargin, page.Bottom);
    // A4, 100 %, portrait or landscape, the printer settings valid.
    s.Record(rtSetup, TBytes().U16(9).U16(100).U16(1).U16(1).U16(1)
                          .U16(page.Orientation == xlLandscape ? 0x0000 : 0x0002)
                          .U16(600).U16(600).F64(page.Header / 72.0).F64(page.Footer / 72.0).U16(1));
    constexpr int DefaultColumnWidth = 8;
    s.Record(rtDefColWidth, TBytes().U16(DefaultColumnWidth));
    // A column with a width or a format of its own; the format is the one of its cells that
    // have none, down the whole column.
    const auto &widths = sheet.ColumnWidths();
    const auto &columnFormats = sheet.ColumnFormats();
    // The keys of both maps are merged, sorted and made unique, so a column with both a width and
    // a format gets a single COLINFO record.
    QList<int> columns = widths.keys() + columnFormats.keys();
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    for (const int col : columns) {
        // Width in 1/256 of a character, with Excel's padding of the standard font.
        const quint16 width = quint16(qBound(0.0, (widths.value(col, DefaultColumnWidth) + 0.71) * 256.0, 65535.0));
        const auto format = columnFormats.constFind(col);
        // A column without a format of its own uses DefaultCellXF. A column format index must be
        // valid in XfOfFormat.
        const quint16 xf = format == columnFormats.constEnd() ? DefaultCellXF : quint16(parts.XfOfFormat.at(format.value()));
        // The first and last column are the same 0-based column, so each column gets one record.
        s.Record(rtColInfo, TBytes().U16(quint16(col - 1)).U16(quint16(col - 1)).U16(width).U16(xf).U16(0).U16(0));
    }

    // Rows in blocks of 32: the block's ROW records, then its cells.
    const auto &heights = sheet.RowHeights();
    // A row that has only a height still needs a ROW record, so rows are written up to the larger
    // of the last cell row and the last row with a height.
    int lastUsedRow = parts.LastRow;
    if (!heights.isEmpty())
        lastUsedRow = qMax(lastUsedRow, heights.lastKey());
    // The first cell met in a row sets the start, and later cells only raise the end. For example,
    // cells in columns 2 and then 5 give the span (1, 5).
    QHash<int, QPair<int, int>> rowSpan;   // row -> first and last column + 1
    for (const TSheetParts::TCellRecord &c : parts.Cells) {
        auto it = rowSpan.find(c.Row);
        if (it == rowSpan.end())
            rowSpan.insert(c.Row, {c.Col - 1, c.Col});
        else
            it->second = qMax(it->second, c.Col);
    }
    int next = 0;
    // Blocks count from row 1: rows 1-32, then 33-64, and so on. A block writes the ROW records of
    // its rows that have cells or a height, then those rows' cell records.
    for (int blockStart = 1; blockStart <= lastUsedRow; blockStart += 32) {
        const int blockEnd = qMin(blockStart + 31, lastUsedRow);
        for (int row = blockStart; row <= blockEnd; ++row) {
            const bool hasCells = rowSpan.contains(row);
            const bool hasHeight = heights.contains(row);
            if (!hasCells && !hasHeight)
                continue;
            // A row with only a height has no cells, so its span is (0, 0).
            const QPair<int, int> span = rowSpan.value(row, {0, 0});
            // A set height is in points times 20, so 15 points gives 300. Without a set height,
            // 285 is written with bit 0x8000 set.
            const quint16 height = hasHeight ? quint16(qRound(heights.value(row) * 20)) : quint16(0x8000 | 285);
            // Bit 0x0100 is always set. Bit 0x0040 is added only when the row has its own height.
            s.Record(rtRow, TBytes().U16(quint16(row - 1)).U16(quint16(span.first)).U16(quint16(span.second))
                                .U16(height).U16(0).U16(0).U16(quint16(0x0100 | (hasHeight ? 0x0040 : 0)))
                                .U16(DefaultCellXF));
        }
        // Appends the cells whose rows lie within this block. Because cells come ordered by row,
        // none is left for a later block.
        while (next < parts.Cells.size() && parts.Cells.at(next).Row <= blockEnd)
            s.Data().append(parts.Cells.at(next++).Record);
    }

    // Window: grid lines as set; the first sheet selected and shown.
    const quint16 selectedAndShown = 0x0600;
    // Gridlines choose between two option words. For every sheet but the first, the bits in
    // selectedAndShown are cleared.
    const quint16 window = (sheet.Gridlines() ? 0x06B6 : 0x06B4) & (selected ? 0xFFFF : ~selectedAndShown);
    s.Record(rtWindow2, TBytes().U16(window).U16(0).U16(0).U16(64).U16(0).U16(0).U16(0).U32(0));
    const auto &merges = sheet.Merges();
    // Merged ranges are written at most 1026 per record: 1026 ranges of 8 bytes plus the 2-byte
    // count take 8210 bytes, which is under MaxRecordData. So 2000 ranges give records of 1026 and
    // 974.
    for (int start = 0; start < merges.size(); start += 1026) {
        const int n = qMin(1026, int(merges.size()) - start);
        TBytes b;
        b.U16(quint16(n));
        for (int i = start; i < start + n; ++i) {
            const TCellRange &m = merges.at(i);
            // Each range is written as first row, last row, first column and last column, all
            // 0-based.
            b.U16(quint16(m.Row1 - 1)).U16(quint16(m.Row2 - 1)).U16(quint16(m.Col1 - 1)).U16(quint16(m.Col2 - 1));
        }
        s.Record(rtMergedCells, b);
    }
    s.Record(rtEOF);
}

} // namespace

QByteArray TBiff8Writer::WorkbookStream(const TExcelObj &sheet)
{
    return WorkbookStream(QVector<const TExcelObj *>{&sheet});
}

// Works in two passes. SheetParts first gathers every sheet's fonts, formats, XFs and strings,
// because the globals that list them must come before all worksheets. Then the globals are
// written, followed by each sheet.
QByteArray TBiff8Writer::WorkbookStream(const QVector<const TExcelObj *> &sheets)
{
    TStyles styles;
    const TCellFormat normal;
    // The default format's font is registered first so that it becomes font 0, the standard font
    // used by the style XFs and the default cell XF.
    styles.FontOf(normal);
    QVector<TBytes> cellXFs;
    TSSTWriter sst;
    QVector<TSheetParts> parts;
    for (const TExcelObj *sheet : sheets)
        parts.append(SheetParts(*sheet, styles, cellXFs, sst));

    TStream s;
    // Globals.
    BOF(s, 0x0005);
    // Code page 1200 is UTF-16, which matches the uncompressed strings written throughout the
    // stream.
    s.Record(rtCodePage, TBytes().U16(1200));
    s.Record(rtWindow1, TBytes().U16(0).U16(0).U16(0x4000).U16(0x2000).U16(0x0038).U16(0).U16(0).U16(1).U16(0x0258));
    // Date mode 0 selects the 1900 date system.
    s.Record(rtDateMode, TBytes().U16(0));
    // Fonts 0 to 3 are the standard font (4 is never written).
    for (int i = 0; i < 4; ++i)
        s.Record(rtFont, FontRecord(styles.Fonts.at(0)));
    // Fonts[i] for i of 1 or more takes BIFF index i + 4 because index 4 is skipped, matching what
    // FontOf returned.
    for (int i = 1; i < styles.Fonts.size(); ++i)
        s.Record(rtFont, FontRecord(styles.Fonts.at(i)));
    // Custom number formats are written in order of first use, from 164 on.
    for (const auto &[index, code] : styles.NumberFormats)
        s.Record(rtFormat, TBytes().U16(quint16(index)).String16(code));
    // Style XFs 0-14 (Normal), the default cell XF 15, then the model's cell XFs.
    for (int i = 0; i < 15; ++i)
        s.Record(rtXF, XFRecord(0, 0, true, normal));
    // This is XF 15. It is followed by cellXFs in order, so the n-th of them lands at index 16 +
    // n.
    s.Record(rtXF, XFRecord(0, 0, false, normal));
    for (const TBytes &xf : cellXFs)
        s.Record(rtXF, xf);
    // Marks style XF 0 as the built-in Normal style.
    s.Record(rtStyle, TBytes().U16(0x8000).U8(0).U8(0xFF));
    QVector<int> boundSheetPos;
    for (const TExcelObj *sheet : sheets) {
        // Remembers the offset of the BOUNDSHEET data, just after its 4-byte header, where the
        // zero placeholder offset sits. It is patched once the sheet's position is known.
        boundSheetPos.append(s.Pos() + 4);
        // The two zero bytes give a visible sheet of kind 0, the kind the reader accepts as a
        // worksheet.
        s.Record(rtBoundSheet, TBytes().U32(0).U8(0).U8(0).String8(sheet->SheetName()));
    }
    // The SST comes after the BOUNDSHEET records, so the stream.Pos() calls inside Write see its
    // final offsets.
    sst.Write(s);
    s.Record(rtEOF);

    // The worksheets.
    for (int i = 0; i < sheets.size(); ++i) {
        // Each sheet's BOF offset, counted from the start of the workbook stream, goes into its
        // BOUNDSHEET just before the sheet is written.
        s.PatchU32(boundSheetPos.at(i), quint32(s.Pos()));
        WriteSheet(s, *sheets.at(i), parts.at(i), i == 0);
    }
    return s.Data();
}

// The stream is stored under the name Workbook, the name BIFF8 readers look for.
QByteArray TBiff8Writer::Workbook(const QVector<const TExcelObj *> &sheets)
{
    return CompoundFile(WorkbookStream(sheets), QStringLiteral("Workbook"));
}

// Lays the file out as the 512-byte header, the stream sectors, one directory sector, the FAT
// sectors and then any DIFAT sectors. Sector numbers count from the first sector after the header.
QByteArray TBiff8Writer::CompoundFile(const QByteArray &streamData, const QString &streamName)
{
    constexpr quint32 FreeSect = 0xFFFFFFFF, EndOfChain = 0xFFFFFFFE, FatSect = 0xFFFFFFFD,
                      DifSect = 0xFFFFFFFC, NoStream = 0xFFFFFFFF;
    constexpr int SectorSize = 512;
    constexpr int IdsPerSector = SectorSize / 4;

    // Streams below 4096 bytes would belong in the mini stream: pad the stream instead (readers
    // stop at its EOF record).
    QByteArray stream = streamData;
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));

    // Worked example: 4096 bytes give 8 sectors, and 5000 bytes give 10.
    const int streamSectors = int((stream.size() + SectorSize - 1) / SectorSize);
    const int dirSectors = 1;
    int fatSectors = 1, difatSectors = 0;
    // FAT and DIFAT sectors take sector numbers of their own, so their counts are recomputed until
    // they stop changing. With 8 stream sectors, 1 directory sector and 1 FAT sector there are 10
    // in total, which need 1 FAT sector and no DIFAT, so the loop ends at once.
    for (;;) {
        const int total = streamSectors + dirSectors + fatSectors + difatSectors;
        const int neededFat = (total + IdsPerSector - 1) / IdsPerSector;
        // The header holds the first 109 FAT sector numbers. Each DIFAT sector holds 127 more plus
        // a link, so this is the rounded-up quotient of the FAT sectors beyond 109 and 127.
        const int neededDifat = neededFat > 109 ? (neededFat - 109 + IdsPerSector - 2) / (IdsPerSector - 1) : 0;
        if (neededFat == fatSectors && neededDifat == difatSectors)
            break;
        fatSectors = neededFat;
        difatSectors = neededDifat;
    }
    const int dirStart = streamSectors;
    const int fatStart = dirStart + dirSectors;
    const int difatStart = fatStart + fatSectors;

    // The stream sectors chain 0, 1, and so on up to the last. The directory's single sector ends
    // its own chain. FAT and DIFAT sectors are marked as such, and the rest of the last FAT sector
    // is free.
    TBytes fat;
    for (int i = 0; i < streamSectors; ++i)
        fat.U32(i + 1 < streamSectors ? quint32(i + 1) : EndOfChain);
    fat.U32(EndOfChain);
    for (int i = 0; i < fatSectors; ++i)
        fat.U32(FatSect);
    for (int i = 0; i < difatSectors; ++i)
        fat.U32(DifSect);
    while (fat.Data().size() < fatSectors * SectorSize)
        fat.U32(FreeSect);

    TBytes header;
    // The fields in order are the signature, a zero CLSID, minor version 0x3E, major version 3,
    // the byte order mark, sector shift 9 (512 bytes) and mini sector shift 6 (64 bytes).
    header.U32(0xE011CFD0).U32(0xE11AB1A1);
    for (int i = 0; i < 4; ++i)
        header.U32(0);
    header.U16(0x003E).U16(0x0003).U16(0xFFFE).U16(9).U16(6);
    header.U16(0).U32(0);   // reserved
    // The directory sector count is 0, as version 3 requires. Then come the FAT sector count, the
    // first directory sector, a zero transaction number and the mini stream cutoff of 4096.
    header.U32(0).U32(quint32(fatSectors)).U32(quint32(dirStart)).U32(0).U32(4096);
    // There is no mini FAT: its start is EndOfChain and its count is 0.
    header.U32(EndOfChain).U32(0);
    header.U32(difatSectors ? quint32(difatStart) : EndOfChain).U32(quint32(difatSectors));
    // Header slots beyond the FAT sector count are marked free.
    for (int i = 0; i < 109; ++i)
        header.U32(i < fatSectors ? quint32(fatStart + i) : FreeSect);

    TBytes difat;
    // Each DIFAT sector lists 127 further FAT sector numbers, continuing from the 110th. Its last
    // slot links to the next DIFAT sector or holds EndOfChain.
    for (int d = 0; d < difatSectors; ++d) {
        for (int i = 0; i < IdsPerSector - 1; ++i) {
            const int fatIndex = 109 + d * (IdsPerSector - 1) + i;
            difat.U32(fatIndex < fatSectors ? quint32(fatStart + fatIndex) : FreeSect);
        }
        difat.U32(d + 1 < difatSectors ? quint32(difatStart + d + 1) : EndOfChain);
    }

    // A directory entry: name, type (5 root, 2 stream), black node, no siblings.
    auto entry = [](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        TBytes n;
        // The name holds at most 31 characters plus a terminating 0 in a 64-byte field. The stored
        // length counts bytes including the terminator, so "Workbook" gives 18.
        n.Utf16(name.left(31)).U16(0);
        QByteArray data = n.Data();
        data.append(QByteArray(64 - data.size(), '\0'));
        TBytes rest;
        rest.U16(quint16(n.Data().size())).U8(type).U8(1).U32(NoStream).U32(NoStream).U32(child);
        for (int i = 0; i < 4; ++i)
            rest.U32(0);   // CLSID
        rest.U32(0).U32(0).U32(0).U32(0).U32(0).U32(start).U32(size).U32(0);
        data.append(rest.Data());
        return data;
    };
    QByteArray dir;
    // The root entry has entry 1, the stream, as its child. With no mini stream, its start is
    // EndOfChain and its size is 0.
    dir.append(entry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0));
    // The stream starts at sector 0, and its size is the padded size.
    dir.append(entry(streamName, 2, NoStream, 0, quint32(stream.size())));
    // Two unused entries fill the sector.
    for (int i = 0; i < 2; ++i) {
        // An unused entry is all zeros except the left sibling, right sibling and child ids at
        // offsets 68, 72 and 76, which are set to NoStream. Four 128-byte entries fill the
        // 512-byte sector.
        QByteArray empty(128, '\0');
        qToLittleEndian<quint32>(NoStream, empty.data() + 68);
        qToLittleEndian<quint32>(NoStream, empty.data() + 72);
        qToLittleEndian<quint32>(NoStream, empty.data() + 76);
        dir.append(empty);
    }

    QByteArray file = header.Data();
    file.append(stream);
    // Pads the stream to whole sectors so that the directory begins exactly at sector dirStart.
    file.append(QByteArray(streamSectors * SectorSize - stream.size(), '\0'));
    file.append(dir);
    file.append(fat.Data());
    file.append(difat.Data());
    return file;
}

// Saving a sheet model is writing it as a workbook.

void TExcelObj::SaveTo(QIODevice *device) const
{
    // The whole file is built in memory and written in one call. A short write raises EFileError
    // with the device's error text.
    const QByteArray file = TBiff8Writer::Workbook({this});
    if (device->write(file) != file.size())
        throw EFileError(QStringLiteral("写入Excel文件失败：%1").arg(device->errorString()));
}

void TExcelObj::SaveAs(const QString &path, int fileFormat) const
{
    // fileFormat is not used: the file is always written as an Excel 97-2003 workbook.
    Q_UNUSED(fileFormat)
    SaveWorkbook(path, {this});
}

void SaveWorkbook(const QString &path, const QVector<const TExcelObj *> &sheets)
{
    const QByteArray file = TBiff8Writer::Workbook(sheets);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed open,
    // write or commit leaves any existing file at path as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.commit())
        throw EFileError(QStringLiteral("无法写入Excel文件“%1”：%2").arg(path, out.errorString()));
}
