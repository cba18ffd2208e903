#pragma once
// The class dialog "班级": a class number and a class name.

#include "core/ui/utEditBase.h"

class QLineEdit;

class TfmGroupEdit final : public TfmEditBase {
    Q_OBJECT

public:
    explicit TfmGroupEdit(QWidget *parent = nullptr);

    QLineEdit *edtGroupNo;
    QLineEdit *edtGroupName;

protected:
    // Trims both texts in place; closes with OK when they pass the class dialog's check.
    void btnOKClick() override;
};
