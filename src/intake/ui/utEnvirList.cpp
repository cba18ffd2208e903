// The list of the viewing year's test environment records with new, edit, delete and the Excel import.
#include "utEnvirList.h"

#include "core/ui/utGuardedRun.h"
#include "utEnvirEdit.h"

#include "core/ui/utWaitCursor.h"
#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "intake/utObjEnvirClass.h"
#include "sheets/utExcelReader.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// A function-local static, so one replacement is shared by every list window. It stays empty until
// SetSheetReader sets it.
TfmEnvirList::TSheetReader &ReaderOverride()
{
    static TfmEnvirList::TSheetReader reader;
    return reader;
}

// The first worksheet of the workbook through the spreadsheet reader, unless replaced.
TSheetRows ReadSheet(const QString &fileName)
{
    // An empty std::function tests false, so an unset or reset reader falls back to TExcelReader.
    if (ReaderOverride())
        return ReaderOverride()(fileName);
    return TExcelReader::ReadFirstSheet(fileName).Rows;
}

// Holds the file-name replacement, shared the same way as the reader; empty means the open dialog
// is used.
TfmEnvirList::TOpenFileNameHook &OpenFileNameHook()
{
    static TfmEnvirList::TOpenFileNameHook hook;
    return hook;
}

QString AskOpenFileName(QWidget *parent)
{
    // Only *.xls files are offered. Cancelling returns an empty name, which ImportClick treats as
    // no import.
    return QFileDialog::getOpenFileName(parent, QString(), QString(), QStringLiteral("excel文件 (*.xls)"));
}
} // namespace

// Static: the reader applies to every list window until it is set again.
void TfmEnvirList::SetSheetReader(TSheetReader reader)
{
    ReaderOverride() = std::move(reader);
}

// Static as well; an empty hook brings the open dialog back for every window.
void TfmEnvirList::SetOpenFileNameHook(TOpenFileNameHook hook)
{
    OpenFileNameHook() = std::move(hook);
}

TfmEnvirList::TfmEnvirList(TDM &session, QWidget *parent)
    : QDialog(parent), FSession(session)
{
    setObjectName(QStringLiteral("fmEnvirList"));
    setWindowTitle(QStringLiteral("测试环境信息列表"));
    resize(900, 560);

    lbNote = new QLabel(QStringLiteral("1.每个年级、每个班级、每个测试项目都要有测试环境的记录。"), this);
    lbNote->setObjectName(QStringLiteral("lbNote"));

    tlMain = new QTreeWidget(this);
    tlMain->setObjectName(QStringLiteral("tlMain"));
    // ColumnCount from the enum keeps the number of columns matching the TColumn indices used by
    // FillRow.
    tlMain->setColumnCount(ColumnCount);
    tlMain->setHeaderLabels({QStringLiteral("年级"), QStringLiteral("班号"), QStringLiteral("班级名"), QStringLiteral("项目名称"),
                             QStringLiteral("测试老师"), QStringLiteral("测试时间"), QStringLiteral("测试地点"),
                             QStringLiteral("测试器材"), QStringLiteral("测试方式"), QStringLiteral("PKID")});
    // The hidden column holds the record's EnvirID, which edit and delete read back from the
    // selected row.
    tlMain->setColumnHidden(Col_PKID, true);
    tlMain->setRootIsDecorated(false);
    tlMain->setUniformRowHeights(true);
    tlMain->setSelectionMode(QAbstractItemView::SingleSelection);
    tlMain->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto makeButton = [this](const QString &caption, const QString &name) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(name);
        // With autoDefault off, no button becomes the default one that the Enter key presses.
        button->setAutoDefault(false);
        return button;
    };
    btnAdd = makeButton(QStringLiteral("新增"), QStringLiteral("btnAdd"));
    btnEdit = makeButton(QStringLiteral("编辑"), QStringLiteral("btnEdit"));
    btnDelete = makeButton(QStringLiteral("删除"), QStringLiteral("btnDelete"));
    btnImport = makeButton(QStringLiteral("导入"), QStringLiteral("btnImport"));
    btnClose = makeButton(QStringLiteral("关闭"), QStringLiteral("btnClose"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {btnAdd, btnEdit, btnDelete, btnImport, btnClose})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbNote);
    layout->addWidget(tlMain);
    layout->addLayout(buttons);

    ConnectGuarded(btnAdd, this, [this] { AddClick(); });
    ConnectGuarded(btnEdit, this, [this] { EditClick(); });
    // A double-click first makes the clicked row current, because EditClick always works on the
    // current row.
    connect(tlMain, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *row) {
        tlMain->setCurrentItem(row);
        EditClick();
    });
    ConnectGuarded(btnDelete, this, [this] { DeleteClick(); });
    ConnectGuarded(btnImport, this, [this] { ImportClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// The list is loaded on the first show only. FLoaded keeps a later show from reloading it and
// resetting the selection.
void TfmEnvirList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FLoaded)
        return;
    FLoaded = true;
    LoadList();
}

