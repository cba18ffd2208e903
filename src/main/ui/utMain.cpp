#include "utMain.h"

#include "core/utStandard.h"
#include "utMainIcons.h"
#include "utStudentListModel.h"

#include "core/ui/utBackupRun.h"
#include "core/ui/utChangePWD.h"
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

int GradeOfStudent(TDM &session, int stuID)
{
    return TStuInfo(session, stuID).Class_ID;
}

// The student editor: an existing student (read-only away from the current year) or a new one.
TStudentEditorResult OpenStudentEditor(TDM &session, QWidget *parent, int stuID, bool /*readOnly: the editor decides by the year*/)
{
    TStudentEditorResult result;
    if (stuID == -1) {
        result.StuID = AddStudent(session, parent);
        result.Saved = result.StuID != 0;
        if (!result.Saved)
            result.StuID = -1;
        result.SavedGrade = result.Saved ? GradeOfStudent(session, result.StuID) : 0;
        return result;
    }
    result.StuID = stuID;
    result.OpenedGrade = GradeOfStudent(session, stuID);
    result.Saved = EditStudent(session, parent, stuID);
    result.SavedGrade = result.Saved ? GradeOfStudent(session, stuID) : result.OpenedGrade;
    return result;
}

TStudentEditor &StudentEditor()
{
    static TStudentEditor editor = OpenStudentEditor;
    return editor;
}

const QString HelpFileName = QStringLiteral("Quellary使用说明帮助文件.chm");

// The actions of Algorithm 10, switched on by SetActionsEnabled and off by long runs.
const QStringList EnabledActions = {
    QStringLiteral("ActImportAll"),     QStringLiteral("ActImportBaseInfo"),   QStringLiteral("ActImportObject"),
    QStringLiteral("ActImportMachine"), QStringLiteral("actSchool"),           QStringLiteral("actDataLoad"),
    QStringLiteral("actback"),          QStringLiteral("ActGrade"),            QStringLiteral("ActGradeAll"),
    QStringLiteral("ActGradeSchool"),   QStringLiteral("ActNotGradeSchool"),   QStringLiteral("ActStuGradeByObject"),
    QStringLiteral("ActGradeByObject"), QStringLiteral("ActDelete"),           QStringLiteral("ActDeleteAll"),
    QStringLiteral("actHF"),            QStringLiteral("actObject"),           QStringLiteral("ActExport"),
    QStringLiteral("ActStuAdd"),        QStringLiteral("ActStuToHis"),         QStringLiteral("ActUserManage"),
    QStringLiteral("actGroupManage"),   QStringLiteral("actEnvir"),
    // The menu entries NStuClassChange, NPrint and NPrintAll.
    QStringLiteral("NStuClassChange"),  QStringLiteral("ActPrint"),            QStringLiteral("ActPrintAll")};

// The read-only set: everything that changes students, values, scores, classes, users or the year.
const QStringList ReadOnlyActions = {
    QStringLiteral("ActImportAll"),     QStringLiteral("ActImportBaseInfo"),   QStringLiteral("ActImportObject"),
    QStringLiteral("ActImportMachine"), QStringLiteral("ActGrade"),            QStringLiteral("ActGradeAll"),
    QStringLiteral("ActGradeSchool"),   QStringLiteral("ActNotGradeSchool"),   QStringLiteral("ActStuGradeByObject"),
    QStringLiteral("ActGradeByObject"), QStringLiteral("NStuClassChange"),     QStringLiteral("ActDelete"),
    QStringLiteral("ActDeleteAll"),     QStringLiteral("ActStuToHis"),         QStringLiteral("ActStuAdd"),
    QStringLiteral("actDataLoad"),      QStringLiteral("actGroupManage"),      QStringLiteral("ActUserManage"),
    QStringLiteral("actEnvir")};

// The actions on selected students that a search result keeps in the current year.
const QStringList SearchActions = {QStringLiteral("ActGrade"), QStringLiteral("ActDelete"),
                                   QStringLiteral("ActStuGradeByObject"), QStringLiteral("NStuClassChange")};

// Print order: the list's captions and the columns they sort by.
const QHash<QString, QString> &PrintColumns()
{
    static const QHash<QString, QString> columns{
        {QStringLiteral("年级"), QStringLiteral("ClassName")}, {QStringLiteral("姓名"), QStringLiteral("STUName")},
        {QStringLiteral("学籍号"), QStringLiteral("STUNO")},   {QStringLiteral("班号"), QStringLiteral("GroupNo")},
        {QStringLiteral("班级名"), QStringLiteral("GroupName")}, {QStringLiteral("性别"), QStringLiteral("Sex")},
        {QStringLiteral("总分"), QStringLiteral("TotalNum")},  {QStringLiteral("评价"), QStringLiteral("TotalText")}};
    return columns;
}

constexpr int NodeValueRole = Qt::UserRole;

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
        FWindow.FLongRun = true;
        FWindow.SetActionsEnabled(false);
        FWindow.tvClass->setContextMenuPolicy(Qt::NoContextMenu);
        FWindow.cxTreeList->setContextMenuPolicy(Qt::NoContextMenu);
        if (FHourglass)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        SetProgress(&FWindow);
    }
    ~TLongRun()
    {
        SetProgress(FPreviousProgress);
        FWindow.RzProgressBar1->setValue(0);
        FWindow.RzProgressBar1->setTextVisible(false);
        if (FHourglass)
            QApplication::restoreOverrideCursor();
        FWindow.tvClass->setContextMenuPolicy(Qt::CustomContextMenu);
        FWindow.cxTreeList->setContextMenuPolicy(Qt::CustomContextMenu);
        FWindow.FLongRun = false;
        FWindow.SetActionsEnabled(true);
    }
    TLongRun(const TLongRun &) = delete;
    TLongRun &operator=(const TLongRun &) = delete;

private:
    TfmMain &FWindow;
    TProgress *FPreviousProgress;
    bool FHourglass;
};

void TfmMain::Start(int parts)
{
    FParts = parts;
    FDone = 0;
    RzProgressBar1->setValue(0);
    RzProgressBar1->setTextVisible(true);
}

