#include "utObjectInfoList.h"

#include "ui_utObjectInfoList.h"

#include "core/utPubFunction.h"
#include "scoring/utObjInfoClass.h"

#include <QPushButton>
#include <QTreeWidget>

TfmOjbectInfoList::TfmOjbectInfoList(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TfmOjbectInfoList>())
{
    ui->setupUi(this);
    ui->tlGroup->setColumnHidden(Col_ClassID, true);
    // Grid lines both ways; no lines between the nodes of the tree.
    ui->tlGroup->setStyleSheet(QStringLiteral(
        "QTreeWidget::item { border-right: 1px solid #d4d4d4; border-bottom: 1px solid #d4d4d4; }"));
    // The window changes nothing: OK has no action, Cancel closes it.
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FillTree();
}

TfmOjbectInfoList::~TfmOjbectInfoList() = default;

QTreeWidget *TfmOjbectInfoList::tlGroup() const
{
    return ui->tlGroup;
}

void TfmOjbectInfoList::FillTree()
{
    QTreeWidget *tree = ui->tlGroup;
    tree->clear();
    for (const TGradeObjInfos &grade : GradeObjInfoTree()) {
        auto *node = new QTreeWidgetItem(tree);
        node->setText(Col_ClassID, QString::number(grade.Class_ID));
        node->setText(Col_ClassName, grade.ClassName);
        for (const TObjInfo &setting : grade.Settings) {
            auto *child = new QTreeWidgetItem(node);
            child->setText(Col_ClassID, QString::number(setting.Class_ID));
            child->setText(Col_ClassName, QString());
            child->setText(Col_Sex, setting.Sex);
            child->setText(Col_ObjectName, setting.ObjectName);
            // The weight as stored (0.15), not multiplied by 100.
            child->setText(Col_Ratio, NumberText(setting.ObjectRatio));
        }
    }
    tree->expandAll();
}
