// Reading workbooks.
#include "utExcelReader.h"

#include "N16ExcelObj.h"
#include "utBiffReader.h"
#include "utCompoundFile.h"
#include "utWorkbookParts.h"
#include "core/utBoundedRead.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
#include <new>

// Rows and columns are 1-based. Positions outside the stored rows, or beyond a row's stored cells,
// read as empty, since Set never stores blanks.
QString TSheetData::Cell(int row, int col) const
{
    if (row < 1 || row > Rows.size())
        return QString();
    const QStringList &cells = Rows.at(row - 1);
    return col >= 1 && col <= cells.size() ? cells.at(col - 1) : QString();
}

// ---- Pieces shared by the readers ----

void TSheetBuilder::Set(int row, int col, const QString &text)
{
    // The position is checked before the empty-text return, so a bad position raises even for a
    // blank cell.
    if (row < 1 || col < 1)
        WorkbookDamaged(QStringLiteral("单元格位置不合法"));
    // Blank cells are not stored, so they neither grow the sheet nor count against MaxStoredCells.
    if (text.isEmpty())
        return;
    if (row > TExcelReader::MaxRows)
        WorkbookTooLarge(QStringLiteral("工作表“%1”超过 %2 行").arg(FSheet.Name).arg(TExcelReader::MaxRows));
    if (col > TExcelReader::MaxColumns)
        WorkbookTooLarge(QStringLiteral("工作表“%1”超过 %2 列").arg(FSheet.Name).arg(TExcelReader::MaxColumns));
    // Every slot a resize would add counts toward the shared budget, empty ones included: on an
    // empty sheet Set(3, 2, ...) adds 3 rows and 2 cells in row 3, counting 5. The check runs
    // before resizing, so an oversized sheet raises without allocating.
    const qint64 newRows = qMax<qint64>(0, row - FSheet.Rows.size());
    const qint64 newCells = qMax<qint64>(0, col - (row <= FSheet.Rows.size() ? FSheet.Rows.at(row - 1).size() : 0));
    FStoredCells += newRows + newCells;
    if (FStoredCells > TExcelReader::MaxStoredCells)
        WorkbookTooLarge(QStringLiteral("单元格超过 %1 个").arg(TExcelReader::MaxStoredCells));
    if (newRows > 0)
        FSheet.Rows.resize(row);
    QStringList &cells = FSheet.Rows[row - 1];
    if (newCells > 0)
        cells.resize(col);
    cells[col - 1] = text;
}

TNumberKind KindOfBuiltinFormat(int id)
{
    // Built-in format ids in these ranges show dates or times; any other id reads as a plain
    // number.
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return TNumberKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return TNumberKind::Time;
    return TNumberKind::Plain;
}

TNumberKind KindOfFormatCode(const QString &code)
{
    if (!IsDateNumberFormat(code))
        return TNumberKind::Plain;
    // Only the first section of the code decides: a y or d there means a date, otherwise a time.
    // So "hh:mm;@" gives Time and "yyyy-mm-dd" gives Date.
    const QString lower = code.section(QLatin1Char(';'), 0, 0).toLower();
    return lower.contains(QLatin1Char('y')) || lower.contains(QLatin1Char('d')) ? TNumberKind::Date : TNumberKind::Time;
}

QString NumberCellText(double x, TNumberKind kind, bool date1904)
{
    // Whole numbers of up to 15 digits (student numbers, counts) are written directly: the same
    // text as NumberText's, without its costly general formatting.
    if (kind == TNumberKind::Plain && std::abs(x) < 1e15 && x == std::trunc(x))
        return QString::number(qint64(x));
    // Negative, non-finite or out-of-range serials fall back to plain number text even under a
    // date or time format.
    if (kind == TNumberKind::Plain || !std::isfinite(x) || x < 0 || x > 2958465)
        return NumberText(x);
    const double fraction = x - std::floor(x);
    // The fraction of a day becomes whole seconds, and the modulo turns a fraction that rounds up
    // to 86400 into 00:00:00. For 0.75 this gives 64800 seconds, "18:00:00".
    const int seconds = int(std::lround(fraction * 86400.0)) % 86400;
    const QString time = QStringLiteral("%1:%2:%3").arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                             .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (kind == TNumberKind::Time)
        return time;
    const QString date = DateOfExcelSerial(x, date1904).toString(QStringLiteral("yyyy-MM-dd"));
    // A date with no time part is written alone; a half-day fraction appends " 12:00:00".
    return seconds == 0 ? date : date + QLatin1Char(' ') + time;
}

