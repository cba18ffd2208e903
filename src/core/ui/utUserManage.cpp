// The user manager.
#include "utUserManage.h"

#include "utGuardedRun.h"
#include "utChangePWD.h"
#include "utEditUser.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "core/utUserManageCore.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString HintText = QStringLiteral(
    "1、管理员用户不能删除。密码也需记牢，丢失无法找回。\n2、非管理员用户的用户名不允许相同。\n"
    "3、删除用户时需先取消其班级管理权限。\n4、管理员可以在不知道其它用户密码情况下修改其密码。\n"
    "5、新建立的用户不建议修改其固定的功能权限。");

// Shared setup for the three lists: flat rows and fixed header sections. The callers set each
// item's check state.
QTreeWidget *CheckList(const QString &name, const QStringList &headers, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setColumnCount(headers.size());
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(false);
    list->header()->setSectionsMovable(false);
    return list;
}

QPushButton *Button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumSize(75, 25);
    return button;
}

// A check list whose boxes the user can or cannot change.
void SetChecksReadOnly(QTreeWidget *list, bool readOnly)
{
    // Changes only the ItemIsUserCheckable flag and keeps the check state. A read-only list
    // therefore still shows which rights are ticked.
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = list->topLevelItem(row);
        item->setFlags(readOnly ? (item->flags() & ~Qt::ItemIsUserCheckable) : (item->flags() | Qt::ItemIsUserCheckable));
    }
}

void SetAllChecked(QTreeWidget *list, bool checked)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        list->topLevelItem(row)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Runs a handler's work; a failure is shown to the user.
void Guarded(const std::function<void()> &work)
{
    // Only EQuellaryError is caught and shown. Any other exception passes on to the caller.
    try {
        work();
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
    }
}

} // namespace

