#pragma once
// The print settings window "打印设置": blank paper or pre-printed form, what the form receives,
// and the graduation result; stored in Sys_Param.

#include "core/ui/utEditBase.h"

class TDM;

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TfmPrintSetup final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    TfmPrintSetup(TDM &session, QWidget *parent = nullptr);

    QRadioButton *rbAll, *rbData;
    QCheckBox *chbBaseInfo, *chbGrade, *chbOver;
    QLabel *lbPrintCode;
    QLineEdit *edtPrintCode;

protected:
    void btnOKClick() override;
    void showEvent(QShowEvent *event) override;

private:
    void ModeClick();
};

// The main window's entry "打印设置" (no rights check): the window, modal.
void RunPrintSetup(TDM &session, QWidget *parent);
