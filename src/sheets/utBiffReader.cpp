// Reading the worksheets of an Excel 97-2003 workbook stream (BIFF8, and BIFF5 of Excel 5/95).
#include "utBiffReader.h"

#include "utWorkbookParts.h"

#include <QByteArrayView>
#include <QHash>
#include <QStringDecoder>
#include <QtEndian>

#include <cstring>

namespace {

// These are only the record types the reader acts on. Records of any other type are passed over.
enum : quint16 {
    rtFormula = 0x0006, rtEOF = 0x000A, rtDateMode = 0x0022, rtFilePass = 0x002F, rtContinue = 0x003C,
    rtCodePage = 0x0042, rtBoundSheet = 0x0085, rtMulRk = 0x00BD, rtRString = 0x00D6, rtXF = 0x00E0,
    rtSST = 0x00FC, rtLabelSST = 0x00FD, rtNumber = 0x0203, rtLabel = 0x0204, rtBoolErr = 0x0205,
    rtString = 0x0207, rtRK = 0x027E, rtFormat = 0x041E, rtBOF = 0x0809,
};
// Biff8 and Biff5 are the version words found at the start of a BOF record's data. GlobalsKind and
// WorksheetKind are the substream kinds that follow them.
constexpr quint16 Biff8 = 0x0600, Biff5 = 0x0500;
constexpr quint16 GlobalsKind = 0x0005, WorksheetKind = 0x0010;

// Data views into the stream, and the accessors read little-endian at a byte offset without bounds
// checks, so callers call Need with the furthest offset first.
struct TRecord {
    quint16 Type = 0;
    QByteArrayView Data;

    quint16 U16(qsizetype pos) const { return qFromLittleEndian<quint16>(Data.data() + pos); }
    quint32 U32(qsizetype pos) const { return qFromLittleEndian<quint32>(Data.data() + pos); }
    double F64(qsizetype pos) const
    {
        const quint64 bits = qFromLittleEndian<quint64>(Data.data() + pos);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Raises unless the record holds at least `size` bytes.
    void Need(qsizetype size) const
    {
        if (Data.size() < size)
            WorkbookDamaged(QStringLiteral("记录长度不足"));
    }
};

// The records of the stream from a position on.
class TRecords {
public:
    // Only a reference to the stream is kept, so the stream must outlive this object.
    TRecords(const QByteArray &stream, qsizetype pos) : FStream(stream), FPos(pos) {}

    // The next record; false at the end of the stream. Raises when a record leaves the stream.
    bool Next(TRecord &record)
    {
        // Fewer than four bytes left is treated as the end of the stream, not as damage.
        if (FPos + 4 > FStream.size())
            return false;
        record.Type = qFromLittleEndian<quint16>(FStream.constData() + FPos);
        const quint16 size = qFromLittleEndian<quint16>(FStream.constData() + FPos + 2);
        // A size that reaches past the stream raises, so record.Data always lies inside the
        // stream.
        if (FPos + 4 + size > FStream.size())
            WorkbookDamaged(QStringLiteral("记录超出数据流"));
        record.Data = QByteArrayView(FStream.constData() + FPos + 4, size);
        FPos += 4 + size;
        return true;
    }
    // The type of the next record without reading it; 0 at the end.
    quint16 PeekType() const
    {
        return FPos + 4 <= FStream.size() ? qFromLittleEndian<quint16>(FStream.constData() + FPos) : quint16(0);
    }

private:
    const QByteArray &FStream;
    qsizetype FPos;
};

// Bytes of a record and its CONTINUE records read in order. Characters of a string split by a
// record boundary continue after an option byte that tells their width again.
class TByteReader {
public:
    // segments are the data of a record followed by its CONTINUE records. pos is the starting
    // offset within the first segment.
    explicit TByteReader(QVector<QByteArrayView> segments, qsizetype pos = 0)
        : FSegments(std::move(segments)), FPos(pos) {}

