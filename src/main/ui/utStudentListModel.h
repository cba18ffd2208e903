#pragma once
// The main window's student list: a table model over the loaded rows (one per student, carrying
// its STU_ID) and the sort proxy behind the column headers. Nothing is made per cell, so ten
// thousand students load, scroll and sort at once.

#include "core/utPubClass.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QHash>
#include <QIcon>
#include <QSortFilterProxyModel>

class TStudentListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // Columns in order (the list's item positions 0 to 10).
    enum TColumn {
        Col_ClassName = 0,
        Col_StuName,
        Col_StuNo,
        Col_GroupNo,
        Col_GroupName,
        Col_Sex,
        Col_TotalAddNum,
        Col_TotalNum,
        Col_TotalText,
        Col_CreateDate,   // hidden
        Col_ClassID,      // hidden
        ColumnCount
    };
    // The student's ID, on every cell.
    static constexpr int StuIDRole = Qt::UserRole + 1;

    explicit TStudentListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString Caption(int column);
    // The text a cell shows.
    static QString CellText(const TStudentRow &row, int column);

    void Clear();
    // Appends the rows; returns the model row of the last one (-1 when none).
    int Append(const QVector<TStudentRow> &rows);
    // Writes the student's row over the row at modelRow.
    void Replace(int modelRow, const TStudentRow &row);
    const TStudentRow &Row(int modelRow) const { return FRows.at(modelRow); }
    const QVector<TStudentRow> &Rows() const { return FRows; }
    // The model row of a student; -1 when the list does not hold it.
    int RowOfStudent(int stuID) const { return FRowOfID.value(stuID, -1); }

private:
    QVector<TStudentRow> FRows;
    QHash<int, int> FRowOfID;
    QIcon FScored;
    QIcon FNotScored;
};

// Sorts by a column of the student list: numbers by value, dates by date, texts in Chinese
// (pinyin) order.
class TStudentSortProxy final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit TStudentSortProxy(QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QCollator FCollator;
};
