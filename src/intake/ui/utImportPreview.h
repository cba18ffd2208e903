#pragma once
// The import preview "导入预览": before anything is stored, how the columns of the workbook were
// matched (heading -> field, changeable), how many students are new, existing and refused, and
// every refused cell with its row and column. "导入" is offered when nothing was refused.

#include "core/ui/utEditBase.h"
#include "intake/utStuImport.h"

class TDM;

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

class TfmImportPreview final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    // Reads and checks the file of params (a dry run) and shows the outcome.
    explicit TfmImportPreview(TDM &session, const TImportParams &params, QWidget *parent = nullptr);

    // The parameters with the matches the user set; valid after the window closed with OK.
    const TImportParams &Params() const { return FParams; }

    QLabel *lbSummary;
    QTableWidget *tbColumns;
    QListWidget *lstRefused;
    QPushButton *btnRecheck;

private:
    void Recheck();
    void ShowOutcome(const TImportOutcome &outcome);
    // The matches of the column table as the import's hand-set matches.
    void TakeMatches();

    TImportParams FParams;
};
