#pragma once
// The Excel import's question about a student whose number is already stored: overwrite or
// keep this one, or every one that follows.

#include <QDialog>

class QLabel;
class QPushButton;

class TfmDialog final : public QDialog {
    Q_OBJECT

public:
    // The modal results of the four buttons.
    enum TResult { mrOverwrite = 6, mrSkip = 7, mrSkipAll = 9, mrOverwriteAll = 10 };

    explicit TfmDialog(const QString &stuNo, QWidget *parent = nullptr);

    // Shows the dialog modally and returns the import's choice (TExistingChoice): "忽略" also
    // when the dialog was closed without a button.
    static int Execute(const QString &stuNo, QWidget *parent = nullptr);
    // The choice of a modal result.
    static int ChoiceOf(int modalResult);

private:
    QLabel *lbStuNo;
    QPushButton *btnOverwrite;
    QPushButton *btnSkip;
    QPushButton *btnOverwriteAll;
    QPushButton *btnSkipAll;
};
