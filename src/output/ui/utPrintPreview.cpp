// The print preview every printed output goes through (cards, statistics, prescriptions).
#include "utPrintPreview.h"

#include "core/utErrors.h"
#include "output/utCardPrint.h"
#include "utPagePreview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

// Any printer name Qt knows of counts as installed.
std::function<bool()> PrinterInstalled = [] { return !QPrinterInfo::availablePrinterNames().isEmpty(); };

// exec() blocks until the window closes; showing it triggers the drawing through showEvent.
std::function<void(QWidget *, bool, const TDrawJob &)> ShowPrintPreview = [](QWidget *parent, bool landscape,
                                                                              const TDrawJob &draw) {
    // The pages are drawn as the window opens, with its bar; a cancelled drawing closes it.
    TfmPrintPreview preview(landscape, draw, parent);
    // Modal from the start: the pages are drawn while it opens, and nothing behind it may start.
    preview.setWindowModality(Qt::ApplicationModal);
    preview.showMaximized();
    preview.exec();
};

// The dialog starts in the user's documents folder. A name without the .pdf ending gets one, for
// example "report" becomes "report.pdf", while "A.PDF" is kept as it is. A cancelled dialog
// returns an empty name.
std::function<QString(QWidget *)> AskPdfFileName = [](QWidget *parent) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString file = QFileDialog::getSaveFileName(parent, QStringLiteral("打印到PDF文件"), folder,
                                                QStringLiteral("PDF 文件 (*.pdf)"));
    if (!file.isEmpty() && !file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    return file;
};

// A gathered list with no refusal, even an empty one, goes to preview. Only EQuellaryError from
// gathering is caught here; preview runs outside the try block.
void RunPrintEntry(const std::function<QVector<int>(QString *refusal)> &gather,
                   const std::function<void(const QVector<int> &)> &preview)
{
    QVector<int> ids;
    try {
        QString refusal;
        ids = gather(&refusal);
        if (!refusal.isEmpty()) {
            MsgHint(refusal);
            return;
        }
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
        return;
    }
    preview(ids);
}

// ---- The preview window ------------------------------------------------------------------------

namespace {

QPushButton *ToolButton(const QString &name, const QString &caption, QWidget *parent, QHBoxLayout *row)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // This button never becomes the dialog's default, so pressing Enter does not press it.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

} // namespace