    bool AtEnd()
    {
        SkipFinishedSegments();
        return FSegment >= FSegments.size();
    }
    quint8 U8()
    {
        SkipFinishedSegments();
        if (FSegment >= FSegments.size())
            WorkbookDamaged(QStringLiteral("字符串超出记录"));
        return quint8(FSegments.at(FSegment).at(FPos++));
    }
    // The low byte is read in a statement of its own, so the two reads happen in order even when a
    // number is split across segments.
    quint16 U16() { const quint16 low = U8(); return quint16(low | (U8() << 8)); }
    quint32 U32() { const quint32 low = U16(); return low | (quint32(U16()) << 16); }
    // Skipping crosses segment boundaries without reading any option byte, and it raises if the
    // data runs out first.
    void Skip(qint64 count)
    {
        while (count > 0) {
            SkipFinishedSegments();
            if (FSegment >= FSegments.size())
                WorkbookDamaged(QStringLiteral("字符串超出记录"));
            const qint64 n = qMin<qint64>(count, FSegments.at(FSegment).size() - FPos);
            FPos += n;
            count -= n;
        }
    }
    // `count` characters, one byte (the low byte of UTF-16) or two each.
    QString Chars(int count, bool wide)
    {
        QString text;
        while (count > 0) {
            // At a boundary inside a string, the next segment begins with an option byte whose bit
            // 0 gives the width of the remaining characters. For example, 10 characters with 4
            // one-byte characters left in the record read 4, then the option byte, then 6 more.
            if (FSegment < FSegments.size() && FPos >= FSegments.at(FSegment).size()) {
                ++FSegment;
                FPos = 0;
                if (FSegment >= FSegments.size())
                    WorkbookDamaged(QStringLiteral("字符串超出记录"));
                wide = (U8() & 0x01) != 0;
                continue;
            }
            if (FSegment >= FSegments.size())
                WorkbookDamaged(QStringLiteral("字符串超出记录"));
            const QByteArrayView segment = FSegments.at(FSegment);
            // Counts whole characters left in this segment. It is 0 only when a wide character
            // would need two bytes and just one is left, and that case raises.
            const qsizetype available = (segment.size() - FPos) / (wide ? 2 : 1);
            if (available == 0)
                WorkbookDamaged(QStringLiteral("字符串超出记录"));
            const int n = int(qMin<qsizetype>(count, available));
            const char *p = segment.data() + FPos;
            if (wide)
                for (int i = 0; i < n; ++i)
                    text.append(QChar(qFromLittleEndian<quint16>(p + 2 * i)));
            else
                text.append(QLatin1StringView(p, n));
            FPos += qsizetype(n) * (wide ? 2 : 1);
            count -= n;
        }
        return text;
    }
    QByteArray Bytes(int count)
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes.append(char(U8()));
        return bytes;
    }

private:
    // Empty segments are passed over too, so position FPos is always inside a segment or past the
    // last one.
    void SkipFinishedSegments()
    {
        while (FSegment < FSegments.size() && FPos >= FSegments.at(FSegment).size()) {
            ++FSegment;
            FPos = 0;
        }
    }

    QVector<QByteArrayView> FSegments;
    int FSegment = 0;
    qsizetype FPos = 0;
};

// Codes not listed above, including the one for #N/A itself, give #N/A.
QString ErrorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    default: return QStringLiteral("#N/A");
    }
}

// When bit 1 is set, the upper 30 bits are a signed integer, recovered by an arithmetic shift.
// Otherwise they are the top bits of a double whose low 32 bits are zero. Bit 0 divides the result
// by 100, so 0x0A gives 2 and 0x0B gives 0.02.
double RkValue(quint32 rk)
{
    double value;
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return rk & 0x01 ? value / 100 : value;
}

struct TSheetEntry {
    QString Name;
    quint32 Offset;
};

// Reads the globals once (code page, date system, XF kinds, sheets and shared strings), then reads
// each wanted worksheet from the offset given in its BOUNDSHEET record.
class TWorkbook {
public:
    explicit TWorkbook(const QByteArray &stream) : FStream(stream) {}

