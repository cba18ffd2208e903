#pragma once
// Instrument records: collect tests one record of a measuring instrument and adds one row to the
// collection list; save writes the list's good rows as raw test values in one transaction.

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

class TDM;

// The outcome texts of collect.
namespace MachineText {
inline const QString Success = QStringLiteral("采集成功");
inline const QString TooShort = QStringLiteral("数据长度小于27，采集失败");
inline const QString StudentNotFound = QStringLiteral("学籍号在数据库中未找到");
inline const QString NoClassRight = QStringLiteral("该学生不在当前用户的管理权限内，采集失败");
inline const QString BadItemCode = QStringLiteral("测试项目代码不合法，采集失败");
inline const QString NoItemSetting = QStringLiteral("未找到该学生对应的测试项目设置，采集失败");
inline const QString BadMinuteSecond = QStringLiteral("成绩不是有效的分秒(如：1′33〞, 秒范围：0-59)。");
inline const QString BadValue = QStringLiteral("测试项目成绩不合法，采集失败");
inline const QString OutOfRange = QStringLiteral("成绩超出标准值范围。标准值范围：");
inline const QString Saved = QStringLiteral("数据保存成功。");
inline const QString SaveFailed = QStringLiteral("数据保存失败。");
} // namespace MachineText

// The least length of a record in bytes; bytes after it are ignored.
constexpr int MachineRecordLength = 27;

// The three fields of a record, split by the maker code.
struct TMachineFields {
    QString StuNo;      // blank-padded as received
    QString ItemCode;   // two characters
    QString Value;      // five positions
};

// One row of the collection list.
struct TMachineRow {
    QString StuNo;         // trimmed
    QString ObjectName;    // Value of the item's Code03Dict row, empty when there is none
    QString ValueText;     // the value as shown (after the makers' rewriting)
    QString Text;          // outcome text
    QVariant ObjectID;     // the item code as a whole number; null when it is none
    QVariant ObjectValue;  // the value as a number (seconds for timed runs); null when not read
    QString ResultStr;     // the whole record
    QString IsFinish = QStringLiteral("1");   // "1" success, "0" failure
    int StuID = -1;        // the student's STU_ID when the student was found

    bool Succeeded() const { return IsFinish == QStringLiteral("1"); }
};

// The collection list: a table of rows whose columns are those of the window's list.
class TMachineCollection : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn { cNo = 0, cObjectName, cValue, cText, cObjectID, cObjectValue, cResultStr, cIsFinish, ColumnCount };
    // The first four columns are shown; the others sit in a hidden band.
    static constexpr int VisibleColumns = 4;
    // Column cNo carries the row's STU_ID under this role (-1 when the student was not found).
    static constexpr int StuIDRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int Count() const { return FRows.size(); }
    bool IsEmpty() const { return FRows.isEmpty(); }
    const TMachineRow &Row(int row) const { return FRows.at(row); }
    void Append(const TMachineRow &row);
    void Clear();

private:
    QVector<TMachineRow> FRows;
};

class TStuMachineImport {
public:
    // The record's fields by the maker code: "02" and "03" take an 18-byte student number,
    // "01" and "04" to "20" a 20-byte one; any other code takes no fields. Positions are bytes
    // of the code page.
    static TMachineFields Split(const QString &makerCode, const QByteArray &record);

    // Tests one record and appends exactly one row to the list, or none for an empty record or a
    // zero timed value. Returns whether a row was added. Every failure, a database failure too,
    // is reported in the row; nothing is thrown.
    static bool Collect(TDM &session, const QString &makerCode, const QString &record, TMachineCollection &list);

    // Writes every successful row in one transaction on the data module's connection: a first
    // value is inserted; a second replaces the value, clears the item's result and sets the
    // student's total back to "not scored". Shows "数据保存成功。" or "数据保存失败。" and
    // returns whether it was saved; a failure leaves the database as it was. showRow is called
    // with each row's index before it is written; failure, when given, receives the reason, and
    // databaseFault whether the database was locked, full, read-only or unreadable.
    static bool Save(TDM &session, const TMachineCollection &list, const std::function<void(int)> &showRow = {},
                     QString *failure = nullptr, bool *databaseFault = nullptr);
};
