// The student chooser "学生列表".
#include "utStuSelect.h"

#include "core/utSQLDB.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column of the year in the earlier-record statement: the current-year half of its Union
// writes the year as an unnamed constant, so it is read by position.
constexpr int YearColumn = 5;

// Turns a birthday value into "yyyy-MM-dd". Date and date-time values are formatted. Any other
// value is cut to its first ten characters, so the text "2010-05-03 00:00:00" shows as
// "2010-05-03". A null value gives an empty cell.
QString DateText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString().left(10);
}

// A field's cell text. A double is printed with up to 15 significant digits, so 3.0 shows as "3"
// and 20230101.0 shows as "20230101".
QString TextOf(const TDataSet &rows, int row, const QString &field)
{
    const QVariant value = rows.Value(row, field);
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

} // namespace

// Builds the hint in the top band and the list in the work area. A double-click on a row goes
// through btnOKClick, the same path as the OK button.
TfmStuSelect::TfmStuSelect(QWidget *parent) : TfmEditBase(parent)
{
    setObjectName(QStringLiteral("fmStuSelect"));
    setWindowTitle(QStringLiteral("学生列表"));
    SetDialogSize(460, 313);

    lblMatches = new QLabel(QStringLiteral("下列学生与新增的学生学号相同。\n"
                                       "请选择其一，并点[确定]，\n"
                                       "系统将选择的学生与新增的学生做关联。"),
                        Panel1);
    lblMatches->setObjectName(QStringLiteral("lblMatches"));
    lblMatches->setContentsMargins(16, 0, 16, 0);
    lblMatches->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    AddToTopBand(lblMatches);

    StudentList = new QTreeWidget(Panel2);
    StudentList->setObjectName(QStringLiteral("StudentList"));
    // The column count comes from ColumnCount, which equals the twelve header labels below, given
    // in the enum's order.
    StudentList->setColumnCount(ColumnCount);
    StudentList->setHeaderLabels({QStringLiteral("年度"), QStringLiteral("姓名"), QStringLiteral("年级"),
                                 QStringLiteral("学号"), QStringLiteral("性别"), QStringLiteral("班级名"),
                                 QStringLiteral("班号"), QStringLiteral("出生日期"), QStringLiteral("Class_ID"),
                                 QStringLiteral("民族ID"), QStringLiteral("学生来源"), QStringLiteral("通讯地址")});
    // These four columns hold row data but are not shown. LoadRecords still fills them, and the
    // resize loop in LoadRecords leaves them alone.
    StudentList->setColumnHidden(cClassID, true);
    StudentList->setColumnHidden(cNationID, true);
    StudentList->setColumnHidden(cArea, true);
    StudentList->setColumnHidden(cAddress, true);
    StudentList->setRootIsDecorated(false);
    StudentList->setItemsExpandable(false);
    StudentList->setUniformRowHeights(true);
    StudentList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StudentList->setSelectionBehavior(QAbstractItemView::SelectRows);
    StudentList->setSelectionMode(QAbstractItemView::SingleSelection);
    StudentList->setAllColumnsShowFocus(true);
    // Grid lines between the cells.
    StudentList->setStyleSheet(QStringLiteral("QTreeWidget::item { border-right: 1px solid #d0d0d0;"
                                             " border-bottom: 1px solid #d0d0d0; }"));
    StudentList->header()->setSectionsMovable(false);
    // The user may re-sort by any header. The data-set row is stored on each item under UserRole,
    // so the choice survives any order.
    StudentList->setSortingEnabled(true);
    StudentList->sortByColumn(cYear, Qt::AscendingOrder);
    ApplyListStyle(StudentList);
    WorkLayout()->addWidget(StudentList);

    // Double-clicking a row makes it the current item first, so btnOKClick finds it and accepts.
    connect(StudentList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *, int) { btnOKClick(); });
}

// Clears the list first, so a second call replaces the rows instead of adding to them.
void TfmStuSelect::LoadRecords(const TDataSet &rows)
{
    StudentList->clear();
    QList<QTreeWidgetItem *> items;
    for (int row = 0; row < rows.RecordCount(); ++row) {
        auto *item = new QTreeWidgetItem;
        const QVariant year = rows.Value(row, YearColumn);
        // The year as a number, so that the list sorts by value.
        item->setData(cYear, Qt::DisplayRole, year.isNull() ? QVariant() : QVariant(year.toInt()));
        // Keeps the data-set row number on the item, because sorting moves the items;
        // SelectedIndex reads it back. Example: rows with years 2021 and 2019 list 2019 first, and
        // that item carries row 1.
        item->setData(cYear, Qt::UserRole, row);
        item->setText(cName, TextOf(rows, row, QStringLiteral("StuName")));
        // The field "Value" holds the grade name and fills the grade column (年级).
        item->setText(cClassName, TextOf(rows, row, QStringLiteral("Value")));
        item->setText(cNO, TextOf(rows, row, QStringLiteral("StuNo")));
        item->setText(cSex, TextOf(rows, row, QStringLiteral("Sex")));
        item->setText(cGroupname, TextOf(rows, row, QStringLiteral("Groupname")));
        item->setText(cGroupNo, TextOf(rows, row, QStringLiteral("GroupNo")));
        item->setText(cDate, DateText(rows.Value(row, QStringLiteral("Birthday"))));
        item->setText(cClassID, TextOf(rows, row, QStringLiteral("Class_ID")));
        item->setText(cNationID, TextOf(rows, row, QStringLiteral("Nation")));
        item->setText(cArea, TextOf(rows, row, QStringLiteral("AreaCode")));
        item->setText(cAddress, TextOf(rows, row, QStringLiteral("AddRess")));
        items.append(item);
    }
    StudentList->addTopLevelItems(items);
    // Sorts by year again, so the order is ascending by year whatever the sort state was before
    // this load.
    StudentList->sortByColumn(cYear, Qt::AscendingOrder);
    // Sizes only the visible columns, 0 up to cDate; the hidden columns start at cClassID.
    for (int column = 0; column < cClassID; ++column)
        StudentList->resizeColumnToContents(column);
    // After sorting, the first row is the earliest year. Focusing it lets OK work without a click;
    // an empty data set leaves nothing focused.
    if (StudentList->topLevelItemCount() > 0)
        StudentList->setCurrentItem(StudentList->topLevelItem(0));
}

int TfmStuSelect::SelectedIndex() const
{
    const QTreeWidgetItem *item = StudentList->currentItem();
    // The row stored in LoadRecords, or -1 when no row is current.
    return item ? item->data(cYear, Qt::UserRole).toInt() : -1;
}

// The window lives only for this call. Cancel or closing gives -1; otherwise the result is the
// data-set row of the focused item.
int TfmStuSelect::Execute(const TDataSet &rows, QWidget *parent)
{
    TfmStuSelect window(parent);
    window.LoadRecords(rows);
    if (window.exec() != QDialog::Accepted)
        return -1;
    return window.SelectedIndex();
}

void TfmStuSelect::btnOKClick()
{
    // With no current row, for example on an empty data set, OK does nothing and the window stays
    // open.
    if (StudentList->currentItem())
        accept();
}

void TfmStuSelect::showEvent(QShowEvent *event)
{
    TfmEditBase::showEvent(event);
    // Focuses the list on each show, so the arrow keys move through the rows at once.
    StudentList->setFocus();
}
