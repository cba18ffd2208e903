// The main window's pictures, drawn rather than shipped as files.
#include "utMainIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Each picture starts from a transparent square, so only the drawn shapes cover the background of
// the tree, list or toolbar.
QPixmap Canvas(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A folder shape for grades: closed, or with its flap open.
QIcon Folder(const QColor &color, bool open)
{
    // The tab is a 6 by 3 rectangle at the top left, and the 13 by 8.5 body overlaps its lower
    // edge. The half-pixel corners put the one-pixel antialiased outline on pixel centres.
    QPixmap pixmap = Canvas(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(color.darker(140));
    p.setBrush(color);
    p.drawRoundedRect(QRectF(1.5, 3.5, 6, 3), 1, 1);
    p.drawRoundedRect(QRectF(1.5, 5.5, 13, 8.5), 1.5, 1.5);
    // The open flap is a slanted quadrilateral across the body's lower half, from (3.5, 8) and
    // (15, 8) down to (13, 14) and (1.5, 14). It is filled lighter than the body, so it reads as
    // the front of an open folder.
    if (open) {
        p.setBrush(color.lighter(125));
        QPainterPath flap;
        flap.moveTo(3.5, 8);
        flap.lineTo(15, 8);
        flap.lineTo(13, 14);
        flap.lineTo(1.5, 14);
        flap.closeSubpath();
        p.drawPath(flap);
    }
    return QIcon(pixmap);
}

} // namespace

// The gradient runs top to bottom, lighter above and darker below. For the default size 32, the
// badge is a 30 by 30 square inset one pixel, the corner radius is 32 / 5.0 = 6.4, and the glyph
// is 32 * 9 / 16 = 18 pixels high, centred.
QIcon TMainIcons::Badge(const QString &glyph, const QColor &color, int size)
{
    QPixmap pixmap = Canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient fill(0, 0, 0, size);
    fill.setColorAt(0, color.lighter(118));
    fill.setColorAt(1, color.darker(112));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    QFont font;
    font.setPixelSize(size * 9 / 16);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

// The roof triangle peaks at x = 8. The wall sits under its base line at y = 7, and the 3-wide
// door starting at 6.5 is centred under the peak.
QIcon TMainIcons::School()
{
    QPixmap pixmap = Canvas(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x8a, 0x3b, 0x12));
    p.setBrush(QColor(0xe0, 0x6c, 0x2f));
    QPainterPath roof;
    roof.moveTo(1, 7);
    roof.lineTo(8, 1.5);
    roof.lineTo(15, 7);
    roof.closeSubpath();
    p.drawPath(roof);
    p.setBrush(QColor(0xf5, 0xe6, 0xc8));
    p.drawRect(QRectF(2.5, 7, 11, 7.5));
    p.setBrush(QColor(0x5a, 0x7f, 0xb0));
    p.drawRect(QRectF(6.5, 9.5, 3, 5));
    return QIcon(pixmap);
}

QIcon TMainIcons::Grade(bool open)
{
    return Folder(QColor(0xf0, 0xbd, 0x3c), open);
}

QIcon TMainIcons::Class(bool selected)
{
    QPixmap pixmap = Canvas(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The selected class uses a deeper blue filled at its own colour (lighter(100) leaves it
    // unchanged). The unselected one is filled half again lighter, so the selected node stands out
    // in the tree.
    const QColor color = selected ? QColor(0x2f, 0x7d, 0xd1) : QColor(0x4c, 0x9a, 0xe8);
    p.setPen(color.darker(130));
    p.setBrush(color.lighter(selected ? 100 : 150));
    // Two heads and shoulders: a class of students.
    p.drawEllipse(QRectF(2, 2.5, 5, 5));
    p.drawEllipse(QRectF(9, 2.5, 5, 5));
    p.drawRoundedRect(QRectF(0.5, 8.5, 8, 6), 3, 3);
    p.drawRoundedRect(QRectF(7.5, 8.5, 8, 6), 3, 3);
    return QIcon(pixmap);
}

QIcon TMainIcons::State(bool scored)
{
    QPixmap pixmap = Canvas(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The scored state is a filled green disc with a round-capped white tick. The not-scored state
    // is only a grey 11-pixel ring with no fill.
    if (scored) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2e, 0x9d, 0x4f));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QPen tick(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(tick);
        p.drawPolyline(QPolygonF({QPointF(4.5, 8.2), QPointF(7, 10.7), QPointF(11.5, 5.5)}));
    } else {
        p.setPen(QPen(QColor(0xa0, 0xa6, 0xad), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    }
    return QIcon(pixmap);
}
