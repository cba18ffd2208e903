// The main window.
#include "utMain.h"

#include "core/utStandard.h"
#include "utHelpManual.h"
#include "utMainIcons.h"
#include "utStudentListModel.h"

#include "core/ui/utBackupRun.h"
#include "core/ui/utChangePWD.h"
#include "core/ui/utGuardedRun.h"
#include "core/ui/utUserManage.h"
#include "core/utClock.h"
#include "core/utDM.h"
#include "core/utLoginCore.h"
#include "core/utSQLDB.h"
#include "core/utSettings.h"
#include "core/utUserClass.h"
#include "intake/ui/utInstrumentMenu.h"
#include "intake/ui/utObjectImportSetup.h"
#include "main/utBatchActions.h"
#include "scoring/ui/utAddNumImport.h"
#include "main/ui/utGradeByObject.h"
#include "scoring/ui/utObjectInfoList.h"
#include "intake/ui/utEnvirList.h"
#include "output/ui/utCardPreview.h"
#include "output/ui/utCFDefine.h"
#include "output/ui/utCFExport.h"
#include "output/ui/utExport.h"
#include "output/ui/utPrintSetup.h"
#include "output/ui/utSearchCon.h"
#include "output/ui/utStatis.h"
#include "output/ui/utStuCFPrint.h"
#include "report/ui/utDataUpLoad.h"
#include "students/ui/utGroupDefine.h"
#include "students/ui/utStuClassChange.h"
#include "students/ui/utStuInfo.h"
#include "students/ui/utStuToHIS.h"
#include "students/utStuInfoClass.h"
#include "students/utStuToHISCore.h"
#include "core/utPubFunction.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Reads the student's Class_ID from the database on every call. OpenStudentEditor compares the
// value from before the edit with the value after it.
int GradeOfStudent(TDM &session, int stuID)
{
    return TStuInfo(session, stuID).Class_ID;
}

// The student editor: an existing student (read-only away from the current year) or a new one.
TStudentEditorResult OpenStudentEditor(TDM &session, QWidget *parent, int stuID)
{
    TStudentEditorResult result;
    // -1 asks for a new student. AddStudent gives 0 when nothing was saved, and the result then
    // reports StuID -1 and SavedGrade 0, which StuAddEntry treats as nothing to show.
    if (stuID == -1) {
        result.StuID = AddStudent(session, parent);
        result.Saved = result.StuID != 0;
        if (!result.Saved)
            result.StuID = -1;
        result.SavedGrade = result.Saved ? GradeOfStudent(session, result.StuID) : 0;
        return result;
    }
    result.StuID = stuID;
    // The grade is read before the editor opens, so that StudentDoubleClicked can tell whether the
    // edit moved the student to a lower grade.
    result.OpenedGrade = GradeOfStudent(session, stuID);
    result.Saved = EditStudent(session, parent, stuID);
    // When the edit is cancelled, SavedGrade equals OpenedGrade, so a caller comparing the two
    // sees no move.
    result.SavedGrade = result.Saved ? GradeOfStudent(session, stuID) : result.OpenedGrade;
    return result;
}

// The editor a test installed; empty for the program's own.
TStudentEditor &InstalledStudentEditor()
{
    // This is a function-local static, so an editor installed by SetStudentEditor stays for every
    // later double-click and new-student entry. Callers test it and fall back to OpenStudentEditor
    // when it tests false.
    static TStudentEditor editor;
    return editor;
}

// Print order: the list's captions and the columns they sort by.
const QHash<QString, QString> &PrintColumns()
{
    // The keys are the captions the list's header shows. PrintOrderOf maps the sorted column's
    // caption to a database column; a caption missing here gives no print order.
    static const QHash<QString, QString> columns{
        {QStringLiteral("年级"), QStringLiteral("ClassName")}, {QStringLiteral("姓名"), QStringLiteral("STUName")},
        {QStringLiteral("学籍号"), QStringLiteral("STUNO")},   {QStringLiteral("班号"), QStringLiteral("GroupNo")},
        {QStringLiteral("班级名"), QStringLiteral("GroupName")}, {QStringLiteral("性别"), QStringLiteral("Sex")},
        {QStringLiteral("总分"), QStringLiteral("TotalNum")},  {QStringLiteral("评价"), QStringLiteral("TotalText")}};
    return columns;
}

// Tree items keep a grade code under this role. The school root holds -1, and a class item holds
// its grade's code, so a class is told apart only by its text.
constexpr int NodeValueRole = Qt::UserRole;

// Builds the read-only value and result lists of the right panel: one selected row, no sorting or
// editing, fixed columns and no horizontal scrollbar.
QTreeWidget *MakeDetailList(const QString &name, const QStringList &captions, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setHeaderLabels(captions);
    list->setRootIsDecorated(false);
    list->setSortingEnabled(false);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAlternatingRowColors(true);
    list->setUniformRowHeights(true);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

} // namespace

// ---- Long runs ---------------------------------------------------------------------------------

// Entries off, pop-up menus and double-click removed, the hourglass, the window as the progress;
// all of it restored when the run ends.
class TfmMain::TLongRun {
public:
    // A run that opens its own window first (the import's setup) shows the hourglass itself,
    // once the user has chosen.
    explicit TLongRun(TfmMain &window, bool hourglass = true)
        : FWindow(window), FPreviousProgress(&Progress()), FHourglass(hourglass)
    {
        // FLongRun is set before UpdateActions, so every entry and both search buttons are off
        // before the run starts. StudentDoubleClicked and the picture click test the same flag.
        FWindow.FLongRun = true;
        FWindow.UpdateActions();
        FWindow.FClassTree->setContextMenuPolicy(Qt::NoContextMenu);
        FWindow.FStudentList->setContextMenuPolicy(Qt::NoContextMenu);
        // The hourglass is optional because the Excel import passes false. The destructor pops the
        // override cursor only when this constructor pushed one, so the two always pair up.
        if (FHourglass)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        // While the run lasts, the window itself receives the progress through Start, Step and
        // SetPercent. The previous receiver is kept in FPreviousProgress for the destructor.
        SetProgress(&FWindow);
    }
    ~TLongRun()
    {
        // The destructor undoes the constructor's steps. Because it runs on scope exit, the
        // entries and the cursor come back even when the run throws.
        SetProgress(FPreviousProgress);
        // The bar is reset and hidden for the next run. Its space stays, because of the
        // retain-size policy set in CreatePanels.
        FWindow.FProgressBar->setValue(0);
        FWindow.FProgressBar->setVisible(false);
        if (FHourglass)
            QApplication::restoreOverrideCursor();
        FWindow.FClassTree->setContextMenuPolicy(Qt::CustomContextMenu);
        FWindow.FStudentList->setContextMenuPolicy(Qt::CustomContextMenu);
        // The flag is cleared before UpdateActions, so that recomputing the entries switches them
        // back on.
        FWindow.FLongRun = false;
        FWindow.UpdateActions();
    }
    // Copying is disabled: a copy's destructor would restore the cursor and the progress receiver
    // a second time.
    TLongRun(const TLongRun &) = delete;
    TLongRun &operator=(const TLongRun &) = delete;

private:
    TfmMain &FWindow;
    TProgress *FPreviousProgress;
    bool FHourglass;
};

void TfmMain::Start(int parts)
{
    // parts is the number of Step calls the run announces. For example, Start(40) followed by 10
    // steps shows 25 percent.
    FParts = parts;
    FDone = 0;
    FProgressBar->setValue(0);
    FProgressBar->setVisible(true);
}

void TfmMain::Step()
{
    ++FDone;
    // The product is taken in 64 bits, so a large count cannot overflow int. For example, 3 of 7
    // parts gives 300/7 = 42. When no parts were announced, every step shows 100.
    SetPercent(FParts > 0 ? int(qint64(FDone) * 100 / FParts) : 100);
}

void TfmMain::SetPercent(int percent)
{
    // The value is clamped to 0..100, for example when Step is called more often than Start
    // announced.
    FProgressBar->setValue(qBound(0, percent, 100));
    // Paint and timers run; what the user clicks or types waits until the run is over, so that
    // no entry can start inside a running transaction.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Nothing is needed at the end of a run: TLongRun's destructor resets and hides the bar.
void TfmMain::Finish()
{
}

// ---- Construction ------------------------------------------------------------------------------

void TfmMain::SetStudentEditor(TStudentEditor editor)
{
    // The editor is moved into the static slot. An editor that tests false leaves
    // OpenStudentEditor in use, because both callers test the slot first.
    InstalledStudentEditor() = std::move(editor);
}

TfmMain::TfmMain(TDM &session, QWidget *parent) : QMainWindow(parent), FSession(session)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(MainWindowCaption(FSession));
    setMinimumSize(800, 593);
    // The order matters. The menus fetch actions by name, the toolbar hangs those menus on its
    // buttons, and UpdateActions later touches widgets made by each step.
    CreateActions();
    CreateMenus();
    CreateToolbar();
    CreatePanels();
    CreateStatusBar();
}

TfmMain::~TfmMain()
{
    // The year being viewed returns to the current year when the main window goes.
    FSession.ViewYear = FSession.CurYear;
}

