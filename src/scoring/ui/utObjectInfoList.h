#pragma once
// The read-only window of the item settings: every grade with the tested items of each sex and
// their weights, from the session cache.

#include "core/ui/utEditBase.h"

class TDM;

class QTreeWidget;

class TfmOjbectInfoList final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    // Columns of tlGroup.
    enum TColumn { Col_ClassID = 0, Col_ClassName, Col_Sex, Col_ObjectName, Col_Ratio };

    // Fills the tree from the grade dictionary and the cached settings. Database errors
    // propagate to the caller.
    TfmOjbectInfoList(TDM &session, QWidget *parent = nullptr);

    QTreeWidget *tlGroup() const { return FGroup; }

protected Q_SLOTS:
    // The window changes nothing: OK has no action (Cancel closes it, as in every dialog).
    void btnOKClick() override {}

private:
    void FillTree();

    QTreeWidget *FGroup = nullptr;
};