// Builds the three pages, then fills them inside Guarded, so a failing query shows a message and
// the window still opens with whatever was filled. The button state is set before any signal is
// connected, so this setup runs no handler.
TfmUserManage::TfmUserManage(TDM &session, QWidget *parent)
    : TfmEditBase(parent), FSession(session)
{
    setObjectName(QStringLiteral("fmUserManage"));
    setWindowTitle(QStringLiteral("用户管理"));
    SetDialogSize(542, 396);

    lbHint = new QLabel(HintText, Panel1);
    lbHint->setObjectName(QStringLiteral("lbHint"));
    lbHint->setContentsMargins(12, 2, 12, 2);
    lbHint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font = lbHint->font();
    // Makes the hint 90 % of the font size, but never below 7 points. A 9-point font becomes 8.1
    // points; 7.5 points becomes 7.
    font.setPointSizeF(qMax(7.0, font.pointSizeF() * 0.9));
    lbHint->setFont(font);
    lbHint->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    AddToTopBand(lbHint);

    PageControl = new QTabWidget(Panel2);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    WorkLayout()->addWidget(PageControl);

    // "用户": the users and their buttons.
    auto *pageUser = new QWidget(PageControl);
    pageUser->setObjectName(QStringLiteral("TabUser"));
    UserList = CheckList(QStringLiteral("UserList"), {QStringLiteral("用户名")}, pageUser);
    btnAdd = Button(QStringLiteral("btnAdd"), QStringLiteral("增加"), pageUser);
    btnEdit = Button(QStringLiteral("btnEdit"), QStringLiteral("修改"), pageUser);
    btnDelete = Button(QStringLiteral("btnDelete"), QStringLiteral("删除"), pageUser);
    btnPWD = Button(QStringLiteral("btnPWD"), QStringLiteral("修改口令"), pageUser);
    // The rename button is hidden, but it is still built, its enabled state is kept by
    // SetButtonState, and its handler is connected.
    btnEdit->setVisible(false);
    auto *userButtons = new QVBoxLayout;
    for (QPushButton *button : {btnAdd, btnEdit, btnDelete, btnPWD})
        userButtons->addWidget(button);
    userButtons->addStretch(1);
    auto *userLayout = new QHBoxLayout(pageUser);
    userLayout->addWidget(UserList, 1);
    userLayout->addLayout(userButtons);
    PageControl->addTab(pageUser, QStringLiteral("用户"));

    // "用户功能权限".
    auto *pageFunc = new QWidget(PageControl);
    pageFunc->setObjectName(QStringLiteral("TabFunc"));
    tlFunc = CheckList(QStringLiteral("tlFunc"), {QString(), QStringLiteral("功能名称"), QStringLiteral("功能编码")}, pageFunc);
    // The hidden code column is the value that loaded and saved rights are compared with.
    tlFunc->setColumnHidden(Col_FuncCode, true);
    tlFunc->setColumnWidth(Col_FuncChecked, 40);
    btnFuncSave = Button(QStringLiteral("btnFuncSave"), QStringLiteral("保存"), pageFunc);
    auto *funcLayout = new QHBoxLayout(pageFunc);
    funcLayout->addWidget(tlFunc, 1);
    auto *funcButtons = new QVBoxLayout;
    funcButtons->addWidget(btnFuncSave);
    funcButtons->addStretch(1);
    funcLayout->addLayout(funcButtons);
    PageControl->addTab(pageFunc, QStringLiteral("用户功能权限"));

    // "用户班级权限".
    auto *pageGroup = new QWidget(PageControl);
    pageGroup->setObjectName(QStringLiteral("TabGroup"));
    tlGroup = CheckList(QStringLiteral("tlGroup"),
                        {QString(), QStringLiteral("年级"), QStringLiteral("班级名称"), QStringLiteral("年级ID"), QStringLiteral("班级编号")},
                        pageGroup);
    // The class ID and group number stay hidden. LoadGroupRights and btnGroupSaveClick read them
    // back to build each row's TGroupKey.
    tlGroup->setColumnHidden(Col_GroupClassID, true);
    tlGroup->setColumnHidden(Col_GroupNo, true);
    tlGroup->setColumnWidth(Col_GroupChecked, 40);
    tlGroup->setColumnWidth(Col_GroupClassName, 140);
    btnGroupSave = Button(QStringLiteral("btnGroupSave"), QStringLiteral("保存"), pageGroup);
    auto *groupLayout = new QHBoxLayout(pageGroup);
    groupLayout->addWidget(tlGroup, 1);
    auto *groupButtons = new QVBoxLayout;
    groupButtons->addWidget(btnGroupSave);
    groupButtons->addStretch(1);
    groupLayout->addLayout(groupButtons);
    PageControl->addTab(pageGroup, QStringLiteral("用户班级权限"));

    // The window changes data only through its own buttons, so OK is hidden and Cancel becomes
    // "关闭".
    btnOK->setVisible(false);
    btnCancel->setText(QStringLiteral("关闭"));
    for (QTreeWidget *list : {UserList, tlFunc, tlGroup})
        ApplyListStyle(list);

    Guarded([this]() {
        FillUsers();
        FillFunctions();
        FillGroups();
    });
    // A closed year's rights are shown, not changed.
    if (!FSession.IsCurrentYear()) {
        SetChecksReadOnly(tlFunc, true);
        SetChecksReadOnly(tlGroup, true);
        btnFuncSave->setEnabled(false);
        btnGroupSave->setEnabled(false);
    }
    // PageChanged is connected only later, so selecting the user page here loads no rights.
    PageControl->setCurrentIndex(0);
    SetButtonState();
    UserFocusChanged();

    // The rights pages load when their tab is selected, not when the focused user changes.
    // Changing user updates only the buttons.
    connect(UserList, &QTreeWidget::currentItemChanged, this, &TfmUserManage::UserFocusChanged);
    connect(PageControl, &QTabWidget::currentChanged, this, &TfmUserManage::PageChanged);
    ConnectGuarded(btnAdd, this, [this] { btnAddClick(); });
    ConnectGuarded(btnEdit, this, [this] { btnEditClick(); });
    ConnectGuarded(btnDelete, this, [this] { btnDeleteClick(); });
    ConnectGuarded(btnPWD, this, [this] { btnPWDClick(); });
    ConnectGuarded(btnFuncSave, this, [this] { btnFuncSaveClick(); });
    ConnectGuarded(btnGroupSave, this, [this] { btnGroupSaveClick(); });
}

// Modal; the window lives only for this call.
void TfmUserManage::Execute(TDM &session, QWidget *parent)
{
    TfmUserManage window(session, parent);
    window.exec();
}

int TfmUserManage::FocusedUserID() const
{
    const QTreeWidgetItem *item = UserList->currentItem();
    // Reads the ID stored by AddUserRow. LoadFuncRights and LoadGroupRights treat ID 0 as the
    // administrator.
    return item ? item->data(Col_UserName, Qt::UserRole).toInt() : -1;
}

// The user's ID travels on the item under UserRole; the visible text is only the name.
QTreeWidgetItem *TfmUserManage::AddUserRow(int userID, const QString &userName)
{
    auto *item = new QTreeWidgetItem(UserList, QStringList{userName});
    item->setData(Col_UserName, Qt::UserRole, userID);
    return item;
}

// Focuses and selects the first user, so the rights pages have a user to show when first opened.
void TfmUserManage::FillUsers()
{
    UserList->clear();
    for (const TUserRow &user : TUserManage::Users(FSession))
        AddUserRow(user.UserID, user.UserName);
    if (UserList->topLevelItemCount() > 0) {
        UserList->setCurrentItem(UserList->topLevelItem(0));
        UserList->topLevelItem(0)->setSelected(true);
    }
}

