#include "utMain.h"

#include "core/utDM.h"

#include <QLabel>
#include <QStatusBar>

TfmMain::TfmMain(const QString &caption, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(caption);
    resize(1024, 700);
    // Until the grade tree and the student list come, the window says whose session it is.
    auto *school = new QLabel(DM ? DM->SchoolName() : QString(), this);
    school->setObjectName(QStringLiteral("lbSchool"));
    school->setAlignment(Qt::AlignCenter);
    QFont font = school->font();
    font.setPointSize(font.pointSize() * 2);
    school->setFont(font);
    setCentralWidget(school);
    if (DM)
        statusBar()->showMessage(QStringLiteral("当前学年：%1    用户：%2").arg(DM->CurYear).arg(DM->UserName));
}

TfmMain::~TfmMain()
{
    // The year being viewed returns to the current year when the main window goes.
    if (DM)
        DM->ViewYear = DM->CurYear;
}
