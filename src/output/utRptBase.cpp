// Registration card pages as data.
#include "utRptBase.h"

#include "core/utErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QRawFont>

int TCardLayout::ColumnTag(int column) const
{
    const int grade = ColumnGrades.value(column);
    return Kind == ckSenior ? grade - 10 : grade;
}

const TCardField *TCardLayout::Field(const QString &name) const
{
    for (const TCardField &field : Fields)
        if (field.Name == name)
            return &field;
    return nullptr;
}

int CardLayoutNumber(TCardKind kind)
{
    return kind <= ckJunior ? int(kind) : int(kind) - 1;
}

int CardKindOfGrade(int gradeCode)
{
    if (gradeCode == 11 || gradeCode == 12)
        return ckPrimary12;
    if (gradeCode == 13 || gradeCode == 14)
        return ckPrimary34;
    if (gradeCode == 15 || gradeCode == 16)
        return ckPrimary56;
    if (gradeCode >= 21 && gradeCode <= 23)
        return ckJunior;
    if (gradeCode >= 31 && gradeCode <= 33)
        return ckSenior;
    if (gradeCode >= 41 && gradeCode <= 44)
        return ckUniversity;
    return 0;
}

bool FieldPrints(const TCardField &field, const TPrintParams &params)
{
    if (!params.FormMode)
        return true;
    if (field.Tag == ctFixed)
        return false;
    if (field.Tag == ctBaseInfo)
        return params.BaseInfo;
    return params.Data;
}

