// The password dialog.
#include "utChangePWD.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserClass.h"
#include "core/utUserDialogs.h"
#include "core/utUserManageCore.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// The echo is hidden and the length is capped at MaxPasswordLength, so longer text cannot be
// typed.
QLineEdit *PasswordBox(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(MaxPasswordLength);
    return box;
}

// Read-only and disabled boxes are shown grey.
void ShowGreyWhenInactive(QLineEdit *box)
{
    // The colour is chosen once, from the box's state at the time of the call. A later change of
    // enabled or read-only state does not recolour the box.
    const bool grey = box->isReadOnly() || !box->isEnabled();
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, grey ? QColor(0xE4, 0xE4, 0xE4) : QColor(Qt::white));
    box->setPalette(palette);
}
} // namespace

TfmChangePWD::TfmChangePWD(TDM &session, int userID, const QString &userName, QWidget *parent)
    : TfmEditBase(parent), FSession(session), FUserID(userID)
{
    setObjectName(QStringLiteral("fmChangePWD"));
    setWindowTitle(QStringLiteral("修改口令"));
    SetDialogSize(340, 280);

    edtUserName = new QLineEdit(userName, Panel2);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtUserName->setReadOnly(true);
    edtUserName->setMaxLength(MaxUserNameLength);
    edtOld = PasswordBox(QStringLiteral("edtOld"), Panel2);
    edtNEw1 = PasswordBox(QStringLiteral("edtNEw1"), Panel2);
    edtNew2 = PasswordBox(QStringLiteral("edtNew2"), Panel2);
    // This must come before the grey pass and the focus choice below, which both read edtOld's
    // enabled state.
    edtOld->setEnabled(TUserManage::OldPasswordRequired(FSession, userID));

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("用户名:"), edtUserName);
    form->addRow(QStringLiteral("原口令:"), edtOld);
    form->addRow(QStringLiteral("新口令:"), edtNEw1);
    form->addRow(QStringLiteral("重复新口令:"), edtNew2);
    // The stretches in the ratio 1:4:1 centre the form horizontally.
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addLayout(form, 4);
    centre->addStretch(1);
    WorkLayout()->addStretch(1);
    WorkLayout()->addLayout(centre);
    WorkLayout()->addStretch(1);

    for (QLineEdit *box : {edtUserName, edtOld, edtNEw1, edtNew2})
        ShowGreyWhenInactive(box);
    (edtOld->isEnabled() ? edtOld : edtNEw1)->setFocus();
}

// The old password is passed only when its box is enabled, and an empty text otherwise. A refused
// change shows its message, moves focus to the old box or the first new box and keeps the dialog
// open. A thrown error is shown and also keeps it open. Only a completed change closes the dialog
// through accept().
void TfmChangePWD::btnOKClick()
{
    try {
        const TPasswordOutcome outcome =
            TUserManage::ChangePassword(FSession, FUserID, edtOld->isEnabled() ? edtOld->text() : QString(), edtNEw1->text(), edtNew2->text());
        if (!outcome.Changed) {
            MsgHint(outcome.Message);
            (outcome.Focus == TPasswordField::Old ? edtOld : edtNEw1)->setFocus();
            return;
        }
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
        return;
    }
    accept();
}

bool TfmChangePWD::Execute(TDM &session, int userID, const QString &userName, QWidget *parent)
{
    TfmChangePWD dialog(session, userID, userName, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The success message is shown only when the dialog was accepted, that is, only after
    // ChangePassword reported a change.
    MsgHint(PasswordChangedMessage);
    return true;
}

// The question is asked only when the logged-in user has an empty password and also holds the
// "utPassword" right. An error during these checks is shown and returns false. True is returned
// only when the dialog, opened for the session's own user, changed the password.
bool AskForPasswordChange(TDM &session, QWidget *parent)
{
    try {
        if (!TUserManage::LoggedInUserHasEmptyPassword(session) || !TUserClass::HasRight(session, QStringLiteral("utPassword")))
            return false;
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
        return false;
    }
    if (!MsgQuestion(EmptyPasswordQuestion))
        return false;
    return TfmChangePWD::Execute(session, session.UserID, session.UserName, parent);
}
