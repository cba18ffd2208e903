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
    QFile::remove(path);
    if (!QFileInfo::exists(partial) || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw EFileError(QStringLiteral("不能写入文件：%1").arg(QDir::toNativeSeparators(path)));
    }
}
