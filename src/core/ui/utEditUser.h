#pragma once
// The user name dialog of the user manager: one name box; OK only with a name no other user has.

#include "utEditBase.h"

class TDM;

class QLabel;
class QLineEdit;

class TfmEditUser final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    // exceptID: the user whose name is edited, -1 for a new user. The caller sets the caption.
    explicit TfmEditUser(TDM &session, int exceptID = -1, QWidget *parent = nullptr);

    QString UserName() const;

    QLabel *lblUserName = nullptr;
    QLineEdit *Edit1 = nullptr;

protected Q_SLOTS:
    void btnOKClick() override;

private:
    int FExceptID;
};
