#pragma once
// The window "运动处方导出": a progress bar and "开始", which asks for the file and exports the
// students' prescriptions into an Excel workbook.

#include "core/ui/utEditBase.h"

#include <QVector>

#include <functional>

class TDM;

class QLabel;
class QProgressBar;

class TfmCFExport final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    explicit TfmCFExport(TDM &session, const QVector<int> &stuIDs, QWidget *parent = nullptr);

    QLabel *lbHint;
    QProgressBar *ProgressBar;
    // The save dialog's answer (empty: cancelled); tests replace it.
    std::function<QString(QWidget *)> ChooseFile;

protected:
    void btnOKClick() override;

private:
    QVector<int> FStuIDs;
};

// The main window's entry "导出学生运动处方", after its check of the right utChuf: the focused
// student's prescription, in the window, modal.
void RunCFExport(TDM &session, QWidget *parent, const QVector<int> &stuIDs);
