// The export window "导出".
#include "utExport.h"

#include "core/ui/utBarProgress.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Builds the note for each selection kind; only the Grade and Class notes look up the grade name,
// which can throw. For example, a Class selection with class name 3班 gives 导出年级/班级： followed by
// the grade's name, a space and 3班. Any kind value outside the four cases gives an empty note.
QString TfmExport::NoteOf(TDM &session, const TExportSelection &selection)
{
    switch (selection.Kind) {
    case TExportSelection::All:
        return QStringLiteral("导出全部学生");
    case TExportSelection::Grade:
        return QStringLiteral("导出年级：") + GradeNameOf(session, selection.GradeCode);
    case TExportSelection::Class:
        return QStringLiteral("导出年级/班级：") + GradeNameOf(session, selection.GradeCode) + QLatin1Char(' ') + selection.GroupName;
    case TExportSelection::List:
        return QStringLiteral("导出列表中的学生");
    }
    return QString();
}

TfmExport::TfmExport(TDM &session, const TExportSelection &selection, QWidget *parent)
    : TfmEditBase(parent), FSession(session), FSelection(selection)
{
    setObjectName(QStringLiteral("TfmExport"));
    setWindowTitle(QStringLiteral("导出"));
    // The default save dialog starts in the program folder; an empty answer means the user
    // cancelled.
    ChooseFile = [](QWidget *owner) {
        return QFileDialog::getSaveFileName(owner, QStringLiteral("保存"), ProgramFolder(), QStringLiteral("Excel (*.xls)"));
    };
    auto *hint = new QLabel(QStringLiteral("1、选择您想导出的班级或年级，还可以导出当前列表中的学生信息。\n"
                                           "2、当一次导出的数据超过1000，导出速度会很慢，请耐心等待，\n   或按班级导出。\n"
                                           "3、一次性数据导出量最大上限为65535条信息。"),
                            this);
    hint->setObjectName(QStringLiteral("lbHint"));
    AddToTopBand(hint);
    lbNote = new QLabel(this);
    lbNote->setObjectName(QStringLiteral("lbNote"));
    // A failed grade lookup leaves the note blank instead of keeping the window from opening.
    try {
        lbNote->setText(NoteOf(FSession, selection));
    } catch (const EQuellaryError &) {
    }
    auto *group = new QGroupBox(QStringLiteral("导出模板类型"), this);
    rbTemplate1 = new QRadioButton(QStringLiteral("小学模板"), group);
    rbTemplate1->setObjectName(QStringLiteral("rbTemplate1"));
    rbTemplate2 = new QRadioButton(QStringLiteral("中学模板"), group);
    rbTemplate2->setObjectName(QStringLiteral("rbTemplate2"));
    rbTemplate3 = new QRadioButton(QStringLiteral("大学模板"), group);
    rbTemplate3->setObjectName(QStringLiteral("rbTemplate3"));
    // The primary template is preselected, so one template is always checked.
    rbTemplate1->setChecked(true);
    auto *templates = new QVBoxLayout(group);
    for (QRadioButton *b : {rbTemplate1, rbTemplate2, rbTemplate3})
        templates->addWidget(b);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    btnOK->setText(QStringLiteral("开始"));
    WorkLayout()->addWidget(lbNote);
    WorkLayout()->addWidget(group);
    WorkLayout()->addWidget(ProgressBar);
    SetDialogSize(500, 380);
}

void TfmExport::btnOKClick()
{
    const QString chosen = ChooseFile(this);
    if (chosen.isEmpty())
        return;
    const QString path = TExport::FileNameOf(chosen);
    // The buttons are tested from university down. Primary is used when neither of the other two
    // is checked.
    const int templateKind = rbTemplate3->isChecked() ? etUniversity : (rbTemplate2->isChecked() ? etMiddle : etPrimary);
    // Disabled during the run, because TBarProgress processes pending window messages at each step
    // and a second click could otherwise start another export.
    btnOK->setEnabled(false);
    // Reset for a retry after a failed run, which left the bar where it stopped.
    ProgressBar->setValue(0);
    TBarProgress progress(ProgressBar);
    try {
        TExport::Run(FSession, templateKind, FSelection, path, &progress);
    } catch (const EQuellaryError &) {
        // The button comes back so the user can retry; the error's own text is not shown.
        btnOK->setEnabled(true);
        MsgWarning(QStringLiteral("导出发生错误。"));
        return;
    }
    // Shows a full bar even if the run's own progress stopped short of 100.
    ProgressBar->setValue(100);
    btnOK->setEnabled(true);
    MsgHint(QStringLiteral("导出完成。\n文件保存目录：") + path);
    accept();
}

void RunExport(TDM &session, QWidget *parent, const TExportSelection &selection)
{
    // Lives on the stack for the modal exec.
    TfmExport window(session, selection, parent);
    window.exec();
}