QAction *TfmMain::MakeAction(const QString &name, const QString &caption, const QString &right, std::function<void()> work)
{
    // Each action is parented to the window and registered in FActions under its object name; this
    // is how Action() and the enabling lists find it.
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    // The right and the work are moved into the outer lambda, so they outlive MakeAction. The
    // inner lambda captures them by reference, which holds while the outer one runs inside
    // Guarded.
    connect(action, &QAction::triggered, this, [this, right, work = std::move(work)] {
        Guarded([this, &right, &work] {
            // Every entry checks its function right first; without it nothing else happens.
            if (!right.isEmpty() && !TUserClass::CheckRight(FSession, right))
                return;
            // A null work gives an action that only takes part in menus and enabling, such as
            // ActImportMachine and actSchool.
            if (work)
                work();
        });
    });
    // QHash::insert replaces the entry for an existing name, so a second action with the same name
    // would hide the first from Action().
    FActions.insert(name, action);
    return action;
}

void TfmMain::CreateActions()
{
    // The three import entries share one right and all open the same Excel import; only their
    // captions differ.
    const QString import = QStringLiteral("utImport");
    MakeAction(QStringLiteral("ActImportAll"), QStringLiteral("数据导入"), import, [this] { ImportExcel(); });
    MakeAction(QStringLiteral("ActImportBaseInfo"), QStringLiteral("学生基本信息"), import, [this] { ImportExcel(); });
    MakeAction(QStringLiteral("ActImportObject"), QStringLiteral("选择项目导入"), import, [this] { ImportExcel(); });
    // The instrument entries live in the submenu; this action only takes part in the enabling.
    MakeAction(QStringLiteral("ActImportMachine"), QStringLiteral("仪器数据采集"), QString(), nullptr);
    MakeAction(QStringLiteral("actSchool"), QStringLiteral("学校信息设置"), QString(), nullptr);
    MakeAction(QStringLiteral("actGroupManage"), QStringLiteral("班级管理"), QStringLiteral("utGroupDefine"), [this] {
        // The tree and list are rebuilt whatever the class editor did, since classes may have been
        // added, renamed or removed.
        RunGroupDefine(FSession, this);
        RebuildTreeAndList();
    });

    const QString grade = QStringLiteral("utStuGrade");
    // The tag tells GradeEntry which students to collect: the shown list, the selection, the whole
    // school, or the unscored students.
    MakeAction(QStringLiteral("ActGradeAll"), QStringLiteral("对选中年级、班级评分"), grade, [this] { GradeEntry(gtNode); });
    MakeAction(QStringLiteral("ActGrade"), QStringLiteral("对选中的学生评分"), grade, [this] { GradeEntry(gtSelected); });
    MakeAction(QStringLiteral("ActGradeSchool"), QStringLiteral("对所有学生进行评分"), grade, [this] { GradeEntry(gtSchool); });
    MakeAction(QStringLiteral("ActNotGradeSchool"), QStringLiteral("对未评分学生进行评分"), grade,
               [this] { GradeEntry(gtNotScored); });
    MakeAction(QStringLiteral("ActGradeByObject"), QStringLiteral("对选中年级、班级进行单项评分"), grade,
               [this] { GradeByObjectEntry(); });
    MakeAction(QStringLiteral("ActStuGradeByObject"), QStringLiteral("对选中选择进行单项评分"), grade,
               [this] { StuGradeByObjectEntry(); });

    MakeAction(QStringLiteral("ActDeleteAll"), QStringLiteral("删除选中年级、班级"), QStringLiteral("utStuDel"),
               [this] { DeleteNodeEntry(); });
    MakeAction(QStringLiteral("ActDelete"), QStringLiteral("删除选中学生"), QStringLiteral("utStuDel"),
               [this] { DeleteStudentsEntry(); });
    MakeAction(QStringLiteral("ActStuAdd"), QStringLiteral("学生新增"), QStringLiteral("utStuAdd"), [this] { StuAddEntry(); });

    const QString print = QStringLiteral("utPrint");
    MakeAction(QStringLiteral("ActPrintSetup"), QStringLiteral("打印设置"), QString(), [this] { RunPrintSetup(FSession, this); });
    MakeAction(QStringLiteral("ActPrintAll"), QStringLiteral("打印选中班级"), print, [this] { PrintClassEntry(RunPrintClassCards); });
    MakeAction(QStringLiteral("ActPrint"), QStringLiteral("打印选中学生"), print, [this] { RunPrintCards(FSession, this, SelectedStudentIDs()); });
    MakeAction(QStringLiteral("ActCFPrintAll"), QStringLiteral("打印选中班级"), print, [this] { PrintClassEntry(RunCFPrintClass); });
    MakeAction(QStringLiteral("ActCFPrint"), QStringLiteral("打印选中学生"), print,
               [this] { RunCFPrintStudents(FSession, this, SelectedStudentIDs()); });
    MakeAction(QStringLiteral("ActCFExport"), QStringLiteral("导出学生运动处方"), QStringLiteral("utChuf"), [this] {
        // The focused student's prescription.
        const QModelIndex current = FStudentList->currentIndex();
        // Nothing happens when no row has focus. Only the focused row is exported, not the whole
        // selection.
        if (current.isValid())
            RunCFExport(FSession, this, {current.data(TStudentListModel::StuIDRole).toInt()});
    });

    MakeAction(QStringLiteral("actStatic"), QStringLiteral("统计报表"), QStringLiteral("utStatic"), [this] { RunStatistics(FSession, this); });
    MakeAction(QStringLiteral("ActUserManage"), QStringLiteral("用户管理"), QStringLiteral("utUser"),
               [this] { TfmUserManage::Execute(FSession, this); });
    MakeAction(QStringLiteral("actEnvir"), QStringLiteral("测试环境"), QStringLiteral("utEnvir"), [this] {
        // A modal dialog on the stack. It is destroyed when this entry returns.
        TfmEnvirList window(FSession, this);
        window.exec();
    });
    // The management edition refuses before the right is asked.
    MakeAction(QStringLiteral("actDataLoad"), QStringLiteral("数据上报"), QString(), [this] { DataLoadEntry(); });
    MakeAction(QStringLiteral("ActExport"), QStringLiteral("导出选中年级、班级中学生信息"), QStringLiteral("utExport"),
               [this] { RunExport(FSession, this, NodeExportSelection()); });
    MakeAction(QStringLiteral("ActListExport"), QStringLiteral("导出列表中学生信息"), QStringLiteral("utExport"), [this] {
        // The list export sends the IDs in the order the sorted view shows them, because
        // ListStudentIDs reads through the sort proxy.
        TExportSelection selection;
        selection.Kind = TExportSelection::List;
        selection.Ids = ListStudentIDs();
        RunExport(FSession, this, selection);
    });
    MakeAction(QStringLiteral("ActStuToHis"), QStringLiteral("学年度升级"), QStringLiteral("utStuToHis"),
               [this] { RolloverEntry(); });
    MakeAction(QStringLiteral("actObject"), QStringLiteral("测试项目设置"), QStringLiteral("utObject"),
               [this] { ItemSettingsEntry(); });
    MakeAction(QStringLiteral("actback"), QStringLiteral("备份数据"), QStringLiteral("utBack"), [this] { RunBackup(FSession, this); });
    MakeAction(QStringLiteral("actHF"), QStringLiteral("数据恢复"), QStringLiteral("utHF"), [this] { RestoreEntry(); });
    MakeAction(QStringLiteral("actChangePWD"), QStringLiteral("修改口令"), QStringLiteral("utPassword"),
               [this] { TfmChangePWD::Execute(FSession, FSession.UserID, FSession.UserName, this); });
    MakeAction(QStringLiteral("NStuClassChange"), QStringLiteral("对选中学生进行调班"), QString(), [this] { ClassChangeEntry(); });
    // The bonus table is the standard's data: only the administrator replaces it.
    MakeAction(QStringLiteral("ActAddNumImport"), QStringLiteral("加分标准导入"), QString(), [this] {
        // UserID 0 is the only user allowed here; FormShow hides this entry for everyone else with
        // the same test. Any other user gets the no-right message.
        if (FSession.UserID != 0)
            MsgHint(NoRightMessage);
        else
            RunAddNumImport(FSession, this);
    });
    // The prescription texts are the school's advice to every student: the administrator keeps them.
    MakeAction(QStringLiteral("ActCFDefine"), QStringLiteral("运动处方设置"), QString(), [this] { PrescriptionSettingsEntry(); });
}

bool TfmMain::Guarded(const std::function<void()> &work)
{
    // Every entry, the menu handlers and the buttons all run their work through GuardedRun with
    // this session.
    return GuardedRun(FSession, work);
}

QAction *TfmMain::AddAlias(QMenu *menu, QAction *action, const QString &caption)
{
    // An alias is a second menu entry with its own caption that triggers the original action, so
    // the right check and the work stay in one place.
    QAction *alias = menu->addAction(caption);
    // The alias's object name joins the action's and the menu's names, for example
    // ActGradeAll_PMTree.
    alias->setObjectName(action->objectName() + QStringLiteral("_") + menu->objectName());
    alias->setEnabled(action->isEnabled());
    connect(alias, &QAction::triggered, action, &QAction::trigger);
    // The alias follows the original's enabled state from then on, since UpdateActions only sets
    // the original actions.
    connect(action, &QAction::changed, alias, [alias, action] { alias->setEnabled(action->isEnabled()); });
    return alias;
}

