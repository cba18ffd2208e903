#pragma once
// The query helpers every unit shares: TSQLDB runs one statement with bound parameters on a
// connection, TDataSet is an opened result
// (every row fetched at once) that callers walk, read by column name and search.

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

class TDBConnection;
struct TPreparedStatement;

// Values bound by name; names match placeholders without regard to letter case.
using TParams = QVector<QPair<QString, QVariant>>;
// A result matrix: rows by columns.
using TResultMatrix = QVector<QVariantList>;

class TDataSet {
public:
    TDataSet() = default;
    TDataSet(QStringList fieldNames, QVector<QVariantList> rows);

    int RecordCount() const { return FRows.size(); }
    bool IsEmpty() const { return FRows.isEmpty(); }
    int FieldCount() const { return FFieldNames.size(); }
    const QStringList &FieldNames() const { return FFieldNames; }

    // Walking the rows in order.
    void First() { FRecNo = 0; }
    void Next() { ++FRecNo; }
    bool Eof() const { return FRecNo >= FRows.size(); }
    int RecNo() const { return FRecNo; }
    void SetRecNo(int row) { FRecNo = row; }

    // The column's index by name without regard to letter case, the first match winning;
    // -1 when there is none.
    int FieldIndex(const QString &name) const;
    bool HasField(const QString &name) const { return FieldIndex(name) >= 0; }

    // Values of the current row. A missing column throws EDatabaseError.
    QVariant FieldByName(const QString &name) const;
    QString AsString(const QString &name) const;
    int AsInteger(const QString &name) const;
    double AsFloat(const QString &name) const;
    QVariant Field(int column) const;

    QVariant Value(int row, int column) const;
    QVariant Value(int row, const QString &name) const;
    const QVariantList &Row(int row) const { return FRows.at(row); }
    const QVector<QVariantList> &Rows() const { return FRows; }

    // Moves to the first row whose columns (names separated by ";", blanks ignored) equal the
    // values: texts without regard to letter case, numbers by value. False leaves the cursor.
    bool Locate(const QString &fields, const QVariantList &values);

private:
    QStringList FFieldNames;
    QVector<QVariantList> FRows;
    int FRecNo = 0;
};

class TSQLDB {
public:
    explicit TSQLDB(TDBConnection *connection);

    // Positional lists bind value i to the placeholder "Param"+i.
    void RunSQL(const QString &sql, const QVariantList &params = {});
    std::optional<TResultMatrix> OpenSQL(const QString &sql, const QVariantList &params = {});

    // Named parameters. Exec returns the number of rows changed.
    int Exec(const QString &sql, const TParams &params = {});
    int Exec(const QString &sql, const QVariantList &params);
    TDataSet Open(const QString &sql, const TParams &params = {});
    TDataSet Open(const QString &sql, const QVariantList &params);

    static TParams PositionalParams(const QVariantList &values);

private:
    TDataSet Run(const QString &sql, const TParams &params, int *changes);
    TDataSet Run(const QString &sql, const QVariantList &values, int *changes);
    TDataSet Step(const TPreparedStatement &statement, int *changes);
    TDataSet RunOnServer(const QString &sql, const TParams &params, int *changes);

    TDBConnection *FConnection;
};

// The text a date column is stored as: "YYYY-MM-DD HH:MM:SS".
QString DateTimeToDBText(const QDateTime &value);
