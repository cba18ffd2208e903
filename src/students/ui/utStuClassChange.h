#pragma once
// "学生年级班级调整": moves the selected students to another grade or class of the current year.

#include "core/ui/utEditBase.h"

#include <QVector>

class TDM;

class QComboBox;
class QLabel;
class TDropDownCombo;

class TfmStuClassChange final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    explicit TfmStuClassChange(TDM &session, const QVector<int> &stuIDs, QWidget *parent = nullptr);

    QLabel *lblHint;
    QComboBox *cbxClassName;
    TDropDownCombo *cbxGroupName;

protected:
    void btnOKClick() override;

private:
    int ChosenGrade() const;

    QVector<int> FStuIDs;
};

// The student list's entry "对选中学生进行调班" with the selected students' ids. True when the
// students moved (the main window then rebuilds its tree and list).
bool RunClassChange(TDM &session, QWidget *parent, const QVector<int> &stuIDs);
