// The pages of a print job as the preview shows them, each in its own page layout.
#include "utPagePreview.h"

#include <QGraphicsItem>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPrintEngine>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>

#include <climits>

// ---- Recording -------------------------------------------------------------------------------

// The paint and print engine of TPageRecorder: every drawing call goes to a painter on the
// current page's picture; a new page starts a new picture with the page layout set at that time.
class TPageRecordEngine final : public QPaintEngine, public QPrintEngine {
public:
    // Clearing only the ObjectBoundingModeGradients feature makes QPainter turn such gradients
    // into plain coordinates before they reach this engine; every other drawing call arrives as
    // the job made it.
    explicit TPageRecordEngine(const QPageLayout &layout)
        : QPaintEngine(PaintEngineFeatures(AllFeatures) & ~PaintEngineFeatures(ObjectBoundingModeGradients)), FLayout(layout)
    {
    }

    // Every page begun so far, in order; begin() creates the first one, so a job that never calls
    // newPage still has one page. The pages stay here after end().
    std::vector<std::unique_ptr<TRecordedPage>> Pages;
    // Device pixels per inch behind every metric and page rectangle; the job can change it through
    // PPK_Resolution, which only accepts positive values.
    int Resolution = 1200;

    // The layout of the pages begun from now on, as a PDF writer takes it.
    void SetLayout(const QPageLayout &layout) { FLayout = layout; }

    // QPaintEngine
    bool begin(QPaintDevice *) override
    {
        // Each begin() appends a fresh page, so pages from an earlier begin/end pair are kept
        // ahead of the new ones.
        FState = QPrinter::Active;
        StartPage();
        return true;
    }
    bool end() override
    {
        // Destroying the painter ends painting on the last page's picture, which completes its
        // recording; the pages themselves stay.
        FPainter.reset();
        FState = QPrinter::Idle;
        return true;
    }
    Type type() const override { return Picture; }

    // Copies only the parts of the job's painter state marked dirty onto the painter of the
    // current picture, so replaying the picture uses the same pen, clip, transform and so on.
    // FPainter must exist, which holds between begin() and end().
    void updateState(const QPaintEngineState &newState) override
    {
        const DirtyFlags flags = newState.state();
        QPainter &p = *FPainter;
        if (flags & DirtyTransform)
            p.setTransform(newState.transform());
        if (flags & DirtyPen)
            p.setPen(newState.pen());
        if (flags & DirtyBrush)
            p.setBrush(newState.brush());
        if (flags & DirtyBrushOrigin)
            p.setBrushOrigin(newState.brushOrigin());
        if (flags & DirtyFont)
            p.setFont(newState.font());
        if (flags & DirtyBackground)
            p.setBackground(newState.backgroundBrush());
        if (flags & DirtyBackgroundMode)
            p.setBackgroundMode(newState.backgroundMode());
        if (flags & DirtyClipRegion)
            p.setClipRegion(newState.clipRegion(), newState.clipOperation());
        if (flags & DirtyClipPath)
            p.setClipPath(newState.clipPath(), newState.clipOperation());
        if (flags & DirtyClipEnabled)
            p.setClipping(newState.isClipEnabled());
        if (flags & DirtyHints)
            p.setRenderHints(newState.renderHints());
        if (flags & DirtyCompositionMode)
            p.setCompositionMode(newState.compositionMode());
        if (flags & DirtyOpacity)
            p.setOpacity(newState.opacity());
    }