void TfmMain::CreateMenus()
{
    FDataMenu = new QMenu(this);
    FDataMenu->setObjectName(QStringLiteral("PMImport"));
    // The same QAction object may appear in several menus and on a button; enabling or disabling
    // it changes every place at once.
    FDataMenu->addAction(Action(QStringLiteral("ActImportAll")));
    // The instrument submenu gets its entries from FillInstrumentMenu. UpdateActions enables its
    // menuAction together with the whole-node entries.
    FInstrumentMenu = FDataMenu->addMenu(QString());
    FInstrumentMenu->setObjectName(QStringLiteral("NMachine"));
    // Each instrument entry calls back with its tag, and that tag goes to InstrumentEntry under
    // the guard.
    FillInstrumentMenu(FSession, FInstrumentMenu, [this](int tag) { Guarded([this, tag] { InstrumentEntry(tag); }); });
    QMenu *templates = FDataMenu->addMenu(QStringLiteral("导入模板"));
    templates->setObjectName(QStringLiteral("NTemplate"));
    const QStringList templateCaptions{QStringLiteral("小学模板"), QStringLiteral("中学模板"), QStringLiteral("大学模板")};
    // kind runs from 1 to 3 and is passed to SaveImportTemplate. For example, the second caption
    // saves template kind 2 and is named NTemplate2.
    for (int kind = 1; kind <= templateCaptions.size(); ++kind) {
        QAction *entry = templates->addAction(templateCaptions.at(kind - 1));
        entry->setObjectName(QStringLiteral("NTemplate%1").arg(kind));
        connect(entry, &QAction::triggered, this, [this, kind] { Guarded([this, kind] { SaveImportTemplate(this, kind); }); });
    }
    FDataMenu->addSeparator();
    FDataMenu->addAction(Action(QStringLiteral("ActExport")));
    FDataMenu->addAction(Action(QStringLiteral("ActListExport")));
    FDataMenu->addSeparator();
    FDataMenu->addAction(Action(QStringLiteral("ActStuToHis")));

    FGradeMenu = new QMenu(this);
    FGradeMenu->setObjectName(QStringLiteral("PMGrade"));
    // The grade menu puts the single-item grading of a node right after the node grading, ahead of
    // the entries for the selection and the whole school.
    for (const char *name : {"ActGradeAll", "ActGradeByObject", "ActGrade", "ActGradeSchool", "ActNotGradeSchool"})
        FGradeMenu->addAction(Action(QString::fromLatin1(name)));

    FDeleteMenu = new QMenu(this);
    FDeleteMenu->setObjectName(QStringLiteral("PMDelete"));
    FDeleteMenu->addAction(Action(QStringLiteral("ActDeleteAll")));
    FDeleteMenu->addAction(Action(QStringLiteral("ActDelete")));

    FCardMenu = new QMenu(this);
    FCardMenu->setObjectName(QStringLiteral("PMPrint"));
    for (const char *name : {"ActPrintSetup", "ActPrintAll", "ActPrint"})
        FCardMenu->addAction(Action(QString::fromLatin1(name)));

    FPrescriptionMenu = new QMenu(this);
    FPrescriptionMenu->setObjectName(QStringLiteral("PMCF"));
    FPrescriptionMenu->addAction(Action(QStringLiteral("ActCFPrintAll")));
    FPrescriptionMenu->addAction(Action(QStringLiteral("ActCFPrint")));
    FPrescriptionMenu->addSeparator();
    FPrescriptionMenu->addAction(Action(QStringLiteral("ActCFExport")));

    FTreeMenu = new QMenu(this);
    FTreeMenu->setObjectName(QStringLiteral("PMTree"));
    // The tree's context menu shows aliases whose captions speak of the students under the node;
    // ActGradeByObject appears under its own caption.
    AddAlias(FTreeMenu, Action(QStringLiteral("ActGradeAll")), QStringLiteral("对选中年级、班级下学生评分"));
    FTreeMenu->addAction(Action(QStringLiteral("ActGradeByObject")));
    AddAlias(FTreeMenu, Action(QStringLiteral("ActDeleteAll")), QStringLiteral("删除选中年级、班级下学生"));
    FTreeMenu->addSeparator();
    // Refresh rebuilds both the tree and the list under the guard. Expand and collapse act on the
    // tree widget only and need no guard.
    FTreeMenu->addAction(QStringLiteral("刷新"), this, [this] { Guarded([this] { TreeRefresh(); }); })->setObjectName(QStringLiteral("NTreeRefresh"));
    FTreeMenu->addAction(QStringLiteral("全部展开"), this, [this] { FClassTree->expandAll(); });
    FTreeMenu->addAction(QStringLiteral("全部折叠"), this, [this] { FClassTree->collapseAll(); });

    FListMenu = new QMenu(this);
    FListMenu->setObjectName(QStringLiteral("PMStu"));
    FListMenu->addAction(Action(QStringLiteral("ActGrade")));
    // In the list's context menu the per-student item grading gets a caption naming the selected
    // students.
    AddAlias(FListMenu, Action(QStringLiteral("ActStuGradeByObject")), QStringLiteral("对选中学生进行单项评分"));
    FListMenu->addAction(Action(QStringLiteral("NStuClassChange")));
    FListMenu->addAction(Action(QStringLiteral("ActDelete")));
    FListMenu->addSeparator();
    FListMenu->addAction(QStringLiteral("刷新"), this, [this] { Guarded([this] { ListRefresh(); }); })->setObjectName(QStringLiteral("NListRefresh"));

    QMenu *system = menuBar()->addMenu(QStringLiteral("系统"));
    system->setObjectName(QStringLiteral("NSystem"));
    system->addAction(Action(QStringLiteral("actObject")));
    system->addAction(Action(QStringLiteral("actChangePWD")));
    system->addAction(Action(QStringLiteral("ActAddNumImport")));
    system->addAction(Action(QStringLiteral("ActCFDefine")));
    system->addSeparator();
    QAction *remark = system->addAction(QStringLiteral("备注条"));
    remark->setObjectName(QStringLiteral("NRemark"));
    remark->setCheckable(true);
    // The remark strip starts visible to match this checked state. Toggling only shows or hides
    // FRemarkPanel.
    remark->setChecked(true);
    connect(remark, &QAction::toggled, this, [this](bool on) { FRemarkPanel->setVisible(on); });
    system->addSeparator();
    // Exit closes the main window; the destructor then sets the viewed year back to the current
    // year.
    system->addAction(QStringLiteral("退出"), this, &QWidget::close)->setObjectName(QStringLiteral("NExit"));

    QMenu *dataMenu = menuBar()->addMenu(QStringLiteral("数据"));
    dataMenu->setObjectName(QStringLiteral("NData"));
    dataMenu->addAction(Action(QStringLiteral("actHF")));
    dataMenu->addAction(Action(QStringLiteral("actback")));

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("NHelp"));
    // The help entry runs under the guard like the others, but needs no function right.
    help->addAction(QStringLiteral("查看帮助"), this, [this] { Guarded([this] { HelpEntry(); }); })->setObjectName(QStringLiteral("NHelpFile"));
}

QToolButton *TfmMain::AddToolButton(const QString &name, const QString &caption, const QIcon &icon, QMenu *menu, QAction *action)
{
    // Buttons are added to the toolbar as widgets and parented to it.
    auto *button = new QToolButton(FToolbar);
    button->setObjectName(name);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setMinimumWidth(66);
    if (action) {
        // A button takes text and picture from its action again whenever the action changes
        // (enabled on and off by every run): both live on the action, so they stay.
        action->setIcon(icon);
        action->setIconText(caption);
        // With a default action, a click triggers the action, so the right check added by
        // MakeAction applies to toolbar buttons too.
        button->setDefaultAction(action);
    }
    if (menu) {
        // InstantPopup opens the menu on any click on the button. Such buttons have no action;
        // UpdateActions enables them from their menu's entries.
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        // The button is drawn released as soon as its menu closes, whatever the mouse did.
        connect(menu, &QMenu::aboutToHide, button, [button] {
            button->setDown(false);
            button->setAttribute(Qt::WA_UnderMouse, false);
            button->update();
        });
    }
    // Text and icon are set on the button as well, because a menu button has no action to take
    // them from.
    button->setText(caption);
    button->setIcon(icon);
    FToolbar->addWidget(button);
    return button;
}

