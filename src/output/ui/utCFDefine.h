#pragma once
// The window "处方定义": the prescription texts of Sys_CFDefine in a grid, the fields of the
// current row in edits below it, and a navigator that moves, inserts, deletes, posts, cancels
// and refreshes. Moving to another row posts the current row's changes first.

#include "output/utStuCFInfo.h"

#include <QDialog>
#include <QVector>

class TDM;

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TfmCFDefine final : public QDialog {
    Q_OBJECT

    TDM &FSession;

public:
    TfmCFDefine(TDM &session, QWidget *parent = nullptr);

    QTableWidget *PrescriptionGrid;
    QLineEdit *edtCFType, *edtResultCode, *edtCFLevel, *edtClassList, *edtSex;
    QPlainTextEdit *edtCFText;
    QPushButton *btnFirst, *btnPrior, *btnNext, *btnLast, *btnInsert, *btnDelete, *btnPost, *btnCancel, *btnRefresh;

    // The row the edits show; -1 when there is none.
    int CurrentRow() const { return FCurrent; }
    // Whether the edits hold changes not yet posted (or a new row).
    bool Modified() const { return FModified || FInserting; }

    // The navigator's actions. Post and MoveTo return false when the row could not be stored
    // (a message was shown and the row stays current).
    bool Post();
    void Cancel();
    bool MoveTo(int row);
    void Insert();
    void Delete();
    void Refresh();

private:
    void Reload(const QVariant &keepID);
    void FillGridRow(int row);
    void ShowCurrent();
    void UpdateButtons();
    void GridRowChanged(int row);

    QVector<TCFDefineRow> FRows;
    int FCurrent = -1;
    bool FModified = false;
    bool FInserting = false;
    bool FShowing = false;
};

// Opens the window, modal.
void RunCFDefine(TDM &session, QWidget *parent);
