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
    if (!CheckPrinter())
        return;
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
    try {
        const QString refusal = TCFPrintRun::CheckSelected(*DM, stuIDs);
        if (!refusal.isEmpty()) {
            MsgHint(refusal);
            return;
        }
        PreviewPages(parent, stuIDs);
    } catch (const EQuellaryError &) {
        // A failure while gathering the students ends the action; nothing is printed.
    }
}

void RunCFPrintClass(QWidget *parent, int gradeCode, const QString &groupName, const QString &printOrder)
{
    try {
        // The class is gathered as the card print gathers it, with the same checks.
        QString refusal;
        const QVector<int> ids = TCardRun::ClassStudents(*DM, gradeCode, groupName, printOrder, &refusal);
        if (!refusal.isEmpty()) {
            MsgHint(refusal);
            return;
        }
        PreviewPages(parent, ids);
    } catch (const EQuellaryError &) {
        // A failure while gathering the students ends the action; nothing is printed.
    }
}