// The recorder starts with A4 in the job's orientation with CardMargin millimetres on every side;
// the job can change the layout page by page.
TfmPrintPreview::TfmPrintPreview(bool landscape, TDrawJob draw, QWidget *parent)
    : QDialog(parent), FDraw(std::move(draw)), FLandscape(landscape),
      FRecorder(std::make_unique<TPageRecorder>(QPageLayout(QPageSize(QPageSize::A4),
                                                            landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                                            QMarginsF(CardMargin, CardMargin, CardMargin, CardMargin),
                                                            QPageLayout::Millimeter)))
{
    setObjectName(QStringLiteral("fmPrintPreview"));
    setWindowTitle(QStringLiteral("打印预览"));

    FTools = new QWidget(this);
    auto *tools = new QHBoxLayout(FTools);
    tools->setContentsMargins(0, 0, 0, 0);
    QPushButton *print = ToolButton(QStringLiteral("btnPrint"), QStringLiteral("打印..."), FTools, tools);
    QPushButton *pdf = ToolButton(QStringLiteral("btnPdf"), QStringLiteral("打印到PDF文件..."), FTools, tools);
    tools->addSpacing(16);
    QPushButton *fitWidth = ToolButton(QStringLiteral("btnFitWidth"), QStringLiteral("适合宽度"), FTools, tools);
    QPushButton *fitPage = ToolButton(QStringLiteral("btnFitPage"), QStringLiteral("整页"), FTools, tools);
    QPushButton *zoomIn = ToolButton(QStringLiteral("btnZoomIn"), QStringLiteral("放大"), FTools, tools);
    QPushButton *zoomOut = ToolButton(QStringLiteral("btnZoomOut"), QStringLiteral("缩小"), FTools, tools);
    tools->addSpacing(16);
    QPushButton *previous = ToolButton(QStringLiteral("btnPrevious"), QStringLiteral("上一页"), FTools, tools);
    QPushButton *next = ToolButton(QStringLiteral("btnNext"), QStringLiteral("下一页"), FTools, tools);
    FPageLine = new QLabel(FTools);
    FPageLine->setObjectName(QStringLiteral("lblPage"));
    // Room for the page line of a long job from the start: the tools do not move as it grows.
    FPageLine->setMinimumWidth(FPageLine->fontMetrics().horizontalAdvance(QStringLiteral("第 0000 / 0000 页")));
    tools->addWidget(FPageLine);
    tools->addStretch(1);
    QPushButton *close = ToolButton(QStringLiteral("btnClose"), QStringLiteral("关闭"), FTools, tools);

    FProgressBar = new QProgressBar(this);
    FProgressBar->setObjectName(QStringLiteral("pbDrawing"));
    FProgressBar->setRange(0, 100);
    FCancelButton = new QPushButton(QStringLiteral("取消"), this);
    FCancelButton->setObjectName(QStringLiteral("btnCancelDrawing"));
    FCancelButton->setAutoDefault(false);
    FProgressCaption = new QLabel(QStringLiteral("正在生成打印页面："), this);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(FProgressCaption);
    progressRow->addWidget(FProgressBar, 1);
    progressRow->addWidget(FCancelButton);

    FView = new TPageView(this);
    FView->setObjectName(QStringLiteral("ppPreview"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FTools);
    layout->addLayout(progressRow);
    layout->addWidget(FView, 1);
    // The progress row stays hidden until a job calls Start with enough parts.
    ShowDrawingProgress(false);

    connect(FView, &TPageView::CurrentPageChanged, this, &TfmPrintPreview::UpdatePageLine);
    connect(print, &QPushButton::clicked, this, &TfmPrintPreview::PrintOnPrinter);
    connect(pdf, &QPushButton::clicked, this, &TfmPrintPreview::PrintToPdf);
    connect(fitWidth, &QPushButton::clicked, FView, &TPageView::FitToWidth);
    connect(fitPage, &QPushButton::clicked, FView, &TPageView::FitInView);
    connect(zoomIn, &QPushButton::clicked, FView, &TPageView::ZoomIn);
    connect(zoomOut, &QPushButton::clicked, FView, &TPageView::ZoomOut);
    // A step past the first or last page is ignored by SetCurrentPage. The page line is updated
    // here directly because the view only signals after a vertical scroll changes the page.
    connect(previous, &QPushButton::clicked, FView, [this] { FView->SetCurrentPage(FView->CurrentPage() - 1); UpdatePageLine(); });
    connect(next, &QPushButton::clicked, FView, [this] { FView->SetCurrentPage(FView->CurrentPage() + 1); UpdatePageLine(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Only sets the flag; the job sees it through Cancelled() while SetPercent lets events run.
    connect(FCancelButton, &QPushButton::clicked, this, [this] { FCancelled = true; });
    resize(1000, 720);
}

void TfmPrintPreview::ShowDrawingProgress(bool shown)
{
    for (QWidget *part : {static_cast<QWidget *>(FProgressCaption), static_cast<QWidget *>(FProgressBar),
                          static_cast<QWidget *>(FCancelButton)})
        part->setVisible(shown);
    // The tools are disabled while the bar shows, so printing and zooming cannot start in the
    // middle of a drawing.
    FTools->setEnabled(!shown);
}

TfmPrintPreview::~TfmPrintPreview() = default;

void TfmPrintPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The job is drawn on the first show only; later show events do not draw it again.
    if (!FGenerated) {
        FGenerated = true;
        Generate();
    }
}

void TfmPrintPreview::Generate()
{
    // Pages are shown only if the drawing was not cancelled; the page line is updated either way.
    if (Draw(FRecorder.get()))
        FView->ShowPages(*FRecorder);
    UpdatePageLine();
}

bool TfmPrintPreview::Draw(QPrinter *printer)
{
    // SetPercent processes events while the job draws, so this guard turns a second call during a
    // drawing into a plain false.
    if (FDrawing)
        return false;
    FDrawing = true;
    FCancelled = false;
    TProgress *previous = &Progress();
    // This window is the run's progress for the time of the drawing; the earlier progress is
    // restored afterwards.
    SetProgress(this);
    // Drawing runs inside the preview's own signal: nothing may escape it.
    try {
        FDraw(printer);
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
    } catch (const std::exception &e) {
        MsgWarning(QString::fromLocal8Bit(e.what()));
    }
    SetProgress(previous);
    ShowDrawingProgress(false);
    FDrawing = false;
    // The rejection is queued, so the window closes only after the current calls have returned.
    if (FCancelled)
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    // A failure caught above is reported there, and the result depends only on FCancelled.
    return !FCancelled;
}

void TfmPrintPreview::Start(int parts)
{
    FParts = parts;
    FDone = 0;
    FProgressBar->setValue(0);
    // A short job needs no bar.
    ShowDrawingProgress(parts > 20);
}

void TfmPrintPreview::Step()
{
    ++FDone;
    // The 64-bit product avoids overflow. For example, 7 done of 40 gives 17%, and 0 parts give
    // 100%.
    SetPercent(FParts > 0 ? int(qint64(FDone) * 100 / FParts) : 100);
}

void TfmPrintPreview::SetPercent(int percent)
{
    FProgressBar->setValue(qBound(0, percent, 100));
    // The window stays alive and 取消 can be pressed; the rest of it waits while drawing.
    QCoreApplication::processEvents();
}

void TfmPrintPreview::Finish()
{
    ShowDrawingProgress(false);
}

int TfmPrintPreview::PageCount() const
{
    return FView->PageCount();
}

void TfmPrintPreview::UpdatePageLine()
{
    FPageLine->setText(QStringLiteral("第 %1 / %2 页").arg(FView->CurrentPage()).arg(FView->PageCount()));
}

void TfmPrintPreview::PrintOnPrinter()
{
    // Only the choice of a physical printer needs one.
    if (!PrinterInstalled()) {
        MsgHint(NoPrinterMessage + QStringLiteral("\n也可以选择“打印到PDF文件”，把登记卡保存为PDF文件。"));
        return;
    }
    // The job is drawn again, onto a fresh printer. Orientation is only preset here, since the
    // job's own layout calls still apply page by page.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(FLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The window closes only when the drawing was not cancelled.
    if (Draw(&printer))
        accept();
}

void TfmPrintPreview::PrintToPdf()
{
    const QString file = AskPdfFileName(this);
    // An empty name means the user cancelled, and nothing is drawn.
    if (file.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageOrientation(FLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (Draw(&printer)) {
        try {
            MakePdfTextFindable(file);
        } catch (const EQuellaryError &e) {
            // If the file cannot be finished, the window stays open after the message.
            MsgFailure(e);
            return;
        }
        MsgHint(QStringLiteral("已保存为PDF文件：") + QDir::toNativeSeparators(file));
        accept();
    } else {
        // After a cancelled drawing the partly written file is deleted.
        QFile::remove(file);
    }
}
