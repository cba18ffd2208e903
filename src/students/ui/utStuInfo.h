#pragma once
// The student editor "学生信息": adds a student to the current year or edits one (personal data,
// grade, class and the raw value of every item of the grade and sex), read-only in a history
// year. Saving writes the student and scores it at once, in one transaction.

#include "core/ui/utEditBase.h"
#include "core/utPubClass.h"
#include "students/utStuIdentity.h"
#include "students/utStuInfoCore.h"

class TDM;

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDropDownCombo;

class TfmStuInfo final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    TfmStuInfo(TDM &session, QWidget *parent = nullptr);

    // Set by the opener before the window is shown.
    int Stu_ID = -1;              // -1 adds a student
    bool ReadOnlyView = false;    // the viewing year is not the current year
    int PresetGrade = 0;          // a new student's grade and class number, when the opener has them
    QString PresetGroupNo;

    // The window's state.
    QString EditMode;             // "A" adding, "E" editing
    QString SavedMode;
    bool FromHistory = false;
    int ClassID = 0;
    int OldClassID = 0;
    QString SexText;
    bool Saved = false;

    QLabel *lblHint;
    QTabWidget *Pages;
    QWidget *InfoPage;
    QComboBox *cbxClassName;
    QLineEdit *edtname;
    QLineEdit *edtNo;
    QPushButton *btnFromHIS;
    QComboBox *cbxsex;
    TDropDownCombo *cbxGroupName;
    QLineEdit *edtGroupNo;
    QComboBox *cbxNation;
    QDateEdit *dtpDate;
    QLineEdit *edtIDCardNo;
    QLineEdit *edtArea;
    QLineEdit *edtAddress;
    QTreeWidget *ValueList;
    QTreeWidget *ResultList;

    // The fields as the save checks and writes them.
    TStudentFields Fields() const;
    // True when a field or value differs from what the window showed when it opened.
    bool Changed() const;

public Q_SLOTS:
    // 取消, Esc and the close box: asks before dropping changed values.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void btnOKClick() override;

private:
    void Prepare();
    void LoadStudent();
    void MakeReadOnly();
    void GradeOrSexChanged();
    void ClassNameChosen();
    void NormaliseNo();
    void FromHISClick();
    void ValueChanged(QTreeWidgetItem *item, int column);
    void FillItemRows(const QVector<TItemGridRow> &rows);
    void FillResultRows(const QVector<TResultRow> &rows);
    void ClearGrids();
    void ChooseGrade(int grade);
    void ChooseSex(const QString &sex);
    void SetUniversityFields(int grade);
    int ChosenGrade() const;
    QWidget *FieldWidget(TStuField field) const;
    QVector<TValueEntry> EnteredValues() const;

    // Every field and value as one text, to tell whether anything was changed.
    QString EditedState() const;

    bool FPrepared = false;
    QString FShownState;
    bool FChanging = false;
    QVector<QPair<int, QString>> FGrades;
};

// The main window's entries. EditStudent opens the editor for a student (read-only away from
// the current year) and answers whether it saved; gradeChanged tells whether the student's grade
// changed. AddStudent opens it for a new student (the grade and class chosen when given) and
// answers the new student's id, 0 when nothing was saved.
bool EditStudent(TDM &session, QWidget *parent, int stuID, bool *gradeChanged = nullptr);
int AddStudent(TDM &session, QWidget *parent, int grade = 0, const QString &classNo = QString());
