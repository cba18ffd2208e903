// The read-only window of the item settings.
#include "utObjectInfoList.h"

#include "core/utDM.h"

#include "core/utPubFunction.h"
#include "core/utObjInfoClass.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

TfmOjbectInfoList::TfmOjbectInfoList(TDM &session, QWidget *parent)
    : TfmEditBase(parent), FSession(session)
{
    setWindowTitle(QStringLiteral("测试项目管理"));
    FGroup = new QTreeWidget(Panel2);
    FGroup->setObjectName(QStringLiteral("tlGroup"));
    FGroup->setColumnCount(5);
    FGroup->setHeaderLabels({QStringLiteral("年级编码"), QStringLiteral("年级名称"), QStringLiteral("性别"),
                             QStringLiteral("项目名称"), QStringLiteral("权重(%)")});
    // The grade code column is hidden, yet each node, grade or setting, still carries its code as
    // text in it.
    FGroup->setColumnHidden(Col_ClassID, true);
    FGroup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ApplyListStyle(FGroup);
    // Grid lines both ways; no lines between the nodes of the tree.
    FGroup->setStyleSheet(FGroup->styleSheet()
                          + QStringLiteral("QTreeWidget::item { border-right: 1px solid #d4d4d4; border-bottom: 1px solid #d4d4d4; }"));
    WorkLayout()->addWidget(FGroup);
    SetDialogSize(560, 520);
    FillTree();
}

void TfmOjbectInfoList::FillTree()
{
    FGroup->clear();
    // One top-level node for each grade with its settings as children; a grade with no settings
    // still appears, childless.
    for (const TGradeObjInfos &grade : GradeObjInfoTree(FSession)) {
        auto *node = new QTreeWidgetItem(FGroup);
        node->setText(Col_ClassID, QString::number(grade.Class_ID));
        node->setText(Col_ClassName, grade.ClassName);
        for (const TObjInfo &setting : grade.Settings) {
            auto *child = new QTreeWidgetItem(node);
            child->setText(Col_ClassID, QString::number(setting.Class_ID));
            // Child rows leave the grade name empty, so it appears only once, on the parent.
            child->setText(Col_ClassName, QString());
            child->setText(Col_Sex, setting.Sex);
            child->setText(Col_ObjectName, setting.ObjectName);
            // The weight as stored (0.15), not multiplied by 100.
            child->setText(Col_Ratio, NumberText(setting.ObjectRatio));
        }
    }
    // Every grade is opened at once, since the tree is only for reading.
    FGroup->expandAll();
}
