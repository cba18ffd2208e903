#pragma once
// "单项评分": rescores one item for the selected students, a class or a whole grade.

#include "core/ui/utEditBase.h"

#include <QVector>

class TDM;

class QComboBox;
class QLabel;
class QLineEdit;

class TfmGradeByObject final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    TfmGradeByObject(TDM &session, QWidget *parent = nullptr);

    // Set by the opener before the window is shown.
    int ClassID = 0;
    QString ClassName;
    QString GroupNo;      // a class when one is selected
    QString GroupName;
    QVector<int> StuIDs;  // the selected students, if any

    QLabel *lblHint;
    QComboBox *cbxObject;
    QLineEdit *edtClassName;

protected:
    void showEvent(QShowEvent *event) override;
    void btnOKClick() override;

private:
    bool FLoaded = false;
};

// The main window's entries "对选中年级、班级进行单项评分" (a grade, or a class with its number
// and name) and "对选中选择进行单项评分" (the selected students of a grade). The right is checked
// by the caller. True when the run stored its results.
bool RunGradeByObject(TDM &session, QWidget *parent, int classID, const QString &className, const QString &groupNo = QString(),
                      const QString &groupName = QString(), const QVector<int> &stuIDs = {});