    // A negative sheetCount reads every worksheet. Otherwise, at most the first sheetCount are
    // read. storedCells is handed to each sheet's TSheetBuilder.
    QVector<TSheetData> Read(int sheetCount, qint64 &storedCells)
    {
        ReadGlobals();
        if (FSheets.isEmpty())
            WorkbookDamaged(QStringLiteral("没有工作表"));
        const int wanted = sheetCount < 0 ? int(FSheets.size()) : qMin(sheetCount, int(FSheets.size()));
        QVector<TSheetData> result;
        for (int i = 0; i < wanted; ++i) {
            TSheetData sheet;
            sheet.Name = FSheets.at(i).Name;
            ReadSheet(FSheets.at(i).Offset, sheet, storedCells);
            result.append(sheet);
        }
        return result;
    }

private:
    bool IsBiff8() const { return FVersion == Biff8; }

    // A string of the record from pos: BIFF8 as length, option byte and characters; BIFF5 as
    // length and code-page bytes. The length takes one byte or two.
    QString RecordString(const TRecord &record, qsizetype pos, bool longLength)
    {
        // pos equal to the size is allowed here, but the first read then raises because the reader
        // is already at its end.
        if (pos > record.Data.size())
            WorkbookDamaged(QStringLiteral("记录长度不足"));
        TByteReader bytes({record.Data}, pos);
        const int length = longLength ? bytes.U16() : bytes.U8();
        if (!IsBiff8())
            return CodePageText(bytes.Bytes(length));
        const quint8 options = bytes.U8();
        return bytes.Chars(length, (options & 0x01) != 0);
    }

    // The decoder is made on first use from FCodePage. Several code pages map to windows-1252 and
    // any other gets the windows- name with its number. An invalid decoder falls back to Latin-1.
    QString CodePageText(const QByteArray &bytes)
    {
        if (!FDecoder) {
            QByteArray name;
            switch (FCodePage) {
            case 936: name = "GBK"; break;
            case 950: name = "Big5"; break;
            case 932: name = "Shift_JIS"; break;
            case 367: case 20127: case 1252: case 32769: name = "windows-1252"; break;
            default: name = "windows-" + QByteArray::number(FCodePage); break;
            }
            FDecoder.reset(new QStringDecoder(name.constData()));
        }
        return FDecoder->isValid() ? FDecoder->decode(bytes) : QString::fromLatin1(bytes);
    }

    void ReadGlobals()
    {
        TRecords records(FStream, 0);
        TRecord r;
        // A low byte of 0x09 marks a BOF of any BIFF version. A BOF whose type differs from rtBOF,
        // or a version other than BIFF5 or BIFF8, is reported as TooOld.
        if (!records.Next(r) || (r.Type & 0x00FF) != 0x09)
            WorkbookDamaged(QStringLiteral("缺少工作簿开头"));
        if (r.Type != rtBOF)
            throw EWorkbookFault{EWorkbookFault::TooOld, QString()};
        r.Need(4);
        FVersion = r.U16(0);
        if (FVersion != Biff8 && FVersion != Biff5)
            throw EWorkbookFault{EWorkbookFault::TooOld, QString()};
        // The first substream must be the globals.
        if (r.U16(2) != GlobalsKind)
            WorkbookDamaged(QStringLiteral("缺少工作簿全局信息"));
        QHash<int, QString> formats;
        QVector<int> xfFormats;
        for (;;) {
            if (!records.Next(r))
                WorkbookDamaged(QStringLiteral("工作簿数据不完整"));
            switch (r.Type) {
            // XF kinds are worked out at EOF, because a FORMAT record may come after an XF that
            // uses it. Each XF's format index is looked up among the custom codes first, then as a
            // built-in index.
            case rtEOF:
                for (int format : xfFormats)
                    FXfKinds.append(formats.contains(format) ? KindOfFormatCode(formats.value(format))
                                                             : KindOfBuiltinFormat(format));
                return;
            case rtFilePass:
                throw EWorkbookFault{EWorkbookFault::Protected, QString()};
            case rtCodePage:
                r.Need(2);
                FCodePage = r.U16(0);
                break;
            case rtDateMode:
                r.Need(2);
                // A value of 1 selects the 1904 date system, and any other value the 1900 system.
                FDate1904 = r.U16(0) == 1;
                break;
            case rtFormat:
                r.Need(2);
                // A format string has a 16-bit length in BIFF8 and an 8-bit length in BIFF5.
                formats.insert(r.U16(0), RecordString(r, 2, IsBiff8()));
                break;
            case rtXF:
                r.Need(4);
                // XF format indexes are kept in record order, so a position in FXfKinds is the XF
                // index that cells refer to.
                xfFormats.append(r.U16(2));
                break;
            case rtBoundSheet:
                ReadBoundSheet(r);
                break;
            case rtSST:
                ReadSharedStrings(r, records);
                break;
            default:
                break;
            }
        }
    }