namespace {

QFont FontOf(const TCardField &field, double pointSize)
{
    QFont font;
    // Latin data in the named face; Chinese falls back to the CJK faces.
    const bool serif = field.Family == QStringLiteral("SimSun");
    font.setFamilies({field.Family, serif ? QStringLiteral("Noto Serif CJK SC") : QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(pointSize);
    font.setBold(field.Bold);
    // Unshaped text is drawn with the glyphs the font's character map names, which the PDF's
    // text map can turn back into characters: a shaped run of Latin letters and digits (a
    // student number) may use alternate glyphs that a PDF reader cannot read as text.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

} // namespace

void DrawCardPage(QPainter &painter, const TCardLayout &layout, const QHash<QString, QString> &values,
                  const TPrintParams &params)
{
    const QPaintDevice *device = painter.device();
    const double dotsX = device->logicalDpiX() / 25.4;
    const double dotsY = device->logicalDpiY() / 25.4;
    const auto point = [dotsX, dotsY](const QPointF &mm) { return QPointF(mm.x() * dotsX, mm.y() * dotsY); };
    const auto rect = [dotsX, dotsY](const QRectF &mm) {
        return QRectF(mm.x() * dotsX, mm.y() * dotsY, mm.width() * dotsX, mm.height() * dotsY);
    };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!params.FormMode) {
        for (const TCardLine &line : layout.Lines) {
            QPen pen(Qt::black);
            pen.setWidthF(line.Width * dotsX);
            pen.setCapStyle(Qt::SquareCap);
            painter.setPen(pen);
            painter.drawLine(point(line.Line.p1()), point(line.Line.p2()));
        }
    }
    painter.setPen(Qt::black);
    for (const TCardField &field : layout.Fields) {
        if (!FieldPrints(field, params))
            continue;
        const QString text = field.Tag == ctFixed ? field.Text : values.value(field.Name);
        if (text.isEmpty())
            continue;
        const QRectF box = rect(field.Rect);
        const int flags = field.Align | (field.Shrink ? int(Qt::TextWordWrap) : int(Qt::TextDontClip));
        double size = field.PointSize;
        QFont font = FontOf(field, size);
        // Captions shrink until they fit their box; data keeps its size.
        while (field.Shrink && size > 5) {
            const QRectF needed = QFontMetricsF(font, const_cast<QPaintDevice *>(device)).boundingRect(box, flags, text);
            if (needed.width() <= box.width() + 0.5 && needed.height() <= box.height() * 1.35)
                break;
            size -= 0.5;
            font = FontOf(field, size);
        }
        painter.setFont(font);
        painter.drawText(box, flags, text);
    }
    painter.restore();
}

namespace {

// The unified ideograph a CJK font draws with the same glyph as a radical form (U+2E80–U+2FDF:
// "⺠" and "民", "⽣" and "生") or a compatibility ideograph (U+F900–U+FAFF); the character itself
// for any other. Built once from the character map of the card's CJK face.
char16_t IdeographOf(char16_t c)
{
    const bool radical = c >= 0x2E80 && c <= 0x2FDF, compatibility = c >= 0xF900 && c <= 0xFAFF;
    if (!radical && !compatibility)
        return c;
    static const QHash<char16_t, char16_t> ideographOfRadical = [] {
        QHash<char16_t, char16_t> map;
        const QRawFont font = QRawFont::fromFont(QFont(QStringLiteral("Noto Sans CJK SC")));
        if (!font.isValid())
            return map;
        const auto glyphsOf = [&font](char16_t first, char16_t last) {
            QString chars;
            for (char16_t code = first; code <= last; ++code)
                chars.append(QChar(code));
            return font.glyphIndexesForString(chars);
        };
        constexpr char16_t FirstIdeograph = 0x4E00, LastIdeograph = 0x9FFF, FirstRadical = 0x2E80, LastRadical = 0x2FDF;
        const QList<quint32> ideographGlyphs = glyphsOf(FirstIdeograph, LastIdeograph);
        QHash<quint32, char16_t> ideographOfGlyph;
        for (int i = int(ideographGlyphs.size()) - 1; i >= 0; --i)
            if (ideographGlyphs.at(i) != 0)
                ideographOfGlyph.insert(ideographGlyphs.at(i), char16_t(FirstIdeograph + i));
        const QList<quint32> radicalGlyphs = glyphsOf(FirstRadical, LastRadical);
        for (int i = 0; i < radicalGlyphs.size(); ++i)
            if (ideographOfGlyph.contains(radicalGlyphs.at(i)))
                map.insert(char16_t(FirstRadical + i), ideographOfGlyph.value(radicalGlyphs.at(i)));
        return map;
    }();
    if (radical && ideographOfRadical.contains(c))
        return ideographOfRadical.value(c);
    // Kangxi radicals and compatibility ideographs have their ideograph by normalisation.
    const QString normal = QString(QChar(c)).normalized(QString::NormalizationForm_KC);
    return normal.size() == 1 ? normal.at(0).unicode() : c;
}

// Replaces the four hex digits of the code token at pos (as "<2F08>") by its ideograph's, in place.
void RewriteCode(QByteArray &data, qsizetype pos)
{
    bool ok = false;
    const uint code = QByteArray(data.constData() + pos + 1, 4).toUInt(&ok, 16);
    if (!ok)
        return;
    const char16_t ideograph = IdeographOf(char16_t(code));
    if (ideograph != code)
        data.replace(pos + 1, 4, QByteArray::number(uint(ideograph), 16).toUpper().rightJustified(4, '0'));
}

} // namespace

void MakePdfTextFindable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw EFileError(QStringLiteral("不能写入文件：%1").arg(QDir::toNativeSeparators(path)));
    QByteArray data = file.readAll();
    const QByteArray original = data;
    // The characters of a ToUnicode map: the third token of a "bfrange" line (alone or an array)
    // and the second of a "bfchar" line; every code keeps its four digits, so the file keeps its
    // length and its cross-reference table stays right.
    for (qsizetype map = data.indexOf("begincmap"); map >= 0; map = data.indexOf("begincmap", map + 1)) {
        const qsizetype end = data.indexOf("endcmap", map);
        if (end < 0)
            break;
        int firstCharacter = 0;   // the token of a line that is its first character; 0 outside the lists
        for (qsizetype line = map; line < end;) {
            const qsizetype newline = data.indexOf('\n', line);
            const qsizetype lineEnd = newline < 0 ? end : qMin(end, newline);
            const QByteArray text = data.mid(line, lineEnd - line);
            if (text.contains("beginbfchar")) {
                firstCharacter = 2;
            } else if (text.contains("beginbfrange")) {
                firstCharacter = 3;
            } else if (text.contains("endbf")) {
                firstCharacter = 0;
            } else if (firstCharacter > 0) {
                int token = 0;
                for (qsizetype pos = text.indexOf('<'); pos >= 0; pos = text.indexOf('<', pos + 1)) {
                    const bool isCode = pos + 5 < text.size() && text.at(pos + 5) == '>';
                    if (++token >= firstCharacter && isCode)
                        RewriteCode(data, line + pos);
                }
            }
            line = lineEnd + 1;
        }
        map = end;
    }
    if (data == original)
        return;
    if (!file.seek(0) || file.write(data) != data.size())
        throw EFileError(QStringLiteral("不能写入文件：%1").arg(QDir::toNativeSeparators(path)));
}

void WritePdfJob(const QString &path, const QString &title, const std::function<bool(QPagedPaintDevice &)> &draw)
{
    const QString partial = path + QStringLiteral(".part");
    {
        QPdfWriter writer(partial);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Quellary"));
        writer.setTitle(title);
        if (!draw(writer))
            QPainter blank(&writer);
    }
    MakePdfTextFindable(partial);
    QFile::remove(path);
    if (!QFileInfo::exists(partial) || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw EFileError(QStringLiteral("不能写入文件：%1").arg(QDir::toNativeSeparators(path)));
    }
}
