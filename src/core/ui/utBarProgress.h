#pragma once
// A window's own progress bar as the progress of a run: each step lets pending window messages
// run (repaints, timers), but not the user's clicks and keys, which could start a second run
// inside the open transaction.

#include "core/utUserDialogs.h"

#include <QCoreApplication>
#include <QProgressBar>

class TBarProgress final : public TProgress {
public:
    // resetWhenDone: the bar goes back to empty when the run finishes, else it stays full.
    explicit TBarProgress(QProgressBar *bar, bool resetWhenDone = false) : FBar(bar), FResetWhenDone(resetWhenDone) {}
    void Start(int parts) override
    {
        FBar->setRange(0, qMax(parts, 1));
        FBar->setValue(0);
    }
    void Step() override
    {
        FBar->setValue(qMin(FBar->value() + 1, FBar->maximum()));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void SetPercent(int percent) override { FBar->setValue(FBar->maximum() * percent / 100); }
    void Finish() override { FBar->setValue(FResetWhenDone ? 0 : FBar->maximum()); }

private:
    QProgressBar *FBar;
    bool FResetWhenDone;
};
