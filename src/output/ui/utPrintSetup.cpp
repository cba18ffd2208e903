// The print settings window "打印设置".
#include "utPrintSetup.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "output/utPrintParams.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

// The code label and field start hidden, and the two check boxes start disabled until the
// form-card mode is chosen; the code is limited to 20 characters.
TfmPrintSetup::TfmPrintSetup(TDM &session, QWidget *parent)
    : TfmEditBase(parent), FSession(session)
{
    setObjectName(QStringLiteral("TfmPrintSetup"));
    setWindowTitle(QStringLiteral("打印设置"));
    auto *hint = new QLabel(QStringLiteral("1、空白纸打印，打印学生成有信息，包括历史年度的成绩。\n"
                                           "2、格式卡打印，只打印当前学年的学生测试成绩或基本信息，可以选择。"),
                            this);
    hint->setObjectName(QStringLiteral("lbHint"));
    hint->setWordWrap(true);
    rbAll = new QRadioButton(QStringLiteral("空白纸 (空白纸打印，在空白的纸上打印学生的所有信息及表格。)"), this);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbData = new QRadioButton(QStringLiteral("格式卡 (格式卡打印，在已有固定表格的纸上打印学生的基本信息、成绩或所有信息。)"), this);
    rbData->setObjectName(QStringLiteral("rbData"));
    for (QRadioButton *b : {rbAll, rbData})
        connect(b, &QRadioButton::clicked, this, &TfmPrintSetup::ModeClick);
    rbAll->setChecked(true);

    auto *group = new QGroupBox(this);
    chbBaseInfo = new QCheckBox(QStringLiteral("打印基本信息"), group);
    chbBaseInfo->setObjectName(QStringLiteral("chbBaseInfo"));
    chbGrade = new QCheckBox(QStringLiteral("打印成绩及得分"), group);
    chbGrade->setObjectName(QStringLiteral("chbGrade"));
    chbBaseInfo->setEnabled(false);
    chbGrade->setEnabled(false);
    lbPrintCode = new QLabel(QStringLiteral("打印编码："), group);
    edtPrintCode = new QLineEdit(group);
    edtPrintCode->setObjectName(QStringLiteral("edtPrintCode"));
    edtPrintCode->setMaxLength(20);
    lbPrintCode->setVisible(false);
    edtPrintCode->setVisible(false);
    auto *boxes = new QHBoxLayout(group);
    boxes->addWidget(chbBaseInfo);
    boxes->addWidget(chbGrade);
    boxes->addWidget(lbPrintCode);
    boxes->addWidget(edtPrintCode);
    chbOver = new QCheckBox(QStringLiteral("计算并打印毕业成绩"), this);
    chbOver->setObjectName(QStringLiteral("chbOver"));

    rbAll->setMinimumHeight(24);
    AddToTopBand(hint);
    WorkLayout()->addWidget(rbAll);
    WorkLayout()->addWidget(rbData);
    WorkLayout()->addWidget(group);
    WorkLayout()->addWidget(chbOver);
    WorkLayout()->addStretch();
    SetDialogSize(620, 340);
}

void TfmPrintSetup::showEvent(QShowEvent *event)
{
    TfmEditBase::showEvent(event);
    try {
        // The saved settings are loaded each time the window shows; if loading fails, the message
        // is shown and the controls keep their current state.
        const TPrintParams params = TPrintParams::Load(FSession);
        (params.FormMode ? rbData : rbAll)->setChecked(true);
        // ModeClick runs before the saved values are set, because in blank-paper mode it clears
        // the boxes; the saved values are then set even when the boxes are disabled.
        ModeClick();
        chbBaseInfo->setChecked(params.BaseInfo);
        chbGrade->setChecked(params.Data);
        edtPrintCode->setText(params.Code);
        chbOver->setChecked(params.Over);
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
    }
}

// Leaving form-card mode clears both boxes and the code. The code field's background turns grey
// while it is disabled.
void TfmPrintSetup::ModeClick()
{
    const bool form = rbData->isChecked();
    if (!form) {
        chbBaseInfo->setChecked(false);
        chbGrade->setChecked(false);
        edtPrintCode->clear();
    }
    chbBaseInfo->setEnabled(form);
    chbGrade->setEnabled(form);
    edtPrintCode->setEnabled(form);
    QPalette palette = edtPrintCode->palette();
    palette.setColor(QPalette::Base, form ? QColor(Qt::white) : QColor(223, 223, 223));
    edtPrintCode->setPalette(palette);
}

void TfmPrintSetup::btnOKClick()
{
    // In form-card mode at least one of the two boxes must be checked; otherwise the window stays
    // open and nothing is saved.
    if (rbData->isChecked() && !chbBaseInfo->isChecked() && !chbGrade->isChecked()) {
        MsgHint(QStringLiteral("格式卡打印时，基本信息或成绩及得分，必须至少选择其一！"));
        return;
    }
    TPrintParams params;
    params.FormMode = rbData->isChecked();
    params.BaseInfo = chbBaseInfo->isChecked();
    params.Data = chbGrade->isChecked();
    params.Code = edtPrintCode->text();
    params.Over = chbOver->isChecked();
    try {
        // If saving fails, a warning is shown and the window stays open.
        params.Save(FSession);
    } catch (const EQuellaryError &) {
        MsgWarning(QStringLiteral("打印设置保存失败！"));
        return;
    }
    accept();
}

void RunPrintSetup(TDM &session, QWidget *parent)
{
    // Runs modally; the settings are saved only through btnOKClick.
    TfmPrintSetup window(session, parent);
    window.exec();
}
