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
using TStudentEditor = std::function<TStudentEditorResult(QWidget *parent, int stuID, bool readOnly)>;

class TfmMain final : public QMainWindow, public TProgress {
    Q_OBJECT

public:
    explicit TfmMain(TDM &session, QWidget *parent = nullptr);
    ~TfmMain() override;

    // The student editor that double-click and "学生新增" open (the program's own unless a test
    // installs another).
    static void SetStudentEditor(TStudentEditor editor);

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

    // What the window shows, for its tests and the list benchmark.
    QTreeWidget *ClassTree() const { return FClassTree; }
    QTreeView *StudentList() const { return FStudentList; }
    QTreeWidget *ValueList() const { return FValueList; }
    QTreeWidget *ResultList() const { return FResultList; }
    QComboBox *YearSelector() const { return FYearSelector; }
    QString CountLine() const;
    QString CurrentYearLine() const;
    int ProgressValue() const;
    bool ProgressShown() const;

    // TProgress: the progress bar of long runs.
    void Start(int parts) override;
    void Step() override;
    void SetPercent(int percent) override;
    void Finish() override;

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
    // An entry: checks its function right (none when empty), then runs work inside the error
    // boundary.
    QAction *MakeAction(const QString &name, const QString &caption, const QString &right, std::function<void()> work);
    // Runs a handler of the window inside the error boundary; false when it failed.
    bool Guarded(const std::function<void()> &work);
    // A menu entry with its own caption that starts the action and follows its enabled state.
    QAction *AddAlias(QMenu *menu, QAction *action, const QString &caption);
    QToolButton *AddToolButton(const QString &name, const QString &caption, const QIcon &icon, QMenu *menu, QAction *action);
    void FormShow();
    void UpdateClock();

    // The enabled state of every entry, computed from the session (current or history year, the
    // user), the selected node, the list (a search result, scored students) and whether a long
    // run is going on or the entries were switched off by the picture.
    void UpdateActions();
    // The entries on again after the picture switched them off (a tree click, a refresh, the
    // year chosen), then UpdateActions.
    void EntriesOn();

    // Filling.
    void FillYearList();
    void RebuildTreeAndList();
    void FocusFirstRow();
    // Fills (stuID -1) or refreshes one student's row (keep flag off) or appends a student (keep
    // flag on) of the selected tree node in the year.
    void LoadStudentList(int stuID, bool keep, int year);
    // Reloads the list of the selected node, focuses its first row and shows its details.
    void ReloadList();
    // The focused student's values and results (nothing when no row is focused).
    void ShowDetails();
    void ClearDetails();
    void BuildClassTree();
    void FillStudentRows(const QVector<TStudentRow> &rows, int mode, int stuID);
    // Makes the row current and scrolls to it; select: the row becomes the only selected row.
    void SelectRow(int modelRow, bool select);
    // Selects the tree node of a class (the school when the class is not in the tree).
    void SelectClassNode(int gradeCode, const QString &className);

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
    void PrescriptionSettingsEntry();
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

    TDM &FSession;

    // Top: the toolbar with its buttons and drop-down menus, the quick search.
    QToolBar *FToolbar = nullptr;
    QToolButton *FDataButton = nullptr, *FGradeButton = nullptr, *FDeleteButton = nullptr, *FPrescriptionButton = nullptr;
    QMenu *FDataMenu = nullptr, *FGradeMenu = nullptr, *FDeleteMenu = nullptr, *FCardMenu = nullptr,
          *FPrescriptionMenu = nullptr;
    QMenu *FTreeMenu = nullptr, *FListMenu = nullptr;
    QMenu *FInstrumentMenu = nullptr;   // the instrument submenu of the data menu
    QLineEdit *FSearchName = nullptr, *FSearchNumber = nullptr;
    QPushButton *FSearchButton = nullptr, *FAdvancedSearchButton = nullptr;
    // Left: the year selector above the class tree.
    QWidget *FYearPanel = nullptr;
    QComboBox *FYearSelector = nullptr;
    QTreeWidget *FClassTree = nullptr;
    // Middle: the picture, the count line and the progress bar above the student list.
    QLabel *FListPicture = nullptr, *FCountLine = nullptr;
    QProgressBar *FProgressBar = nullptr;
    QTreeView *FStudentList = nullptr;
    TStudentListModel *FStudentModel = nullptr;
    TStudentSortProxy *FStudentSort = nullptr;
    // Right: the focused student's values and results.
    QTreeWidget *FValueList = nullptr, *FResultList = nullptr;
    // Bottom: the remark strip and the status bar.
    QFrame *FRemarkPanel = nullptr;
    QLabel *FYearStatus = nullptr, *FClockLabel = nullptr;

    QHash<QString, QAction *> FActions;
    bool FShown = false;
    bool FLongRun = false;
    bool FEntriesOff = false;   // switched off by a click on the picture
    bool FSearchResult = false;
    bool FFilling = false;
    bool FBuildingTree = false;
    QTreeWidgetItem *FNodeBeforePress = nullptr;   // the tree's node when the mouse went down
    int FParts = 0;
    int FDone = 0;
};
