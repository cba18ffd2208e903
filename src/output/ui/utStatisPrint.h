#pragma once
// The statistics pages "评分等级比例表" (A4 portrait): the figures of a scope in a ruled table and
// the pie chart of the five counts drawn straight onto the page; and the pie chart's filling,
// shared with the window.

#include "output/utStatis.h"

#include <QVector>

class TDM;

class QChart;
class QPagedPaintDevice;
class QPainter;

// Clears the chart and gives it five slices ("优秀", "良好", "及格", "不及格", "未评分") with
// their counts, each labelled with its name and percentage.
void FillStatisPie(QChart *chart, const TStatisResult &result);

struct TStatisPage {
    QString ScopeText;
    TStatisResult Result;
};

// The pages of a print: one per scope whose N is not 0, in order.
QVector<TStatisPage> StatisPages(TDM &session, TStatisScope::TKind kind);
// Draws one page; the painter's origin is the top-left corner of the printable area.
void DrawStatisPage(QPainter &painter, const TStatisPage &page);
// Draws the pages onto the device, one a page (A4 portrait, 10 mm margins).
void RenderStatisPages(QPagedPaintDevice &device, const QVector<TStatisPage> &pages);