void TfmMain::Step()
{
    ++FDone;
    SetPercent(FParts > 0 ? int(qint64(FDone) * 100 / FParts) : 100);
}

void TfmMain::SetPercent(int percent)
{
    RzProgressBar1->setValue(qBound(0, percent, 100));
    // Paint and timers run; what the user clicks or types waits until the run is over, so that
    // no entry can start inside a running transaction.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmMain::Finish()
{
}

// ---- Construction ------------------------------------------------------------------------------

void TfmMain::SetStudentEditor(TStudentEditor editor)
{
    StudentEditor() = editor ? std::move(editor) : TStudentEditor(OpenStudentEditor);
}

TfmMain::TfmMain(TDM &session, QWidget *parent)
    : QMainWindow(parent), FSession(session)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(MainWindowCaption(FSession));
    setMinimumSize(800, 593);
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
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [this, right, work = std::move(work)] {
        // Every entry checks its function right first; without it nothing else happens.
        if (!right.isEmpty() && !TUserClass::CheckRight(FSession, right))
            return;
        if (work)
            work();
    });
    FActions.insert(name, action);
    return action;
}

void TfmMain::CreateActions()
{
    const QString import = QStringLiteral("utImport");
    MakeAction(QStringLiteral("ActImportAll"), QStringLiteral("数据导入"), import, [this] { ImportExcel(); });
    MakeAction(QStringLiteral("ActImportBaseInfo"), QStringLiteral("学生基本信息"), import, [this] { ImportExcel(); });
    MakeAction(QStringLiteral("ActImportObject"), QStringLiteral("选择项目导入"), import, [this] { ImportExcel(); });
    // The instrument entries live in the submenu; this action only takes part in the enabling.
    MakeAction(QStringLiteral("ActImportMachine"), QStringLiteral("仪器数据采集"), QString(), nullptr);
    MakeAction(QStringLiteral("actSchool"), QStringLiteral("学校信息设置"), QString(), nullptr);
    MakeAction(QStringLiteral("actGroupManage"), QStringLiteral("班级管理"), QStringLiteral("utGroupDefine"), [this] {
        RunGroupDefine(FSession, this);
        RebuildTreeAndList();
    });

    const QString grade = QStringLiteral("utStuGrade");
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
        const QModelIndex current = cxTreeList->currentIndex();
        if (current.isValid())
            RunCFExport(FSession, this, {current.data(TStudentListModel::StuIDRole).toInt()});
    });

    MakeAction(QStringLiteral("actStatic"), QStringLiteral("统计报表"), QStringLiteral("utStatic"), [this] { RunStatistics(FSession, this); });
    MakeAction(QStringLiteral("ActUserManage"), QStringLiteral("用户管理"), QStringLiteral("utUser"),
               [this] { TfmUserManage::Execute(FSession, this); });
    MakeAction(QStringLiteral("actEnvir"), QStringLiteral("测试环境"), QStringLiteral("utEnvir"), [this] {
        TfmEnvirList window(FSession, this);
        window.exec();
    });
    // The management edition refuses before the right is asked.
    MakeAction(QStringLiteral("actDataLoad"), QStringLiteral("数据上报"), QString(), [this] { DataLoadEntry(); });
    MakeAction(QStringLiteral("ActExport"), QStringLiteral("导出选中年级、班级中学生信息"), QStringLiteral("utExport"),
               [this] { RunExport(FSession, this, NodeExportSelection()); });
    MakeAction(QStringLiteral("ActListExport"), QStringLiteral("导出列表中学生信息"), QStringLiteral("utExport"), [this] {
        TExportSelection selection;
        selection.Kind = TExportSelection::List;
        selection.Ids = ListStudentIDs();
        RunExport(FSession, this, selection);
    });
    MakeAction(QStringLiteral("ActStuToHis"), QStringLiteral("学年度升级"), QStringLiteral("utStuToHis"),
               [this] { RolloverEntry(); });
    MakeAction(QStringLiteral("actObject"), QStringLiteral("测试项目设置"), QStringLiteral("utObject"),
               [this] { ItemSettingsEntry(); });
    MakeAction(QStringLiteral("actback"), QStringLiteral("备份数据"), QStringLiteral("utBack"), [this] { RunBackup(this); });
    MakeAction(QStringLiteral("actHF"), QStringLiteral("数据恢复"), QStringLiteral("utHF"), [this] { RestoreEntry(); });
    MakeAction(QStringLiteral("actChangePWD"), QStringLiteral("修改口令"), QStringLiteral("utPassword"),
               [this] { TfmChangePWD::Execute(FSession, FSession.UserID, FSession.UserName, this); });
    MakeAction(QStringLiteral("NStuClassChange"), QStringLiteral("对选中学生进行调班"), QString(), [this] { ClassChangeEntry(); });
    // The bonus table is the standard's data: only the administrator replaces it.
    MakeAction(QStringLiteral("ActAddNumImport"), QStringLiteral("加分标准导入"), QString(), [this] {
        if (FSession.UserID != 0)
            MsgHint(NoRightMessage);
        else
            RunAddNumImport(FSession, this);
    });
}

QAction *TfmMain::AddAlias(QMenu *menu, QAction *action, const QString &caption)
{
    QAction *alias = menu->addAction(caption);
    alias->setObjectName(action->objectName() + QStringLiteral("_") + menu->objectName());
    alias->setEnabled(action->isEnabled());
    connect(alias, &QAction::triggered, action, &QAction::trigger);
    connect(action, &QAction::changed, alias, [alias, action] { alias->setEnabled(action->isEnabled()); });
    return alias;
}

