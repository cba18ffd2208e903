#pragma once
// The print preview every printed output goes through (cards, statistics, prescriptions): one
// job drawn by a function onto the printer, shown in the preview window, from which the user
// prints on a printer or into a PDF file. A computer without a printer still previews and
// writes PDF files; only the choice of a printer asks for one. The hooks are replaceable, so
// tests run without a printer, a file dialog or a modal preview.

#include "core/utUserDialogs.h"

#include <QDialog>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QWidget;
class TPageRecorder;
class TPageView;

using TDrawJob = std::function<void(QPrinter *)>;

// Whether a printer is installed.
extern std::function<bool()> PrinterInstalled;
// Shows the job in the preview (landscape: the job's orientation), modal.
extern std::function<void(QWidget *parent, bool landscape, const TDrawJob &draw)> ShowPrintPreview;
// The PDF file the preview prints into: a save dialog (empty when cancelled); tests answer it.
extern std::function<QString(QWidget *parent)> AskPdfFileName;

// A print entry of the main window: gathers the students (a refusal is shown and ends it), then
// previews them. A failure while gathering is shown with its reason; nothing is printed.
void RunPrintEntry(const std::function<QVector<int>(QString *refusal)> &gather,
                   const std::function<void(const QVector<int> &)> &preview);

// The preview window ("打印预览"). The job is drawn when the window is first shown, every page in
// its own orientation. While a job is drawn it is the progress of the run (its bar and 取消); a
// cancelled drawing closes it.
class TfmPrintPreview final : public QDialog, public TProgress {
    Q_OBJECT

public:
    TfmPrintPreview(bool landscape, TDrawJob draw, QWidget *parent = nullptr);
    ~TfmPrintPreview() override;

    // 打印: on the printer the user chooses; without an installed printer it says so.
    void PrintOnPrinter();
    // 打印到PDF文件: the job into a PDF file the user names.
    void PrintToPdf();
    int PageCount() const;
    bool WasCancelled() const { return FCancelled; }

    // TProgress: the bar and 取消 while the job is drawn.
    void Start(int parts) override;
    void Step() override;
    void SetPercent(int percent) override;
    void Finish() override;
    bool Cancelled() const override { return FCancelled; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Draws the job onto a printer with this window as the run's progress; false when cancelled.
    bool Draw(QPrinter *printer);
    // Draws the job for the preview and shows its pages.
    void Generate();
    void UpdatePageLine();
    // The bar, its caption and 取消 while a long job is drawn; the tools wait meanwhile.
    void ShowDrawingProgress(bool shown);

    TDrawJob FDraw;
    bool FLandscape = false;
    std::unique_ptr<TPageRecorder> FRecorder;
    TPageView *FView = nullptr;
    bool FGenerated = false;
    QLabel *FPageLine = nullptr;
    QLabel *FProgressCaption = nullptr;
    QProgressBar *FProgressBar = nullptr;
    QPushButton *FCancelButton = nullptr;
    QWidget *FTools = nullptr;
    bool FCancelled = false;
    bool FDrawing = false;
    int FParts = 0;
    int FDone = 0;
};
