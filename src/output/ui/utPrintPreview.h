#pragma once
// The print preview every printed output goes through (cards, statistics, prescriptions): one
// job drawn by a function onto the printer, shown in QPrintPreviewDialog, from which the user
// prints. Both hooks are replaceable, so tests run without a printer or a modal preview.

#include <QString>
#include <QVector>

#include <functional>

class QPrinter;
class QWidget;

using TDrawJob = std::function<void(QPrinter *)>;

// Whether a printer is installed.
extern std::function<bool()> PrinterInstalled;
// Shows the job in the preview (landscape: the job's orientation), modal.
extern std::function<void(QWidget *parent, bool landscape, const TDrawJob &draw)> ShowPrintPreview;

// "未找到打印机，请先安装打印机。" and false when no printer is installed.
bool CheckPrinter();

// A print entry of the main window: gathers the students (a refusal is shown and ends it), then
// previews them. A failure while gathering is shown with its reason; nothing is printed.
void RunPrintEntry(const std::function<QVector<int>(QString *refusal)> &gather,
                   const std::function<void(const QVector<int> &)> &preview);