void TfmUserManage::FillFunctions()
{
    tlFunc->clear();
    for (const TFuncDef &function : FunctionList()) {
        // Codes are stored upper-cased. LoadFuncRights compares saved codes with them exactly,
        // while btnAddClick compares default codes without regard to case.
        auto *item = new QTreeWidgetItem(tlFunc, QStringList{QString(), function.Name, function.Code.toUpper()});
        item->setCheckState(Col_FuncChecked, Qt::Unchecked);
    }
}

void TfmUserManage::FillGroups()
{
    tlGroup->clear();
    // Lists the classes of the viewing year. The class ID is kept as text and parsed back to an
    // int when a TGroupKey is built.
    for (const TGroupRow &group : TUserManage::Groups(FSession, FSession.ViewYear)) {
        auto *item = new QTreeWidgetItem(tlGroup, QStringList{QString(), group.ClassName, group.GroupName,
                                                              QString::number(group.ClassID), group.GroupNo});
        item->setCheckState(Col_GroupChecked, Qt::Unchecked);
    }
}

// Rename and delete need a focused row. Any session whose UserID is not 0 then loses add, delete
// and both saves, whatever is focused. For example, user 3 keeps at most the password button.
void TfmUserManage::SetButtonState()
{
    const bool focused = UserList->currentItem() != nullptr;
    btnEdit->setEnabled(focused);
    btnDelete->setEnabled(focused);
    if (FSession.UserID != 0) {
        btnAdd->setEnabled(false);
        btnDelete->setEnabled(false);
        btnFuncSave->setEnabled(false);
        btnGroupSave->setEnabled(false);
    }
}

// The password button needs a focused user that MayChangePassword allows for this session. Then
// the other buttons are recomputed.
void TfmUserManage::UserFocusChanged()
{
    const int userID = FocusedUserID();
    btnPWD->setEnabled(userID >= 0 && TUserManage::MayChangePassword(FSession, userID));
    SetButtonState();
}

// Page 1 is the function rights and page 2 the class rights; the user page loads nothing.
void TfmUserManage::PageChanged(int page)
{
    Guarded([this, page]() {
        if (page == 1)
            LoadFuncRights();
        else if (page == 2)
            LoadGroupRights();
    });
}

// Every box is first set to the administrator flag. For ID 0 all boxes are ticked and locked, and
// save is disabled. For another user all boxes start cleared and checkable, and save is enabled
// only when the session is user 0. With no focused user (-1) the boxes stay cleared.
void TfmUserManage::LoadFuncRights()
{
    const int userID = FocusedUserID();
    const bool administrator = userID == 0;
    SetAllChecked(tlFunc, administrator);
    SetChecksReadOnly(tlFunc, administrator);
    btnFuncSave->setEnabled(!administrator && FSession.UserID == 0);
    if (administrator || userID < 0)
        return;
    const QStringList codes = TUserManage::FuncRights(FSession, userID, FSession.ViewYear);
    // A user without saved codes keeps every box cleared.
    if (codes.isEmpty())
        return;
    for (int row = 0; row < tlFunc->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = tlFunc->topLevelItem(row);
        item->setCheckState(Col_FuncChecked, codes.contains(item->text(Col_FuncCode)) ? Qt::Checked : Qt::Unchecked);
    }
}

void TfmUserManage::LoadGroupRights()
{
    const int userID = FocusedUserID();
    const bool administrator = userID == 0;
    SetAllChecked(tlGroup, administrator);
    SetChecksReadOnly(tlGroup, administrator);
    btnGroupSave->setEnabled(!administrator && FSession.UserID == 0);
    if (administrator || userID < 0)
        return;
    // Only rows whose key is in the saved rights get ticked; the others stay cleared from
    // SetAllChecked. Example: a row with class ID text "3" and number "02" matches TGroupKey{3,
    // "02"}.
    const QVector<TGroupKey> rights = TUserManage::GroupRights(FSession, userID, FSession.ViewYear);
    for (int row = 0; row < tlGroup->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = tlGroup->topLevelItem(row);
        const TGroupKey key{item->text(Col_GroupClassID).toInt(), item->text(Col_GroupNo)};
        if (rights.contains(key))
            item->setCheckState(Col_GroupChecked, Qt::Checked);
    }
}

