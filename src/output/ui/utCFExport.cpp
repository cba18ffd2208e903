// The window "运动处方导出".
#include "utCFExport.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"
#include "output/utCFExport.h"
#include "output/utExport.h"
#include "core/ui/utBarProgress.h"

#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfmCFExport::TfmCFExport(TDM &session, const QVector<int> &stuIDs, QWidget *parent)
    : TfmEditBase(parent), FSession(session), FStuIDs(stuIDs)
{
    setObjectName(QStringLiteral("TfmCFExport"));
    setWindowTitle(QStringLiteral("运动处方导出"));
    // The default save dialog starts in the program folder; an empty answer means the user
    // cancelled.
    ChooseFile = [](QWidget *owner) {
        return QFileDialog::getSaveFileName(owner, QStringLiteral("保存"), ProgramFolder(), QStringLiteral("Excel (*.xls)"));
    };
    lbHint = new QLabel(this);
    lbHint->setObjectName(QStringLiteral("lbHint"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // A range of 0 to 100 matches the percentages that TBarProgress sets.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    btnOK->setText(QStringLiteral("开始"));
    WorkLayout()->addWidget(lbHint);
    WorkLayout()->addWidget(ProgressBar);
    WorkLayout()->addStretch();
    SetDialogSize(420, 260);
}

void TfmCFExport::btnOKClick()
{
    // Cancelling the save dialog returns with the window unchanged.
    const QString chosen = ChooseFile(this);
    if (chosen.isEmpty())
        return;
    const QString path = TExport::FileNameOf(chosen);
    // Disabled during the run, because TBarProgress processes pending window messages at every
    // step and a second click could otherwise start another export.
    btnOK->setEnabled(false);
    lbHint->setText(QStringLiteral("正在导出......，请等待！"));
    TBarProgress progress(ProgressBar);
    try {
        TCFExport::Run(FSession, FStuIDs, path, &progress);
    } catch (const EQuellaryError &) {
        // On failure the button and hint are reset so the user can retry; the message does not
        // include the error's own text.
        btnOK->setEnabled(true);
        lbHint->clear();
        MsgWarning(QStringLiteral("导出发生错误。"));
        return;
    }
    MsgHint(QStringLiteral("导出完成。\n文件保存目录：") + path);
    // Success closes the window, so the button is left disabled.
    accept();
}

void RunCFExport(TDM &session, QWidget *parent, const QVector<int> &stuIDs)
{
    TfmCFExport window(session, stuIDs, parent);
    window.exec();
}