    void drawPath(const QPainterPath &path) override { FPainter->drawPath(path); }
    // PolylineMode draws an open line; WindingMode fills with the winding rule, and every other
    // mode, ConvexMode included, uses the odd-even rule.
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        if (mode == PolylineMode)
            FPainter->drawPolyline(points, count);
        else
            FPainter->drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    }
    void drawLines(const QLineF *lines, int count) override { FPainter->drawLines(lines, count); }
    void drawRects(const QRectF *rects, int count) override { FPainter->drawRects(rects, count); }
    void drawEllipse(const QRectF &rect) override { FPainter->drawEllipse(rect); }
    void drawPoints(const QPointF *points, int count) override { FPainter->drawPoints(points, count); }
    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override { FPainter->drawPixmap(r, pm, sr); }
    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr, Qt::ImageConversionFlags flags) override
    {
        FPainter->drawImage(r, image, sr, flags);
    }
    void drawTiledPixmap(const QRectF &r, const QPixmap &pm, const QPointF &s) override { FPainter->drawTiledPixmap(r, pm, s); }
    // Text stays text in the picture, laid out again for the screen when shown.
    void drawTextItem(const QPointF &p, const QTextItem &textItem) override { FPainter->drawTextItem(p, textItem); }

    // QPrintEngine
    void setProperty(PrintEnginePropertyKey key, const QVariant &value) override
    {
        // Layout keys change FLayout, so they only affect pages begun afterwards. Each single key
        // (size, orientation, margins, full page) is applied to a copy of the current layout, so
        // the other settings stay. Keys not handled here are stored so property() can return them.
        switch (key) {
        case PPK_QPageLayout: SetLayout(value.value<QPageLayout>()); break;
        case PPK_QPageSize: { QPageLayout l = FLayout; l.setPageSize(value.value<QPageSize>()); SetLayout(l); break; }
        case PPK_Orientation: { QPageLayout l = FLayout; l.setOrientation(QPageLayout::Orientation(value.toInt())); SetLayout(l); break; }
        case PPK_QPageMargins: {
            const auto margins = value.value<QPair<QMarginsF, QPageLayout::Unit>>();
            QPageLayout l = FLayout;
            // The units are set before the margins so the margin numbers are read in the units
            // they came with.
            l.setUnits(margins.second);
            l.setMargins(margins.first);
            SetLayout(l);
            break;
        }
        case PPK_FullPage: { QPageLayout l = FLayout; l.setMode(value.toBool() ? QPageLayout::FullPageMode : QPageLayout::StandardMode); SetLayout(l); break; }
        // A value of 0 or below leaves the resolution as it was, for example 1200.
        case PPK_Resolution: Resolution = value.toInt() > 0 ? value.toInt() : Resolution; break;
        default: FProperties.insert(int(key), value); break;
        }
    }
    // The page and paper rectangles are given in pixels at Resolution, in the layout that is
    // currently set. For example, A4 portrait at 1200 dpi without margins is about 9921 pixels
    // wide.
    QVariant property(PrintEnginePropertyKey key) const override
    {
        switch (key) {
        case PPK_QPageLayout: return QVariant::fromValue(FLayout);
        case PPK_QPageSize: return QVariant::fromValue(FLayout.pageSize());
        case PPK_Orientation: return int(FLayout.orientation());
        case PPK_QPageMargins: return QVariant::fromValue(qMakePair(FLayout.margins(), FLayout.units()));
        case PPK_FullPage: return FLayout.mode() == QPageLayout::FullPageMode;
        case PPK_Resolution: return Resolution;
        // Only the current resolution is offered, so a job asking for the supported list gets a
        // single entry.
        case PPK_SupportedResolutions: return QList<QVariant>{Resolution};
        case PPK_PageRect: return FLayout.paintRectPixels(Resolution);
        case PPK_PaperRect: return FLayout.fullRectPixels(Resolution);
        default: return FProperties.value(int(key));
        }
    }
    // The pages drawn so far are kept; the new one takes the layout set at this moment.
    bool newPage() override
    {
        StartPage();
        return true;
    }
    // Only the reported state changes; the pages recorded so far stay in Pages.
    bool abort() override
    {
        FState = QPrinter::Aborted;
        return true;
    }
    // The width and height are those of the printable area, not of the paper, so the job's origin
    // is the top left of the printable area. This is the same origin as the recorded picture,
    // which TPageItem draws at its paint area's top left.
    int metric(QPaintDevice::PaintDeviceMetric metric) const override
    {
        const QRect paint = FLayout.paintRectPixels(Resolution);
        const QRectF paintMM = FLayout.paintRect(QPageLayout::Millimeter);
        switch (metric) {
        case QPaintDevice::PdmWidth: return paint.width();
        case QPaintDevice::PdmHeight: return paint.height();
        case QPaintDevice::PdmWidthMM: return qRound(paintMM.width());
        case QPaintDevice::PdmHeightMM: return qRound(paintMM.height());
        case QPaintDevice::PdmDpiX:
        case QPaintDevice::PdmDpiY:
        case QPaintDevice::PdmPhysicalDpiX:
        case QPaintDevice::PdmPhysicalDpiY: return Resolution;
        case QPaintDevice::PdmNumColors: return INT_MAX;
        case QPaintDevice::PdmDepth: return 32;
        case QPaintDevice::PdmDevicePixelRatio: return 1;
        // A ratio of 1, expressed in QPaintDevice's scaled form.
        case QPaintDevice::PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        // Any metric not listed above reads as 0.
        return 0;
    }
    QPrinter::PrinterState printerState() const override { return FState; }

private:
    // Ends the page being drawn and begins the next one, which keeps the drawing state (pen,
    // font, transform ...) the job set before: the job's painter does not send it again.
    void StartPage()
    {
        auto page = std::make_unique<TRecordedPage>();
        page->Layout = FLayout;
        auto painter = std::make_unique<QPainter>(&page->Picture);
        // There is no previous painter on the first page, so that page starts from QPainter's
        // default state.
        if (FPainter) {
            painter->setTransform(FPainter->transform());
            painter->setPen(FPainter->pen());
            painter->setBrush(FPainter->brush());
            painter->setBrushOrigin(FPainter->brushOrigin());
            painter->setFont(FPainter->font());
            painter->setBackground(FPainter->background());
            painter->setBackgroundMode(FPainter->backgroundMode());
            painter->setRenderHints(FPainter->renderHints());
            painter->setOpacity(FPainter->opacity());
            // The clip is carried over as a path, and only when clipping is on.
            if (FPainter->hasClipping())
                painter->setClipPath(FPainter->clipPath());
        }
        // The old painter is destroyed before the new page is added, which ends the previous
        // picture's recording first.
        FPainter.reset();
        Pages.push_back(std::move(page));
        FPainter = std::move(painter);
    }

    // The layout of the page begun next; it can differ from the layout of the page being drawn.
    QPageLayout FLayout;
    // Paints on the picture of the last page in Pages; it is null before begin() and after end().
    std::unique_ptr<QPainter> FPainter;
    QPrinter::PrinterState FState = QPrinter::Idle;
    // Values of print engine keys that setProperty does not interpret, returned unchanged by
    // property().
    QHash<int, QVariant> FProperties;
};

