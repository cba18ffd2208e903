// Draws the program's icon at the sizes of the desktop's icon theme and writes one PNG per size:
// make_icons OUTDIR SIZE... writes OUTDIR/<size>x<size>/apps/quellary.png.
// A green rounded square with a white stopwatch and a pulse line through it; shapes only, so no
// font or display is needed at build time.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

QImage DrawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);

    // Background.
    QLinearGradient background(0, 0, 0, 64);
    background.setColorAt(0, QColor(0x43, 0xa0, 0x47));
    background.setColorAt(1, QColor(0x1b, 0x5e, 0x20));
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    // Stopwatch: the dial, the crown and the hand.
    const QColor white(Qt::white);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(white, 4.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QPointF(32, 35), 19, 19);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white);
    painter.drawRoundedRect(QRectF(27, 7, 10, 6), 2, 2);
    painter.setPen(QPen(white, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(32, 35), QPointF(32, 23));

    // Pulse line across the dial.
    QPainterPath pulse;
    pulse.moveTo(14, 40);
    pulse.lineTo(23, 40);
    pulse.lineTo(27, 33);
    pulse.lineTo(32, 46);
    pulse.lineTo(37, 36);
    pulse.lineTo(41, 40);
    pulse.lineTo(50, 40);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xff, 0xd5, 0x4f), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(pulse);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icons OUTDIR SIZE...\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        if (size <= 0)
            return 2;
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        if (!out.mkpath(folder) || !DrawIcon(size).save(out.filePath(folder + QStringLiteral("/quellary.png"))))
            return 1;
    }
    return 0;
}
