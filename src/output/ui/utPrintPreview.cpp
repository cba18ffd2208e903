#include "utPrintPreview.h"

#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "output/utCardPrint.h"

#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

std::function<bool()> PrinterInstalled = [] { return !QPrinterInfo::availablePrinterNames().isEmpty(); };

std::function<void(QWidget *, bool, const TDrawJob &)> ShowPrintPreview = [](QWidget *parent, bool landscape,
                                                                              const TDrawJob &draw) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("打印预览"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&draw](QPrinter *p) { draw(p); });
    preview.showMaximized();
    preview.exec();
};

bool CheckPrinter()
{
    if (PrinterInstalled())
        return true;
    MsgHint(NoPrinterMessage);
    return false;
}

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