void TfmMain::CreateToolbar()
{
    FToolbar = addToolBar(QStringLiteral("工具栏"));
    FToolbar->setObjectName(QStringLiteral("Toolbar"));
    FToolbar->setMovable(false);
    FToolbar->setFloatable(false);
    FToolbar->setIconSize(QSize(32, 32));
    // The toolbar's own show/hide entry is disabled and the window offers no context menu, so the
    // user cannot hide the toolbar.
    FToolbar->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    using namespace TMainIcons;
    // Only the drop-down buttons that UpdateActions switches are kept in members; the action
    // buttons follow their actions by themselves.
    FDataButton = AddToolButton(QStringLiteral("btnData"), QStringLiteral("数据管理"),
                                    Badge(QStringLiteral("导"), QColor(0x2f, 0x80, 0xc8)), FDataMenu, nullptr);
    AddToolButton(QStringLiteral("btnClasses"), QStringLiteral("班级管理"),
                                      Badge(QStringLiteral("班"), QColor(0x3a, 0x9a, 0x8c)), nullptr,
                                      Action(QStringLiteral("actGroupManage")));
    FGradeButton = AddToolButton(QStringLiteral("btnGrade"), QStringLiteral("自动评分"),
                                   Badge(QStringLiteral("评"), QColor(0x3c, 0x9d, 0x4e)), FGradeMenu, nullptr);
    FDeleteButton = AddToolButton(QStringLiteral("btnDeleteData"), QStringLiteral("数据删除"),
                                    Badge(QStringLiteral("删"), QColor(0xc8, 0x4b, 0x3c)), FDeleteMenu, nullptr);
    AddToolButton(QStringLiteral("btnAddStudent"), QStringLiteral("学生新增"),
                                    Badge(QStringLiteral("增"), QColor(0x5b, 0x6e, 0xd0)), nullptr,
                                    Action(QStringLiteral("ActStuAdd")));
    FToolbar->addSeparator();
    AddToolButton(QStringLiteral("btnCards"), QStringLiteral("登记卡打印"),
                                   Badge(QStringLiteral("印"), QColor(0x6d, 0x5a, 0xa8)), FCardMenu, nullptr);
    FPrescriptionButton = AddToolButton(QStringLiteral("btnPrescription"), QStringLiteral("运动处方"),
                                Badge(QStringLiteral("方"), QColor(0xd0, 0x8a, 0x2a)), FPrescriptionMenu, nullptr);
    AddToolButton(QStringLiteral("btnStatistics"), QStringLiteral("统计报表"),
                                       Badge(QStringLiteral("统"), QColor(0x2a, 0x8f, 0xb0)), nullptr,
                                       Action(QStringLiteral("actStatic")));
    FToolbar->addSeparator();
    AddToolButton(QStringLiteral("btnUsers"), QStringLiteral("用户管理"),
                                     Badge(QStringLiteral("户"), QColor(0x7a, 0x80, 0x88)), nullptr,
                                     Action(QStringLiteral("ActUserManage")));
    AddToolButton(QStringLiteral("btnEnvironment"), QStringLiteral("测试环境"),
                                      Badge(QStringLiteral("环"), QColor(0x4f, 0x8a, 0x3a)), nullptr,
                                      Action(QStringLiteral("actEnvir")));
    AddToolButton(QStringLiteral("btnReport"), QStringLiteral("数据上报"),
                                   Badge(QStringLiteral("报"), QColor(0xc0, 0x5a, 0x8a)), nullptr,
                                   Action(QStringLiteral("actDataLoad")));
    FToolbar->addSeparator();

    auto *search = new QGroupBox(QStringLiteral("快速查找"), FToolbar);
    search->setObjectName(QStringLiteral("gbSearch"));
    auto *row = new QHBoxLayout(search);
    row->setContentsMargins(8, 2, 8, 4);
    FSearchName = new QLineEdit(search);
    FSearchName->setObjectName(QStringLiteral("edtname"));
    FSearchName->setFixedWidth(80);
    FSearchNumber = new QLineEdit(search);
    FSearchNumber->setObjectName(QStringLiteral("edtNo"));
    FSearchNumber->setFixedWidth(130);
    FSearchButton = new QPushButton(QStringLiteral("查询"), search);
    FSearchButton->setObjectName(QStringLiteral("btnSearch"));
    FAdvancedSearchButton = new QPushButton(QStringLiteral("高级查询"), search);
    FAdvancedSearchButton->setObjectName(QStringLiteral("btnSearchCon"));
    row->addWidget(new QLabel(QStringLiteral("姓名"), search));
    row->addWidget(FSearchName);
    row->addWidget(new QLabel(QStringLiteral("学籍号"), search));
    row->addWidget(FSearchNumber);
    row->addWidget(FSearchButton);
    row->addWidget(FAdvancedSearchButton);
    FToolbar->addWidget(search);
    connect(FSearchButton, &QPushButton::clicked, this, [this] { Guarded([this] { SearchEntry(); }); });
    // Enter in either field clicks the search button, so a search by keyboard runs only while the
    // button is enabled.
    connect(FSearchName, &QLineEdit::returnPressed, FSearchButton, &QPushButton::click);
    connect(FSearchNumber, &QLineEdit::returnPressed, FSearchButton, &QPushButton::click);
    // The advanced search builds its own statement in a dialog; the quick search reads the two
    // fields.
    connect(FAdvancedSearchButton, &QPushButton::clicked, this, [this] { Guarded([this] { AdvancedSearchEntry(); }); });
}

void TfmMain::CreatePanels()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 2);
    outer->setSpacing(4);
    auto *splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("splMain"));
    splitter->setChildrenCollapsible(false);

    // Left: the year selector above the grade tree.
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(4);
    FYearPanel = new QWidget(left);
    FYearPanel->setObjectName(QStringLiteral("PanYear"));
    auto *yearRow = new QHBoxLayout(FYearPanel);
    yearRow->setContentsMargins(0, 0, 0, 0);
    yearRow->addWidget(new QLabel(QStringLiteral("学年度"), FYearPanel));
    FYearSelector = new QComboBox(FYearPanel);
    FYearSelector->setObjectName(QStringLiteral("cbxYear"));
    yearRow->addWidget(FYearSelector, 1);
    // activated fires only on the user's choice. FillYearList also blocks signals while it refills
    // the box.
    connect(FYearSelector, &QComboBox::activated, this, [this](int index) { Guarded([this, index] { YearChosen(index); }); });
    FClassTree = new QTreeWidget(left);
    FClassTree->setObjectName(QStringLiteral("tvClass"));
    FClassTree->setHeaderHidden(true);
    FClassTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FClassTree->setSelectionMode(QAbstractItemView::SingleSelection);
    FClassTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tree's viewport is filtered so that eventFilter can note which node was current before a
    // press; TreeClicked uses this to tell a repeated click from a change of node.
    FClassTree->viewport()->installEventFilter(this);
    connect(FClassTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { Guarded([this, item] { TreeNodeChanged(item); }); });
    connect(FClassTree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { Guarded([this, item] { TreeClicked(item); }); });
    connect(FClassTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { FTreeMenu->popup(FClassTree->viewport()->mapToGlobal(at)); });
    leftLayout->addWidget(FYearPanel);
    leftLayout->addWidget(FClassTree, 1);

    // Middle: picture, count line and progress bar above the student list.
    auto *middle = new QWidget(splitter);
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->setSpacing(4);
    auto *countRow = new QHBoxLayout;
    FListPicture = new QLabel(middle);
    FListPicture->setObjectName(QStringLiteral("ListPicture"));
    FListPicture->setPixmap(TMainIcons::Badge(QStringLiteral("生"), QColor(0x2f, 0x80, 0xc8), 20).pixmap(20, 20));
    // The picture is filtered too: pressing it switches the entries off.
    FListPicture->installEventFilter(this);
    FCountLine = new QLabel(middle);
    FCountLine->setObjectName(QStringLiteral("lbCount"));
    FProgressBar = new QProgressBar(middle);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setRange(0, 100);
    FProgressBar->setValue(0);
    FProgressBar->setFixedWidth(220);
    // Shown only while a run goes on; its place stays so that the count line does not move.
    QSizePolicy keepPlace = FProgressBar->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    FProgressBar->setSizePolicy(keepPlace);
    FProgressBar->setVisible(false);
    countRow->addWidget(FListPicture);
    countRow->addWidget(FCountLine, 1);
    countRow->addWidget(FProgressBar);
    middleLayout->addLayout(countRow);

    // The model keeps rows in load order and the proxy sorts them for display. View rows must
    // therefore be mapped to model rows, as SelectRow and FillStudentRows do.
    FStudentModel = new TStudentListModel(this);
    FStudentSort = new TStudentSortProxy(this);
    FStudentSort->setSourceModel(FStudentModel);
    FStudentList = new QTreeView(middle);
    FStudentList->setObjectName(QStringLiteral("StudentList"));
    FStudentList->setModel(FStudentSort);
    FStudentList->setRootIsDecorated(false);
    FStudentList->setUniformRowHeights(true);
    FStudentList->setAlternatingRowColors(true);
    FStudentList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FStudentList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FStudentList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FStudentList->setContextMenuPolicy(Qt::CustomContextMenu);
    // Section -1 means no column is sorted at start, so the list shows the load order until a
    // header is clicked; until then PrintOrderOf gives no order.
    FStudentList->header()->setSortIndicator(-1, Qt::AscendingOrder);
    FStudentList->setSortingEnabled(true);
    FStudentList->header()->setSectionsMovable(false);
    FStudentList->header()->setStretchLastSection(true);
    // These two columns stay in the model but are not shown.
    FStudentList->setColumnHidden(TStudentListModel::Col_CreateDate, true);
    FStudentList->setColumnHidden(TStudentListModel::Col_ClassID, true);
    // The widths go to the first nine columns in model order, hidden ones included.
    const int widths[] = {88, 80, 172, 56, 96, 44, 56, 56, 56};
    for (int column = 0; column < int(std::size(widths)); ++column)
        FStudentList->setColumnWidth(column, widths[column]);
    // Both handlers are silenced while FFilling is set, so a reload does not read details or
    // recompute entries for each row that passes as current.
    connect(FStudentList->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!FFilling)
            Guarded([this] { ShowDetails(); });
    });
    connect(FStudentList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!FFilling)
            UpdateActions();
    });
    // Double-click opens the student editor through StudentDoubleClicked, which refuses during a
    // long run or while entries are off.
    connect(FStudentList, &QTreeView::doubleClicked, this, [this] { Guarded([this] { StudentDoubleClicked(); }); });
    connect(FStudentList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { FListMenu->popup(FStudentList->viewport()->mapToGlobal(at)); });
    middleLayout->addWidget(FStudentList, 1);

    // Right: the focused student's values and results, the platform's website.
    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(4);
    // The third column holds each value's ObjectType as text and stays hidden.
    FValueList = MakeDetailList(QStringLiteral("ValueList"), {QStringLiteral("测试项目"), QStringLiteral("成绩"), QStringLiteral("ObjectType")}, right);
    FValueList->setColumnHidden(Col_ObjectType, true);
    FValueList->header()->setSectionResizeMode(Col_ObjectName, QHeaderView::Stretch);
    FValueList->header()->setSectionResizeMode(Col_Value, QHeaderView::Fixed);
    FValueList->setColumnWidth(Col_Value, 72);
    FResultList = MakeDetailList(QStringLiteral("ResultList"),
                               {QStringLiteral("评价指标"), QStringLiteral("得分"), QStringLiteral("等级"),
                                QStringLiteral("加分成绩"), QStringLiteral("附加分")},
                               right);
    // The bonus value column is hidden; the bonus points column stays visible.
    FResultList->setColumnHidden(Col_AddValue, true);
    FResultList->header()->setSectionResizeMode(Col_GradeName, QHeaderView::Stretch);
    for (int column : {int(Col_Num), int(Col_Text), int(Col_AddNum)}) {
        FResultList->header()->setSectionResizeMode(column, QHeaderView::Fixed);
        FResultList->setColumnWidth(column, 56);
    }
    rightLayout->addWidget(FValueList, 5);
    rightLayout->addWidget(FResultList, 6);
    auto *siteRow = new QHBoxLayout;
    auto *sitePicture = new QLabel(right);
    sitePicture->setObjectName(QStringLiteral("SitePicture"));
    sitePicture->setPixmap(TMainIcons::Badge(QStringLiteral("网"), QColor(0x2a, 0x8f, 0xb0), 24).pixmap(24, 24));
    auto *websiteButton = new QPushButton(QStringLiteral("登录网站"), right);
    websiteButton->setObjectName(QStringLiteral("btnWebsite"));
    connect(websiteButton, &QPushButton::clicked, this, [this] { Guarded([this] { OpenPlatformWebsite(FSession); }); });
    siteRow->addWidget(sitePicture);
    siteRow->addWidget(websiteButton, 1);
    rightLayout->addLayout(siteRow);

    splitter->addWidget(left);
    splitter->addWidget(middle);
    splitter->addWidget(right);
    // On a small screen the student list gives way: class names and scores stay readable.
    left->setMinimumWidth(190);
    right->setMinimumWidth(250);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    // These are the initial widths in pixels. Any extra width goes to the middle panel, the only
    // one with stretch factor 1.
    splitter->setSizes({220, 760, 300});
    outer->addWidget(splitter, 1);

    // Bottom: the remark strip.
    FRemarkPanel = new QFrame(central);
    FRemarkPanel->setObjectName(QStringLiteral("PanBottom"));
    FRemarkPanel->setFrameShape(QFrame::StyledPanel);
    auto *remarks = new QVBoxLayout(FRemarkPanel);
    remarks->setContentsMargins(8, 4, 8, 4);
    remarks->setSpacing(1);
    for (const QString &line : {QStringLiteral("1、双击打开学生信息，可对学生基本信息及成绩进行修改。"),
                                QStringLiteral("2、对学生进行评分后，才能进行登记卡打印；全部学生评分后，才能进行数据上报。"),
                                QStringLiteral("3、学生数超过5000人时，导入数据时系统可能运行较慢，请耐心等待或分批次导入。"),
                                QStringLiteral("4、点击左边的年度信息可以查看历史数据。")}) {
        // The remark lines are fixed text, one label each, in a muted grey.
        auto *label = new QLabel(line, FRemarkPanel);
        label->setStyleSheet(QStringLiteral("color: #505860;"));
        remarks->addWidget(label);
    }
    outer->addWidget(FRemarkPanel);
    setCentralWidget(central);
}

