#include "utExcelReader.h"

#include "N16ExcelObj.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <cmath>
#include <memory>

QString TSheetData::Cell(int row, int col) const
{
    if (row < 1 || row > Rows.size())
        return QString();
    const QStringList &cells = Rows.at(row - 1);
    return col >= 1 && col <= cells.size() ? cells.at(col - 1) : QString();
}

namespace {

QString FileLabel(const QString &path)
{
    return QFileInfo(path).fileName();
}

[[noreturn]] void Damaged(const QString &path, const QString &detail = QString())
{
    QString text = QStringLiteral("Excel文件“%1”已损坏或不完整，无法读取。").arg(FileLabel(path));
    if (!detail.isEmpty())
        text += QStringLiteral("（%1）").arg(detail);
    throw EFileError(text);
}

[[noreturn]] void PasswordProtected(const QString &path)
{
    throw EFileError(QStringLiteral("Excel文件“%1”设有密码保护，请取消密码后再导入。").arg(FileLabel(path)));
}

[[noreturn]] void TooLarge(const QString &path)
{
    throw EFileError(QStringLiteral("Excel文件“%1”的内容过大，无法读取。").arg(FileLabel(path)));
}

// Stores one cell's text, growing the sheet's rows and the row's cells as needed.
class TSheetBuilder {
public:
    TSheetBuilder(TSheetData &sheet, const QString &path) : FSheet(sheet), FPath(path) {}

