#pragma once
// The pages of a print job as the preview shows them, each in its own page layout: a job that
// mixes portrait and landscape pages (primary cards beside a 初中 card) shows every page as it
// prints. TPageRecorder is the printer the job is drawn on for the preview: it keeps each page
// as a picture with the layout the job gave it. TPageView lays the pages out one below the other
// and zooms them.

#include <QGraphicsView>
#include <QPageLayout>
#include <QPicture>
#include <QPrinter>

#include <memory>
#include <vector>

class TPageRecordEngine;

// One recorded page: its drawing, in device pixels of the recorder's resolution from the top
// left of the printable area, and the layout it was drawn in.
struct TRecordedPage {
    QPicture Picture;
    QPageLayout Layout;
};

class TPageRecorder final : public QPrinter {
public:
    // The first page's layout until the job sets its own.
    explicit TPageRecorder(const QPageLayout &layout);
    ~TPageRecorder() override;

    // Takes effect for the page begun next (by QPainter::begin or newPage), also while the job
    // is being drawn, as on a PDF writer.
    bool setPageLayout(const QPageLayout &layout) override;

    int Resolution() const;
    const std::vector<std::unique_ptr<TRecordedPage>> &Pages() const;

private:
    std::unique_ptr<TPageRecordEngine> FEngine;
};

class TPageView final : public QGraphicsView {
    Q_OBJECT

public:
    explicit TPageView(QWidget *parent = nullptr);

    // Shows the recorder's pages (it must outlive the view's use of them), at page 1.
    void ShowPages(const TPageRecorder &recorder);
    int PageCount() const { return int(FPages.size()); }
    // The page most of the view shows, counted from 1 (0 without pages).
    int CurrentPage() const;
    void SetCurrentPage(int page);
    QPageLayout LayoutOf(int page) const;
    // Draws a page (paper and drawing) into a rectangle of a painter.
    void RenderPage(int page, QPainter &painter, const QRectF &target) const;

    void FitToWidth();
    void FitInView();
    void ZoomIn();
    void ZoomOut();

signals:
    void CurrentPageChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum TFit { ftNone, ftWidth, ftPage };
    void ApplyFit();

    std::vector<class TPageItem *> FPages;
    TFit FFit = ftPage;
    int FLastReportedPage = 0;
};