void TfmMain::CreateMenus()
{
    PMImport = new QMenu(this);
    PMImport->setObjectName(QStringLiteral("PMImport"));
    PMImport->addAction(Action(QStringLiteral("ActImportAll")));
    NMachine = PMImport->addMenu(QString());
    NMachine->setObjectName(QStringLiteral("NMachine"));
    FillInstrumentMenu(FSession, NMachine, [this](int tag) { InstrumentEntry(tag); });
    QMenu *templates = PMImport->addMenu(QStringLiteral("导入模板"));
    templates->setObjectName(QStringLiteral("NTemplate"));
    const QStringList templateCaptions{QStringLiteral("小学模板"), QStringLiteral("中学模板"), QStringLiteral("大学模板")};
    for (int kind = 1; kind <= templateCaptions.size(); ++kind) {
        QAction *entry = templates->addAction(templateCaptions.at(kind - 1));
        entry->setObjectName(QStringLiteral("NTemplate%1").arg(kind));
        connect(entry, &QAction::triggered, this, [this, kind] { SaveImportTemplate(this, kind); });
    }
    PMImport->addSeparator();
    PMImport->addAction(Action(QStringLiteral("ActExport")));
    PMImport->addAction(Action(QStringLiteral("ActListExport")));
    PMImport->addSeparator();
    PMImport->addAction(Action(QStringLiteral("ActStuToHis")));

    PMGrade = new QMenu(this);
    PMGrade->setObjectName(QStringLiteral("PMGrade"));
    for (const char *name : {"ActGradeAll", "ActGradeByObject", "ActGrade", "ActGradeSchool", "ActNotGradeSchool"})
        PMGrade->addAction(Action(QString::fromLatin1(name)));

    PMDelete = new QMenu(this);
    PMDelete->setObjectName(QStringLiteral("PMDelete"));
    PMDelete->addAction(Action(QStringLiteral("ActDeleteAll")));
    PMDelete->addAction(Action(QStringLiteral("ActDelete")));

    PMPrint = new QMenu(this);
    PMPrint->setObjectName(QStringLiteral("PMPrint"));
    for (const char *name : {"ActPrintSetup", "ActPrintAll", "ActPrint"})
        PMPrint->addAction(Action(QString::fromLatin1(name)));

    PMCF = new QMenu(this);
    PMCF->setObjectName(QStringLiteral("PMCF"));
    PMCF->addAction(Action(QStringLiteral("ActCFPrintAll")));
    PMCF->addAction(Action(QStringLiteral("ActCFPrint")));

    PMTree = new QMenu(this);
    PMTree->setObjectName(QStringLiteral("PMTree"));
    AddAlias(PMTree, Action(QStringLiteral("ActGradeAll")), QStringLiteral("对选中年级、班级下学生评分"));
    PMTree->addAction(Action(QStringLiteral("ActGradeByObject")));
    AddAlias(PMTree, Action(QStringLiteral("ActDeleteAll")), QStringLiteral("删除选中年级、班级下学生"));
    PMTree->addSeparator();
    PMTree->addAction(QStringLiteral("刷新"), this, [this] { TreeRefresh(); })->setObjectName(QStringLiteral("NTreeRefresh"));
    PMTree->addAction(QStringLiteral("全部展开"), this, [this] { tvClass->expandAll(); });
    PMTree->addAction(QStringLiteral("全部折叠"), this, [this] { tvClass->collapseAll(); });

    PMStu = new QMenu(this);
    PMStu->setObjectName(QStringLiteral("PMStu"));
    PMStu->addAction(Action(QStringLiteral("ActGrade")));
    AddAlias(PMStu, Action(QStringLiteral("ActStuGradeByObject")), QStringLiteral("对选中学生进行单项评分"));
    PMStu->addAction(Action(QStringLiteral("NStuClassChange")));
    PMStu->addAction(Action(QStringLiteral("ActDelete")));
    PMStu->addSeparator();
    PMStu->addAction(QStringLiteral("刷新"), this, [this] { ListRefresh(); })->setObjectName(QStringLiteral("NListRefresh"));

    QMenu *system = menuBar()->addMenu(QStringLiteral("系统"));
    system->setObjectName(QStringLiteral("NSystem"));
    system->addAction(Action(QStringLiteral("actObject")));
    system->addAction(Action(QStringLiteral("actChangePWD")));
    system->addAction(Action(QStringLiteral("ActAddNumImport")));
    system->addSeparator();
    QAction *remark = system->addAction(QStringLiteral("备注条"));
    remark->setObjectName(QStringLiteral("NRemark"));
    remark->setCheckable(true);
    remark->setChecked(true);
    connect(remark, &QAction::toggled, this, [this](bool on) { PanBottom->setVisible(on); });
    system->addSeparator();
    system->addAction(QStringLiteral("退出"), this, &QWidget::close)->setObjectName(QStringLiteral("NExit"));

    QMenu *data = menuBar()->addMenu(QStringLiteral("数据"));
    data->setObjectName(QStringLiteral("NData"));
    data->addAction(Action(QStringLiteral("actHF")));
    data->addAction(Action(QStringLiteral("actback")));

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("NHelp"));
    help->addAction(QStringLiteral("查看帮助"), this, [this] { HelpEntry(); })->setObjectName(QStringLiteral("NHelpFile"));
}

QToolButton *TfmMain::AddToolButton(const QString &name, const QString &caption, const QIcon &icon, QMenu *menu, QAction *action)
{
    auto *button = new QToolButton(RzToolbar1);
    button->setObjectName(name);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setMinimumWidth(66);
    if (action)
        button->setDefaultAction(action);
    if (menu) {
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
    }
    button->setText(caption);
    button->setIcon(icon);
    RzToolbar1->addWidget(button);
    return button;
}

