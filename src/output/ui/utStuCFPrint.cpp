#include "utStuCFPrint.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "output/utCardPrint.h"
#include "output/utStuCFPrint.h"
#include "utPrintPreview.h"

#include <QPrinter>

namespace {
void PreviewPages(QWidget *parent, const QVector<int> &stuIDs)
{
    const QVector<TStuCFInfo> pages = TStuCFInfo::Load(*DM, stuIDs);
    if (pages.isEmpty())
        return;
    ShowPrintPreview(parent, false, [&pages](QPrinter *printer) {
        try {
            TCFPrintRun::Render(*printer, pages);
        } catch (const EQuellaryError &e) {
            MsgFailure(e);
        }
    });
}
} // namespace

void RunCFPrintStudents(QWidget *parent, const QVector<int> &stuIDs)
{
    if (stuIDs.isEmpty())
        return;
    RunPrintEntry(
        [&](QString *refusal) {
            *refusal = TCFPrintRun::CheckSelected(*DM, stuIDs);
            return stuIDs;
        },
        [parent](const QVector<int> &ids) { PreviewPages(parent, ids); });
}

void RunCFPrintClass(QWidget *parent, int gradeCode, const QString &groupName, const QString &printOrder)
{
    // The class is gathered as the card print gathers it, with the same checks.
    RunPrintEntry([&](QString *refusal) { return TCardRun::ClassStudents(*DM, gradeCode, groupName, printOrder, refusal); },
                  [parent](const QVector<int> &ids) { PreviewPages(parent, ids); });
}
