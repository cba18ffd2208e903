// The main window's student list.
#include "utStudentListModel.h"

#include "utMainIcons.h"

#include <QLocale>

// Both state icons are drawn once here and handed out by data() for every row, so no pixmap is
// made per cell or per repaint.
TStudentListModel::TStudentListModel(QObject *parent)
    : QAbstractTableModel(parent), FScored(TMainIcons::State(true)), FNotScored(TMainIcons::State(false))
{
}

int TStudentListModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat table: any valid parent has no children, which keeps views from asking
    // for a tree.
    return parent.isValid() ? 0 : FRows.size();
}

int TStudentListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TStudentListModel::Caption(int column)
{
    switch (column) {
    case Col_ClassName: return QStringLiteral("年级");
    case Col_StuName: return QStringLiteral("姓名");
    case Col_StuNo: return QStringLiteral("学籍号");
    case Col_GroupNo: return QStringLiteral("班号");
    case Col_GroupName: return QStringLiteral("班级名");
    case Col_Sex: return QStringLiteral("性别");
    case Col_TotalAddNum: return QStringLiteral("附加分");
    case Col_TotalNum: return QStringLiteral("总分");
    case Col_TotalText: return QStringLiteral("评价");
    case Col_CreateDate: return QStringLiteral("导入日期");
    case Col_ClassID: return QStringLiteral("Class_ID");
    default: return QString();
    }
}

QString TStudentListModel::CellText(const TStudentRow &row, int column)
{
    switch (column) {
    case Col_ClassName: return row.ClassName;
    case Col_StuName: return row.StuName;
    case Col_StuNo: return row.StuNo;
    case Col_GroupNo: return row.GroupNo;
    case Col_GroupName: return row.GroupName;
    case Col_Sex: return row.Sex;
    // The added score shows only when above zero, and the total only when the row counts as
    // scored. An unscored or zero row shows an empty cell instead of a number.
    case Col_TotalAddNum: return row.AddNum > 0 ? TStuPub::ScoreText(row.AddNum) : QString();
    case Col_TotalNum: return row.Scored() ? TStuPub::ScoreText(row.TotalNum) : QString();
    case Col_TotalText: return row.TotalText;
    case Col_CreateDate: return row.CreateDate.toString(QStringLiteral("yyyy-MM-dd"));
    case Col_ClassID: return QString::number(row.ClassID);
    default: return QString();
    }
}

QVariant TStudentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= FRows.size())
        return QVariant();
    const TStudentRow &row = FRows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return CellText(row, index.column());
    case Qt::DecorationRole:
        // Only the first column carries the scored/not-scored picture; the other columns have no
        // decoration.
        if (index.column() == Col_ClassName)
            return row.Scored() ? FScored : FNotScored;
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == Col_TotalAddNum || index.column() == Col_TotalNum)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (index.column() == Col_Sex || index.column() == Col_GroupNo || index.column() == Col_TotalText)
            return QVariant(Qt::AlignCenter);
        break;
    case StuIDRole:
        // The student's ID is answered for any column, so a view can read it from whichever cell
        // is current.
        return row.StuID;
    default:
        break;
    }
    return QVariant();
}

QVariant TStudentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return Caption(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TStudentListModel::Clear()
{
    // A full reset tells attached views and the sort proxy to drop all rows at once instead of
    // removing them one by one.
    beginResetModel();
    FRows.clear();
    FRowOfID.clear();
    endResetModel();
}

// With 10 rows held and 3 appended, the insert covers rows 10 to 12 and each new ID maps to its
// row. The call returns 12. If an ID repeats, its map entry ends on the later row.
int TStudentListModel::Append(const QVector<TStudentRow> &rows)
{
    if (rows.isEmpty())
        return -1;
    const int first = FRows.size();
    beginInsertRows(QModelIndex(), first, first + rows.size() - 1);
    FRows.reserve(first + rows.size());
    for (const TStudentRow &row : rows) {
        FRowOfID.insert(row.StuID, FRows.size());
        FRows.append(row);
    }
    endInsertRows();
    return FRows.size() - 1;
}

void TStudentListModel::Replace(int modelRow, const TStudentRow &row)
{
    if (modelRow < 0 || modelRow >= FRows.size())
        return;
    // The old student's map entry is removed only when it points at this row, so a repeated ID
    // that maps to another row keeps its entry.
    if (FRowOfID.value(FRows.at(modelRow).StuID) == modelRow)
        FRowOfID.remove(FRows.at(modelRow).StuID);
    FRows[modelRow] = row;
    FRowOfID.insert(row.StuID, modelRow);
    emit dataChanged(index(modelRow, 0), index(modelRow, ColumnCount - 1));
}

TStudentSortProxy::TStudentSortProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    // With numeric mode, digit runs compare by value, so "2班" sorts before "10班". Other text
    // follows the Chinese locale's order.
    FCollator.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    FCollator.setNumericMode(true);
}

bool TStudentSortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // The proxy hands source indexes to lessThan, so the rows are read straight from the source
    // model. The cast relies on that model being a TStudentListModel.
    const auto *model = static_cast<const TStudentListModel *>(sourceModel());
    const TStudentRow &a = model->Row(left.row());
    const TStudentRow &b = model->Row(right.row());
    switch (left.column()) {
    case TStudentListModel::Col_ClassName:   // grades in their own order, not by their names
        return a.ClassID < b.ClassID;
    case TStudentListModel::Col_TotalAddNum: return a.AddNum < b.AddNum;
    case TStudentListModel::Col_TotalNum: return a.TotalNum < b.TotalNum;
    case TStudentListModel::Col_CreateDate: return a.CreateDate < b.CreateDate;
    case TStudentListModel::Col_ClassID: return a.ClassID < b.ClassID;
    default: break;
    }
    // Columns without a numeric or date rule compare by the text they display, through the
    // collator.
    const QString x = TStudentListModel::CellText(a, left.column());
    const QString y = TStudentListModel::CellText(b, right.column());
    return FCollator.compare(x, y) < 0;
}