namespace {

// ---- Excel 2007 and later through libzip and QXmlStreamReader ----

struct TZipArchive {
    // Owns the archive opened by TXlsxReader::Read; zip_discard closes it without writing anything
    // back.
    zip_t *Zip = nullptr;
    ~TZipArchive()
    {
        if (Zip)
            zip_discard(Zip);
    }
};

// A part's XML walked one token at a time, with its nesting bounded; a document type
// declaration (entities) or malformed XML is a damaged file.
class TXmlWalker {
public:
    // An absent part (no data) has no tokens.
    explicit TXmlWalker(const QByteArray &data) : FXml(data), FEmpty(data.isEmpty()) {}

    // The next token; false at the end of the part.
    bool Next()
    {
        if (FEmpty || FXml.atEnd())
            return false;
        FXml.readNext();
        if (FXml.tokenType() == QXmlStreamReader::DTD)
            WorkbookDamaged(QStringLiteral("不允许的文档类型声明"));
        if (FXml.hasError())
            WorkbookDamaged(FXml.error() == QXmlStreamReader::PrematureEndOfDocumentError
                                ? QStringLiteral("内容不完整") : QStringLiteral("XML内容不合法"));
        // FDepth is the number of open elements. It rises at each start tag, where MaxXmlDepth is
        // checked, and falls at each end tag, so after an end tag it is the parent's depth.
        if (FXml.isStartElement() && ++FDepth > TExcelReader::MaxXmlDepth)
            WorkbookDamaged(QStringLiteral("XML嵌套过深"));
        if (FXml.isEndElement())
            --FDepth;
        // The end-of-document token returns false, so callers only ever see tokens inside the
        // document.
        return !FXml.atEnd();
    }

    // The text of the current element and its descendants, read to the element's end. Within
    // <rPh> (phonetic runs) nothing counts; when onlyT, only text inside <t> elements counts.
    QString ElementText(bool onlyT = false)
    {
        QString text;
        // end is the depth once the current element closes, and the loop runs until the end tag
        // brings FDepth back to it. This must be called right after the element's start token.
        const int end = FDepth - 1;
        int phoneticDepth = 0, tDepth = 0;
        while (FDepth > end && Next()) {
            if (FXml.isStartElement()) {
                if (phoneticDepth == 0 && FXml.name() == QLatin1String("rPh"))
                    phoneticDepth = FDepth;
                else if (tDepth == 0 && FXml.name() == QLatin1String("t"))
                    tDepth = FDepth;
            } else if (FXml.isEndElement()) {
                // The end tag has already lowered FDepth, so a depth below the recorded one means
                // the rPh or t element just closed. With onlyT,
                // <si><t>A</t><rPh><t>x</t></rPh></si> yields "A".
                if (FDepth < phoneticDepth)
                    phoneticDepth = 0;
                if (FDepth < tDepth)
                    tDepth = 0;
            } else if (FXml.isCharacters() && phoneticDepth == 0 && (!onlyT || tDepth > 0)) {
                text += FXml.text();
            }
        }
        return text;
    }

    int Depth() const { return FDepth; }
    bool IsStart(QLatin1String name) const { return FXml.isStartElement() && FXml.name() == name; }
    bool IsEnd(QLatin1String name) const { return FXml.isEndElement() && FXml.name() == name; }
    QXmlStreamAttributes Attributes() const { return FXml.attributes(); }

private:
    QXmlStreamReader FXml;
    bool FEmpty;
    int FDepth = 0;
};

class TXlsxReader {
public:
    explicit TXlsxReader(const QByteArray &file) : FFile(file) {}