void TfmMain::CreateToolbar()
{
    RzToolbar1 = addToolBar(QStringLiteral("工具栏"));
    RzToolbar1->setObjectName(QStringLiteral("RzToolbar1"));
    RzToolbar1->setMovable(false);
    RzToolbar1->setFloatable(false);
    RzToolbar1->setIconSize(QSize(32, 32));
    RzToolbar1->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    using namespace TMainIcons;
    RzToolbtnImport = AddToolButton(QStringLiteral("RzToolbtnImport"), QStringLiteral("数据管理"),
                                    Badge(QStringLiteral("导"), QColor(0x2f, 0x80, 0xc8)), PMImport, nullptr);
    RzToolButtonGroup = AddToolButton(QStringLiteral("RzToolButtonGroup"), QStringLiteral("班级管理"),
                                      Badge(QStringLiteral("班"), QColor(0x3a, 0x9a, 0x8c)), nullptr,
                                      Action(QStringLiteral("actGroupManage")));
    RzToolbtnGrade = AddToolButton(QStringLiteral("RzToolbtnGrade"), QStringLiteral("自动评分"),
                                   Badge(QStringLiteral("评"), QColor(0x3c, 0x9d, 0x4e)), PMGrade, nullptr);
    RzToolbtnDelete = AddToolButton(QStringLiteral("RzToolbtnDelete"), QStringLiteral("数据删除"),
                                    Badge(QStringLiteral("删"), QColor(0xc8, 0x4b, 0x3c)), PMDelete, nullptr);
    RzToolButtonAdd = AddToolButton(QStringLiteral("RzToolButtonAdd"), QStringLiteral("学生新增"),
                                    Badge(QStringLiteral("增"), QColor(0x5b, 0x6e, 0xd0)), nullptr,
                                    Action(QStringLiteral("ActStuAdd")));
    RzToolbar1->addSeparator();
    RzToolbtnPrint = AddToolButton(QStringLiteral("RzToolbtnPrint"), QStringLiteral("登记卡打印"),
                                   Badge(QStringLiteral("印"), QColor(0x6d, 0x5a, 0xa8)), PMPrint, nullptr);
    RzToolbtnCF = AddToolButton(QStringLiteral("RzToolbtnCF"), QStringLiteral("运动处方"),
                                Badge(QStringLiteral("方"), QColor(0xd0, 0x8a, 0x2a)), PMCF, nullptr);
    RzToolbtnCF->setEnabled(false);
    RzToolButtonStatic = AddToolButton(QStringLiteral("RzToolButtonStatic"), QStringLiteral("统计报表"),
                                       Badge(QStringLiteral("统"), QColor(0x2a, 0x8f, 0xb0)), nullptr,
                                       Action(QStringLiteral("actStatic")));
    RzToolbar1->addSeparator();
    RzToolButtonUser = AddToolButton(QStringLiteral("RzToolButtonUser"), QStringLiteral("用户管理"),
                                     Badge(QStringLiteral("户"), QColor(0x7a, 0x80, 0x88)), nullptr,
                                     Action(QStringLiteral("ActUserManage")));
    RzToolButtonEnvir = AddToolButton(QStringLiteral("RzToolButtonEnvir"), QStringLiteral("测试环境"),
                                      Badge(QStringLiteral("环"), QColor(0x4f, 0x8a, 0x3a)), nullptr,
                                      Action(QStringLiteral("actEnvir")));
    RzToolButtonUp = AddToolButton(QStringLiteral("RzToolButtonUp"), QStringLiteral("数据上报"),
                                   Badge(QStringLiteral("报"), QColor(0xc0, 0x5a, 0x8a)), nullptr,
                                   Action(QStringLiteral("actDataLoad")));
    RzToolbar1->addSeparator();

    auto *search = new QGroupBox(QStringLiteral("快速查找"), RzToolbar1);
    search->setObjectName(QStringLiteral("gbSearch"));
    auto *row = new QHBoxLayout(search);
    row->setContentsMargins(8, 2, 8, 4);
    edtname = new QLineEdit(search);
    edtname->setObjectName(QStringLiteral("edtname"));
    edtname->setFixedWidth(80);
    edtNo = new QLineEdit(search);
    edtNo->setObjectName(QStringLiteral("edtNo"));
    edtNo->setFixedWidth(130);
    btnSearch = new QPushButton(QStringLiteral("查询"), search);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearchCon = new QPushButton(QStringLiteral("高级查询"), search);
    btnSearchCon->setObjectName(QStringLiteral("btnSearchCon"));
    row->addWidget(new QLabel(QStringLiteral("姓名"), search));
    row->addWidget(edtname);
    row->addWidget(new QLabel(QStringLiteral("学籍号"), search));
    row->addWidget(edtNo);
    row->addWidget(btnSearch);
    row->addWidget(btnSearchCon);
    RzToolbar1->addWidget(search);
    connect(btnSearch, &QPushButton::clicked, this, [this] { SearchEntry(); });
    connect(edtname, &QLineEdit::returnPressed, btnSearch, &QPushButton::click);
    connect(edtNo, &QLineEdit::returnPressed, btnSearch, &QPushButton::click);
    connect(btnSearchCon, &QPushButton::clicked, this, [this] { AdvancedSearchEntry(); });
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
    PanYear = new QWidget(left);
    PanYear->setObjectName(QStringLiteral("PanYear"));
    auto *yearRow = new QHBoxLayout(PanYear);
    yearRow->setContentsMargins(0, 0, 0, 0);
    yearRow->addWidget(new QLabel(QStringLiteral("学年度"), PanYear));
    cbxYear = new QComboBox(PanYear);
    cbxYear->setObjectName(QStringLiteral("cbxYear"));
    yearRow->addWidget(cbxYear, 1);
    connect(cbxYear, &QComboBox::activated, this, [this](int index) { YearChosen(index); });
    tvClass = new QTreeWidget(left);
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setHeaderHidden(true);
    tvClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvClass->setSelectionMode(QAbstractItemView::SingleSelection);
    tvClass->setContextMenuPolicy(Qt::CustomContextMenu);
    tvClass->viewport()->installEventFilter(this);
    connect(tvClass, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { TreeNodeChanged(item); });
    connect(tvClass, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { TreeClicked(item); });
    connect(tvClass, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PMTree->popup(tvClass->viewport()->mapToGlobal(at)); });
    leftLayout->addWidget(PanYear);
    leftLayout->addWidget(tvClass, 1);

    // Middle: picture, count line and progress bar above the student list.
    auto *middle = new QWidget(splitter);
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->setSpacing(4);
    auto *countRow = new QHBoxLayout;
    Image2 = new QLabel(middle);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(TMainIcons::Badge(QStringLiteral("生"), QColor(0x2f, 0x80, 0xc8), 20).pixmap(20, 20));
    Image2->installEventFilter(this);
    lbCount = new QLabel(middle);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    RzProgressBar1 = new QProgressBar(middle);
    RzProgressBar1->setObjectName(QStringLiteral("RzProgressBar1"));
    RzProgressBar1->setRange(0, 100);
    RzProgressBar1->setValue(0);
    RzProgressBar1->setTextVisible(false);
    RzProgressBar1->setFixedWidth(220);
    countRow->addWidget(Image2);
    countRow->addWidget(lbCount, 1);
    countRow->addWidget(RzProgressBar1);
    middleLayout->addLayout(countRow);

    StudentModel = new TStudentListModel(this);
    StudentSort = new TStudentSortProxy(this);
    StudentSort->setSourceModel(StudentModel);
    cxTreeList = new QTreeView(middle);
    cxTreeList->setObjectName(QStringLiteral("cxTreeList"));
    cxTreeList->setModel(StudentSort);
    cxTreeList->setRootIsDecorated(false);
    cxTreeList->setUniformRowHeights(true);
    cxTreeList->setAlternatingRowColors(true);
    cxTreeList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxTreeList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxTreeList->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxTreeList->setContextMenuPolicy(Qt::CustomContextMenu);
    cxTreeList->header()->setSortIndicator(-1, Qt::AscendingOrder);
    cxTreeList->setSortingEnabled(true);
    cxTreeList->header()->setSectionsMovable(false);
    cxTreeList->header()->setStretchLastSection(true);
    cxTreeList->setColumnHidden(TStudentListModel::Col_CreateDate, true);
    cxTreeList->setColumnHidden(TStudentListModel::Col_ClassID, true);
    const int widths[] = {88, 80, 172, 56, 96, 44, 56, 56, 56};
    for (int column = 0; column < int(std::size(widths)); ++column)
        cxTreeList->setColumnWidth(column, widths[column]);
    connect(cxTreeList->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!FFilling)
            ShowDetails();
    });
    connect(cxTreeList, &QTreeView::doubleClicked, this, [this] { StudentDoubleClicked(); });
    connect(cxTreeList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PMStu->popup(cxTreeList->viewport()->mapToGlobal(at)); });
    middleLayout->addWidget(cxTreeList, 1);

    // Right: the focused student's values and results, the platform's website.
    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(4);
    cxTLObject = MakeDetailList(QStringLiteral("cxTLObject"), {QStringLiteral("测试项目"), QStringLiteral("成绩"), QStringLiteral("ObjectType")}, right);
    cxTLObject->setColumnHidden(Col_ObjectType, true);
    cxTLObject->header()->setSectionResizeMode(Col_ObjectName, QHeaderView::Stretch);
    cxTLObject->header()->setSectionResizeMode(Col_Value, QHeaderView::Fixed);
    cxTLObject->setColumnWidth(Col_Value, 72);
    cxTLGrade = MakeDetailList(QStringLiteral("cxTLGrade"),
                               {QStringLiteral("评价指标"), QStringLiteral("得分"), QStringLiteral("等级"),
                                QStringLiteral("加分成绩"), QStringLiteral("附加分")},
                               right);
    cxTLGrade->setColumnHidden(Col_AddValue, true);
    cxTLGrade->header()->setSectionResizeMode(Col_GradeName, QHeaderView::Stretch);
    for (int column : {int(Col_Num), int(Col_Text), int(Col_AddNum)}) {
        cxTLGrade->header()->setSectionResizeMode(column, QHeaderView::Fixed);
        cxTLGrade->setColumnWidth(column, 56);
    }
    rightLayout->addWidget(cxTLObject, 5);
    rightLayout->addWidget(cxTLGrade, 6);
    auto *siteRow = new QHBoxLayout;
    auto *sitePicture = new QLabel(right);
    sitePicture->setObjectName(QStringLiteral("Image1"));
    sitePicture->setPixmap(TMainIcons::Badge(QStringLiteral("网"), QColor(0x2a, 0x8f, 0xb0), 24).pixmap(24, 24));
    RzBitBtn2 = new QPushButton(QStringLiteral("登录网站"), right);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { OpenPlatformWebsite(FSession); });
    siteRow->addWidget(sitePicture);
    siteRow->addWidget(RzBitBtn2, 1);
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
    splitter->setSizes({220, 760, 300});
    outer->addWidget(splitter, 1);

    // Bottom: the remark strip.
    PanBottom = new QFrame(central);
    PanBottom->setObjectName(QStringLiteral("PanBottom"));
    PanBottom->setFrameShape(QFrame::StyledPanel);
    auto *remarks = new QVBoxLayout(PanBottom);
    remarks->setContentsMargins(8, 4, 8, 4);
    remarks->setSpacing(1);
    for (const QString &line : {QStringLiteral("1、双击打开学生信息，可对学生基本信息及成绩进行修改。"),
                                QStringLiteral("2、对学生进行评分后，才能进行登记卡打印；全部学生评分后，才能进行数据上报。"),
                                QStringLiteral("3、学生数超过5000人时，导入数据时系统可能运行较慢，请耐心等待或分批次导入。"),
                                QStringLiteral("4、点击左边的年度信息可以查看历史数据。")}) {
        auto *label = new QLabel(line, PanBottom);
        label->setStyleSheet(QStringLiteral("color: #505860;"));
        remarks->addWidget(label);
    }
    outer->addWidget(PanBottom);
    setCentralWidget(central);
}