void TfmMain::CreateStatusBar()
{
    QStatusBar *sbrMain = statusBar();
    sbrMain->setObjectName(QStringLiteral("sbrMain"));
    FYearStatus = new QLabel(sbrMain);
    FYearStatus->setObjectName(QStringLiteral("YearStatus"));
    FYearStatus->setMinimumWidth(140);
    FClockLabel = new QLabel(sbrMain);
    FClockLabel->setObjectName(QStringLiteral("lbClock"));
    sbrMain->addWidget(FYearStatus);
    // The empty stretching label pushes the clock to the right edge.
    sbrMain->addWidget(new QLabel(sbrMain), 1);
    sbrMain->addPermanentWidget(FClockLabel);
    auto *clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &TfmMain::UpdateClock);
    // The clock ticks once a second. The direct call fills the label before the first tick.
    clock->start(1000);
    UpdateClock();
}

void TfmMain::UpdateClock()
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // The date is written in Chinese, with the full weekday name and the time to the second, from
    // TClock::Now.
    FClockLabel->setText(chinese.toString(TClock::Now(), QStringLiteral("yyyy年M月d日 dddd HH:mm:ss")));
}

// ---- Showing -----------------------------------------------------------------------------------

void TfmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // FormShow runs on the first show only, so showing the window again after minimizing does not
    // reload anything.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfmMain::FormShow()
{
    // The window aims at 1280x960 at the top-left of the screen's available area, cut to that
    // area. For example, a 1366x728 area gives 1280x728. expandedTo keeps it at least the 800x593
    // minimum.
    QRect area(0, 0, 1280, 960);
    if (const QScreen *screen = this->screen())
        area = area.intersected(screen->availableGeometry().translated(-screen->availableGeometry().topLeft()))
                   .translated(screen->availableGeometry().topLeft());
    move(area.topLeft());
    resize(area.size().expandedTo(minimumSize()));

    FYearStatus->setText(QStringLiteral("当前学年：") + QString::number(FSession.CurYear));
    // The year selector and the bonus-table and prescription entries are shown only to UserID 0.
    FYearPanel->setVisible(FSession.UserID == 0);
    Action(QStringLiteral("ActAddNumImport"))->setVisible(FSession.UserID == 0);
    Action(QStringLiteral("ActCFDefine"))->setVisible(FSession.UserID == 0);
    // The years are filled first, then the tree and list, which read FSession.ViewYear.
    FillYearList();
    RebuildTreeAndList();
    UpdateInstrumentMenu(FSession, FInstrumentMenu);
}

// ---- Enabling rules ----------------------------------------------------------------------------

namespace {

// Entries that work in any year: printing, export, backup, restore, item settings.
const QStringList AnyYearActions = {
    QStringLiteral("actSchool"), QStringLiteral("actback"),   QStringLiteral("actHF"),   QStringLiteral("actObject"),
    QStringLiteral("ActExport"), QStringLiteral("ActPrint"), QStringLiteral("ActPrintAll")};

// Entries that change students, values, scores, classes, users or the year: the current year
// only, and not on a search result.
const QStringList CurrentYearActions = {
    QStringLiteral("ActImportAll"),      QStringLiteral("ActImportBaseInfo"), QStringLiteral("ActImportObject"),
    QStringLiteral("ActImportMachine"),  QStringLiteral("ActGradeAll"),       QStringLiteral("ActGradeSchool"),
    QStringLiteral("ActNotGradeSchool"), QStringLiteral("ActGradeByObject"),  QStringLiteral("ActDeleteAll"),
    QStringLiteral("ActStuToHis"),       QStringLiteral("ActStuAdd"),         QStringLiteral("actDataLoad"),
    QStringLiteral("actGroupManage"),    QStringLiteral("ActUserManage"),     QStringLiteral("actEnvir")};

// Entries on the selected students: the current year, a search result too.
const QStringList SelectedStudentActions = {QStringLiteral("ActGrade"), QStringLiteral("ActDelete"),
                                            QStringLiteral("ActStuGradeByObject"), QStringLiteral("NStuClassChange")};

// Separators do not count: a menu holding only disabled entries and separators leaves its button
// off.
bool MenuHasEnabledEntry(const QMenu *menu)
{
    const QList<QAction *> entries = menu->actions();
    return std::any_of(entries.cbegin(), entries.cend(),
                       [](const QAction *entry) { return !entry->isSeparator() && entry->isEnabled(); });
}

} // namespace