    QVector<TSheetData> Read(int sheetCount, qint64 &storedCells)
    {
        zip_error_t error;
        zip_error_init(&error);
        // With freep 0 the source borrows FFile's bytes without freeing them; FFile, a member,
        // keeps them alive while the archive is open.
        zip_source_t *source = zip_source_buffer_create(FFile.constData(), zip_uint64_t(FFile.size()), 0, &error);
        zip_error_fini(&error);
        if (!source)
            WorkbookDamaged();
        zip_error_init(&error);
        FArchive.Zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        zip_error_fini(&error);
        if (!FArchive.Zip) {
            // A failed open leaves the source with the caller, so it is freed here. On success the
            // archive owns it and zip_discard frees it.
            zip_source_free(source);
            // The file starts as a zip archive: without a readable directory it was cut short.
            WorkbookDamaged(QStringLiteral("压缩包目录无法读取"));
        }

        // The workbook and styles parts come before any sheet, since sheets need the sheet list,
        // the date system and the format kinds. Shared strings also come first because CellText
        // indexes them.
        const QByteArray workbook = Part("xl/workbook.xml", true);
        ReadStyles(Part("xl/styles.xml", false));
        const QVector<QPair<QString, QString>> sheets = SheetsOf(workbook, Part("xl/_rels/workbook.xml.rels", false));
        if (sheets.isEmpty())
            WorkbookDamaged(QStringLiteral("没有工作表"));
        ReadSharedStrings(Part("xl/sharedStrings.xml", false));
        QVector<TSheetData> result;
        // A negative sheetCount reads every sheet; otherwise at most that many are read, starting
        // from the first.
        const int wanted = sheetCount < 0 ? int(sheets.size()) : qMin(sheetCount, int(sheets.size()));
        for (int i = 0; i < wanted; ++i) {
            TSheetData sheet;
            sheet.Name = sheets.at(i).first;
            // A listed sheet whose part is absent raises. storedCells is shared, so the limit
            // covers all sheets together.
            ReadSheet(Part(sheets.at(i).second.toUtf8(), true), sheet, storedCells);
            result.append(sheet);
        }
        return result;
    }

private:
    // An unpacked part, read with a bound whatever its header claims; null when absent and not
    // required.
    QByteArray Part(const QByteArray &name, bool required)
    {
        zip_stat_t st;
        zip_stat_init(&st);
        // Part names match case-insensitively.
        if (zip_stat(FArchive.Zip, name.constData(), ZIP_FL_NOCASE, &st) != 0) {
            if (required)
                throw EWorkbookFault{EWorkbookFault::NotWorkbook, QStringLiteral("缺少%1").arg(QString::fromUtf8(name))};
            return QByteArray();
        }
        // An encrypted entry is reported as a protected workbook rather than as damage.
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            throw EWorkbookFault{EWorkbookFault::Protected, QString()};
        // The header's size is checked to fail early, but the loop below bounds the unpacked bytes
        // again because that size can be false.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(TExcelReader::MaxPartSize))
            WorkbookTooLarge();
        zip_file_t *file = zip_fopen(FArchive.Zip, name.constData(), ZIP_FL_NOCASE);
        if (!file)
            WorkbookDamaged(QStringLiteral("压缩内容无法读取"));
        QByteArray data;
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0) {
                // The file is closed before each raise, since the exception leaves this function.
                zip_fclose(file);
                WorkbookDamaged(QStringLiteral("压缩内容无法读取"));
            }
            if (n == 0)
                break;
            if (data.size() + n > TExcelReader::MaxPartSize) {
                zip_fclose(file);
                WorkbookTooLarge();
            }
            data.append(buffer, qsizetype(n));
        }
        zip_fclose(file);
        return data;
    }

    void ReadSharedStrings(const QByteArray &data)
    {
        TXmlWalker xml(data);
        while (xml.Next()) {
            if (!xml.IsStart(QLatin1String("si")))
                continue;
            // The count is checked before appending, the total length after it.
            if (FStrings.size() >= TExcelReader::MaxStrings)
                WorkbookTooLarge(QStringLiteral("共享字符串超过 %1 个").arg(TExcelReader::MaxStrings));
            // Only text within <t> counts, so phonetic runs are left out. A string's index is its
            // position among si elements, which is what s-type cells refer to.
            FStrings.append(xml.ElementText(true));
            FStringChars += FStrings.last().size();
            if (FStringChars > TExcelReader::MaxStringChars)
                WorkbookTooLarge(QStringLiteral("共享字符串过长"));
        }
    }

    // How each cell format shows numbers.
    void ReadStyles(const QByteArray &data)
    {
        // Custom numFmt codes are keyed by id, and a custom code replaces the built-in of the same
        // id. An xf sees only the codes read before it.
        QHash<int, QString> custom;
        TXmlWalker xml(data);
        bool inCellXfs = false;
        while (xml.Next()) {
            if (xml.IsStart(QLatin1String("numFmt"))) {
                const QXmlStreamAttributes a = xml.Attributes();
                custom.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
            } else if (xml.IsStart(QLatin1String("cellXfs"))) {
                // xf elements outside cellXfs, such as those under cellStyleXfs, are skipped. This
                // keeps an FXfKinds index equal to a cell's s attribute.
                inCellXfs = true;
            } else if (inCellXfs && xml.IsStart(QLatin1String("xf"))) {
                const int id = xml.Attributes().value(QLatin1String("numFmtId")).toInt();
                FXfKinds.append(custom.contains(id) ? KindOfFormatCode(custom.value(id)) : KindOfBuiltinFormat(id));
            } else if (xml.IsEnd(QLatin1String("cellXfs"))) {
                inCellXfs = false;
            }
        }
    }

    // (sheet name, part name) in workbook order.
    QVector<QPair<QString, QString>> SheetsOf(const QByteArray &workbook, const QByteArray &rels)
    {
        QHash<QString, QString> targets;
        TXmlWalker r(rels);
        while (r.Next()) {
            if (!r.IsStart(QLatin1String("Relationship")))
                continue;
            const QXmlStreamAttributes a = r.Attributes();
            QString target = a.value(QLatin1String("Target")).toString();
            // Targets are relative to xl/ unless they start with '/'. "worksheets/sheet1.xml"
            // becomes "xl/worksheets/sheet1.xml", and "/xl/worksheets/sheet2.xml" becomes
            // "xl/worksheets/sheet2.xml".
            target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
            targets.insert(a.value(QLatin1String("Id")).toString(), target);
        }
        QVector<QPair<QString, QString>> sheets;
        TXmlWalker xml(workbook);
        while (xml.Next()) {
            if (xml.IsStart(QLatin1String("workbookPr"))) {
                const QStringView v = xml.Attributes().value(QLatin1String("date1904"));
                // Only "1" or "true" selects the 1904 date system, which NumberCell passes on.
                FDate1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.IsStart(QLatin1String("sheet"))) {
                if (sheets.size() >= TExcelReader::MaxSheets)
                    WorkbookTooLarge(QStringLiteral("工作表超过 %1 个").arg(TExcelReader::MaxSheets));
                const QXmlStreamAttributes a = xml.Attributes();
                QString id;
                // The attribute is matched by local name, so it counts whatever its namespace
                // prefix, as with r:id.
                for (const QXmlStreamAttribute &attribute : a)
                    if (attribute.name() == QLatin1String("id"))
                        id = attribute.value().toString();
                // A sheet whose id has no relationship falls back to sheetN.xml, where N is its
                // 1-based position.
                const QString part = targets.value(id, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheets.size() + 1));
                sheets.append({a.value(QLatin1String("name")).toString(), part});
            }
        }
        return sheets;
    }

    static bool CellRef(QStringView ref, int &row, int &col)
    {
        int c = 0, r = 0, i = 0;
        for (; i < ref.size() && ref.at(i).isLetter(); ++i) {
            // Letters are base-26 digits with A as 1: "AB12" gives column 1 * 26 + 2 = 28 and row
            // 12. Bounds are checked after each step, so neither number can overflow.
            c = c * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
            if (c > TExcelReader::MaxCol)
                return false;
        }
        // A reference needs both letters and digits, so "12" and "AB" both fail.
        if (i == 0 || i == ref.size())
            return false;
        for (; i < ref.size(); ++i) {
            if (!ref.at(i).isDigit())
                return false;
            r = r * 10 + ref.at(i).digitValue();
            if (r > TExcelReader::MaxRow)
                return false;
        }
        row = r;
        col = c;
        return true;
    }

    QString NumberCell(const QString &raw, int style) const
    {
        bool ok = false;
        // A value that does not parse as a number is returned as its trimmed text.
        const double x = raw.trimmed().toDouble(&ok);
        if (!ok)
            return raw.trimmed();
        // A style index outside the parsed cellXfs reads as plain, as every index does when there
        // is no styles part.
        const TNumberKind kind = style >= 0 && style < FXfKinds.size() ? FXfKinds.at(style) : TNumberKind::Plain;
        return NumberCellText(x, kind, FDate1904);
    }

    void ReadSheet(const QByteArray &data, TSheetData &sheet, qint64 &storedCells)
    {
        TSheetBuilder builder(sheet, storedCells);
        TXmlWalker xml(data);
        int row = 0, col = 0;
        while (xml.Next()) {
            if (xml.IsStart(QLatin1String("row"))) {
                bool ok = false;
                const int n = xml.Attributes().value(QLatin1String("r")).toInt(&ok);
                // A row without a readable r follows the previous row, and column numbering
                // restarts in each row.
                row = ok ? n : row + 1;
                if (row < 1 || row > TExcelReader::MaxRow)
                    WorkbookDamaged(QStringLiteral("行号不合法"));
                col = 0;
            } else if (xml.IsStart(QLatin1String("c"))) {
                const QXmlStreamAttributes a = xml.Attributes();
                // A cell without r takes the next column of the current row.
                int r = row, c = col + 1;
                const QStringView ref = a.value(QLatin1String("r"));
                if (!ref.isEmpty() && !CellRef(ref, r, c))
                    WorkbookDamaged(QStringLiteral("单元格位置不合法"));
                // row 0 means the cell came before any row element, so the row is taken from its
                // reference. A cell with neither a row nor a reference keeps row 0, and Set
                // raises.
                if (row == 0)
                    row = r;
                col = c;
                const QString type = a.value(QLatin1String("t")).toString();
                const int style = a.hasAttribute(QLatin1String("s")) ? a.value(QLatin1String("s")).toInt() : 0;
                // CellText consumes the cell through its end tag, so tokens inside the cell never
                // reach this loop.
                builder.Set(r, c, CellText(xml, type, style));
            }
        }
    }

    // Reads the cell element to its end and returns its text.
    QString CellText(TXmlWalker &xml, const QString &type, int style)
    {
        QString value, inlineText;
        bool hasInline = false;
        // Both v and is are collected, and the type alone chooses which one is used.
        const int end = xml.Depth() - 1;
        while (xml.Depth() > end && xml.Next()) {
            if (xml.IsStart(QLatin1String("v"))) {
                value = xml.ElementText();
            } else if (xml.IsStart(QLatin1String("is"))) {
                inlineText = xml.ElementText(true);
                hasInline = true;
            }
        }
        if (type == QLatin1String("s")) {
            bool ok = false;
            // The shared string index must parse and fall within the table.
            const int index = value.trimmed().toInt(&ok);
            if (!ok || index < 0 || index >= FStrings.size())
                WorkbookDamaged(QStringLiteral("共享字符串编号不合法"));
            return FStrings.at(index);
        }
        if (type == QLatin1String("inlineStr"))
            return hasInline ? inlineText : value;
        if (type == QLatin1String("str") || type == QLatin1String("e"))
            return value;
        if (type == QLatin1String("b"))
            return value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        // Typed dates keep only their first ten characters, the date part of an ISO 8601 value.
        if (type == QLatin1String("d"))
            return value.left(10);
        // A cell with no known type is read as a number and shown through its style.
        return value.isEmpty() ? QString() : NumberCell(value, style);
    }

    QByteArray FFile;
    TZipArchive FArchive;
    QStringList FStrings;
    qint64 FStringChars = 0;
    QVector<TNumberKind> FXfKinds;
    bool FDate1904 = false;
};

