// The window "处方定义".
#include "utCFDefine.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "output/utCFDefine.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The integer of an edit, or a message and the focus on it.
bool ReadInteger(QLineEdit *edit, const QString &caption, int &value)
{
    // Fails on empty text or anything that is not a whole number. For example, " 7 " gives 7 after
    // trimming, while "1.5" or "" fail. On failure, value is overwritten with 0, a warning with
    // the caption is shown and the edit takes focus.
    bool ok = false;
    value = edit->text().trimmed().toInt(&ok);
    if (ok)
        return true;
    MsgWarning(caption + QStringLiteral("必须是整数。"));
    edit->setFocus();
    return false;
}
} // namespace

TfmCFDefine::TfmCFDefine(TDM &session, QWidget *parent)
    : QDialog(parent), FSession(session)
{
    setObjectName(QStringLiteral("TfmCFDefine"));
    setWindowTitle(QStringLiteral("处方定义"));
    // The grid is read-only and selects single rows, so every change goes through the edits below
    // it. Its six columns follow the order FillGridRow writes them.
    PrescriptionGrid = new QTableWidget(0, 6, this);
    PrescriptionGrid->setObjectName(QStringLiteral("PrescriptionGrid"));
    PrescriptionGrid->setHorizontalHeaderLabels({QStringLiteral("处方类型"), QStringLiteral("评价等级"), QStringLiteral("学段"), QStringLiteral("年级"),
                                       QStringLiteral("性别"), QStringLiteral("处方")});
    PrescriptionGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    PrescriptionGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    PrescriptionGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PrescriptionGrid->verticalHeader()->hide();
    PrescriptionGrid->horizontalHeader()->setStretchLastSection(true);

    // textEdited fires only for the user's typing, not for setText, so ShowCurrent filling these
    // edits does not mark the row modified.
    const auto lineEdit = [this](const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        connect(edit, &QLineEdit::textEdited, this, [this] {
            FModified = true;
            UpdateButtons();
        });
        return edit;
    };
    edtCFType = lineEdit("edtCFType");
    edtResultCode = lineEdit("edtResultCode");
    edtCFLevel = lineEdit("edtCFLevel");
    edtClassList = lineEdit("edtClassList");
    edtSex = lineEdit("edtSex");
    edtCFText = new QPlainTextEdit(this);
    edtCFText->setObjectName(QStringLiteral("edtCFText"));
    // textChanged also fires for setPlainText, so the FShowing guard keeps ShowCurrent from
    // marking the row modified.
    connect(edtCFText, &QPlainTextEdit::textChanged, this, [this] {
        if (FShowing)
            return;
        FModified = true;
        UpdateButtons();
    });

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("处方类型："), edtCFType);
    fields->addRow(QStringLiteral("评价等级："), edtResultCode);
    fields->addRow(QStringLiteral("学段："), edtCFLevel);
    fields->addRow(QStringLiteral("年级："), edtClassList);
    fields->addRow(QStringLiteral("性别："), edtSex);
    fields->addRow(QStringLiteral("处方："), edtCFText);

    auto *navigator = new QHBoxLayout;
    const auto button = [this, navigator](const char *name, const QString &caption, auto action) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Not auto-default, so Enter in an edit does not click a navigator button.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        navigator->addWidget(b);
        return b;
    };
    btnFirst = button("btnFirst", QStringLiteral("第一条"), [this] { MoveTo(0); });
    btnPrior = button("btnPrior", QStringLiteral("上一条"), [this] { MoveTo(FCurrent - 1); });
    btnNext = button("btnNext", QStringLiteral("下一条"), [this] { MoveTo(FCurrent + 1); });
    // With no rows this is MoveTo(-1), which shows blank, disabled edits.
    btnLast = button("btnLast", QStringLiteral("最后一条"), [this] { MoveTo(FRows.size() - 1); });
    btnInsert = button("btnInsert", QStringLiteral("新增"), [this] { Insert(); });
    btnDelete = button("btnDelete", QStringLiteral("删除"), [this] { Delete(); });
    btnPost = button("btnPost", QStringLiteral("保存"), [this] { Post(); });
    btnCancel = button("btnCancel", QStringLiteral("取消"), [this] { Cancel(); });
    btnRefresh = button("btnRefresh", QStringLiteral("刷新"), [this] { Refresh(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(navigator);
    layout->addWidget(PrescriptionGrid, 3);
    layout->addLayout(fields, 2);
    // Only the new current row is passed on; GridRowChanged decides whether the move may happen.
    connect(PrescriptionGrid, &QTableWidget::currentCellChanged, this, [this](int row) { GridRowChanged(row); });
    resize(820, 600);
    // Initial load with no ID to keep, so the first row, or none, becomes current.
    Reload(QVariant());
}

// Replaces every row from the database and drops any unposted edits or new row. keepID picks the
// row that stays current, falling back to the first row, or to -1 when there are no rows.
void TfmCFDefine::Reload(const QVariant &keepID)
{
    try {
        FRows = TCFDefine::Rows(FSession);
    } catch (const EQuellaryError &e) {
        FRows.clear();
        MsgFailure(e);
    }
    FModified = FInserting = false;
    {
        // Blocked so rebuilding the grid does not reach GridRowChanged, which could try to post.
        const QSignalBlocker block(PrescriptionGrid);
        PrescriptionGrid->setRowCount(FRows.size());
        for (int row = 0; row < FRows.size(); ++row)
            FillGridRow(row);
    }
    int current = FRows.isEmpty() ? -1 : 0;
    for (int row = 0; row < FRows.size() && !keepID.isNull(); ++row)
        if (FRows.at(row).ID == keepID)
            current = row;
    // The old index may not fit the new rows. With FCurrent reset and nothing modified, MoveTo
    // takes current without posting.
    FCurrent = -1;
    MoveTo(current);
}

// Writes fresh items for every column from the stored FRows entry, not from the edits, replacing
// the row's old items.
void TfmCFDefine::FillGridRow(int row)
{
    const TCFDefineRow &r = FRows.at(row);
    const QStringList texts = {QString::number(r.CFType), r.ResultCode, QString::number(r.CFLevel), r.ClassList, QString::number(r.Sex),
                               r.CFText};
    for (int col = 0; col < texts.size(); ++col)
        PrescriptionGrid->setItem(row, col, new QTableWidgetItem(texts.at(col)));
}

// Copies the current row, or a default row when FCurrent is -1, into the edits. With no row, the
// number edits stay blank and every edit is disabled. FInserting is left as it is, but FModified
// is cleared, so whatever the edits held before counts as discarded.
void TfmCFDefine::ShowCurrent()
{
    FShowing = true;
    const bool any = FCurrent >= 0;
    const TCFDefineRow r = any ? FRows.at(FCurrent) : TCFDefineRow();
    edtCFType->setText(any ? QString::number(r.CFType) : QString());
    edtResultCode->setText(r.ResultCode);
    edtCFLevel->setText(any ? QString::number(r.CFLevel) : QString());
    edtClassList->setText(r.ClassList);
    edtSex->setText(any ? QString::number(r.Sex) : QString());
    edtCFText->setPlainText(r.CFText);
    for (QWidget *edit : {static_cast<QWidget *>(edtCFType), static_cast<QWidget *>(edtResultCode), static_cast<QWidget *>(edtCFLevel),
                          static_cast<QWidget *>(edtClassList), static_cast<QWidget *>(edtSex), static_cast<QWidget *>(edtCFText)})
        edit->setEnabled(any);
    FShowing = false;
    FModified = false;
    UpdateButtons();
}

void TfmCFDefine::UpdateButtons()
{
    // First and Prior need a row before the current one, Next and Last need one after it. Post and
    // Cancel follow Modified, which includes a new unposted row.
    const bool editing = Modified();
    btnFirst->setEnabled(FCurrent > 0);
    btnPrior->setEnabled(FCurrent > 0);
    btnNext->setEnabled(FCurrent >= 0 && FCurrent + 1 < FRows.size());
    btnLast->setEnabled(FCurrent >= 0 && FCurrent + 1 < FRows.size());
    btnDelete->setEnabled(FCurrent >= 0);
    btnPost->setEnabled(editing);
    btnCancel->setEnabled(editing);
}

void TfmCFDefine::GridRowChanged(int row)
{
    // Clicking the current row changes nothing and does not reshow its stored values.
    if (row == FCurrent)
        return;
    // When the move is refused because posting the current row failed, the grid's highlight goes
    // back to the row the edits still show. Signals are blocked so this does not call back here.
    if (!MoveTo(row)) {
        const QSignalBlocker block(PrescriptionGrid);
        PrescriptionGrid->setCurrentCell(FCurrent, 0);
    }
}

bool TfmCFDefine::MoveTo(int row)
{
    // -1 is a valid target meaning no current row; anything outside -1 to size-1 is refused.
    if (row < -1 || row >= FRows.size())
        return false;
    // Leaving a modified row posts it first, and a failed post keeps the user on it. A move to the
    // same row does not post.
    if (row != FCurrent && Modified() && !Post())
        return false;
    FCurrent = row;
    {
        const QSignalBlocker block(PrescriptionGrid);
        // Blocked so the grid's selection change does not re-enter GridRowChanged.
        PrescriptionGrid->setCurrentCell(row, 0);
    }
    ShowCurrent();
    return true;
}

bool TfmCFDefine::Post()
{
    // Nothing to store counts as success, so callers may always post before leaving a row.
    if (FCurrent < 0 || !Modified())
        return true;
    // Works on a copy, so a failed check or save leaves FRows and the grid unchanged and the edits
    // keep the user's text.
    TCFDefineRow row = FRows.at(FCurrent);
    // Checked in the order type, level, sex. Only the first bad field warns and takes focus.
    if (!ReadInteger(edtCFType, QStringLiteral("处方类型"), row.CFType) ||
        !ReadInteger(edtCFLevel, QStringLiteral("学段"), row.CFLevel) || !ReadInteger(edtSex, QStringLiteral("性别"), row.Sex))
        return false;
    row.ResultCode = edtResultCode->text().trimmed();
    row.ClassList = edtClassList->text().trimmed();
    row.CFText = edtCFText->toPlainText();
    try {
        // The ID that Save returns replaces the row's. A new row therefore carries its stored ID
        // for later saves, deletes and Refresh.
        row.ID = TCFDefine::Save(FSession, row);
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
        return false;
    }
    FRows[FCurrent] = row;
    FillGridRow(FCurrent);
    FInserting = false;
    // Reshowing clears FModified, and with FInserting already false this turns Post and Cancel
    // off.
    ShowCurrent();
    return true;
}

void TfmCFDefine::Cancel()
{
    // An unposted new row is the current and last row, because Insert appends it, so it is dropped
    // from FRows and the grid. For example, with 3 stored rows the new row is index 3: FRows
    // shrinks to 3, FCurrent becomes min(3, 2) = 2 and grid row 3 is removed. With no stored rows,
    // FCurrent becomes -1.
    if (FInserting) {
        FInserting = false;
        FRows.removeAt(FCurrent);
        FCurrent = qMin(FCurrent, int(FRows.size()) - 1);
        const QSignalBlocker block(PrescriptionGrid);
        PrescriptionGrid->removeRow(FRows.size());
        PrescriptionGrid->setCurrentCell(FCurrent, 0);
    }
    // For a stored row this only restores its saved values into the edits.
    ShowCurrent();
}

void TfmCFDefine::Insert()
{
    // Pending edits are posted first; if that fails, no row is added.
    if (Modified() && !Post())
        return;
    FRows.append(TCFDefineRow());
    PrescriptionGrid->setRowCount(FRows.size());
    FillGridRow(FRows.size() - 1);
    // FInserting is set only after the move. If it were set before, Modified would be true and
    // MoveTo would post the row being left with the edits' contents.
    MoveTo(FRows.size() - 1);
    FInserting = true;
    // Needed again because FInserting changed after MoveTo's ShowCurrent updated the buttons; this
    // turns Post and Cancel on.
    UpdateButtons();
    edtCFType->setFocus();
}

void TfmCFDefine::Delete()
{
    // Confirms before anything is touched.
    if (FCurrent < 0 || !MsgQuestion(QStringLiteral("确定删除当前记录吗？")))
        return;
    // A new row not yet posted has nothing in the database, so deleting it is a cancel.
    if (FInserting) {
        Cancel();
        return;
    }
    try {
        TCFDefine::Delete(FSession, FRows.at(FCurrent).ID);
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
        return;
    }
    // The row that becomes current afterwards is the one sliding into the deleted index, or the
    // new last row. For example, with 5 rows, deleting index 4 gives 3, deleting index 1 gives 1,
    // and deleting the only row gives -1.
    const int next = qMin(FCurrent, int(FRows.size()) - 2);
    FRows.removeAt(FCurrent);
    {
        const QSignalBlocker block(PrescriptionGrid);
        PrescriptionGrid->removeRow(FCurrent);
    }
    // Reset so MoveTo neither compares against the removed index nor posts the deleted row's
    // edits.
    FCurrent = -1;
    FModified = false;
    MoveTo(next);
}

void TfmCFDefine::Refresh()
{
    // A failed post cancels the refresh, so the user's edits are not lost.
    if (Modified() && !Post())
        return;
    // Keeps the current row by its ID across the reload.
    Reload(FCurrent >= 0 ? FRows.at(FCurrent).ID : QVariant());
}

void RunCFDefine(TDM &session, QWidget *parent)
{
    // Lives on the stack for the modal exec.
    TfmCFDefine window(session, parent);
    window.exec();
}