// Both the paint engine and the print engine of the printer are this one object, so drawing and
// printer settings all go through it. The engine lives exactly as long as the recorder.
TPageRecorder::TPageRecorder(const QPageLayout &layout)
    : QPrinter(QPrinter::HighResolution), FEngine(std::make_unique<TPageRecordEngine>(layout))
{
    setEngines(FEngine.get(), FEngine.get());
}

TPageRecorder::~TPageRecorder() = default;

// Only stores the layout for the page begun next; no check is made, and it always reports success.
bool TPageRecorder::setPageLayout(const QPageLayout &layout)
{
    FEngine->SetLayout(layout);
    return true;
}

int TPageRecorder::Resolution() const { return FEngine->Resolution; }

const std::vector<std::unique_ptr<TRecordedPage>> &TPageRecorder::Pages() const { return FEngine->Pages; }

// ---- Showing -------------------------------------------------------------------------------

// A sheet of paper with its page's drawing, in device pixels of the recorder.
class TPageItem final : public QGraphicsItem {
public:
    // Both rectangles come from the page's own layout at the recorder's resolution. The paper
    // starts at (0,0), and the paint area is moved inward by the margins.
    TPageItem(const TRecordedPage &page, int resolution)
        : FPage(page), FPaper(page.Layout.fullRectPixels(resolution)), FPaintArea(page.Layout.paintRectPixels(resolution))
    {
    }

