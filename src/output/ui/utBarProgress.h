#pragma once
// A window's progress bar as the progress of a run: the bar shows the share of the parts done,
// and pending window messages run after each part.

#include "core/utUserDialogs.h"

#include <QCoreApplication>
#include <QProgressBar>

class TBarProgress final : public TProgress {
public:
    explicit TBarProgress(QProgressBar *bar) : FBar(bar) {}
    void Start(int parts) override
    {
        FParts = qMax(parts, 1);
        FDone = 0;
        FBar->setValue(0);
    }
    void Step() override
    {
        ++FDone;
        FBar->setValue(FDone * 100 / FParts);
        QCoreApplication::processEvents();
    }
    void SetPercent(int percent) override { FBar->setValue(percent); }
    void Finish() override { FBar->setValue(100); }

private:
    QProgressBar *FBar;
    int FParts = 1;
    int FDone = 0;
};