void TfmEnvirList::FillRow(QTreeWidgetItem *row, const TObjEnvir &envir)
{
    // Grade and test kind are shown as their stored numbers, and the date as yyyy-MM-dd.
    row->setText(Col_ClassID, QString::number(envir.Class_ID));
    row->setText(Col_GroupNo, envir.GroupNo);
    row->setText(Col_GroupName, envir.GroupName);
    row->setText(Col_ObjectName, envir.ObjectName);
    row->setText(Col_TestTeacher, envir.TestTeacher);
    row->setText(Col_TestDate, envir.TestDate.date().toString(QStringLiteral("yyyy-MM-dd")));
    row->setText(Col_TestAddress, envir.TestAddress);
    row->setText(Col_TestMachine, envir.TestMachine);
    row->setText(Col_TestKind, QString::number(envir.TestKind));
    row->setText(Col_PKID, envir.EnvirID);
}

// Rebuilds every row for the viewing year; the previous selection is lost and the first row, if
// any, becomes current.
void TfmEnvirList::LoadList()
{
    tlMain->clear();
    TObjEnvirList list;
    list.SetYearFilter(FSession.ViewYear);
    list.Load(FSession);
    for (const TObjEnvir *envir : list.Envirs())
        FillRow(new QTreeWidgetItem(tlMain), *envir);
    if (tlMain->topLevelItemCount() > 0) {
        tlMain->setCurrentItem(tlMain->topLevelItem(0));
        tlMain->setFocus();
    }
}

bool TfmEnvirList::EditRecord(const QString &id, bool isNew)
{
    // The edit window lives on the stack and runs modally, so it is destroyed when this method
    // returns.
    TfmEnvirEdit window(FSession, id, isNew, this);
    return window.exec() == QDialog::Accepted;
}

void TfmEnvirList::AddClick()
{
    try {
        // After OK the whole list is reloaded, so the new record appears among the others.
        if (EditRecord(NewEnvirID(), true))
            LoadList();
    } catch (const EQuellaryError &e) {
        MsgWarning(e.Message());
    }
}

void TfmEnvirList::EditClick()
{
    QTreeWidgetItem *row = tlMain->currentItem();
    if (!row)
        return;
    const QString id = row->text(Col_PKID);
    try {
        if (!EditRecord(id, false))
            return;
        // Only the edited row is read again, in place.
        TObjEnvirList one;
        one.SetRecordFilter(FSession.ViewYear, id);
        // A record that is no longer found under the viewing year loses its row instead of leaving
        // stale data in the list.
        if (one.Load(FSession))
            FillRow(row, *one.Envirs().constFirst());
        else
            delete row;
    } catch (const EQuellaryError &e) {
        MsgWarning(e.Message());
    }
}

void TfmEnvirList::DeleteClick()
{
    QTreeWidgetItem *row = tlMain->currentItem();
    // Nothing happens without a selected row or without the user's confirmation.
    if (!row || !MsgQuestion(QStringLiteral("是否确定要删除选中信息？")))
        return;
    // Only the ID is filled in: it is all that Delete is given to identify the record.
    TObjEnvir envir;
    envir.EnvirID = row->text(Col_PKID);
    try {
        envir.Delete(FSession);
    } catch (const EQuellaryError &e) {
        // The row stays: the record is still there.
        MsgWarning(QStringLiteral("删除出错！信息：\r") + e.Message());
        return;
    }
    // The row is removed only after the delete succeeded.
    delete row;
}

void TfmEnvirList::ImportClick()
{
    const QString fileName = OpenFileNameHook() ? OpenFileNameHook()(this) : AskOpenFileName(this);
    if (fileName.isEmpty())
        return;
    // Refused is the starting value; any other outcome, or a thrown error, leaves the list as it
    // is.
    TEnvirImport::TOutcome outcome = TEnvirImport::Refused;
    try {
        // The wait cursor belongs to the try block, so it is restored when the block ends,
        // including on a throw, before any message box appears.
        TWaitCursor wait;
        TEnvirImport import(ReadSheet(fileName));
        outcome = import.Run(FSession);
    } catch (const EQuellaryError &e) {
        MsgWarning(e.Message());
        return;
    }
    // Only an actual import reloads the list.
    if (outcome == TEnvirImport::Imported)
        LoadList();
}
