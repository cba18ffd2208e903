// "学年度升级".
#include "utStuToHIS.h"

#include "core/ui/utBarProgress.h"

#include "core/utDM.h"
#include "core/utUserDialogs.h"
#include "students/utStuToHISCore.h"

#include <QVBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {
} // namespace

// Builds the window: the four-point warning goes in the top band, and the read-only log sits above
// the progress bar in the work area.
TfmStuToHIS::TfmStuToHIS(TDM &session, QWidget *parent)
    : TfmEditBase(parent), FSession(session)
{
    setObjectName(QStringLiteral("TfmStuToHIS"));
    setWindowTitle(QStringLiteral("学年度升级"));
    lblHint = new QLabel(QStringLiteral("1、所有学生评分并上报合格后才能进行学年度升级。\n2、学年度升级不可逆，请谨慎操作。\n"
                                        "3、学年度升级后，只保留学生基本信息，其测试成绩转为历史成绩。\n4、升级过程依据学生多少，速度有所不同，请等待。"),
                         this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    AddToTopBand(lblHint);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setValue(0);
    WorkLayout()->addWidget(Memo);
    WorkLayout()->addWidget(ProgressBar);
    SetDialogSize(520, 480);
}

void TfmStuToHIS::btnOKClick()
{
    // Nothing is touched unless the user confirms RolloverQuestion.
    if (!MsgQuestion(RolloverQuestion))
        return;
    // Disabled first because the log callback pumps events during the run, which would otherwise
    // let a second click start another run.
    btnOK->setEnabled(false);
    Memo->clear();
    TBarProgress progress(ProgressBar, true);
    const TRolloverOutcome outcome = TStuToHIS::Run(FSession, progress, [this](const QString &line) {
        Memo->appendPlainText(line);
        // The run executes on this thread, so pumping events here is what lets each log line and
        // the bar repaint before the run ends.
        QCoreApplication::processEvents();
    });
    // A refused or failed run re-enables the button so the user can try again; only a failure adds
    // a message box.
    switch (outcome.Kind) {
    case TRolloverOutcome::Committed:
        accept();
        return;
    case TRolloverOutcome::Refused:
        break;
    case TRolloverOutcome::Failed:
        MsgHint(RolloverFailedMessage + QLatin1Char('\n') + outcome.FailureMessage);
        break;
    }
    btnOK->setEnabled(true);
}

// True only when the run reached Committed and the window accepted; cancelling or closing the
// window gives false.
bool RunRollover(TDM &session, QWidget *parent)
{
    TfmStuToHIS window(session, parent);
    return window.exec() == QDialog::Accepted;
}
