#pragma once
// The student chooser "学生列表": the earlier records of a student number, one row each; the user
// picks the one to link the new student with.

#include "utEditBase.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TDataSet;

class TfmStuSelect final : public TfmEditBase {
    Q_OBJECT

public:
    // Columns of StudentList.
    enum TColumn {
        cYear,
        cName,
        cClassName,
        cNO,
        cSex,
        cGroupname,
        cGroupNo,
        cDate,
        cClassID,
        cNationID,
        cArea,
        cAddress,
        ColumnCount
    };

    explicit TfmStuSelect(QWidget *parent = nullptr);

    // Fills the list from the rows of the earlier-record statement (Stu_ID, StuName, StuNo, Sex,
    // Birthday, the year in column 5, grade name Value, Class_ID, Groupname, GroupNo, AddRess,
    // AreaCode, Nation), sorted ascending by year, the first row focused.
    void LoadRecords(const TDataSet &rows);

    // The row of the loaded data set that the focused list row shows; -1 when none is focused.
    int SelectedIndex() const;

    // Shows the chooser modally over the rows; the chosen row of the data set or -1.
    static int Execute(const TDataSet &rows, QWidget *parent = nullptr);

    QLabel *lblMatches = nullptr;
    QTreeWidget *StudentList = nullptr;

protected Q_SLOTS:
    // Closes with OK only when a row is focused.
    void btnOKClick() override;

protected:
    void showEvent(QShowEvent *event) override;
};
