#pragma once
// The advanced search window "高级查询": two pages whose choices become one statement finding
// students of a year; the main window runs it and lists the students found.

#include "core/ui/utEditBase.h"
#include "output/utSearchCon.h"

class TDM;

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class TDropList;

class TfmSearchCon final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    TfmSearchCon(TDM &session, QWidget *parent = nullptr);

    // The statement built on OK; empty otherwise.
    const TSearchStatement &Statement() const { return FStatement; }

    QTabWidget *PageControl;
    QComboBox *cbxCurYear, *cbxYear3;
    TDropList *cbxClassName, *cbxGroupName, *cbxObject, *cbxClassName3, *cbxGroupName3, *cbxObject3;
    QRadioButton *rbObjectLevel, *rbIsObjectData, *rbIsResultData;
    QComboBox *cbxObjectLevel, *cbxIsObjectData, *cbxIsResultData;
    QLineEdit *edtTotal3_1, *edtTotal3_2, *edtNum3_1, *edtNum3_2;

protected:
    void btnOKClick() override;

private:
    void FillGrades(TDropList *list, int year);
    void FillClasses(TDropList *classes, QComboBox *grade, int year);
    void FillItems(TDropList *items, QComboBox *grade);
    void FillLevels();
    void ConditionClick();
    int GradeOf(QComboBox *grade) const;

    TSearchStatement FStatement;
};

// The main window's button "高级查询": the window, modal; the statement to run, empty when the
// user cancelled.
TSearchStatement RunAdvancedSearch(TDM &session, QWidget *parent);