    // The stream offset of the sheet's BOF is at byte 0, the sheet kind at byte 5 and the name,
    // with an 8-bit length, from byte 6.
    void ReadBoundSheet(const TRecord &r)
    {
        r.Need(7);
        // Only worksheets (kind 0) hold cells; charts and macro sheets are passed over.
        if (r.Data.at(5) != 0)
            return;
        if (FSheets.size() >= TExcelReader::MaxSheets)
            WorkbookTooLarge(QStringLiteral("工作表超过 %1 个").arg(TExcelReader::MaxSheets));
        FSheets.append({RecordString(r, 6, false), r.U32(0)});
    }

    // The SST data after its 8-byte head, together with every CONTINUE record that directly
    // follows, goes into one reader, so strings split across records read as one.
    void ReadSharedStrings(const TRecord &sst, TRecords &records)
    {
        sst.Need(8);
        const quint32 unique = sst.U32(4);
        if (unique > quint32(TExcelReader::MaxStrings))
            WorkbookTooLarge(QStringLiteral("共享字符串超过 %1 个").arg(TExcelReader::MaxStrings));
        QVector<QByteArrayView> segments{sst.Data.sliced(8)};
        TRecord next;
        while (records.PeekType() == rtContinue && records.Next(next))
            segments.append(next.Data);
        TByteReader bytes(segments);
        // The reservation is capped at 65536, so a large declared count does not allocate
        // everything up front.
        FStrings.reserve(qMin<qsizetype>(unique, 65536));
        qint64 chars = 0;
        // Some writers count more strings than they store: the table ends with its records.
        for (quint32 i = 0; i < unique && !bytes.AtEnd(); ++i) {
            const int length = bytes.U16();
            const quint8 options = bytes.U8();
            // Formatting runs (4 bytes each) and extension data come after the characters and are
            // skipped once the text is read.
            const int runs = options & 0x08 ? bytes.U16() : 0;
            const quint32 extension = options & 0x04 ? bytes.U32() : 0;
            chars += length;
            // The running total of characters across all strings is checked against MaxStringChars
            // before each string is read.
            if (chars > TExcelReader::MaxStringChars)
                WorkbookTooLarge(QStringLiteral("共享字符串过长"));
            FStrings.append(bytes.Chars(length, (options & 0x01) != 0));
            bytes.Skip(qint64(runs) * 4 + extension);
        }
    }

    QString NumberCell(double value, quint16 xf) const
    {
        // An XF index outside the table is treated as a plain number.
        const TNumberKind kind = xf < FXfKinds.size() ? FXfKinds.at(xf) : TNumberKind::Plain;
        return NumberCellText(value, kind, FDate1904);
    }