void TfmMain::UpdateActions()
{
    // Every other entry (print settings, statistics, list export, password, prescriptions, the
    // bonus table) is always on: it changes nothing of the year or checks for itself.
    const bool on = !FLongRun && !FEntriesOff;
    // Each flag builds on the previous one. For example, a search result in the current year
    // leaves ActGrade on but turns ActGradeAll off.
    const bool currentYear = on && FSession.IsCurrentYear();
    const bool wholeNode = currentYear && !FSearchResult;
    const auto setEnabled = [this](const QStringList &names, bool enabled) {
        for (const QString &name : names)
            Action(name)->setEnabled(enabled);
    };
    setEnabled(AnyYearActions, on);
    setEnabled(CurrentYearActions, wholeNode);
    setEnabled(SelectedStudentActions, currentYear);
    FInstrumentMenu->menuAction()->setEnabled(wholeNode);
    // The instrument entries are recomputed only in a build that has them.
    if (FSession.InstrumentBuild)
        UpdateInstrumentMenu(FSession, FInstrumentMenu);

    // A drop-down button is on while its menu offers an entry.
    FDataButton->setEnabled(on);
    FGradeButton->setEnabled(MenuHasEnabledEntry(FGradeMenu));
    FDeleteButton->setEnabled(MenuHasEnabledEntry(FDeleteMenu));
    // Prescriptions are written from results: on when the list holds a scored student.
    const QVector<TStudentRow> &rows = FStudentModel->Rows();
    // The prescription button is on only for the current year and when at least one listed row is
    // scored.
    FPrescriptionButton->setEnabled(currentYear && std::any_of(rows.cbegin(), rows.cend(),
                                                                [](const TStudentRow &row) { return row.Scored(); }));
    FSearchButton->setEnabled(on);
    FAdvancedSearchButton->setEnabled(on);
}

void TfmMain::EntriesOn()
{
    // Clears the picture's switch and recomputes the entries.
    FEntriesOff = false;
    UpdateActions();
}

bool TfmMain::eventFilter(QObject *watched, QEvent *event)
{
    // This is recorded before the tree handles the press, so at itemClicked time it still holds
    // the node that was current before the click.
    if (watched == FClassTree->viewport() && event->type() == QEvent::MouseButtonPress)
        FNodeBeforePress = FClassTree->currentItem();
    if (watched == FListPicture && event->type() == QEvent::MouseButtonPress && !FLongRun) {
        // A click on the picture switches the entries off until the tree is clicked or refreshed.
        FEntriesOff = true;
        UpdateActions();
    }
    // Events are always passed on; the filter only observes them.
    return QMainWindow::eventFilter(watched, event);
}

// ---- Year, tree and lists ----------------------------------------------------------------------

void TfmMain::FillYearList()
{
    // Signals are blocked so that clearing and refilling the box does not reach YearChosen.
    const QSignalBlocker block(FYearSelector);
    FYearSelector->clear();
    // Index 0 is always the current year. The years found in His_Year follow, newest first, each
    // with its year as item data.
    FYearSelector->addItem(QString::number(FSession.CurYear) + QStringLiteral(" (当前学年)"), FSession.CurYear);
    const TDataSet years = FSession.Open(QStringLiteral("Select Distinct StuYear From His_Year Order by StuYear Desc"));
    for (int row = 0; row < years.RecordCount(); ++row) {
        const int year = years.Value(row, 0).toInt();
        FYearSelector->addItem(QString::number(year), year);
    }
    FYearSelector->setCurrentIndex(0);
}

void TfmMain::YearChosen(int index)
{
    // Index 0, or -1 when nothing is chosen, means the current year.
    FSession.ViewYear = index <= 0 ? FSession.CurYear : FYearSelector->itemData(index).toInt();
    // Choosing a year also ends the entries-off state set by the picture.
    FEntriesOff = false;
    RebuildTreeAndList();
}

void TfmMain::BuildClassTree()
{
    // Read first: when the database refuses, the tree stays as it was.
    const QVector<TGradeBranch> branches = TStuPub::ClassTree(FSession);
    // The blocker already silences the tree's signals; FBuildingTree also makes TreeNodeChanged
    // ignore any change made during the build.
    FBuildingTree = true;
    const QSignalBlocker block(FClassTree);
    // Cleared before clear(), because the item it points to is about to be deleted.
    FNodeBeforePress = nullptr;
    FClassTree->clear();
    auto *root = new QTreeWidgetItem(FClassTree, {FSession.SchoolName()});
    root->setData(0, NodeValueRole, -1);
    root->setIcon(0, TMainIcons::School());
    QIcon gradeIcon = TMainIcons::Grade(false);
    gradeIcon.addPixmap(TMainIcons::Grade(true).pixmap(16, 16), QIcon::Selected);
    QIcon classIcon = TMainIcons::Class(false);
    classIcon.addPixmap(TMainIcons::Class(true).pixmap(16, 16), QIcon::Selected);
    QTreeWidgetItem *firstClass = nullptr;
    for (const TGradeBranch &grade : branches) {
        auto *gradeItem = new QTreeWidgetItem(root, {grade.GradeName});
        gradeItem->setData(0, NodeValueRole, grade.GradeCode);
        gradeItem->setIcon(0, gradeIcon);
        for (const QString &className : grade.ClassNames) {
            auto *classItem = new QTreeWidgetItem(gradeItem, {className});
            classItem->setData(0, NodeValueRole, grade.GradeCode);
            classItem->setIcon(0, classIcon);
            if (!firstClass)
                firstClass = classItem;
        }
    }
    FClassTree->expandAll();
    // The first class of the first grade that has classes becomes current; with no classes at all,
    // the school root does.
    QTreeWidgetItem *selected = firstClass ? firstClass : root;
    FClassTree->setCurrentItem(selected);
    selected->setSelected(true);
    FBuildingTree = false;
}

TTreeNode TfmMain::SelectedNode() const
{
    const QTreeWidgetItem *item = FClassTree->currentItem();
    // No current item, or the root item, means the whole school.
    if (!item || !item->parent())
        return TTreeNode::School();
    const int grade = item->data(0, NodeValueRole).toInt();
    // A child of the root is a grade. A grandchild is a class, and its grade name is its parent's
    // text.
    if (!item->parent()->parent())
        return TTreeNode::OfGrade(grade, item->text(0));
    return TTreeNode::OfClass(grade, item->parent()->text(0), item->text(0));
}

void TfmMain::RebuildTreeAndList()
{
    BuildClassTree();
    ClearDetails();
    ReloadList();
}

void TfmMain::SelectClassNode(int gradeCode, const QString &className)
{
    QTreeWidgetItem *root = FClassTree->topLevelItem(0);
    if (!root)
        return;
    QTreeWidgetItem *target = root;
    // The grade is found by code and, within it, the class by name. When the class is missing the
    // grade is selected, and when the grade is missing the root is. If two classes share a name,
    // the last one wins.
    for (int g = 0; g < root->childCount(); ++g) {
        QTreeWidgetItem *grade = root->child(g);
        if (grade->data(0, NodeValueRole).toInt() != gradeCode)
            continue;
        target = grade;
        for (int c = 0; c < grade->childCount(); ++c)
            if (grade->child(c)->text(0) == className)
                target = grade->child(c);
    }
    {
        // Set with signals blocked, so that TreeNodeChanged does not reload; the list is reloaded
        // once, below.
        const QSignalBlocker block(FClassTree);
        FClassTree->setCurrentItem(target);
    }
    FClassTree->scrollToItem(target);
    ClearDetails();
    ReloadList();
}

void TfmMain::LoadStudentList(int stuID, bool keep, int year)
{
    // Read first: when the database refuses, the list stays as it was.
    const QVector<TStudentRow> rows = TStuPub::StudentRows(FSession, SelectedNode(), stuID, year);
    // The count line is also read before anything changes, together with the rows.
    const QString countLine = TStuPub::ShowCountLine(FSession, SelectedNode());
    FFilling = true;
    // With keep set the rows are appended to what is shown and painting stays on; otherwise
    // painting is paused for the refill.
    if (!keep)
        FStudentList->setUpdatesEnabled(false);
    // TRestore clears FFilling and restores painting on every way out of the function, also when
    // filling the model throws.
    struct TRestore {
        TfmMain *Window;
        bool Keep;
        ~TRestore()
        {
            Window->FFilling = false;
            if (!Keep)
                Window->FStudentList->setUpdatesEnabled(true);
        }
    } restore{this, keep};
    // -1 means the whole node. The model is emptied and the search-result state ends; with a
    // student ID, only that student's rows were read.
    if (stuID == -1) {
        FStudentModel->Clear();
        FSearchResult = false;
    }
    // keep chooses mode 1, which appends; mode 0 with a student ID refreshes that row in place.
    FillStudentRows(rows, keep ? 1 : 0, stuID);
    FCountLine->setText(countLine);
    UpdateActions();
}

void TfmMain::ReloadList()
{
    LoadStudentList(-1, false, FSession.ViewYear);
    FocusFirstRow();
    ShowDetails();
}

