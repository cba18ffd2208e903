#pragma once
// "学年度升级": the school-year rollover with its log and progress bar.

#include "core/ui/utEditBase.h"

class TDM;

class QLabel;
class QPlainTextEdit;
class QProgressBar;

class TfmStuToHIS final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    TfmStuToHIS(TDM &session, QWidget *parent = nullptr);

    QLabel *lblHint;
    QPlainTextEdit *Memo;
    QProgressBar *ProgressBar;

protected:
    void btnOKClick() override;
};

// The main window's entry "学年度升级" (the right is checked by the caller). True when the year
// moved: the main window then shows RolloverDoneMessage and ends the program.
bool RunRollover(TDM &session, QWidget *parent);