    void Set(int row, int col, const QString &text)
    {
        if (row < 1 || col < 1 || row > TExcelReader::MaxRow || col > TExcelReader::MaxCol)
            Damaged(FPath, QStringLiteral("单元格位置超出范围"));
        if (text.isEmpty())
            return;
        if (++FCells > TExcelReader::MaxCells)
            TooLarge(FPath);
        if (FSheet.Rows.size() < row)
            FSheet.Rows.resize(row);
        QStringList &cells = FSheet.Rows[row - 1];
        while (cells.size() < col)
            cells.append(QString());
        cells[col - 1] = text;
    }

private:
    TSheetData &FSheet;
    QString FPath;
    qint64 FCells = 0;
};

// ---- Excel 97-2003 through FreeXL ----

struct TFreeXLHandle {
    const void *Handle = nullptr;
    ~TFreeXLHandle()
    {
        if (Handle)
            freexl_close(Handle);
    }
};

QString FreeXLText(int rc)
{
    switch (rc) {
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("内存不足");
    case FREEXL_CRAFTED_FILE: return QStringLiteral("文件结构异常");
    default: return QStringLiteral("错误代码 %1").arg(rc);
    }
}

QString FreeXLCellText(const FreeXL_CellValue &v)
{
    switch (v.type) {
    case FREEXL_CELL_INT:
        return QString::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return NumberText(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
    default:
        return QString();
    }
}

QVector<TSheetData> ReadXls(const QString &path, int sheetCount)
{
    TFreeXLHandle xls;
    const QByteArray name = QFile::encodeName(path);
    int rc = freexl_open(name.constData(), &xls.Handle);
    if (rc != FREEXL_OK) {
        // A protected workbook is recognised before its (unreadable) contents fail.
        TFreeXLHandle info;
        unsigned int password = 0;
        if (freexl_open_info(name.constData(), &info.Handle) == FREEXL_OK
            && freexl_get_info(info.Handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK
            && password == FREEXL_BIFF_OBFUSCATED)
            PasswordProtected(path);
        Damaged(path, FreeXLText(rc));
    }
    unsigned int value = 0;
    if (freexl_get_info(xls.Handle, FREEXL_BIFF_PASSWORD, &value) == FREEXL_OK && value == FREEXL_BIFF_OBFUSCATED)
        PasswordProtected(path);
    if (freexl_get_info(xls.Handle, FREEXL_BIFF_VERSION, &value) == FREEXL_OK && value != FREEXL_BIFF_VER_8
        && value != FREEXL_BIFF_VER_5)
        throw EFileError(QStringLiteral("Excel文件“%1”的版本过旧，请用Excel 97或更新版本另存后再导入。").arg(FileLabel(path)));
    unsigned int sheets = 0;
    if (freexl_get_info(xls.Handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        throw EFileError(QStringLiteral("Excel文件“%1”中没有工作表。").arg(FileLabel(path)));

    QVector<TSheetData> result;
    const int wanted = sheetCount < 0 ? int(sheets) : qMin(sheetCount, int(sheets));
    qint64 cellsRead = 0;
    for (int s = 0; s < wanted; ++s) {
        TSheetData sheet;
        const char *sheetName = nullptr;
        if (freexl_get_worksheet_name(xls.Handle, quint16(s), &sheetName) == FREEXL_OK && sheetName)
            sheet.Name = QString::fromUtf8(sheetName);
        rc = freexl_select_active_worksheet(xls.Handle, quint16(s));
        if (rc != FREEXL_OK)
            Damaged(path, FreeXLText(rc));
        unsigned int rows = 0;
        unsigned short cols = 0;
        rc = freexl_worksheet_dimensions(xls.Handle, &rows, &cols);
        if (rc != FREEXL_OK)
            Damaged(path, FreeXLText(rc));
        cellsRead += qint64(rows) * cols;
        if (cellsRead > TExcelReader::MaxCells)
            TooLarge(path);
        TSheetBuilder builder(sheet, path);
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue cell;
                rc = freexl_get_cell_value(xls.Handle, r, c, &cell);
                if (rc != FREEXL_OK)
                    Damaged(path, FreeXLText(rc));
                builder.Set(int(r) + 1, int(c) + 1, FreeXLCellText(cell));
            }
        result.append(sheet);
    }
    return result;
}

// ---- Excel 2007 and later through libzip and QXmlStreamReader ----

struct TZipArchive {
    zip_t *Zip = nullptr;
    ~TZipArchive()
    {
        if (Zip)
            zip_discard(Zip);
    }
};

class TXlsxReader {
public:
    TXlsxReader(const QString &path, const QByteArray &file) : FPath(path), FFile(file) {}

    QVector<TSheetData> Read(int sheetCount)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_buffer_create(FFile.constData(), zip_uint64_t(FFile.size()), 0, &error);
        if (!source)
            Damaged(FPath, QString::fromUtf8(zip_error_strerror(&error)));
        FArchive.Zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!FArchive.Zip) {
            zip_source_free(source);
            // The file starts as a zip archive: without a readable directory it was cut short.
            const QString reason = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
            Damaged(FPath, reason);
        }
        zip_error_fini(&error);

        const QByteArray workbook = Part("xl/workbook.xml", true);
        ReadStyles(Part("xl/styles.xml", false));
        ReadSharedStrings(Part("xl/sharedStrings.xml", false));
        const QVector<QPair<QString, QString>> sheets = SheetsOf(workbook, Part("xl/_rels/workbook.xml.rels", false));
        if (sheets.isEmpty())
            throw EFileError(QStringLiteral("Excel文件“%1”中没有工作表。").arg(FileLabel(FPath)));
        QVector<TSheetData> result;
        const int wanted = sheetCount < 0 ? int(sheets.size()) : qMin(sheetCount, int(sheets.size()));
        for (int i = 0; i < wanted; ++i) {
            TSheetData sheet;
            sheet.Name = sheets.at(i).first;
            ReadSheet(Part(sheets.at(i).second.toUtf8(), true), sheet);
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
        if (zip_stat(FArchive.Zip, name.constData(), ZIP_FL_NOCASE, &st) != 0) {
            if (required)
                throw EFileError(QStringLiteral("文件“%1”不是Excel工作簿（缺少%2）。").arg(FileLabel(FPath), QString::fromUtf8(name)));
            return QByteArray();
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            PasswordProtected(FPath);
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(TExcelReader::MaxPartSize))
            TooLarge(FPath);
        zip_file_t *file = zip_fopen(FArchive.Zip, name.constData(), ZIP_FL_NOCASE);
        if (!file)
            Damaged(FPath, QString::fromUtf8(zip_strerror(FArchive.Zip)));
        QByteArray data;
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0) {
                const QString reason = QString::fromUtf8(zip_file_strerror(file));
                zip_fclose(file);
                Damaged(FPath, reason);
            }
            if (n == 0)
                break;
            if (data.size() + n > TExcelReader::MaxPartSize) {
                zip_fclose(file);
                TooLarge(FPath);
            }
            data.append(buffer, qsizetype(n));
        }
        zip_fclose(file);
        return data;
    }

    void CheckXml(QXmlStreamReader &xml)
    {
        if (xml.tokenType() == QXmlStreamReader::DTD)
            Damaged(FPath, QStringLiteral("不允许的文档类型声明"));
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            Damaged(FPath, xml.errorString());
        if (xml.hasError())
            Damaged(FPath, QStringLiteral("内容不完整"));
    }

    // Text of the <t> elements inside the current element, phonetic runs left out.
    QString TextOf(QXmlStreamReader &xml)
    {
        QString text;
        int depth = 1, phonetic = 0;
        while (depth > 0 && !xml.atEnd()) {
            xml.readNext();
            CheckXml(xml);
            if (xml.isStartElement()) {
                ++depth;
                if (xml.name() == QLatin1String("rPh"))
                    ++phonetic;
                else if (xml.name() == QLatin1String("t") && phonetic == 0) {
                    text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    CheckXml(xml);
                    --depth;
                }
            } else if (xml.isEndElement()) {
                --depth;
                if (xml.name() == QLatin1String("rPh"))
                    --phonetic;
            }
        }
        return text;
    }

    void ReadSharedStrings(const QByteArray &data)
    {
        if (data.isEmpty())
            return;
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            xml.readNext();
            CheckXml(xml);
            if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
                FStrings.append(TextOf(xml));
                FStringChars += FStrings.last().size();
                if (FStringChars > TExcelReader::MaxPartSize)
                    TooLarge(FPath);
            }
        }
    }

    // Which cell formats show dates (1) or times only (2).
    void ReadStyles(const QByteArray &data)
    {
        if (data.isEmpty())
            return;
        QHash<int, QString> custom;
        QXmlStreamReader xml(data);
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            CheckXml(xml);
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("numFmt"))
                    custom.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                                  xml.attributes().value(QLatin1String("formatCode")).toString());
                else if (xml.name() == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inCellXfs && xml.name() == QLatin1String("xf"))
                    FXfKinds.append(KindOfFormat(xml.attributes().value(QLatin1String("numFmtId")).toInt(), custom));
            } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
    }

    static int KindOfFormat(int id, const QHash<int, QString> &custom)
    {
        if (custom.contains(id)) {
            const QString code = custom.value(id);
            if (!IsDateNumberFormat(code))
                return 0;
            const QString lower = code.section(QLatin1Char(';'), 0, 0).toLower();
            return lower.contains(QLatin1Char('y')) || lower.contains(QLatin1Char('d')) ? 1 : 2;
        }
        if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
            return 1;
        if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
            return 2;
        return 0;
    }

    // (sheet name, part name) in workbook order.
    QVector<QPair<QString, QString>> SheetsOf(const QByteArray &workbook, const QByteArray &rels)
    {
        QHash<QString, QString> targets;
        QXmlStreamReader r(rels);
        while (!rels.isEmpty() && !r.atEnd()) {
            r.readNext();
            CheckXml(r);
            if (r.isStartElement() && r.name() == QLatin1String("Relationship")) {
                QString target = r.attributes().value(QLatin1String("Target")).toString();
                target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
                targets.insert(r.attributes().value(QLatin1String("Id")).toString(), target);
            }
        }
        QVector<QPair<QString, QString>> sheets;
        QXmlStreamReader xml(workbook);
        while (!xml.atEnd()) {
            xml.readNext();
            CheckXml(xml);
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QString v = xml.attributes().value(QLatin1String("date1904")).toString();
                FDate1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                QString id;
                for (const QXmlStreamAttribute &a : xml.attributes())
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
                const QString part = targets.value(id, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheets.size() + 1));
                sheets.append({xml.attributes().value(QLatin1String("name")).toString(), part});
            }
        }
        return sheets;
    }

    static bool CellRef(QStringView ref, int &row, int &col)
    {
        int c = 0, r = 0, i = 0;
        for (; i < ref.size() && ref.at(i).isLetter(); ++i) {
            c = c * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
            if (c > TExcelReader::MaxCol)
                return false;
        }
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

    QString NumberCellText(const QString &raw, int style)
    {
        bool ok = false;
        const double x = raw.trimmed().toDouble(&ok);
        if (!ok)
            return raw.trimmed();
        const int kind = style >= 0 && style < FXfKinds.size() ? FXfKinds.at(style) : 0;
        if (kind == 0 || !std::isfinite(x) || x < 0 || x > 2958465)
            return NumberText(x);
        const double fraction = x - std::floor(x);
        const int seconds = int(std::lround(fraction * 86400.0)) % 86400;
        const QString time = QStringLiteral("%1:%2:%3").arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                                 .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
        if (kind == 2)
            return time;
        const QString date = DateOfExcelSerial(x, FDate1904).toString(QStringLiteral("yyyy-MM-dd"));
        return seconds == 0 ? date : date + QLatin1Char(' ') + time;
    }

    void ReadSheet(const QByteArray &data, TSheetData &sheet)
    {
        TSheetBuilder builder(sheet, FPath);
        QXmlStreamReader xml(data);
        int row = 0, col = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            CheckXml(xml);
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("row")) {
                const QStringView r = xml.attributes().value(QLatin1String("r"));
                bool ok = false;
                const int n = r.toInt(&ok);
                row = ok ? n : row + 1;
                col = 0;
            } else if (xml.name() == QLatin1String("c")) {
                const QXmlStreamAttributes a = xml.attributes();
                int r = row, c = col + 1;
                const QStringView ref = a.value(QLatin1String("r"));
                if (!ref.isEmpty() && !CellRef(ref, r, c))
                    Damaged(FPath, QStringLiteral("单元格位置“%1”不合法").arg(ref.toString()));
                if (row == 0)
                    row = r;
                col = c;
                const QString type = a.value(QLatin1String("t")).toString();
                const int style = a.hasAttribute(QLatin1String("s")) ? a.value(QLatin1String("s")).toInt() : 0;
                builder.Set(r, c, CellText(xml, type, style));
            }
        }
    }

    // Reads the cell element to its end and returns its text.
    QString CellText(QXmlStreamReader &xml, const QString &type, int style)
    {
        QString value;
        QString inlineText;
        bool hasInline = false;
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            xml.readNext();
            CheckXml(xml);
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("v")) {
                    value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    CheckXml(xml);
                } else if (xml.name() == QLatin1String("is")) {
                    inlineText = TextOf(xml);
                    hasInline = true;
                } else {
                    ++depth;
                }
            } else if (xml.isEndElement()) {
                --depth;
            }
        }
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.trimmed().toInt(&ok);
            if (!ok || index < 0 || index >= FStrings.size())
                Damaged(FPath, QStringLiteral("共享字符串编号不合法"));
            return FStrings.at(index);
        }
        if (type == QLatin1String("inlineStr"))
            return hasInline ? inlineText : value;
        if (type == QLatin1String("str") || type == QLatin1String("e"))
            return value;
        if (type == QLatin1String("b"))
            return value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (type == QLatin1String("d"))
            return value.left(10);
        return value.isEmpty() ? QString() : NumberCellText(value, style);
    }

    QString FPath;
    QByteArray FFile;
    TZipArchive FArchive;
    QStringList FStrings;
    qint64 FStringChars = 0;
    QVector<int> FXfKinds;
    bool FDate1904 = false;
};