void TfmMain::CreateStatusBar()
{
    QStatusBar *sbrMain = statusBar();
    sbrMain->setObjectName(QStringLiteral("sbrMain"));
    RzStatusPaneCurYear = new QLabel(sbrMain);
    RzStatusPaneCurYear->setObjectName(QStringLiteral("RzStatusPaneCurYear"));
    RzStatusPaneCurYear->setMinimumWidth(140);
    lbClock = new QLabel(sbrMain);
    lbClock->setObjectName(QStringLiteral("lbClock"));
    lbScroll = new QLabel(sbrMain);
    lbScroll->setObjectName(QStringLiteral("lbScroll"));
    sbrMain->addWidget(RzStatusPaneCurYear);
    sbrMain->addWidget(lbScroll, 1);
    sbrMain->addPermanentWidget(lbClock);
    auto *clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &TfmMain::UpdateClock);
    clock->start(1000);
    UpdateClock();
}

void TfmMain::UpdateClock()
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    lbClock->setText(chinese.toString(TClock::Now(), QStringLiteral("yyyy年M月d日 dddd HH:mm:ss")));
}

// ---- Showing -----------------------------------------------------------------------------------

void TfmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfmMain::FormShow()
{
    QRect area(0, 0, 1280, 960);
    if (const QScreen *screen = this->screen())
        area = area.intersected(screen->availableGeometry().translated(-screen->availableGeometry().topLeft()))
                   .translated(screen->availableGeometry().topLeft());
    move(area.topLeft());
    resize(area.size().expandedTo(minimumSize()));

    RzStatusPaneCurYear->setText(QStringLiteral("当前学年：") + QString::number(FSession.CurYear));
    PanYear->setVisible(FSession.UserID == 0);
    Action(QStringLiteral("ActAddNumImport"))->setVisible(FSession.UserID == 0);
    SetActionsEnabled(true);
    FillYearList();
    RebuildTreeAndList();
    if (!FSession.IsCurrentYear())
        SetReadOnlyActions();
    UpdateInstrumentMenu(FSession, NMachine);
}