    const TRecordedPage &Page() const { return FPage; }
    // The shadow widens the bounds to the bottom right. For example, paper 9921 pixels wide gives
    // a shadow of about 66 pixels.
    QRectF boundingRect() const override
    {
        const qreal shadow = Shadow();
        return QRectF(FPaper).adjusted(0, 0, shadow, shadow);
    }
    QRectF PaperRect() const { return FPaper; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *) override
    {
        const qreal shadow = Shadow();
        // The shadow is a translucent copy of the paper moved by the shadow size, limited to the
        // exposed part; the white paper drawn next covers the overlap, so only an L-shaped edge
        // shows.
        painter->fillRect(QRectF(FPaper).translated(shadow, shadow) & option->exposedRect, QColor(0, 0, 0, 90));
        DrawPaper(*painter, option->exposedRect);
    }

    // Shared by paint() and TPageView::RenderPage. The clip keeps drawing that falls beyond the
    // paper from showing, and the picture is placed at the printable area's corner because its
    // coordinates start there.
    void DrawPaper(QPainter &painter, const QRectF &exposed) const
    {
        painter.save();
        painter.setClipRect(QRectF(FPaper) & exposed);
        painter.fillRect(FPaper, Qt::white);
        painter.drawPicture(FPaintArea.topLeft(), FPage.Picture);
        painter.restore();
    }

private:
    qreal Shadow() const { return FPaper.width() / 150.0; }

    // A reference into the recorder's page list, so the recorder has to outlive this item.
    const TRecordedPage &FPage;
    QRect FPaper, FPaintArea;
};

// Because the view is non-interactive, dragging only scrolls. Every vertical scroll works out the
// current page again and signals only when that number changed.
TPageView::TPageView(QWidget *parent) : QGraphicsView(parent)
{
    setScene(new QGraphicsScene(this));
    scene()->setBackgroundBrush(Qt::gray);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setInteractive(false);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        const int page = CurrentPage();
        if (page != FLastReportedPage) {
            FLastReportedPage = page;
            emit CurrentPageChanged();
        }
    });
}

// Clearing the scene deletes the old items, so FPages, which points at them, is cleared too.
void TPageView::ShowPages(const TPageRecorder &recorder)
{
    scene()->clear();
    FPages.clear();
    // One below the other, centred, a quarter inch apart.
    const qreal gap = recorder.Resolution() / 4.0;
    qreal top = 0;
    for (const auto &page : recorder.Pages()) {
        auto *item = new TPageItem(*page, recorder.Resolution());
        // Every page is centred on x = 0, so portrait and landscape pages share one vertical
        // middle line. At 1200 dpi the gap is 300 pixels.
        item->setPos(-item->PaperRect().width() / 2, top);
        top += item->PaperRect().height() + gap;
        scene()->addItem(item);
        FPages.push_back(item);
    }
    // A gap-wide margin is left around all pages.
    scene()->setSceneRect(scene()->itemsBoundingRect().adjusted(-gap, -gap, gap, gap));
    // Scrolling during the fit can emit the signal with passing values. The page reached is
    // recorded afterwards, and one signal is then always sent, so listeners update even if the
    // number did not change.
    FLastReportedPage = 0;
    SetCurrentPage(1);
    ApplyFit();
    FLastReportedPage = CurrentPage();
    emit CurrentPageChanged();
}

