// The user name dialog of the user manager.
#include "utEditUser.h"

#include "core/utDM.h"

#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "core/utUserManageCore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfmEditUser::TfmEditUser(TDM &session, int exceptID, QWidget *parent)
    : TfmEditBase(parent), FSession(session), FExceptID(exceptID)
{
    setObjectName(QStringLiteral("fmEditUser"));
    SetDialogSize(340, 190);

    auto *row = new QHBoxLayout;
    lblUserName = new QLabel(QStringLiteral("用户名:"), Panel2);
    lblUserName->setObjectName(QStringLiteral("lblUserName"));
    Edit1 = new QLineEdit(Panel2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(MaxUserNameLength);
    lblUserName->setBuddy(Edit1);
    row->addStretch(1);
    row->addWidget(lblUserName);
    row->addWidget(Edit1, 3);
    row->addStretch(1);
    WorkLayout()->addStretch(1);
    WorkLayout()->addLayout(row);
    WorkLayout()->addStretch(1);
    Edit1->setFocus();
}

QString TfmEditUser::UserName() const
{
    // Outer spaces are dropped: "  Tom " gives "Tom".
    return Edit1->text().trimmed();
}

// OK closes only when TUserManage::NameProblem finds nothing wrong with the untrimmed text,
// checked against every user except FExceptID. Otherwise its reason is shown and focus returns to
// the box. A database error during the check is shown, and the dialog stays open.
void TfmEditUser::btnOKClick()
{
    try {
        const QString problem = TUserManage::NameProblem(FSession, Edit1->text(), FExceptID);
        if (!problem.isEmpty()) {
            MsgHint(problem);
            Edit1->setFocus();
            return;
        }
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
        return;
    }
    accept();
}
