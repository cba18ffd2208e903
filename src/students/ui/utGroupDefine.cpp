// The class management window "班级管理".
#include "utGroupDefine.h"

#include "core/ui/utGuardedRun.h"
#include "utGroupEdit.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "students/utGroupDefineCore.h"

#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// Column 0 holds the grade code and stays hidden. Class rows copy it from their grade row, so any
// row on its own gives the grade code for the TGroupDefine calls.
enum { ColClassID = 0, ColClassName = 1, ColGroupNo = 2, ColGroupName = 3 };
// Grade rows are grey in all four columns. Class rows are grey only in the grade-name column, so
// the grade band runs down the left side.
const QColor GradeGrey(0xE4, 0xE4, 0xE4);

// Grade rows are top-level items and class rows are their children. A null row gives false, so
// callers can pass currentItem() straight in, even when nothing is selected.
bool IsClassRow(const QTreeWidgetItem *row)
{
    return row && row->parent();
}
} // namespace

// The tree is not filled here. LoadTree runs on the first show.
TfmGroupDefine::TfmGroupDefine(TDM &session, QWidget *parent)
    : TfmEditBase(parent), FSession(session)
{
    setObjectName(QStringLiteral("TfmGroupDefine"));
    setWindowTitle(QStringLiteral("班级管理"));
    lblHint = new QLabel(QStringLiteral("1、班号全校范围内不允许重复，建议采用学年度+班级序列号方式建立。\n   例0901（09年入学一班）\n"
                                        "2、班级名称同年级不允许重复，建议采用一班、二班序号建立，\n   不要加年级信息。\n"
                                        "3、只有当班级内没有学生信息时，才允许修改或删除班级。"),
                         this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    AddToTopBand(lblHint);

    tlGroup = new QTreeWidget(this);
    tlGroup->setObjectName(QStringLiteral("tlGroup"));
    tlGroup->setColumnCount(4);
    tlGroup->setHeaderLabels({QStringLiteral("年级编码"), QStringLiteral("年级名称"), QStringLiteral("班级号"), QStringLiteral("班级名")});
    tlGroup->setColumnHidden(ColClassID, true);
    // Class texts are never edited in place; every change goes through the class dialog and the
    // core checks behind the buttons.
    tlGroup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Grid lines both ways; the chosen row stands out over the grey of the grade column and rows.
    tlGroup->setStyleSheet(QStringLiteral("QTreeWidget::item { border: 1px solid #d8d8d8; }"
                                          "QTreeWidget::item:selected { background-color: %1; color: black; }")
                               .arg(StyleSelection.name()));
    ApplyListStyle(tlGroup);

    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnAdd = button("btnAdd", QStringLiteral("增加"));
    btnEdit = button("btnEdit", QStringLiteral("修改"));
    btnDelete = button("btnDelete", QStringLiteral("删除"));
    btnExpand = button("btnExpand", QStringLiteral("展开"));
    btnCollapse = button("btnCollapse", QStringLiteral("折叠"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnAdd, btnEdit, btnDelete, btnExpand, btnCollapse})
        buttons->addWidget(b);
    buttons->addStretch();
    WorkLayout()->addWidget(tlGroup);
    WorkLayout()->addLayout(buttons);
    // Each add, edit and delete goes to TGroupDefine as soon as it is made, so there is nothing
    // left for OK to save. Only the renamed Cancel remains, to close the window.
    btnOK->hide();
    btnCancel->setText(QStringLiteral("关闭"));
    SetDialogSize(560, 560);

    // The enabled buttons follow the current row: Add for a grade row, Edit and Delete for a class
    // row.
    connect(tlGroup, &QTreeWidget::currentItemChanged, this, &TfmGroupDefine::UpdateButtons);
    ConnectGuarded(btnAdd, this, [this] { AddClick(); });
    ConnectGuarded(btnEdit, this, [this] { EditClick(); });
    ConnectGuarded(btnDelete, this, [this] { DeleteClick(); });
    connect(btnExpand, &QPushButton::clicked, tlGroup, &QTreeWidget::expandAll);
    connect(btnCollapse, &QPushButton::clicked, tlGroup, &QTreeWidget::collapseAll);
}

// FLoaded makes the tree load once, on the first show. Later shows of the same window keep what is
// on screen.
void TfmGroupDefine::showEvent(QShowEvent *event)
{
    if (!FLoaded) {
        FLoaded = true;
        LoadTree();
    }
    TfmEditBase::showEvent(event);
}

// The tree is rebuilt from scratch. If GradeTree throws, the failure is reported and the rest of
// the method still runs, so the buttons match whatever is left in the tree.
void TfmGroupDefine::LoadTree()
{
    tlGroup->clear();
    try {
        for (const TGradeClasses &grade : TGroupDefine::GradeTree(FSession)) {
            auto *row = new QTreeWidgetItem(tlGroup);
            row->setText(ColClassID, QString::number(grade.Class_ID));
            row->setText(ColClassName, grade.ClassName);
            for (int column = 0; column < 4; ++column)
                row->setBackground(column, GradeGrey);
            for (const TClassDef &klass : grade.Classes)
                AddClassRow(row, klass.GroupNo, klass.GroupName);
        }
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
    }
    tlGroup->expandAll();
    // Choosing the first grade row up front leaves Add enabled as soon as the window opens.
    if (tlGroup->topLevelItemCount() > 0)
        tlGroup->setCurrentItem(tlGroup->topLevelItem(0));
    UpdateButtons();
}

// The class row takes its grade code from its parent rather than a parameter, so parent and child
// can never disagree about the grade.
QTreeWidgetItem *TfmGroupDefine::AddClassRow(QTreeWidgetItem *gradeRow, const QString &groupNo, const QString &groupName)
{
    auto *row = new QTreeWidgetItem(gradeRow);
    row->setText(ColClassID, gradeRow->text(ColClassID));
    row->setBackground(ColClassName, GradeGrey);
    row->setText(ColGroupNo, groupNo);
    row->setText(ColGroupName, groupName);
    return row;
}

void TfmGroupDefine::UpdateButtons()
{
    const QTreeWidgetItem *row = tlGroup->currentItem();
    // With no current row, all three buttons are disabled. IsClassRow returns false for null, and
    // the `row &&` test keeps Add off as well.
    btnAdd->setEnabled(row && !IsClassRow(row));
    btnEdit->setEnabled(IsClassRow(row));
    btnDelete->setEnabled(IsClassRow(row));
}

// The two strings are both input and output. On Cancel they are left as they were and false is
// returned. On OK they receive the texts that TfmGroupEdit has already trimmed and checked.
bool TfmGroupDefine::AskClass(QString &groupNo, QString &groupName)
{
    TfmGroupEdit dialog(this);
    dialog.edtGroupNo->setText(groupNo);
    dialog.edtGroupName->setText(groupName);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    groupNo = dialog.edtGroupNo->text();
    groupName = dialog.edtGroupName->text();
    return true;
}

// The grade code comes from the hidden column with toInt. When the core refuses, the tree stays as
// it was. On success the new row becomes current, which raises currentItemChanged and moves the
// buttons to the class-row state.
void TfmGroupDefine::AddClick()
{
    QTreeWidgetItem *gradeRow = tlGroup->currentItem();
    if (!gradeRow || IsClassRow(gradeRow))
        return;
    QString groupNo, groupName;
    if (!AskClass(groupNo, groupName))
        return;
    try {
        const TClassRefusal refusal = TGroupDefine::AddClass(FSession, gradeRow->text(ColClassID).toInt(), groupNo, groupName);
        if (refusal != TClassRefusal::None) {
            MsgHint(RefusalMessage(refusal));
            return;
        }
        tlGroup->setCurrentItem(AddClassRow(gradeRow, groupNo, groupName));
        gradeRow->setExpanded(true);
    } catch (const EQuellaryError &e) {
        MsgHint(ClassSaveFailedMessage + QLatin1Char('\n') + ErrorReason(e));
    }
}

// The students check runs before the dialog opens, so the user is not asked to type changes that
// would then be refused. EditClass gets both the old and the new number and name, and the row
// shows the new texts only after a None refusal.
void TfmGroupDefine::EditClick()
{
    QTreeWidgetItem *row = tlGroup->currentItem();
    if (!IsClassRow(row))
        return;
    const int grade = row->text(ColClassID).toInt();
    const QString oldNo = row->text(ColGroupNo);
    const QString oldName = row->text(ColGroupName);
    try {
        if (TGroupDefine::ClassHasStudents(FSession, grade, oldNo)) {
            MsgHint(RefusalMessage(TClassRefusal::HasStudentsEdit));
            return;
        }
        QString groupNo = oldNo, groupName = oldName;
        if (!AskClass(groupNo, groupName))
            return;
        const TClassRefusal refusal = TGroupDefine::EditClass(FSession, grade, oldNo, oldName, groupNo, groupName);
        if (refusal != TClassRefusal::None) {
            MsgHint(RefusalMessage(refusal));
            return;
        }
        row->setText(ColGroupNo, groupNo);
        row->setText(ColGroupName, groupName);
    } catch (const EQuellaryError &e) {
        MsgHint(ClassSaveFailedMessage + QLatin1Char('\n') + ErrorReason(e));
    }
}

// The row is deleted only after DeleteClass returns None, so a refused or failed delete leaves it
// in place. UpdateButtons then re-reads whatever row is now current.
void TfmGroupDefine::DeleteClick()
{
    QTreeWidgetItem *row = tlGroup->currentItem();
    if (!IsClassRow(row))
        return;
    try {
        const TClassRefusal refusal = TGroupDefine::DeleteClass(FSession, row->text(ColClassID).toInt(), row->text(ColGroupNo));
        if (refusal != TClassRefusal::None) {
            MsgHint(RefusalMessage(refusal));
            return;
        }
        delete row;
        UpdateButtons();
    } catch (const EQuellaryError &e) {
        MsgHint(ClassSaveFailedMessage + QLatin1Char('\n') + ErrorReason(e));
    }
}

// The window is modal and lives on the stack, so it is destroyed when exec returns.
void RunGroupDefine(TDM &session, QWidget *parent)
{
    TfmGroupDefine window(session, parent);
    window.exec();
}
