#include "utCardPreview.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "output/utCardPrint.h"
#include "utPrintPreview.h"

#include <QPrinter>

namespace {
void PreviewCards(QWidget *parent, const QVector<int> &stuIDs)
{
    if (!CheckPrinter())
        return;
    const QVector<TCardPage> cards = TCardRun::CardsOf(*DM, stuIDs);
    if (cards.isEmpty())
        return;
    ShowPrintPreview(parent, TCardRun::JobLandscape(cards), [&cards](QPrinter *printer) {
        try {
            TCardRun::Render(*DM, *printer, cards);
        } catch (const EQuellaryError &e) {
            MsgFailure(e);
        }
    });
}
} // namespace

void RunPrintCards(QWidget *parent, const QVector<int> &stuIDs)
{
    if (stuIDs.isEmpty())
        return;
    try {
        const QString refusal = TCardRun::CheckSelected(*DM, stuIDs);
        if (!refusal.isEmpty()) {
            MsgHint(refusal);
            return;
        }
        PreviewCards(parent, stuIDs);
    } catch (const EQuellaryError &) {
        // A failure while gathering the students ends the action; nothing is printed.
    }
}

void RunPrintClassCards(QWidget *parent, int gradeCode, const QString &groupName, const QString &printOrder)
{
    try {
        QString refusal;
        const QVector<int> ids = TCardRun::ClassStudents(*DM, gradeCode, groupName, printOrder, &refusal);
        if (!refusal.isEmpty()) {
            MsgHint(refusal);
            return;
        }
        PreviewCards(parent, ids);
    } catch (const EQuellaryError &) {
        // A failure while gathering the students ends the action; nothing is printed.
    }
}