// ---- Excel 97-2003 ----

QVector<TSheetData> ReadXls(const QByteArray &data, int sheetCount, qint64 &storedCells)
{
    TCompoundFile file(data);
    // An encrypted .xlsx is a compound file holding the encrypted package.
    if (file.HasStream(QStringLiteral("EncryptedPackage")))
        throw EWorkbookFault{EWorkbookFault::Protected, QString()};
    // A "Workbook" stream is taken over "Book" when both are present.
    if (file.HasStream(QStringLiteral("Workbook")))
        return TBiffReader::Read(file.Stream(QStringLiteral("Workbook")), sheetCount, storedCells);
    if (file.HasStream(QStringLiteral("Book")))
        return TBiffReader::Read(file.Stream(QStringLiteral("Book")), sheetCount, storedCells);
    WorkbookDamaged(QStringLiteral("缺少工作簿数据流"));
}

QString FileLabel(const QString &path)
{
    return QFileInfo(path).fileName();
}

EFileError FaultError(const EWorkbookFault &fault, const QString &name)
{
    // When present, the detail is appended in full-width parentheses to the TooLarge, NotWorkbook
    // and Damaged messages; Protected and TooOld leave it out.
    const QString detail = fault.Detail.isEmpty() ? QString() : QStringLiteral("（%1）").arg(fault.Detail);
    switch (fault.Kind) {
    case EWorkbookFault::Protected:
        return EFileError(QStringLiteral("Excel文件“%1”设有密码保护，请取消密码后再导入。").arg(name));
    case EWorkbookFault::TooOld:
        return EFileError(QStringLiteral("Excel文件“%1”的版本过旧，请用Excel 97或更新版本另存后再导入。").arg(name));
    case EWorkbookFault::TooLarge:
        return EFileError(QStringLiteral("Excel文件“%1”的内容过大，无法读取%2。").arg(name, detail));
    case EWorkbookFault::NotWorkbook:
        return EFileError(QStringLiteral("文件“%1”不是Excel工作簿%2。").arg(name, detail));
    case EWorkbookFault::Damaged:
        break;
    }
    // Damaged, and any kind not listed above, ends here.
    return EFileError(QStringLiteral("Excel文件“%1”无法读取：文件已损坏或不是有效的 Excel 文件。%2").arg(name, detail));
}

