#pragma once
// The read-only window of the item settings: every grade with the tested items of each sex and
// their weights, from the session cache.

#include <QDialog>

#include <memory>

namespace Ui {
class TfmOjbectInfoList;
}
class QTreeWidget;

class TfmOjbectInfoList final : public QDialog {
    Q_OBJECT

public:
    // Columns of tlGroup.
    enum TColumn { Col_ClassID = 0, Col_ClassName, Col_Sex, Col_ObjectName, Col_Ratio };

    // Fills the tree from the grade dictionary and the cached settings. Database errors
    // propagate to the caller.
    explicit TfmOjbectInfoList(QWidget *parent = nullptr);
    ~TfmOjbectInfoList() override;

    QTreeWidget *tlGroup() const;

private:
    void FillTree();

    std::unique_ptr<Ui::TfmOjbectInfoList> ui;
};
