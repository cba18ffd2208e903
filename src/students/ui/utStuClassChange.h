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

    // The grade code and class name the students moved to (after OK).
    int TargetGrade() const { return FTargetGrade; }
    QString TargetClass() const { return FTargetClass; }

    QLabel *lblHint;
    QComboBox *cbxClassName;
    TDropDownCombo *cbxGroupName;

protected:
    void btnOKClick() override;

private:
    int ChosenGrade() const;

    QVector<int> FStuIDs;
    int FTargetGrade = 0;
    QString FTargetClass;
};

// What a class change did: how many students moved to which grade and class.
struct TClassChangeResult {
    bool Moved = false;
    int Count = 0;
    int GradeCode = 0;
    QString ClassName;
};

// The student list's entry "对选中学生进行调班" with the selected students' ids. Moved when the
// students moved (the main window then rebuilds its tree and shows the target class).
TClassChangeResult RunClassChange(TDM &session, QWidget *parent, const QVector<int> &stuIDs);