bool IsCompoundFile(const QByteArray &head)
{
    return head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"));
}

} // namespace

QVector<TSheetData> TExcelReader::ReadData(const QByteArray &data, const QString &name, int sheetCount)
{
    if (data.isEmpty())
        throw EFileError(QStringLiteral("文件“%1”是空文件。").arg(name));
    // The size bound is applied before any parsing starts.
    if (data.size() > MaxFileSize)
        throw FaultError({EWorkbookFault::TooLarge, QString()}, name);
    const bool compound = IsCompoundFile(data);
    // Anything that is not a compound file must start as a zip archive ("PK").
    if (!compound && !data.startsWith("PK"))
        throw EFileError(QStringLiteral("文件“%1”不是Excel工作簿。").arg(name));
    // Counts the stored cells across all sheets of this one read.
    qint64 storedCells = 0;
    try {
        return compound ? ReadXls(data, sheetCount, storedCells) : TXlsxReader(data).Read(sheetCount, storedCells);
    } catch (const EWorkbookFault &fault) {
        throw FaultError(fault, name);
    } catch (const std::bad_alloc &) {
        throw FaultError({EWorkbookFault::TooLarge, QString()}, name);
    }
}

QVector<TSheetData> TExcelReader::Read(const QString &path, int sheetCount)
{
    QFile file(path);
    if (!file.exists())
        throw EFileError(QStringLiteral("文件“%1”不存在。").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("无法打开文件“%1”。").arg(path));
    // The size is checked before reading, and ReadAtMost is given the same bound.
    if (file.size() > MaxFileSize)
        throw FaultError({EWorkbookFault::TooLarge, QString()}, FileLabel(path));
    const QByteArray data = ReadAtMost(file, MaxFileSize);
    // Messages from here on show only the file name, not the full path.
    return ReadData(data, FileLabel(path), sheetCount);
}

TSheetData TExcelReader::ReadFirstSheet(const QString &path)
{
    // Asks for a single sheet and returns the first one read.
    return Read(path, 1).first();
}
