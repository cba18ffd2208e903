// The two registration card entries of the main window.
#include "utCardPreview.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "output/utCardPrint.h"
#include "utPrintPreview.h"

#include <QPrinter>

namespace {
// Nothing is shown when no cards come back for the IDs. Otherwise all cards go into one preview
// job, whose orientation JobLandscape derives from the cards.
void PreviewCards(TDM &session, QWidget *parent, const QVector<int> &stuIDs)
{
    const QVector<TCardPage> cards = TCardRun::CardsOf(session, stuIDs);
    if (cards.isEmpty())
        return;
    ShowPrintPreview(parent, TCardRun::JobLandscape(cards), [&session, &cards](QPrinter *printer) {
        // A failure while drawing is shown as a message inside the callback instead of propagating
        // out of it.
        try {
            // The preview (or the printing) is the progress while it draws: one step a card.
            TCardRun::Render(session, *printer, cards, Progress());
        } catch (const EQuellaryError &e) {
            MsgFailure(e);
        }
    });
}
} // namespace

void RunPrintCards(TDM &session, QWidget *parent, const QVector<int> &stuIDs)
{
    // An empty selection shows nothing, not even a check message.
    if (stuIDs.isEmpty())
        return;
    RunPrintEntry(
        [&](QString *refusal) {
            *refusal = TCardRun::CheckSelected(session, stuIDs);
            return stuIDs;
        },
        [&session, parent](const QVector<int> &ids) { PreviewCards(session, parent, ids); });
}

void RunPrintClassCards(TDM &session, QWidget *parent, int gradeCode, const QString &groupName, const QString &printOrder)
{
    // ClassStudents gives the class's student IDs in printOrder and may set the refusal text
    // itself.
    RunPrintEntry([&](QString *refusal) { return TCardRun::ClassStudents(session, gradeCode, groupName, printOrder, refusal); },
                  [&session, parent](const QVector<int> &ids) { PreviewCards(session, parent, ids); });
}
