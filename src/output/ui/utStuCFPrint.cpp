// The two prescription print entries of the main window.
#include "utStuCFPrint.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "output/utCardPrint.h"
#include "output/utStuCFPrint.h"
#include "utPrintPreview.h"

#include <QPrinter>

namespace {
// Loads the pages of the given students, and opens no preview when none load; errors while
// rendering are caught inside the callback and shown, so they do not escape the preview.
void PreviewPages(TDM &session, QWidget *parent, const QVector<int> &stuIDs)
{
    const QVector<TStuCFInfo> pages = TStuCFInfo::Load(session, stuIDs);
    if (pages.isEmpty())
        return;
    ShowPrintPreview(parent, false, [&session, &pages](QPrinter *printer) {
        try {
            TCFPrintRun::Render(*printer, pages);
        } catch (const EQuellaryError &e) {
            MsgFailure(e);
        }
    });
}
} // namespace

void RunCFPrintStudents(TDM &session, QWidget *parent, const QVector<int> &stuIDs)
{
    // An empty selection opens nothing; the check's refusal text goes back to RunPrintEntry, and
    // the ids are returned unchanged.
    if (stuIDs.isEmpty())
        return;
    RunPrintEntry(
        [&](QString *refusal) {
            *refusal = TCFPrintRun::CheckSelected(session, stuIDs);
            return stuIDs;
        },
        [&session, parent](const QVector<int> &ids) { PreviewPages(session, parent, ids); });
}

void RunCFPrintClass(TDM &session, QWidget *parent, int gradeCode, const QString &groupName, const QString &printOrder)
{
    // The class is gathered as the card print gathers it, with the same checks.
    RunPrintEntry([&](QString *refusal) { return TCardRun::ClassStudents(session, gradeCode, groupName, printOrder, refusal); },
                  [&session, parent](const QVector<int> &ids) { PreviewPages(session, parent, ids); });
}
