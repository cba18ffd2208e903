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
    const QVector<TCardPage> cards = TCardRun::CardsOf(*DM, stuIDs);
    if (cards.isEmpty())
        return;
    ShowPrintPreview(parent, TCardRun::JobLandscape(cards), [&cards](QPrinter *printer) {
        try {
            // The preview (or the printing) is the progress while it draws: one step a card.
            TCardRun::Render(*DM, *printer, cards, Progress());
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
    RunPrintEntry(
        [&](QString *refusal) {
            *refusal = TCardRun::CheckSelected(*DM, stuIDs);
            return stuIDs;
        },
        [parent](const QVector<int> &ids) { PreviewCards(parent, ids); });
}

void RunPrintClassCards(QWidget *parent, int gradeCode, const QString &groupName, const QString &printOrder)
{
    RunPrintEntry([&](QString *refusal) { return TCardRun::ClassStudents(*DM, gradeCode, groupName, printOrder, refusal); },
                  [parent](const QVector<int> &ids) { PreviewCards(parent, ids); });
}
