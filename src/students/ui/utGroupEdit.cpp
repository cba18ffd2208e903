// The class dialog "班级".
#include "utGroupEdit.h"

#include "core/utUserDialogs.h"
#include "students/utGroupDefineCore.h"

#include <QVBoxLayout>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TfmGroupEdit::TfmGroupEdit(QWidget *parent) : TfmEditBase(parent)
{
    setObjectName(QStringLiteral("TfmGroupEdit"));
    setWindowTitle(QStringLiteral("班级"));
    edtGroupNo = new QLineEdit(this);
    edtGroupNo->setObjectName(QStringLiteral("edtGroupNo"));
    // The class number is held to 18 characters; the class name has no length limit in this
    // dialog.
    edtGroupNo->setMaxLength(18);
    edtGroupName = new QLineEdit(this);
    edtGroupName->setObjectName(QStringLiteral("edtGroupName"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("班级号"), edtGroupNo);
    form->addRow(QStringLiteral("班级名称"), edtGroupName);
    WorkLayout()->addLayout(form);
    btnOK->setDefault(true);
    SetDialogSize(360, 240);
}

// The trimmed texts are written back into the boxes. That way CheckClassTexts and the caller,
// which reads the boxes after exec, both see the same text. A non-empty result is the refusal, and
// the dialog stays open.
void TfmGroupEdit::btnOKClick()
{
    edtGroupNo->setText(edtGroupNo->text().trimmed());
    edtGroupName->setText(edtGroupName->text().trimmed());
    const QString refusal = CheckClassTexts(edtGroupNo->text(), edtGroupName->text());
    if (!refusal.isEmpty()) {
        MsgHint(refusal);
        return;
    }
    accept();
}