void TfmMain::FillStudentRows(const QVector<TStudentRow> &rows, int mode, int stuID)
{
    // An empty result changes nothing. For example, a refreshed student who no longer matches the
    // node keeps its old row.
    if (rows.isEmpty())
        return;
    // Mode 1, or a whole list, appends. Append returns the model row of the last appended student,
    // which is the one to focus.
    if (mode == 1 || stuID == -1) {
        const int last = FStudentModel->Append(rows);
        // A whole list is focused by its caller (FocusFirstRow); an appended student is focused
        // and the only selected row, so that every entry on selected students means this one.
        if (stuID != -1)
            SelectRow(last, true);
        return;
    }
    // One student refreshed: its row is overwritten in place (a student the list does not hold
    // is left alone rather than written over another student's row).
    const int target = FStudentModel->RowOfStudent(stuID);
    if (target < 0)
        return;
    FStudentModel->Replace(target, rows.constFirst());
    // The replaced row becomes current, without being selected, only when no row had focus.
    const QModelIndex current = FStudentSort->mapToSource(FStudentList->currentIndex());
    if (!current.isValid())
        SelectRow(target, false);
}

void TfmMain::SelectRow(int modelRow, bool select)
{
    // The model row is mapped through the sort proxy. A row of -1 from RowOfStudent gives an
    // invalid index, and nothing happens.
    const QModelIndex index = FStudentSort->mapFromSource(FStudentModel->index(modelRow, 0));
    if (!index.isValid())
        return;
    // NoUpdate moves the focus but keeps the selection; ClearAndSelect makes this row the only
    // selected one.
    const auto flags = select ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                              : QItemSelectionModel::NoUpdate;
    FStudentList->selectionModel()->setCurrentIndex(index, flags);
    FStudentList->scrollTo(index);
}

void TfmMain::FocusFirstRow()
{
    if (FStudentSort->rowCount() > 0) {
        const QModelIndex first = FStudentSort->index(0, 0);
        // FFilling is raised around the move, so currentRowChanged does not call ShowDetails; the
        // previous value is restored because a fill may already be marked. Callers show the
        // details themselves.
        const bool filling = FFilling;
        FFilling = true;
        FStudentList->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        FFilling = filling;
        FStudentList->scrollTo(first);
    }
    // The list gets the keyboard focus even when it is empty.
    FStudentList->setFocus();
}

void TfmMain::ClearDetails()
{
    FValueList->clear();
    FResultList->clear();
}