    void ReadSheet(quint32 offset, TSheetData &sheet, qint64 &storedCells)
    {
        // An offset at or past the end of the stream raises before any record is read.
        if (offset >= quint32(FStream.size()))
            WorkbookDamaged(QStringLiteral("工作表位置超出数据流"));
        TRecords records(FStream, qsizetype(offset));
        TRecord r;
        if (!records.Next(r) || r.Type != rtBOF)
            WorkbookDamaged(QStringLiteral("工作表开头不合法"));
        r.Need(4);
        if (r.U16(2) != WorksheetKind)
            WorkbookDamaged(QStringLiteral("工作表开头不合法"));
        TSheetBuilder builder(sheet, storedCells);
        // Charts embedded in the sheet bring their own BOF .. EOF.
        int depth = 1;
        // A STRING record fills the cell only right after a FORMULA whose cached result is a
        // string. Any other FORMULA resets formulaRow to -1 so the pairing cannot go stale.
        int formulaRow = -1, formulaCol = -1;   // a formula whose text follows in a STRING record
        while (depth > 0) {
            if (!records.Next(r))
                WorkbookDamaged(QStringLiteral("工作表数据不完整"));
            if (r.Type == rtBOF) {
                ++depth;
                continue;
            }
            if (r.Type == rtEOF) {
                --depth;
                continue;
            }
            if (depth != 1)
                continue;
            switch (r.Type) {
            case rtLabelSST: {
                r.Need(10);
                const quint32 index = r.U32(6);
                if (index >= quint32(FStrings.size()))
                    WorkbookDamaged(QStringLiteral("共享字符串编号不合法"));
                // Row and column are turned into 1-based values for the builder.
                builder.Set(r.U16(0) + 1, r.U16(2) + 1, FStrings.at(qsizetype(index)));
                break;
            }
            case rtLabel:
            case rtRString:
                r.Need(8);
                builder.Set(r.U16(0) + 1, r.U16(2) + 1, RecordString(r, 6, true));
                break;
            case rtNumber:
                r.Need(14);
                builder.Set(r.U16(0) + 1, r.U16(2) + 1, NumberCell(r.F64(6), r.U16(4)));
                break;
            case rtRK:
                r.Need(10);
                builder.Set(r.U16(0) + 1, r.U16(2) + 1, NumberCell(RkValue(r.U32(6)), r.U16(4)));
                break;
            case rtMulRk: {
                r.Need(12);
                const int row = r.U16(0) + 1, firstCol = r.U16(2) + 1;
                // Row and first column take 4 bytes, each cell takes 6 (XF then RK) and the last
                // column the final 2. So 3 cells give 24 bytes, and (24 - 6) / 6 = 3.
                const qsizetype count = (r.Data.size() - 6) / 6;
                for (qsizetype i = 0; i < count; ++i)
                    builder.Set(row, firstCol + int(i), NumberCell(RkValue(r.U32(6 + 6 * i)), r.U16(4 + 6 * i)));
                break;
            }
            case rtBoolErr:
                r.Need(8);
                // Byte 7 tells an error from a boolean. Byte 6 holds the error code or the boolean
                // value.
                builder.Set(r.U16(0) + 1, r.U16(2) + 1,
                            r.Data.at(7) ? ErrorText(quint8(r.Data.at(6)))
                                         : (r.Data.at(6) ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
                break;
            case rtFormula:
                r.Need(20);
                formulaRow = -1;
                // Bytes 6 to 13 hold the cached result. When bytes 12-13 are not 0xFFFF, those
                // bytes are a double. Otherwise byte 6 gives the kind: 0 is a string in the next
                // STRING record, 1 a boolean in byte 8 and 2 an error code in byte 8. Other kinds
                // set nothing.
                if (r.U16(12) != 0xFFFF) {
                    builder.Set(r.U16(0) + 1, r.U16(2) + 1, NumberCell(r.F64(6), r.U16(4)));
                } else if (r.Data.at(6) == 0) {
                    formulaRow = r.U16(0) + 1;
                    formulaCol = r.U16(2) + 1;
                } else if (r.Data.at(6) == 1) {
                    builder.Set(r.U16(0) + 1, r.U16(2) + 1, r.Data.at(8) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                } else if (r.Data.at(6) == 2) {
                    builder.Set(r.U16(0) + 1, r.U16(2) + 1, ErrorText(quint8(r.Data.at(8))));
                }
                break;
            case rtString:
                if (formulaRow > 0)
                    builder.Set(formulaRow, formulaCol, RecordString(r, 0, true));
                formulaRow = -1;
                break;
            default:
                break;
            }
        }
    }

    const QByteArray &FStream;
    quint16 FVersion = Biff8;
    // 1252 stays in effect when the globals hold no CODEPAGE record.
    quint16 FCodePage = 1252;
    bool FDate1904 = false;
    std::unique_ptr<QStringDecoder> FDecoder;
    QVector<TNumberKind> FXfKinds;
    QVector<TSheetEntry> FSheets;
    QStringList FStrings;
};

} // namespace

QVector<TSheetData> TBiffReader::Read(const QByteArray &stream, int sheetCount, qint64 &storedCells)
{
    // A new TWorkbook is built over the stream for each call, so no state carries over between
    // reads.
    return TWorkbook(stream).Read(sheetCount, storedCells);
}
