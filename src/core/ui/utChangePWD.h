#pragma once
// The password dialog: a user's new password, given twice, and the old one unless the
// administrator sets another user's password.

#include "utEditBase.h"

class TDM;

class QLabel;
class QLineEdit;

class TfmChangePWD final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    TfmChangePWD(TDM &session, int userID, const QString &userName, QWidget *parent = nullptr);

    // Shows the dialog for the user; after a change "口令修改成功。". True when changed.
    static bool Execute(TDM &session, int userID, const QString &userName, QWidget *parent = nullptr);

    QLineEdit *edtUserName = nullptr;
    QLineEdit *edtOld = nullptr;
    QLineEdit *edtNEw1 = nullptr;
    QLineEdit *edtNew2 = nullptr;

protected Q_SLOTS:
    void btnOKClick() override;

private:
    int FUserID;
};

// After a login: when the logged-in user still has no password and may change it ("utPassword"),
// asks "当前用户口令为空，请及时修改口令。 是否现在修改口令？" and on Yes opens the password dialog.
// The main window calls it once it is shown. True when the password was changed.
bool AskForPasswordChange(TDM &session, QWidget *parent = nullptr);
