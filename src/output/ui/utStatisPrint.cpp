// The statistics pages "评分等级比例表" (A4 portrait).
#include "utStatisPrint.h"

#include <QChart>
#include <QGraphicsScene>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>

void FillStatisPie(QChart *chart, const TStatisResult &result)
{
    // Removing the old series first keeps repeated searches from stacking pies.
    chart->removeAllSeries();
    auto *series = new QPieSeries(chart);
    for (int group = 0; group < 5; ++group) {
        QPieSlice *slice = series->append(StatisGroupNames().at(group), result.Count(group));
        slice->setLabel(StatisGroupNames().at(group) + QLatin1Char(' ') + StatisShareText(result.Share(group)));
        // Slices with a zero count get no label, so their labels do not crowd the pie.
        slice->setLabelVisible(result.Count(group) > 0);
        slice->setLabelArmLengthFactor(0.1);
    }
    // Room around the pie for the slice labels, which the chart would otherwise cut short.
    series->setPieSize(0.55);
    chart->addSeries(series);
    chart->setTitle(QStringLiteral("评分等级比例表"));
    chart->legend()->setAlignment(Qt::AlignRight);
}

QVector<TStatisPage> StatisPages(TDM &session, TStatisScope::TKind kind)
{
    QVector<TStatisPage> pages;
    for (const TStatisScope &scope : TStatis::PrintScopes(session, kind)) {
        const TStatisResult result = TStatis::Count(session, scope);
        // Scopes with nobody counted get no page; if none count, the list is empty and the caller
        // opens no preview.
        if (result.Total != 0)
            pages.append({scope.Text(), result});
    }
    return pages;
}

void DrawStatisPage(QPainter &painter, const TStatisPage &page)
{
    const QPaintDevice *device = painter.device();
    // Dots per millimetre: at 600 dpi, 600 / 25.4 ≈ 23.6, so mm(15, 22, 160, 10) gives about (354,
    // 520, 3780, 236) dots.
    const double dx = device->logicalDpiX() / 25.4, dy = device->logicalDpiY() / 25.4;
    const auto mm = [dx, dy](double x, double y, double w, double h) { return QRectF(x * dx, y * dy, w * dx, h * dy); };
    painter.save();
    QFont title;
    title.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")});
    title.setPointSize(18);
    title.setBold(true);
    painter.setFont(title);
    // 190 mm is the A4 width less the two 10 mm margins.
    painter.drawText(mm(0, 0, 190, 14), Qt::AlignCenter, QStringLiteral("评分等级比例表"));

    // The table: scope, total, then one row per group with its count, "比例" and its share.
    QFont body = title;
    body.setPointSize(11);
    body.setBold(false);
    painter.setFont(body);
    QPen pen(Qt::black);
    pen.setWidthF(0.25 * dx);
    painter.setPen(pen);
    const double left = 15, width = 160, rowHeight = 10, top = 22;
    // Column edges lie at 15, 50, 95, 130 and 175 mm; cell(row, c1, c2) spans from edge c1 to edge
    // c2, and row r starts at 22 + 10·r mm.
    const double cols[] = {left, left + 35, left + 80, left + 115, left + width};
    const auto cell = [&](int row, int c1, int c2, const QString &text) {
        const QRectF r = mm(cols[c1], top + row * rowHeight, cols[c2] - cols[c1], rowHeight);
        painter.drawRect(r);
        painter.drawText(r, Qt::AlignCenter, text);
    };
    cell(0, 0, 1, QStringLiteral("统计范围"));
    cell(0, 1, 4, page.ScopeText);
    cell(1, 0, 1, QStringLiteral("总人数"));
    cell(1, 1, 4, StatisCountText(page.Result.Total));
    for (int group = 0; group < 5; ++group) {
        cell(2 + group, 0, 1, StatisGroupNames().at(group));
        cell(2 + group, 1, 2, StatisCountText(page.Result.Count(group)));
        cell(2 + group, 2, 3, QStringLiteral("比例"));
        cell(2 + group, 3, 4, StatisShareText(page.Result.Share(group)));
    }

    // The chart, drawn as on screen through a scene of its own.
    QGraphicsScene scene;
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    FillStatisPie(chart, page.Result);
    // The scene takes ownership of the chart and deletes it when the scene goes out of scope at
    // the end of the page.
    scene.addItem(chart);
    chart->setGeometry(0, 0, 640, 440);
    // The seven table rows end at 92 mm, so the chart starts at 104 mm. 160 by 110 mm has the same
    // ratio as 640 by 440 (about 1.45), so the chart fills the target.
    const QRectF target = mm(left, top + 7 * rowHeight + 12, width, 110);
    scene.render(&painter, target, QRectF(0, 0, 640, 440), Qt::KeepAspectRatio);
    painter.restore();
}

void RenderStatisPages(QPagedPaintDevice &device, const QVector<TStatisPage> &pages)
{
    // The layout is set before the painter begins, so the first page uses it too.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                     QPageLayout::Millimeter));
    QPainter painter;
    if (pages.isEmpty() || !painter.begin(&device))
        return;
    for (int i = 0; i < pages.size(); ++i) {
        // A new page comes between pages, never before the first.
        if (i > 0)
            device.newPage();
        DrawStatisPage(painter, pages.at(i));
    }
    painter.end();
}
