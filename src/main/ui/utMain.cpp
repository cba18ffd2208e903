#include "utMain.h"

#include "core/utDM.h"

TfmMain::TfmMain(const QString &caption, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(caption);
    resize(1024, 700);
}

TfmMain::~TfmMain()
{
    // The year being viewed returns to the current year when the main window goes.
    if (DM)
        DM->ViewYear = DM->CurYear;
}