void TfmMain::ShowDetails()
{
    const QModelIndex current = FStudentList->currentIndex();
    if (!current.isValid()) {
        // With rows but no current row, the details already shown are left as they are.
        if (FStudentSort->rowCount() == 0)
            ClearDetails();
        return;
    }
    const int stuID = current.data(TStudentListModel::StuIDRole).toInt();
    // Values and results come from the year being viewed, which may be a past year.
    const QVector<TValueRow> values = TStuPub::ShowTestValues(FSession, stuID, FSession.ViewYear);
    const QVector<TResultRow> results = TStuPub::ShowResults(FSession, stuID, FSession.ViewYear);
    FValueList->setUpdatesEnabled(false);
    FValueList->clear();
    for (const TValueRow &value : values) {
        auto *item = new QTreeWidgetItem(FValueList, {value.ItemText, value.ValueText, QString::number(value.ObjectType)});
        // Each row keeps its item code under UserRole, and each result row below its result code.
        item->setData(0, Qt::UserRole, value.ItemCode);
        item->setTextAlignment(Col_Value, Qt::AlignRight | Qt::AlignVCenter);
    }
    FValueList->setUpdatesEnabled(true);
    FResultList->setUpdatesEnabled(false);
    FResultList->clear();
    for (const TResultRow &result : results) {
        auto *item = new QTreeWidgetItem(FResultList, {result.Name, result.Score, result.Level, result.AddValue, result.AddNum});
        item->setData(0, Qt::UserRole, result.ResultCode);
        item->setTextAlignment(Col_Num, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(Col_AddNum, Qt::AlignRight | Qt::AlignVCenter);
        // The total row is drawn bold in every column.
        if (result.ResultCode == rcTotal) {
            QFont bold = item->font(0);
            bold.setBold(true);
            for (int column = 0; column < FResultList->columnCount(); ++column)
                item->setFont(column, bold);
        }
    }
    FResultList->setUpdatesEnabled(true);
}

QVector<int> TfmMain::ListStudentIDs() const
{
    QVector<int> ids;
    // The IDs are read through the proxy, so they come in the displayed sort order.
    ids.reserve(FStudentSort->rowCount());
    for (int row = 0; row < FStudentSort->rowCount(); ++row)
        ids.append(FStudentSort->index(row, 0).data(TStudentListModel::StuIDRole).toInt());
    return ids;
}

QVector<int> TfmMain::SelectedStudentIDs() const
{
    QVector<int> ids;
    // selectedRows gives one index per fully selected row, in selection order.
    for (const QModelIndex &index : FStudentList->selectionModel()->selectedRows())
        ids.append(index.data(TStudentListModel::StuIDRole).toInt());
    return ids;
}

QString TfmMain::PrintOrderOf(const QTreeView *list)
{
    const QHeaderView *header = list->header();
    // When no column is sorted the result is empty; PrintClassEntry passes it on as it is.
    if (!list->isSortingEnabled() || header->sortIndicatorSection() < 0)
        return QString();
    const QString caption =
        list->model()->headerData(header->sortIndicatorSection(), Qt::Horizontal, Qt::DisplayRole).toString();
    const auto column = PrintColumns().constFind(caption);
    if (column == PrintColumns().constEnd())
        return QString();
    // For example, the total column sorted downward gives "TotalNum Desc ", with the spaces around
    // the direction.
    return column.value() + (header->sortIndicatorOrder() == Qt::AscendingOrder ? QStringLiteral(" Asc ") : QStringLiteral(" Desc "));
}

// ---- Events ------------------------------------------------------------------------------------

void TfmMain::TreeNodeChanged(QTreeWidgetItem *item)
{
    // Changes made while the tree is rebuilt, and a null item, are ignored.
    if (FBuildingTree || !item)
        return;
    TreeClick();
}

void TfmMain::TreeClicked(QTreeWidgetItem *item)
{
    // A click on another node was loaded when the node changed; a click on the node that was
    // selected already loads it again (a refresh, and the end of a search result).
    if (item && item == FNodeBeforePress)
        TreeClick();
}

void TfmMain::TreeClick()
{
    // Loading a node also ends the entries-off state set by the picture.
    FEntriesOff = false;
    ClearDetails();
    ReloadList();
}

void TfmMain::TreeRefresh()
{
    FEntriesOff = false;
    RebuildTreeAndList();
}

void TfmMain::ListRefresh()
{
    FEntriesOff = false;
    ReloadList();
}

void TfmMain::StudentDoubleClicked()
{
    // The double-click is off with the entries (a long run, the picture).
    if (FLongRun || FEntriesOff)
        return;
    const QModelIndex current = FStudentList->currentIndex();
    if (!current.isValid())
        return;
    const int stuID = current.data(TStudentListModel::StuIDRole).toInt();
    const TStudentEditor &installed = InstalledStudentEditor();
    // The installed editor gets a read-only flag when a past year is viewed; the program's own
    // editor is opened directly.
    const TStudentEditorResult result = installed ? installed(this, stuID, !FSession.IsCurrentYear())
                                                  : OpenStudentEditor(FSession, this, stuID);
    if (!result.Saved)
        return;
    // When the saved grade is lower than the opened one, the whole list is reloaded and the first
    // row focused. Otherwise only this student's row is refreshed. For example, grade 3 changed to
    // 2 reloads the list.
    if (result.SavedGrade < result.OpenedGrade) {
        LoadStudentList(-1, false, FSession.ViewYear);
        FocusFirstRow();
    } else {
        LoadStudentList(stuID, false, FSession.ViewYear);
    }
    ShowDetails();
}

// ---- Entries -----------------------------------------------------------------------------------

void TfmMain::ImportExcel()
{
    bool imported = false;
    {
        // The run is scoped, so the entries come back on before the tree is rebuilt. No hourglass
        // is shown, because the import's setup window comes first.
        TLongRun run(*this, false);
        imported = RunExcelImport(FSession, this);
    }
    if (imported)
        RebuildTreeAndList();
}

void TfmMain::InstrumentEntry(int tag)
{
    // The right is checked here, because instrument entries come from the submenu and not through
    // MakeAction.
    if (!TUserClass::CheckRight(FSession, QStringLiteral("utMachine")))
        return;
    ExecStuMachineWindow(FSession, tag, this);
    // The list is reloaded whatever the instrument window did.
    ReloadList();
}

void TfmMain::GradeEntry(int tag)
{
    // The user confirms first; a refusal stops before any student is collected.
    if (!TBatchActions::ConfirmGradeRun(tag))
        return;
    QVector<int> ids;
    if (tag == gtNode)
        ids = ListStudentIDs();
    else if (tag == gtSelected)
        ids = SelectedStudentIDs();
    // Node and selection runs with no students stop silently. School and not-scored runs pass an
    // empty list.
    if ((tag == gtNode || tag == gtSelected) && ids.isEmpty())
        return;
    // The first selected ID is kept, so that row can be focused again after the refresh.
    const int remembered = tag == gtSelected ? ids.constFirst() : -1;
    TGradeRunOutcome outcome;
    {
        TLongRun run(*this);
        outcome = TBatchActions::GradeRun(FSession, tag, ids);
    }
    // A failed run changed nothing and said why; the list stays as it is.
    if (outcome.Kind == TGradeRunOutcome::Failed)
        return;
    if (tag == gtSelected) {
        // Every graded row shows its new total; the first selected row is focused again.
        for (int stuID : ids)
            FillStudentRows(TStuPub::StudentRows(FSession, SelectedNode(), stuID, FSession.ViewYear), 0, stuID);
        // A search result keeps its own count line.
        if (!FSearchResult)
            FCountLine->setText(TStuPub::ShowCountLine(FSession, SelectedNode()));
        SelectRow(FStudentModel->RowOfStudent(remembered), false);
        UpdateActions();
        ShowDetails();
    } else {
        ReloadList();
    }
}

void TfmMain::DeleteStudentsEntry()
{
    const QModelIndexList selected = FStudentList->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // The first selected row's name is shown in the confirmation, together with the number of
    // rows.
    const QString firstName = selected.constFirst().sibling(selected.constFirst().row(), TStudentListModel::Col_StuName).data().toString();
    if (!TBatchActions::ConfirmDeleteStudents(selected.size(), firstName))
        return;
    // When the deletion is not committed, the list stays unchanged.
    if (!TBatchActions::DeleteStudents(FSession, SelectedStudentIDs()).Committed)
        return;
    ReloadList();
}

void TfmMain::DeleteNodeEntry()
{
    // An empty tree, or one with no current node, has nothing to delete.
    if (FClassTree->topLevelItemCount() == 0 || !FClassTree->currentItem())
        return;
    const TTreeNode node = SelectedNode();
    if (!TBatchActions::ConfirmDeleteNode(node))
        return;
    {
        TLongRun run(*this);
        TBatchActions::DeleteUnderNode(FSession, node);
        // The list is reloaded inside the run, while the entries are still off.
        LoadStudentList(-1, false, FSession.ViewYear);
    }
    FocusFirstRow();
    ShowDetails();
}

void TfmMain::GradeByObjectEntry()
{
    const TTreeNode node = SelectedNode();
    // The whole school cannot be graded by item; a grade or a class is needed.
    if (node.Level == TTreeNode::Root) {
        MsgHint(QStringLiteral("请选择年级或班级。"));
        return;
    }
    if (node.Level == TTreeNode::Class)
        RunGradeByObject(FSession, this, node.GradeCode, node.GradeName, ClassNoOf(FSession, node.GradeCode, node.ClassName), node.ClassName);
    else
        RunGradeByObject(FSession, this, node.GradeCode, node.GradeName);
    ReloadList();
}

void TfmMain::StuGradeByObjectEntry()
{
    const TTreeNode node = SelectedNode();
    if (node.Level == TTreeNode::Root) {
        MsgHint(QStringLiteral("请选择年级或班级。"));
        return;
    }
    const QVector<int> ids = SelectedStudentIDs();
    if (ids.isEmpty())
        return;
    // The selected students are graded within the tree's grade, with no class; only the first
    // student's row is refreshed afterward.
    RunGradeByObject(FSession, this, node.GradeCode, node.GradeName, QString(), QString(), ids);
    FillStudentRows(TStuPub::StudentRows(FSession, node, ids.constFirst(), FSession.ViewYear), 0, ids.constFirst());
    ShowDetails();
}

void TfmMain::StuAddEntry()
{
    const TStudentEditor &installed = InstalledStudentEditor();
    // -1 asks the editor for a new student; a past year is never passed as read-only here.
    const TStudentEditorResult result = installed ? installed(this, -1, false) : OpenStudentEditor(FSession, this, -1);
    if (!result.Saved || result.StuID == -1)
        return;
    const QVector<TStudentRow> rows = TStuPub::StudentRows(FSession, SelectedNode(), result.StuID, FSession.ViewYear);
    if (rows.isEmpty())
        return;
    const TStudentRow &added = rows.constFirst();
    const TTreeNode node = SelectedNode();
    // The school root shows everyone. A grade node needs a matching ClassID, and a class node also
    // needs a matching GroupName.
    const bool inNode = node.Level == TTreeNode::Root || (added.ClassID == node.GradeCode
                                                          && (node.Level == TTreeNode::Grade || added.GroupName == node.ClassName));
    if (inNode) {
        // keep appends the new student's row to the list, and FillStudentRows selects it as the
        // only row.
        LoadStudentList(result.StuID, true, FSession.ViewYear);
    } else {
        // The new student belongs to another class than the one shown: the tree moves there.
        SelectClassNode(added.ClassID, added.GroupName);
        // SelectClassNode reloaded the other class; the new student's row is then made the only
        // selected one.
        SelectRow(FStudentModel->RowOfStudent(result.StuID), true);
    }
    ShowDetails();
}

void TfmMain::DataLoadEntry()
{
    // Refused on a client before anything else.
    if (!FSession.IsServer) {
        MsgHint(QStringLiteral("当前程序是客户端，不能使用数据上报功能，请登录服务器端程序。"));
        return;
    }
    ShowDataUpLoad(FSession, this);
}

void TfmMain::PrintClassEntry(TClassPrint run)
{
    const TTreeNode node = SelectedNode();
    if (node.Level != TTreeNode::Class) {
        MsgHint(QStringLiteral("只能对班级打印，请选择班级。"));
        return;
    }
    // The print order follows the list's sorted column.
    run(FSession, this, node.GradeCode, node.ClassName, PrintOrderOf(FStudentList));
}

TExportSelection TfmMain::NodeExportSelection() const
{
    const TTreeNode node = SelectedNode();
    TExportSelection selection;
    // The kind follows the tree level. The grade code and class name are copied for every kind,
    // even where the kind does not use them.
    selection.Kind = node.Level == TTreeNode::Root ? TExportSelection::All
                     : node.Level == TTreeNode::Grade ? TExportSelection::Grade
                                                      : TExportSelection::Class;
    selection.GradeCode = node.GradeCode;
    selection.GroupName = node.ClassName;
    return selection;
}

void TfmMain::ClassChangeEntry()
{
    const QVector<int> ids = SelectedStudentIDs();
    if (ids.isEmpty())
        return;
    // RunClassChange reports whether students moved, and the grade and class they went to.
    const TClassChangeResult result = RunClassChange(FSession, this, ids);
    if (!result.Moved)
        return;
    // The tree is rebuilt (a class may have emptied) and shows the class the students went to.
    ClearDetails();
    // BuildClassTree selects its first class; SelectClassNode then moves to the target class and
    // reloads the list once.
    BuildClassTree();
    SelectClassNode(result.GradeCode, result.ClassName);
}

void TfmMain::RolloverEntry()
{
    // After a successful rollover the program says so, closes the window and leaves the event loop
    // with code 0.
    if (!RunRollover(FSession, this))
        return;
    MsgHint(RolloverDoneMessage);
    close();
    QCoreApplication::exit(0);
}

void TfmMain::AdvancedSearchEntry()
{
    const TSearchStatement statement = RunAdvancedSearch(FSession, this);
    // An empty statement means the search dialog was cancelled.
    if (statement.IsEmpty())
        return;
    ShowSearchResult(TStuPub::StudentRowsOfStatement(FSession, statement.Sql, statement.Params));
}

void TfmMain::RestoreEntry()
{
    // A restore (successful or not) ends the program: the next start begins with a login.
    if (RunRestore(FSession, this)) {
        close();
        QCoreApplication::exit(0);
    }
}

void TfmMain::ItemSettingsEntry()
{
    // A modal dialog on the stack.
    TfmOjbectInfoList window(FSession, this);
    window.exec();
}

void TfmMain::PrescriptionSettingsEntry()
{
    // Only UserID 0 may change the prescription texts.
    if (FSession.UserID != 0) {
        MsgHint(NoRightMessage);
        return;
    }
    RunCFDefine(FSession, this);
}

void TfmMain::SearchEntry()
{
    ShowSearchResult(TStuPub::QuickSearch(FSession, FSearchNumber->text(), FSearchName->text(), FSession.ViewYear));
}

void TfmMain::ShowSearchResult(const QVector<TStudentRow> &rows)
{
    // FFilling silences the view's handlers while the model is refilled. The search-result flag is
    // set before UpdateActions so that the whole-node entries go off.
    FFilling = true;
    FStudentList->setUpdatesEnabled(false);
    FStudentModel->Clear();
    FStudentModel->Append(rows);
    FStudentList->setUpdatesEnabled(true);
    FFilling = false;
    FSearchResult = true;
    // The count line says what the list holds now: the students found.
    FCountLine->setText(QStringLiteral("[%1] 查询结果：共找到 %2 名学生").arg(FSession.ViewYear).arg(rows.size()));
    UpdateActions();
    FocusFirstRow();
    ShowDetails();
}

void TfmMain::HelpEntry()
{
    const QString manual = HelpManualFile();
    // An empty path from HelpManualFile and a refused window give the same message.
    if (manual.isEmpty() || !OpenHelpManual(this, manual))
        MsgHint(QStringLiteral("未找到帮助手册。请重新安装程序，或在程序目录的 help 文件夹中打开 index.html。"));
}

QString TfmMain::CountLine() const
{
    // These accessors return what the widgets show at the moment of the call.
    return FCountLine->text();
}

QString TfmMain::CurrentYearLine() const
{
    return FYearStatus->text();
}

int TfmMain::ProgressValue() const
{
    return FProgressBar->value();
}

bool TfmMain::ProgressShown() const
{
    return FProgressBar->isVisible();
}