// Picks the page covering the most viewport pixels, including its shadow. For example, pages
// showing 400×300 and 400×500 give page 2. Ties go to the earlier page because the comparison is
// strict, and when nothing is visible the result is page 1.
int TPageView::CurrentPage() const
{
    const QRect viewRect = viewport()->rect();
    int best = FPages.empty() ? 0 : 1;
    qint64 bestArea = 0;
    for (int i = 0; i < int(FPages.size()); ++i) {
        const QRect shown = mapFromScene(FPages.at(size_t(i))->sceneBoundingRect()).boundingRect() & viewRect;
        const qint64 area = qint64(shown.width()) * shown.height();
        if (area > bestArea) {
            bestArea = area;
            best = i + 1;
        }
    }
    return best;
}

// Page numbers outside 1..PageCount are ignored. In the full-page fit the page is zoomed to fit
// the view; otherwise the zoom stays and only the scrolling changes.
void TPageView::SetCurrentPage(int page)
{
    if (page < 1 || page > PageCount())
        return;
    const QRectF paper = FPages.at(size_t(page - 1))->sceneBoundingRect();
    if (FFit == ftPage) {
        fitInView(paper, Qt::KeepAspectRatio);
        centerOn(paper.center());
    } else {
        // The page's top at the top of the view.
        const qreal halfView = mapToScene(viewport()->rect()).boundingRect().height() / 2;
        // halfView is half the view height in scene units. Centring at the top plus halfView puts
        // the page top at the view's top, and subtracting width/100 leaves a strip above it, for
        // example about 99 pixels for paper 9921 pixels wide.
        centerOn(paper.center().x(), paper.top() + halfView - paper.width() / 100);
    }
}

QPageLayout TPageView::LayoutOf(int page) const
{
    // An out-of-range page gives a default-constructed layout.
    return page >= 1 && page <= PageCount() ? FPages.at(size_t(page - 1))->Page().Layout : QPageLayout();
}

// Out-of-range page numbers draw nothing. The paper is stretched to the target on each axis
// separately, so a target with another aspect ratio distorts the page. No shadow is drawn, and the
// painter's state is restored afterwards.
void TPageView::RenderPage(int page, QPainter &painter, const QRectF &target) const
{
    if (page < 1 || page > PageCount())
        return;
    const TPageItem *item = FPages.at(size_t(page - 1));
    const QRectF paper = item->PaperRect();
    painter.save();
    painter.translate(target.topLeft());
    // For example, paper 9921 pixels wide drawn into a target 200 wide is scaled by about 0.0202.
    painter.scale(target.width() / paper.width(), target.height() / paper.height());
    item->DrawPaper(painter, paper);
    painter.restore();
}

void TPageView::FitToWidth()
{
    FFit = ftWidth;
    ApplyFit();
}

void TPageView::FitInView()
{
    FFit = ftPage;
    ApplyFit();
}

void TPageView::ZoomIn()
{
    // Manual zoom leaves fit mode, so resizing no longer refits. 1.25 and 0.8 are inverses, so
    // zooming in and then out returns to the same scale.
    FFit = ftNone;
    scale(1.25, 1.25);
}

void TPageView::ZoomOut()
{
    FFit = ftNone;
    scale(0.8, 0.8);
}

void TPageView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    // The chosen fit is kept as the window changes size.
    ApplyFit();
}

void TPageView::ApplyFit()
{
    // The current page is read before the transform changes, so the same page stays in view after
    // the fit.
    if (FPages.empty() || FFit == ftNone)
        return;
    const int page = CurrentPage();
    if (FFit == ftWidth) {
        // The widest page (a landscape one in a mixed job) fits the width.
        qreal widest = 0;
        for (const TPageItem *item : FPages)
            widest = qMax(widest, item->sceneBoundingRect().width());
        // 4% of spare width is kept, and the width includes the shadow. For example, a 1000-pixel
        // viewport and a widest page of 9987 give a factor of about 0.0963.
        const qreal factor = viewport()->width() / (widest * 1.04);
        setTransform(QTransform::fromScale(factor, factor));
    }
    // In full-page fit this call alone sets the zoom, through fitInView.
    SetCurrentPage(page);
}