bool IsCompoundFile(const QByteArray &head)
{
    return head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"));
}

} // namespace

QVector<TSheetData> TExcelReader::Read(const QString &path, int sheetCount)
{
    QFile file(path);
    if (!file.exists())
        throw EFileError(QStringLiteral("文件“%1”不存在。").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("无法打开文件“%1”：%2").arg(path, file.errorString()));
    if (file.size() == 0)
        throw EFileError(QStringLiteral("文件“%1”是空文件。").arg(FileLabel(path)));
    if (file.size() > MaxFileSize)
        TooLarge(path);
    const QByteArray head = file.peek(8);
    if (IsCompoundFile(head)) {
        // An encrypted .xlsx is a compound file holding the encrypted package.
        const QByteArray all = file.readAll();
        static const QByteArray encrypted = QByteArray::fromRawData(
            "E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
        if (all.contains(encrypted))
            PasswordProtected(path);
        file.close();
        return ReadXls(path, sheetCount);
    }
    if (head.startsWith("PK")) {
        const QByteArray all = file.readAll();
        return TXlsxReader(path, all).Read(sheetCount);
    }
    throw EFileError(QStringLiteral("文件“%1”不是Excel工作簿。").arg(FileLabel(path)));
}

TSheetData TExcelReader::ReadFirstSheet(const QString &path)
{
    return Read(path, 1).first();
}