// ---- Enabling rules ----------------------------------------------------------------------------

void TfmMain::SetEnabled(const QStringList &names, bool on)
{
    for (const QString &name : names)
        if (QAction *action = Action(name))
            action->setEnabled(on);
}

void TfmMain::SetActionsEnabled(bool on)
{
    SetEnabled(EnabledActions, on);
    for (QWidget *button : {static_cast<QWidget *>(btnSearch), static_cast<QWidget *>(btnSearchCon),
                            static_cast<QWidget *>(RzToolbtnDelete), static_cast<QWidget *>(RzToolbtnGrade),
                            static_cast<QWidget *>(RzToolbtnImport)})
        button->setEnabled(on);
    FDoubleClick = on;
    RzToolbtnCF->setEnabled(false);
    NMachine->menuAction()->setEnabled(on);
    if (FSession.InstrumentBuild)
        UpdateInstrumentMenu(FSession, NMachine);
}

void TfmMain::SetReadOnlyActions()
{
    SetEnabled(ReadOnlyActions, false);
    NMachine->menuAction()->setEnabled(false);
    RzToolbtnDelete->setEnabled(false);
    RzToolbtnGrade->setEnabled(false);
    RzToolbtnCF->setEnabled(false);
    if (FSession.InstrumentBuild)
        UpdateInstrumentMenu(FSession, NMachine);
}

void TfmMain::EnableForViewYear()
{
    if (FSession.IsCurrentYear())
        SetActionsEnabled(true);
    else
        SetReadOnlyActions();
}

bool TfmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tvClass->viewport() && event->type() == QEvent::MouseButtonPress)
        FNodeBeforePress = tvClass->currentItem();
    if (watched == Image2 && event->type() == QEvent::MouseButtonPress && !FLongRun)
        SetActionsEnabled(false);
    return QMainWindow::eventFilter(watched, event);
}

// ---- Year, tree and lists ----------------------------------------------------------------------

void TfmMain::FillYearList()
{
    const QSignalBlocker block(cbxYear);
    cbxYear->clear();
    cbxYear->addItem(QString::number(FSession.CurYear) + QStringLiteral(" (当前学年)"), FSession.CurYear);
    const TDataSet years = FSession.Open(QStringLiteral("Select * from (Select Distinct StuYear From His_Year) order by StuYear Desc "));
    for (int row = 0; row < years.RecordCount(); ++row) {
        const int year = years.Value(row, 0).toInt();
        cbxYear->addItem(QString::number(year), year);
    }
    cbxYear->setCurrentIndex(0);
}

void TfmMain::YearChosen(int index)
{
    if (index <= 0) {
        FSession.ViewYear = FSession.CurYear;
        SetActionsEnabled(true);
    } else {
        FSession.ViewYear = cbxYear->itemData(index).toInt();
        SetReadOnlyActions();
    }
    RebuildTreeAndList();
}

