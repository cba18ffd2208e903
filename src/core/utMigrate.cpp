// Moving a school from its database file onto a PostgreSQL server.
#include "utMigrate.h"

#include "utDBConnection.h"
#include "utDatabaseBuilder.h"
#include "utDatabaseUpgrade.h"
#include "utErrors.h"
#include "utPgConnection.h"
#include "utSQLDB.h"
#include "utTransaction.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <limits>

namespace {
// Rows read from the file per statement, and at most this many placeholders per insert.
constexpr int PageRows = 5000;
// PageRows rows are read from the file per page. MaxPlaceholders caps the placeholders of one
// insert: with 7 columns a batch is 3000 / 7 = 428 rows, using 2996 placeholders.
constexpr int MaxPlaceholders = 3000;

// Runs the same statement on either connection; MigrateToServer uses it on the file and on the
// server after each table is copied.
qint64 RowCount(TDBConnection &connection, const QString &table)
{
    return TSQLDB(&connection).Open(QStringLiteral("Select Count(*) From ") + table).Value(0, 0).toLongLong();
}

// The server's columns of every table, lower case; numeric ones marked.
struct TServerColumns {
    QHash<QString, QStringList> OfTable;
    QSet<QString> Numeric;   // "table.column"
};

// Reads the server's catalogue after the schema is built, so the lists hold exactly the columns
// the copy may write; both the OfTable keys and the Numeric entries use lower-case names.
TServerColumns ServerColumns(TDBConnection &server)
{
    TServerColumns columns;
    const TDataSet rows = TSQLDB(&server).Open(
        QStringLiteral("Select lower(table_name), lower(column_name), data_type From information_schema.columns "
                       "Where table_schema = current_schema() Order by table_name, ordinal_position"));
    // Only these data types count as numbers for ServerValue; text, date and every other column
    // keep their values as read.
    static const QSet<QString> numericTypes{QStringLiteral("smallint"), QStringLiteral("integer"), QStringLiteral("bigint"),
                                            QStringLiteral("real"), QStringLiteral("double precision"), QStringLiteral("numeric")};
    for (const QVariantList &row : rows.Rows()) {
        const QString table = row.at(0).toString();
        const QString column = row.at(1).toString();
        columns.OfTable[table].append(column);
        if (numericTypes.contains(row.at(2).toString()))
            columns.Numeric.insert(table + QLatin1Char('.') + column);
    }
    return columns;
}

// "Insert Into table(a, b) Values(:Param0, :Param1), (:Param2, :Param3)" for rows rows.
QString InsertStatement(const QString &table, const QStringList &columns, int rows)
{
    QStringList tuples;
    for (int row = 0; row < rows; ++row) {
        QStringList placeholders;
        for (int column = 0; column < columns.size(); ++column)
            placeholders.append(QStringLiteral(":Param%1").arg(row * columns.size() + column));
        tuples.append(QLatin1Char('(') + placeholders.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    return QStringLiteral("Insert Into %1(%2) Values%3").arg(table, columns.join(QStringLiteral(", ")), tuples.join(QStringLiteral(", ")));
}

class TTableCopy {
public:
    TTableCopy(TDBConnection &file, TDBConnection &server, const TServerColumns &serverColumns, const QString &table)
        : FFile(&file), FServer(&server), FTable(table)
    {
        // Limit 0 yields the column names without rows. Each name must be a server column of the
        // same table, else the whole migration stops before any row of this table is written.
        const TDataSet probe = FFile.Open(QStringLiteral("Select * From %1 Limit 0").arg(table));
        const QStringList known = serverColumns.OfTable.value(table);
        for (const QString &name : probe.FieldNames()) {
            const QString column = name.toLower();
            if (!known.contains(column))
                throw EDatabaseError(QStringLiteral("数据库文件的表 %1 中有本程序不认识的列 %2，不能迁移。").arg(table, name));
            FColumns.append(column);
            FNumeric.append(serverColumns.Numeric.contains(table + QLatin1Char('.') + column));
        }
        // Rows per insert are chosen so that rows * columns stays within MaxPlaceholders. The
        // count is at least 1, even when a table has more columns than that.
        FBatchRows = qMax(1, MaxPlaceholders / qMax(1, FColumns.size()));
    }

    void Run()
    {
        // Read page by page in the file's row order, so that a large table never sits whole in memory.
        qint64 last = std::numeric_limits<qint64>::min();
        // Paging by rowid > last instead of by offset keeps each page's cost independent of how
        // far the copy has got. last starts below any rowid, so the first page begins at the
        // file's first row.
        const QString page = QStringLiteral("Select rowid, * From %1 Where rowid > :Last Order by rowid Limit %2").arg(FTable).arg(PageRows);
        for (;;) {
            const TDataSet rows = FFile.Open(page, TParams{{QStringLiteral("Last"), last}});
            if (rows.IsEmpty())
                return;
            // A page of 5000 rows at 428 rows per insert makes 12 inserts: eleven of 428 and one
            // of 292.
            for (int first = 0; first < rows.RecordCount(); first += FBatchRows)
                Write(rows, first, qMin(FBatchRows, rows.RecordCount() - first));
            // Column 0 of the page is the rowid, so the next page starts after the last row read;
            // an empty page ends the table.
            last = rows.Value(rows.RecordCount() - 1, 0).toLongLong();
        }
    }

private:
    void Write(const TDataSet &rows, int first, int count)
    {
        QVariantList values;
        values.reserve(count * FColumns.size());
        for (int row = first; row < first + count; ++row) {
            const QVariantList &cells = rows.Row(row);
            for (int column = 0; column < FColumns.size(); ++column)
                values.append(ServerValue(cells.at(column + 1), FNumeric.at(column)));
        }
        try {
            FServer.RunSQL(InsertStatement(FTable, FColumns, count), values);
        } catch (const EDatabaseError &e) {
            // Keeps the error's code and puts the table's name in front of the reason.
            throw EDatabaseError(QStringLiteral("迁移表 %1 时写入失败：%2").arg(FTable, e.Reason()), e.Code());
        }
    }

    // A blank cell of a number column is a file's way of saying "empty": on the server it is Null.
    static QVariant ServerValue(const QVariant &value, bool numeric)
    {
        // Only a text value that is blank after trimming becomes Null; a zero or a non-blank text
        // stays as read.
        if (numeric && value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QVariant();
        return value;
    }

    TSQLDB FFile;
    TSQLDB FServer;
    QString FTable;
    QStringList FColumns;
    QVector<bool> FNumeric;
    int FBatchRows = 1;
};
} // namespace

QVector<TMigratedTable> MigrateToServer(const QString &file, const TServerAddress &address)
{
    TDBConnection source;
    source.Open(file, TOpenMode::ReadWrite);
    // The file is brought to the current schema first, so its tables and columns match the ones
    // BuildServerSchema creates.
    UpgradeDatabase(source);

    TDBConnection server;
    TDatabaseBuilder::OpenEmptyServerDatabase(server, address);
    // Everything written from here on, the schema included, is committed only at the end; an
    // exception thrown before that leaves Commit unreached.
    TTransaction transaction(server);
    TDatabaseBuilder::BuildServerSchema(server);
    const TServerColumns serverColumns = ServerColumns(server);

    QVector<TMigratedTable> tables;
    for (const QString &table : source.TableNames()) {
        // A file table that has no server table stops the migration.
        if (!serverColumns.OfTable.contains(table))
            throw EDatabaseError(QStringLiteral("数据库文件中的表 %1 不是本程序的表，不能迁移。").arg(table));
        TTableCopy(source, server, serverColumns, table).Run();
        tables.append({table, RowCount(source, table), RowCount(server, table)});
    }
    // Counts are compared only after all tables are copied, and the first mismatch throws before
    // Commit.
    for (const TMigratedTable &table : tables)
        if (table.FileRows != table.ServerRows)
            throw EDatabaseError(QStringLiteral("迁移后表 %1 的行数不一致（文件 %2 行，服务器 %3 行），已撤销迁移。")
                                     .arg(table.Table).arg(table.FileRows).arg(table.ServerRows));
    transaction.Commit();
    return tables;
}
