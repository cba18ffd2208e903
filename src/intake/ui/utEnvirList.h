#pragma once
// The list of the viewing year's test environment records with new, edit, delete and the Excel
// import.

#include "intake/utEnvirImport.h"

#include <QDialog>

#include <functional>

class TDM;

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TObjEnvir;

class TfmEnvirList : public QDialog {
    Q_OBJECT

    TDM &FSession;

public:
    // Columns of tlMain.
    enum TColumn { Col_ClassID = 0, Col_GroupNo, Col_GroupName, Col_ObjectName, Col_TestTeacher, Col_TestDate,
                   Col_TestAddress, Col_TestMachine, Col_TestKind, Col_PKID, ColumnCount };

    TfmEnvirList(TDM &session, QWidget *parent = nullptr);

    // Reads the first worksheet of a workbook as rows of cell texts (row 1 first) for the
    // import; the spreadsheet reader (TExcelReader) unless replaced (tests); an empty function
    // restores it. Throws EFileError when the workbook cannot be read.
    using TSheetReader = std::function<TSheetRows(const QString &fileName)>;
    static void SetSheetReader(TSheetReader reader);
    // Asks for the workbook to import (filter "excel文件|*.xls"); empty when cancelled. Tests
    // replace it; an empty function restores the open dialog.
    using TOpenFileNameHook = std::function<QString(QWidget *parent)>;
    static void SetOpenFileNameHook(TOpenFileNameHook hook);

    QTreeWidget *tlMain = nullptr;
    QLabel *lbNote = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnImport = nullptr;
    QPushButton *btnClose = nullptr;

    // Loads every record of the viewing year and focuses the first row.
    void LoadList();

protected:
    void showEvent(QShowEvent *event) override;
    // Opens the edit window; true when it closed with OK. Database failures propagate.
    virtual bool EditRecord(const QString &id, bool isNew);

private:
    void AddClick();
    void EditClick();
    void DeleteClick();
    void ImportClick();
    void FillRow(QTreeWidgetItem *row, const TObjEnvir &envir);

    bool FLoaded = false;
};