void TfmMain::BuildClassTree()
{
    FBuildingTree = true;
    const QSignalBlocker block(tvClass);
    FNodeBeforePress = nullptr;
    tvClass->clear();
    auto *root = new QTreeWidgetItem(tvClass, {FSession.SchoolName()});
    root->setData(0, NodeValueRole, -1);
    root->setIcon(0, TMainIcons::School());
    QIcon gradeIcon = TMainIcons::Grade(false);
    gradeIcon.addPixmap(TMainIcons::Grade(true).pixmap(16, 16), QIcon::Selected);
    QIcon classIcon = TMainIcons::Class(false);
    classIcon.addPixmap(TMainIcons::Class(true).pixmap(16, 16), QIcon::Selected);
    QTreeWidgetItem *firstClass = nullptr;
    for (const TGradeBranch &grade : TStuPub::ClassTree(FSession)) {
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
    tvClass->expandAll();
    QTreeWidgetItem *selected = firstClass ? firstClass : root;
    tvClass->setCurrentItem(selected);
    selected->setSelected(true);
    FBuildingTree = false;
}

TTreeNode TfmMain::SelectedNode() const
{
    const QTreeWidgetItem *item = tvClass->currentItem();
    if (!item || !item->parent())
        return TTreeNode::School();
    const int grade = item->data(0, NodeValueRole).toInt();
    if (!item->parent()->parent())
        return TTreeNode::OfGrade(grade, item->text(0));
    return TTreeNode::OfClass(grade, item->parent()->text(0), item->text(0));
}

void TfmMain::RebuildTreeAndList()
{
    ClearDetails();
    BuildClassTree();
    LoadStudentList(-1, false, FSession.ViewYear);
    FocusFirstRow();
    ShowDetails();
}

void TfmMain::LoadStudentList(int stuID, bool keep, int year)
{
    FFilling = true;
    if (!keep)
        cxTreeList->setUpdatesEnabled(false);
    struct TRestore {
        TfmMain *Window;
        bool Keep;
        ~TRestore()
        {
            Window->FFilling = false;
            if (!Keep)
                Window->cxTreeList->setUpdatesEnabled(true);
        }
    } restore{this, keep};
    if (stuID == -1) {
        StudentModel->Clear();
        FSearchResult = false;
    }
    FillStudentRows(TStuPub::StudentRows(FSession, SelectedNode(), stuID, year), keep ? 1 : 0, stuID);
    lbCount->setText(TStuPub::ShowCountLine(FSession, SelectedNode()));
}

void TfmMain::FillStudentRows(const QVector<TStudentRow> &rows, int mode, int stuID)
{
    if (rows.isEmpty())
        return;
    if (mode == 1 || stuID == -1) {
        const int last = StudentModel->Append(rows);
        // A whole list is focused by its caller (FocusFirstRow); an appended student is focused.
        if (stuID != -1)
            SelectRow(last, false);
        return;
    }
    // One student refreshed: its row is overwritten in place (a student the list does not hold
    // is left alone rather than written over another student's row).
    const int target = StudentModel->RowOfStudent(stuID);
    if (target < 0)
        return;
    StudentModel->Replace(target, rows.constFirst());
    const QModelIndex current = StudentSort->mapToSource(cxTreeList->currentIndex());
    if (!current.isValid())
        SelectRow(target, false);
}

void TfmMain::SelectRow(int modelRow, bool select)
{
    const QModelIndex index = StudentSort->mapFromSource(StudentModel->index(modelRow, 0));
    if (!index.isValid())
        return;
    const auto flags = select ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                              : QItemSelectionModel::NoUpdate;
    cxTreeList->selectionModel()->setCurrentIndex(index, flags);
    cxTreeList->scrollTo(index);
}

void TfmMain::FocusFirstRow()
{
    if (StudentSort->rowCount() > 0) {
        const QModelIndex first = StudentSort->index(0, 0);
        const bool filling = FFilling;
        FFilling = true;
        cxTreeList->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        FFilling = filling;
        cxTreeList->scrollTo(first);
    }
    cxTreeList->setFocus();
}

void TfmMain::ClearDetails()
{
    cxTLObject->clear();
    cxTLGrade->clear();
}

void TfmMain::ShowDetails()
{
    const QModelIndex current = cxTreeList->currentIndex();
    if (!current.isValid()) {
        if (StudentSort->rowCount() == 0)
            ClearDetails();
        return;
    }
    const int stuID = current.data(TStudentListModel::StuIDRole).toInt();
    cxTLObject->setUpdatesEnabled(false);
    cxTLObject->clear();
    for (const TValueRow &value : TStuPub::ShowTestValues(FSession, stuID, FSession.ViewYear)) {
        auto *item = new QTreeWidgetItem(cxTLObject, {value.ItemText, value.ValueText, QString::number(value.ObjectType)});
        item->setData(0, Qt::UserRole, value.ItemCode);
        item->setTextAlignment(Col_Value, Qt::AlignRight | Qt::AlignVCenter);
    }
    cxTLObject->setUpdatesEnabled(true);
    cxTLGrade->setUpdatesEnabled(false);
    cxTLGrade->clear();
    for (const TResultRow &result : TStuPub::ShowResults(FSession, stuID, FSession.ViewYear)) {
        auto *item = new QTreeWidgetItem(cxTLGrade, {result.Name, result.Score, result.Level, result.AddValue, result.AddNum});
        item->setData(0, Qt::UserRole, result.ResultCode);
        item->setTextAlignment(Col_Num, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(Col_AddNum, Qt::AlignRight | Qt::AlignVCenter);
        if (result.ResultCode == rcTotal) {
            QFont bold = item->font(0);
            bold.setBold(true);
            for (int column = 0; column < cxTLGrade->columnCount(); ++column)
                item->setFont(column, bold);
        }
    }
    cxTLGrade->setUpdatesEnabled(true);
}

QVector<int> TfmMain::ListStudentIDs() const
{
    QVector<int> ids;
    ids.reserve(StudentSort->rowCount());
    for (int row = 0; row < StudentSort->rowCount(); ++row)
        ids.append(StudentSort->index(row, 0).data(TStudentListModel::StuIDRole).toInt());
    return ids;
}

QVector<int> TfmMain::SelectedStudentIDs() const
{
    QVector<int> ids;
    for (const QModelIndex &index : cxTreeList->selectionModel()->selectedRows())
        ids.append(index.data(TStudentListModel::StuIDRole).toInt());
    return ids;
}

QString TfmMain::PrintOrderOf(const QTreeView *list)
{
    const QHeaderView *header = list->header();
    if (!list->isSortingEnabled() || header->sortIndicatorSection() < 0)
        return QString();
    const QString caption =
        list->model()->headerData(header->sortIndicatorSection(), Qt::Horizontal, Qt::DisplayRole).toString();
    const auto column = PrintColumns().constFind(caption);
    if (column == PrintColumns().constEnd())
        return QString();
    return column.value() + (header->sortIndicatorOrder() == Qt::AscendingOrder ? QStringLiteral(" Asc ") : QStringLiteral(" Desc "));
}

// ---- Events ------------------------------------------------------------------------------------

void TfmMain::TreeNodeChanged(QTreeWidgetItem *item)
{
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
    EnableForViewYear();
    ClearDetails();
    LoadStudentList(-1, false, FSession.ViewYear);
    FocusFirstRow();
    ShowDetails();
}

void TfmMain::TreeRefresh()
{
    if (cbxYear->currentIndex() <= 0)
        SetActionsEnabled(true);
    else
        SetReadOnlyActions();
    RebuildTreeAndList();
}

void TfmMain::ListRefresh()
{
    if (cbxYear->currentIndex() <= 0)
        SetActionsEnabled(true);
    else
        SetReadOnlyActions();
    LoadStudentList(-1, false, FSession.ViewYear);
    FocusFirstRow();
    ShowDetails();
}

void TfmMain::StudentDoubleClicked()
{
    if (!FDoubleClick || FLongRun)
        return;
    const QModelIndex current = cxTreeList->currentIndex();
    if (!current.isValid())
        return;
    const int stuID = current.data(TStudentListModel::StuIDRole).toInt();
    const TStudentEditorResult result = StudentEditor()(FSession, this, stuID, !FSession.IsCurrentYear());
    if (!result.Saved)
        return;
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
        TLongRun run(*this, false);
        imported = RunExcelImport(FSession, this);
    }
    if (imported)
        RebuildTreeAndList();
}

void TfmMain::InstrumentEntry(int tag)
{
    if (!TUserClass::CheckRight(FSession, QStringLiteral("utMachine")))
        return;
    ExecStuMachineWindow(FSession, tag, this);
    LoadStudentList(-1, false, FSession.ViewYear);
    FocusFirstRow();
    ShowDetails();
}

void TfmMain::GradeEntry(int tag)
{
    if (!TBatchActions::ConfirmGradeRun(tag))
        return;
    QVector<int> ids;
    if (tag == gtNode)
        ids = ListStudentIDs();
    else if (tag == gtSelected)
        ids = SelectedStudentIDs();
    if ((tag == gtNode || tag == gtSelected) && ids.isEmpty())
        return;
    const int remembered = tag == gtSelected ? ids.constFirst() : -1;
    {
        TLongRun run(*this);
        TBatchActions::GradeRun(FSession, tag, ids);
    }
    if (tag == gtSelected) {
        // Every graded row shows its new total; the first selected row is focused again.
        for (int stuID : ids)
            FillStudentRows(TStuPub::StudentRows(FSession, SelectedNode(), stuID, FSession.ViewYear), 0, stuID);
        lbCount->setText(TStuPub::ShowCountLine(FSession, SelectedNode()));
        SelectRow(StudentModel->RowOfStudent(remembered), false);
    } else {
        LoadStudentList(-1, false, FSession.ViewYear);
        FocusFirstRow();
    }
    ShowDetails();
}

void TfmMain::DeleteStudentsEntry()
{
    const QModelIndexList selected = cxTreeList->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const QString firstName = selected.constFirst().sibling(selected.constFirst().row(), TStudentListModel::Col_StuName).data().toString();
    if (!TBatchActions::ConfirmDeleteStudents(selected.size(), firstName))
        return;
    if (!TBatchActions::DeleteStudents(FSession, SelectedStudentIDs()).Committed)
        return;
    LoadStudentList(-1, false, FSession.ViewYear);
    FocusFirstRow();
    ShowDetails();
}

void TfmMain::DeleteNodeEntry()
{
    if (tvClass->topLevelItemCount() == 0 || !tvClass->currentItem())
        return;
    const TTreeNode node = SelectedNode();
    if (!TBatchActions::ConfirmDeleteNode(node))
        return;
    {
        TLongRun run(*this);
        TBatchActions::DeleteUnderNode(FSession, node);
        LoadStudentList(-1, false, FSession.ViewYear);
    }
    FocusFirstRow();
    ShowDetails();
}

void TfmMain::GradeByObjectEntry()
{
    if (SelectedNode().Level == TTreeNode::Root) {
        MsgHint(QStringLiteral("请选择年级或班级。"));
        return;
    }
    const TTreeNode node = SelectedNode();
    if (node.Level == TTreeNode::Class)
        RunGradeByObject(FSession, this, node.GradeCode, node.GradeName, ClassNoOf(FSession, node.GradeCode, node.ClassName), node.ClassName);
    else
        RunGradeByObject(FSession, this, node.GradeCode, node.GradeName);
    LoadStudentList(-1, false, FSession.ViewYear);
    FocusFirstRow();
    ShowDetails();
}

void TfmMain::StuGradeByObjectEntry()
{
    if (SelectedNode().Level == TTreeNode::Root) {
        MsgHint(QStringLiteral("请选择年级或班级。"));
        return;
    }
    const QVector<int> ids = SelectedStudentIDs();
    if (ids.isEmpty())
        return;
    const TTreeNode node = SelectedNode();
    RunGradeByObject(FSession, this, node.GradeCode, node.GradeName, QString(), QString(), ids);
    FillStudentRows(TStuPub::StudentRows(FSession, node, ids.constFirst(), FSession.ViewYear), 0, ids.constFirst());
    ShowDetails();
}

void TfmMain::StuAddEntry()
{
    const TStudentEditorResult result = StudentEditor()(FSession, this, -1, false);
    if (result.Saved && result.StuID != -1) {
        LoadStudentList(result.StuID, true, FSession.ViewYear);
        ShowDetails();
    }
}

void TfmMain::DataLoadEntry()
{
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
    run(FSession, this, node.GradeCode, node.ClassName, PrintOrderOf(cxTreeList));
}

TExportSelection TfmMain::NodeExportSelection() const
{
    const TTreeNode node = SelectedNode();
    TExportSelection selection;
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
    if (RunClassChange(FSession, this, ids))
        RebuildTreeAndList();
    LoadStudentList(-1, false, FSession.ViewYear);
    FocusFirstRow();
    ShowDetails();
}

void TfmMain::RolloverEntry()
{
    if (!RunRollover(FSession, this))
        return;
    MsgHint(RolloverDoneMessage);
    close();
    QCoreApplication::exit(0);
}

void TfmMain::AdvancedSearchEntry()
{
    const QString statement = RunAdvancedSearch(FSession, this);
    if (statement.isEmpty())
        return;
    ShowSearchResult(TStuPub::StudentRowsOfStatement(FSession, statement));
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
    TfmOjbectInfoList window(FSession, this);
    window.exec();
}

void TfmMain::SearchEntry()
{
    ShowSearchResult(TStuPub::QuickSearch(FSession, edtNo->text(), edtname->text(), FSession.ViewYear));
}

void TfmMain::ShowSearchResult(const QVector<TStudentRow> &rows)
{
    SetReadOnlyActions();
    if (FSession.IsCurrentYear())
        SetEnabled(SearchActions, true);
    btnSearch->setEnabled(true);

    FFilling = true;
    cxTreeList->setUpdatesEnabled(false);
    StudentModel->Clear();
    StudentModel->Append(rows);
    cxTreeList->setUpdatesEnabled(true);
    FFilling = false;
    FSearchResult = true;
    FocusFirstRow();
    ShowDetails();
}

void TfmMain::HelpEntry()
{
    const QString file = QDir(ProgramFolder()).filePath(HelpFileName);
    if (!QFileInfo::exists(file) || !QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        MsgHint(QStringLiteral("找不到帮助文件：") + QDir::toNativeSeparators(file));
}
