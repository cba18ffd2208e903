#pragma once
// The main window: the school as a tree of grades and classes, the students of the selected
// node, the raw values and results of the focused student, and every entry of the program with
// the function right it checks. The lists are filled by TStuPub, the batch runs are
// TBatchActions; the window shows what they return.
//
// It is also the progress of long runs: while a grading run, a deletion or an import runs, the
// window is installed as Progress(), moves its progress bar and lets pending paint events run.

#include "core/utPubClass.h"
#include "output/utExport.h"
#include "core/utUserDialogs.h"

#include <QHash>
#include <QMainWindow>

#include <functional>

class TDM;

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TStudentListModel;
class TStudentSortProxy;

// What the student editor reports back to the main window.
struct TStudentEditorResult {
    bool Saved = false;
    int StuID = -1;         // the student saved (the new one for a new student)
    int OpenedGrade = 0;    // the grade code the editor opened with (0 for a new student)
    int SavedGrade = 0;     // the grade code it saved
};
// Opens the student editor modally for a student (-1: a new student), read-only when asked.
using TStudentEditor = std::function<TStudentEditorResult(TDM &session, QWidget *parent, int stuID, bool readOnly)>;

class TfmMain final : public QMainWindow, public TProgress {
    Q_OBJECT

    TDM &FSession;

public:
    TfmMain(TDM &session, QWidget *parent = nullptr);
    ~TfmMain() override;

    // The student editor that double-click and "学生新增" open (the program's own unless a test
    // installs another).
    static void SetStudentEditor(TStudentEditor editor);

    // Operations of the window.
    void SetActionsEnabled(bool on);
    void SetReadOnlyActions();
    void FillYearList();
    void RebuildTreeAndList();
    void FocusFirstRow();
    // Fills (stuID -1) or refreshes one student's row (keep flag off) or appends a student (keep
    // flag on) of the selected tree node in the year.
    void LoadStudentList(int stuID, bool keep, int year);
    // The focused student's values and results (nothing when no row is focused).
    void ShowDetails();
    void ClearDetails();
    // The node selected in the tree (the school when none).
    TTreeNode SelectedNode() const;
    // The column the list is sorted by, for printing: "STUName Asc " and the like; empty when
    // the list is not sorted by a named column.
    static QString PrintOrderOf(const QTreeView *list);

    // The IDs of the list's rows in list order, of the selected rows in selection order.
    QVector<int> ListStudentIDs() const;
    QVector<int> SelectedStudentIDs() const;
    bool InLongRun() const { return FLongRun; }
    bool InSearchResult() const { return FSearchResult; }
    QAction *Action(const QString &name) const { return FActions.value(name); }

    // TProgress: the progress bar of long runs.
    void Start(int parts) override;
    void Step() override;
    void SetPercent(int percent) override;
    void Finish() override;

    // Top.
    QToolBar *RzToolbar1 = nullptr;
    QToolButton *RzToolbtnImport = nullptr, *RzToolButtonGroup = nullptr, *RzToolbtnGrade = nullptr,
                *RzToolbtnDelete = nullptr, *RzToolButtonAdd = nullptr, *RzToolbtnPrint = nullptr,
                *RzToolbtnCF = nullptr, *RzToolButtonStatic = nullptr, *RzToolButtonUser = nullptr,
                *RzToolButtonEnvir = nullptr, *RzToolButtonUp = nullptr;
    QMenu *PMImport = nullptr, *PMGrade = nullptr, *PMDelete = nullptr, *PMPrint = nullptr, *PMCF = nullptr;
    QMenu *PMTree = nullptr, *PMStu = nullptr;
    QMenu *NMachine = nullptr;    // the instrument submenu of PMImport
    QLineEdit *edtname = nullptr, *edtNo = nullptr;
    QPushButton *btnSearch = nullptr, *btnSearchCon = nullptr;
    // Left.
    QWidget *PanYear = nullptr;
    QComboBox *cbxYear = nullptr;
    QTreeWidget *tvClass = nullptr;
    // Middle.
    QLabel *Image2 = nullptr, *lbCount = nullptr;
    QProgressBar *RzProgressBar1 = nullptr;
    QTreeView *cxTreeList = nullptr;
    TStudentListModel *StudentModel = nullptr;
    TStudentSortProxy *StudentSort = nullptr;
    // Right.
    QTreeWidget *cxTLObject = nullptr, *cxTLGrade = nullptr;
    QPushButton *RzBitBtn2 = nullptr;
    // Bottom.
    QFrame *PanBottom = nullptr;
    QLabel *RzStatusPaneCurYear = nullptr, *lbClock = nullptr, *lbScroll = nullptr;

    // Columns of the detail lists.
    enum { Col_ObjectName = 0, Col_Value, Col_ObjectType };
    enum { Col_GradeName = 0, Col_Num, Col_Text, Col_AddValue, Col_AddNum };

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class TLongRun;
    friend class TLongRun;

    void CreateActions();
    void CreateMenus();
    void CreateToolbar();
    void CreatePanels();
    void CreateStatusBar();
    QAction *MakeAction(const QString &name, const QString &caption, const QString &right, std::function<void()> work);
    // A menu entry with its own caption that starts the action and follows its enabled state.
    QAction *AddAlias(QMenu *menu, QAction *action, const QString &caption);
    QToolButton *AddToolButton(const QString &name, const QString &caption, const QIcon &icon, QMenu *menu, QAction *action);
    void SetEnabled(const QStringList &names, bool on);
    void FormShow();
    void UpdateClock();
    // The enabling of the year selector: the current year's rules or the read-only set.
    void EnableForViewYear();

    // Filling.
    void BuildClassTree();
    void FillStudentRows(const QVector<TStudentRow> &rows, int mode, int stuID);
    void SelectRow(int modelRow, bool select);

    // Events.
    void TreeNodeChanged(QTreeWidgetItem *item);
    void TreeClicked(QTreeWidgetItem *item);
    void TreeClick();
    void StudentDoubleClicked();
    void YearChosen(int index);
    void TreeRefresh();
    void ListRefresh();

    void ImportExcel();
    void InstrumentEntry(int tag);
    void GradeEntry(int tag);
    void DeleteStudentsEntry();
    void DeleteNodeEntry();
    void StuGradeByObjectEntry();
    void GradeByObjectEntry();
    void StuAddEntry();
    void DataLoadEntry();
    void RestoreEntry();
    void ItemSettingsEntry();
    void SearchEntry();
    void AdvancedSearchEntry();
    // Lists the rows of a search and switches to the search-result mode.
    void ShowSearchResult(const QVector<TStudentRow> &rows);
    // The class print of the cards or the prescriptions: the selected node must be a class.
    using TClassPrint = void (*)(TDM &, QWidget *, int gradeCode, const QString &groupName, const QString &printOrder);
    void PrintClassEntry(TClassPrint run);
    TExportSelection NodeExportSelection() const;
    void ClassChangeEntry();
    void RolloverEntry();
    void HelpEntry();

    QHash<QString, QAction *> FActions;
    bool FShown = false;
    bool FLongRun = false;
    bool FSearchResult = false;
    bool FDoubleClick = true;
    bool FFilling = false;
    bool FBuildingTree = false;
    QTreeWidgetItem *FNodeBeforePress = nullptr;   // the tree's node when the mouse went down
    int FParts = 0;
    int FDone = 0;
};
