#pragma once
// The edit window of one test environment record: grade, class and item from lists, teacher,
// date, place, equipment and kind; OK checks the fields one at a time and saves.

#include "core/ui/utEditBase.h"
#include "intake/utObjEnvirClass.h"

class TDM;

class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;

class TfmEnvirEdit final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    // A new record gets the ID given; an existing one is loaded by it.
    TfmEnvirEdit(TDM &session, const QString &id, bool isNew, QWidget *parent = nullptr);

    // The record as saved (after OK).
    const TObjEnvir &Record() const { return FRecord; }

    QComboBox *cbxClassName = nullptr;
    QComboBox *cbxObjectName = nullptr;
    QComboBox *cbxGroupName = nullptr;
    QLineEdit *edtGroupNo = nullptr;
    QLineEdit *edtTestTeacher = nullptr;
    QDateEdit *edtTestDate = nullptr;
    QLineEdit *edtTestAddress = nullptr;
    QLineEdit *edtTestMachine = nullptr;
    QRadioButton *rbTestKind1 = nullptr;
    QRadioButton *rbTestKind2 = nullptr;

protected Q_SLOTS:
    void btnOKClick() override;

private:
    void GradeChanged();
    void ClassChanged();
    int ChosenGrade() const;
    // The record as the controls give it.
    TObjEnvir FromControls() const;
    QWidget *ControlOf(TEnvirField field) const;

    TObjEnvir FRecord;
    bool FIsNew;
};