// Adding needs a focused row, so an empty list allows no add. The dialog gets -1 as the ID of a
// user that does not yet exist.
void TfmUserManage::btnAddClick()
{
    if (!UserList->currentItem())
        return;
    TfmEditUser dialog(FSession, -1, this);
    dialog.setWindowTitle(QStringLiteral("新增用户"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    Guarded([this, &dialog]() {
        const QString name = dialog.UserName();
        // The new row is appended with the returned ID and focused. The default functions are then
        // ticked in tlFunc, but only on screen; nothing is stored until 保存 is pressed.
        const int userID = TUserManage::AddUser(FSession, name);
        QTreeWidgetItem *item = AddUserRow(userID, name);
        UserList->setCurrentItem(item);
        item->setSelected(true);
        const QStringList defaults = DefaultFunctionCodes();
        for (int row = 0; row < tlFunc->topLevelItemCount(); ++row) {
            QTreeWidgetItem *function = tlFunc->topLevelItem(row);
            const bool isDefault = defaults.contains(function->text(Col_FuncCode), Qt::CaseInsensitive);
            function->setCheckState(Col_FuncChecked, isDefault ? Qt::Checked : Qt::Unchecked);
        }
        MsgHint(NewUserPasswordMessage);
    });
    SetButtonState();
}

// RenameProblem is checked before the dialog opens. The list row is renamed only after RenameUser
// returns without throwing.
void TfmUserManage::btnEditClick()
{
    QTreeWidgetItem *item = UserList->currentItem();
    if (!item)
        return;
    const int userID = FocusedUserID();
    const QString problem = TUserManage::RenameProblem(userID);
    if (!problem.isEmpty()) {
        MsgHint(problem);
        return;
    }
    TfmEditUser dialog(FSession, userID, this);
    dialog.setWindowTitle(QStringLiteral("修改用户"));
    dialog.Edit1->setText(item->text(Col_UserName));
    if (dialog.exec() != QDialog::Accepted)
        return;
    Guarded([&]() {
        TUserManage::RenameUser(FSession, userID, dialog.UserName());
        item->setText(Col_UserName, dialog.UserName());
    });
    SetButtonState();
}

// DeleteProblem is checked first, then the user confirms. Deleting the item removes it from the
// list, and the tree moves the current row.
void TfmUserManage::btnDeleteClick()
{
    QTreeWidgetItem *item = UserList->currentItem();
    if (!item)
        return;
    const int userID = FocusedUserID();
    Guarded([&]() {
        const QString problem = TUserManage::DeleteProblem(FSession, userID);
        if (!problem.isEmpty()) {
            MsgHint(problem);
            return;
        }
        if (!MsgQuestion(QStringLiteral("是否确定删除用户?")))
            return;
        TUserManage::DeleteUser(FSession, userID);
        delete item;
    });
    // Refreshes the password and other buttons for whichever row is now current.
    UserFocusChanged();
}

void TfmUserManage::btnPWDClick()
{
    const QTreeWidgetItem *item = UserList->currentItem();
    if (!item)
        return;
    // Passes the focused user's ID and the name shown in its row.
    TfmChangePWD::Execute(FSession, FocusedUserID(), item->text(Col_UserName), this);
    SetButtonState();
}

// Saves the codes in the hidden column of every ticked row. A failure while saving shows the
// generic SaveFailedMessage instead of the error's own text. A failure in FuncRightsProblem
// reaches Guarded and MsgFailure.
void TfmUserManage::btnFuncSaveClick()
{
    const int userID = FocusedUserID();
    if (userID < 0)
        return;
    Guarded([&]() {
        const QString problem = TUserManage::FuncRightsProblem(FSession, userID);
        if (!problem.isEmpty()) {
            MsgHint(problem);
            return;
        }
        QStringList codes;
        for (int row = 0; row < tlFunc->topLevelItemCount(); ++row)
            if (tlFunc->topLevelItem(row)->checkState(Col_FuncChecked) == Qt::Checked)
                codes.append(tlFunc->topLevelItem(row)->text(Col_FuncCode));
        try {
            TUserManage::SaveFuncRights(FSession, userID, codes);
        } catch (const EQuellaryError &) {
            MsgHint(SaveFailedMessage);
            return;
        }
        MsgHint(SaveSucceededMessage);
    });
}

// Saves the class-ID and group-number key of every ticked row. Failures are handled the same way
// as in btnFuncSaveClick.
void TfmUserManage::btnGroupSaveClick()
{
    const int userID = FocusedUserID();
    if (userID < 0)
        return;
    Guarded([&]() {
        const QString problem = TUserManage::GroupRightsProblem(FSession, userID);
        if (!problem.isEmpty()) {
            MsgHint(problem);
            return;
        }
        QVector<TGroupKey> groups;
        for (int row = 0; row < tlGroup->topLevelItemCount(); ++row) {
            const QTreeWidgetItem *item = tlGroup->topLevelItem(row);
            if (item->checkState(Col_GroupChecked) == Qt::Checked)
                groups.append({item->text(Col_GroupClassID).toInt(), item->text(Col_GroupNo)});
        }
        try {
            TUserManage::SaveGroupRights(FSession, userID, groups);
        } catch (const EQuellaryError &) {
            MsgHint(SaveFailedMessage);
            return;
        }
        MsgHint(SaveSucceededMessage);
    });
}
