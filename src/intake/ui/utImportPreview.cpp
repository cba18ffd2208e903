// The import preview "导入预览".
#include "utImportPreview.h"

#include "core/utDM.h"

#include <QApplication>
#include <QRegularExpression>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Column indices of tbColumns: the letter of the workbook column, its heading, and the field
// chosen for it.
enum { colLetter, colHeading, colField };

// The choices of a column's match: "不导入" and every field.
void FillFieldChoices(QComboBox *box, const QString &current)
{
    // The data "ignore" marks a column that is not imported. Each field follows with its label
    // shown and its code as data.
    box->addItem(QStringLiteral("（不导入）"), QStringLiteral("ignore"));
    for (const TImportField &field : ImportColumns::Fields())
        box->addItem(QString::fromUtf8(field.Label), QString::fromLatin1(field.Code));
    const int at = box->findData(current);
    // A current value that matches no choice, such as an empty field, falls back to index 0, the
    // "not imported" entry.
    box->setCurrentIndex(at < 0 ? 0 : at);
}

} // namespace

// FParams is a copy, so the caller's parameters stay untouched until it reads Params() after OK.
TfmImportPreview::TfmImportPreview(TDM &session, const TImportParams &params, QWidget *parent)
    : TfmEditBase(parent), FSession(session), FParams(params)
{
    setObjectName(QStringLiteral("TfmImportPreview"));
    setWindowTitle(QStringLiteral("导入预览"));
    auto *hint = new QLabel(QStringLiteral("1、核对每一列对应的字段，不对时在“对应字段”中改选，再按“重新检查”。\n"
                                           "2、下方列出的有误单元格改正后才能导入；导入前不保存任何数据。"),
                            this);
    hint->setObjectName(QStringLiteral("lbHint"));
    AddToTopBand(hint);

    lbSummary = new QLabel(this);
    lbSummary->setObjectName(QStringLiteral("lbSummary"));
    lbSummary->setWordWrap(true);
    tbColumns = new QTableWidget(0, 3, this);
    tbColumns->setObjectName(QStringLiteral("tbColumns"));
    tbColumns->setHorizontalHeaderLabels({QStringLiteral("列"), QStringLiteral("列标题"), QStringLiteral("对应字段")});
    tbColumns->verticalHeader()->hide();
    tbColumns->horizontalHeader()->setSectionResizeMode(colHeading, QHeaderView::Stretch);
    tbColumns->horizontalHeader()->setSectionResizeMode(colField, QHeaderView::Stretch);
    tbColumns->setColumnWidth(colLetter, 40);
    tbColumns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ApplyListStyle(tbColumns);
    lstRefused = new QListWidget(this);
    lstRefused->setObjectName(QStringLiteral("lstRefused"));
    lstRefused->setWordWrap(true);
    lstRefused->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ApplyListStyle(lstRefused);
    btnRecheck = new QPushButton(QStringLiteral("重新检查"), this);
    btnRecheck->setObjectName(QStringLiteral("btnRecheck"));
    connect(btnRecheck, &QPushButton::clicked, this, &TfmImportPreview::Recheck);
    // The OK button becomes "导入", and ShowOutcome enables it only after a clean check.
    btnOK->setText(QStringLiteral("导入"));

    auto *lists = new QHBoxLayout;
    lists->addWidget(tbColumns, 2);
    lists->addWidget(lstRefused, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRecheck);
    WorkLayout()->addWidget(lbSummary);
    WorkLayout()->addLayout(lists, 1);
    WorkLayout()->addLayout(buttons);
    SetDialogSize(900, 600);
    // The first dry run happens here, after all widgets exist. At this point tbColumns is still
    // empty, so TakeMatches adds nothing.
    Recheck();
}

void TfmImportPreview::TakeMatches()
{
    // Only a choice that differs from the "matched" value recorded by ShowOutcome becomes a
    // hand-set match, keyed by the column heading. Columns left alone stay with the import's own
    // matching. A later insert for the same heading replaces the earlier one.
    for (int r = 0; r < tbColumns->rowCount(); ++r) {
        const auto *box = qobject_cast<QComboBox *>(tbColumns->cellWidget(r, colField));
        const QString heading = tbColumns->item(r, colHeading)->text();
        if (box && box->currentData().toString() != box->property("matched").toString())
            FParams.ColumnMap.insert(heading, box->currentData().toString());
    }
}

void TfmImportPreview::Recheck()
{
    TakeMatches();
    // The run works on a copy with DryRun set, so nothing is stored, and FParams itself never
    // carries DryRun.
    TImportParams dry = FParams;
    dry.DryRun = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TImportOutcome outcome = RunStuImport(FSession, dry);
    QApplication::restoreOverrideCursor();
    ShowOutcome(outcome);
}

void TfmImportPreview::ShowOutcome(const TImportOutcome &outcome)
{
    const QJsonObject &p = outcome.Preview;
    const QJsonArray columns = p.value(QStringLiteral("columns")).toArray();
    // The table is rebuilt from the preview's "columns" array on every check, with new combo boxes
    // replacing the old ones.
    tbColumns->setRowCount(int(columns.size()));
    for (int r = 0; r < columns.size(); ++r) {
        const QJsonObject column = columns.at(r).toObject();
        tbColumns->setItem(r, colLetter, new QTableWidgetItem(column.value(QStringLiteral("column")).toString()));
        tbColumns->setItem(r, colHeading, new QTableWidgetItem(column.value(QStringLiteral("heading")).toString()));
        auto *box = new QComboBox(tbColumns);
        const QString field = column.value(QStringLiteral("field")).toString();
        FillFieldChoices(box, field);
        // The starting choice, after any fallback to "ignore", is recorded here so that
        // TakeMatches can tell the user's changes apart.
        box->setProperty("matched", box->currentData());
        // A template's columns are fixed.
        box->setEnabled(p.value(QStringLiteral("template")).toInt() == itByHeadings);
        tbColumns->setCellWidget(r, colField, box);
    }

    lstRefused->clear();
    // A failed run lists its message; otherwise the refused cells are listed. Splitting on any run
    // of CR and LF and skipping empty parts turns "a\r\n\r\nb" into two entries.
    const QString errors = outcome.Kind == TImportOutcome::Failed ? outcome.Message : outcome.ErrorText;
    for (const QString &line : errors.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
        lstRefused->addItem(line);

    QString summary;
    // The sheet and heading-row sentence appears only when the preview names a sheet.
    if (p.contains(QStringLiteral("sheet")))
        summary = QStringLiteral("工作表“%1”第%2行为列标题。")
                      .arg(p.value(QStringLiteral("sheet")).toString())
                      .arg(p.value(QStringLiteral("headingRow")).toInt());
    // Counts missing from the preview show as 0.
    summary += QStringLiteral("共 %1 名学生：新增 %2 名，已存在 %3 名，有误 %4 名。")
                   .arg(p.value(QStringLiteral("rows")).toInt())
                   .arg(p.value(QStringLiteral("new")).toInt())
                   .arg(p.value(QStringLiteral("existing")).toInt())
                   .arg(p.value(QStringLiteral("refusedRows")).toInt());
    const QJsonArray unknown = p.value(QStringLiteral("unknownColumns")).toArray();
    if (!unknown.isEmpty()) {
        QStringList names;
        for (const QJsonValue &v : unknown)
            names.append(v.toString());
        summary += QStringLiteral("未识别、不导入的列：") + names.join(QStringLiteral("、")) + QStringLiteral("。");
    }
    lbSummary->setText(summary);
    // Import is possible only when the outcome is Checked.
    btnOK->setEnabled(outcome.Kind == TImportOutcome::Checked);
}
