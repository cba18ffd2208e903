// "单项评分".
#include "utGradeByObject.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utUserDialogs.h"
#include "main/utGradeByObjectCore.h"

#include <QVBoxLayout>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfmGradeByObject::TfmGradeByObject(TDM &session, QWidget *parent)
    : TfmEditBase(parent), FSession(session)
{
    setObjectName(QStringLiteral("TfmGradeByObject"));
    // The grade caption and field are built and filled but kept hidden.
    setWindowTitle(QStringLiteral("单项评分"));
    lblHint = new QLabel(QStringLiteral("1、请选择您想要进行单项评分的测试项目。\n2、复合型测试项目的评分，需有两个测试项目均有成绩才能进行，\n"
                                        "   如身高标准体重、肺活量体重指数、握力体重指数的评分。"),
                         this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    AddToTopBand(lblHint);
    cbxObject = new QComboBox(this);
    cbxObject->setObjectName(QStringLiteral("cbxObject"));
    edtClassName = new QLineEdit(this);
    edtClassName->setObjectName(QStringLiteral("edtClassName"));
    edtClassName->setReadOnly(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("测试项目："), cbxObject);
    auto *gradeCaption = new QLabel(QStringLiteral("年级："), this);
    form->addRow(gradeCaption, edtClassName);
    gradeCaption->hide();
    edtClassName->hide();
    WorkLayout()->addLayout(form);
    SetDialogSize(460, 280);
}

void TfmGradeByObject::showEvent(QShowEvent *event)
{
    // The items depend on ClassID, which is set after construction, so they are loaded on the
    // first show only; FLoaded keeps later shows from adding them twice.
    if (!FLoaded) {
        FLoaded = true;
        edtClassName->setText(ClassName);
        try {
            const QVector<QPair<int, QString>> items = TGradeByObject::ItemChoices(FSession, ClassID);
            // With no items, the hint is shown, but the window still opens with an empty list.
            if (items.isEmpty())
                MsgHint(NoItemSettingsMessage);
            for (const auto &item : items)
                cbxObject->addItem(item.second, item.first);
        } catch (const EQuellaryError &e) {
            MsgFailure(e);
        }
        // No item is preselected, so the user must choose one, which btnOKClick checks.
        cbxObject->setCurrentIndex(-1);
    }
    TfmEditBase::showEvent(event);
}

void TfmGradeByObject::btnOKClick()
{
    if (cbxObject->currentIndex() < 0) {
        MsgHint(QStringLiteral("请选择测试项目。"));
        return;
    }
    TGradeByObjectTarget target;
    target.ClassID = ClassID;
    target.GroupNo = GroupNo;
    target.StuIDs = StuIDs;
    // Both buttons are disabled during the run so it cannot be started twice or cancelled halfway.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    btnOK->setEnabled(false);
    btnCancel->setEnabled(false);
    TGradeRunOutcome outcome;
    try {
        // The item code is looked up from the shown text through ItemCodeOf, not from the item
        // data stored with addItem.
        outcome = TGradeByObject::Run(FSession, target, ItemCodeOf(FSession, cbxObject->currentText()));
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
    }
    QApplication::restoreOverrideCursor();
    btnOK->setEnabled(true);
    btnCancel->setEnabled(true);
    // The window closes only when the run committed; after any other outcome or a caught error it
    // stays open for another try.
    if (outcome.Kind == TGradeRunOutcome::Committed)
        accept();
}

bool RunGradeByObject(TDM &session, QWidget *parent, int classID, const QString &className, const QString &groupNo,
                      const QString &groupName, const QVector<int> &stuIDs)
{
    // The fields are set before exec, so the first showEvent sees the class and the students.
    TfmGradeByObject window(session, parent);
    window.ClassID = classID;
    window.ClassName = className;
    window.GroupNo = groupNo;
    window.GroupName = groupName;
    window.StuIDs = stuIDs;
    return window.exec() == QDialog::Accepted;
}
