#pragma once
// The user manager: the users, the function rights and the class rights of the viewing year.
// The administrator adds and deletes users and saves rights; every user may change his own
// password here (the administrator anyone's).

#include "utEditBase.h"

class TDM;

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TfmUserManage final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    TfmUserManage(TDM &session, QWidget *parent = nullptr);

    // Opens the manager modally (the caller has checked the right "utUser").
    static void Execute(TDM &session, QWidget *parent = nullptr);

    // Columns of the lists.
    enum { Col_UserName = 0 };
    enum { Col_FuncChecked = 0, Col_FuncName, Col_FuncCode };
    enum { Col_GroupChecked = 0, Col_GroupClassName, Col_GroupName, Col_GroupClassID, Col_GroupNo };

    QLabel *lbHint = nullptr;
    QTabWidget *PageControl = nullptr;
    QTreeWidget *UserList = nullptr;
    QTreeWidget *tlFunc = nullptr;
    QTreeWidget *tlGroup = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnPWD = nullptr;
    QPushButton *btnFuncSave = nullptr;
    QPushButton *btnGroupSave = nullptr;

    // The focused user's ID; -1 without a focused row.
    int FocusedUserID() const;

private:
    void FillUsers();
    void FillFunctions();
    void FillGroups();
    void SetButtonState();
    void UserFocusChanged();
    void PageChanged(int page);
    void LoadFuncRights();
    void LoadGroupRights();

    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnPWDClick();
    void btnFuncSaveClick();
    void btnGroupSaveClick();

    QTreeWidgetItem *AddUserRow(int userID, const QString &userName);
};
