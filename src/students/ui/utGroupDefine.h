#pragma once
// The class management window "班级管理": every grade with its classes of the current year; adding,
// editing and deleting classes.

#include "core/ui/utEditBase.h"

#include <functional>

class TDM;

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class TfmGroupDefine final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    TfmGroupDefine(TDM &session, QWidget *parent = nullptr);

    QLabel *lblHint;
    QTreeWidget *tlGroup;
    QPushButton *btnAdd;
    QPushButton *btnEdit;
    QPushButton *btnDelete;
    QPushButton *btnExpand;   // 展开
    QPushButton *btnCollapse;   // 折叠

protected:
    void showEvent(QShowEvent *event) override;

private:
    void LoadTree();
    void UpdateButtons();
    void AddClick();
    void EditClick();
    void DeleteClick();
    // The class dialog with the texts given; true with the texts entered on OK.
    bool AskClass(QString &groupNo, QString &groupName);
    QTreeWidgetItem *AddClassRow(QTreeWidgetItem *gradeRow, const QString &groupNo, const QString &groupName);

    bool FLoaded = false;
};

// The main window's entry "班级管理" (the right is checked by the caller). The main window
// rebuilds its tree afterwards.
void RunGroupDefine(TDM &session, QWidget *parent);
