#pragma once
// One connection to a PostgreSQL server on libpq: connecting with a clear reason when that
// fails, transactions, and a cache of server-side prepared statements keyed by the program's
// statement text, which is turned into the server's form once (see utSqlDialect.h).

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

struct pg_conn;
struct pg_result;
class TDataSet;

// Where the server database is. The password is never kept in the installation's settings: it
// comes from the login window, a .pgpass file or PGPASSWORD (libpq reads the last two itself).
// Empty fields leave libpq's defaults (PGHOST, PGPORT, PGDATABASE, PGUSER, PGSSLMODE).
struct TServerAddress {
    QString Host;
    int Port = 0;
    QString Name;
    QString User;
    QString Password;
    QString SslMode;   // disable, allow, prefer, require, verify-ca, verify-full
    // "host:port/name" for messages; never the password.
    QString Describe() const;

    // One field given to libpq: its connection keyword and the environment variable that the
    // server's own tools (pg_dump, pg_restore) read instead.
    struct TSetting {
        const char *Keyword;
        const char *Environment;
        QString Value;
    };
    // The fields that are set, as libpq settings.
    QVector<TSetting> Settings() const;
};

struct TPgStatement {
    QByteArray Name;              // the server-side prepared statement's name
    QString Text;                 // the program's text
    QStringList ParamNames;       // by number - 1
    QVector<unsigned> ParamTypes; // as the server inferred them
    QStringList ColumnNames;
    QVector<unsigned> ColumnTypes;
    QStringList WrittenTables;
    quint64 LastUse = 0;
};

class TPgConnection {
public:
    // Connects; throws EDatabaseError with a Chinese reason (server unreachable, password
    // refused, database missing) whose code marks it as a failure to open the database.
    explicit TPgConnection(const TServerAddress &address);
    ~TPgConnection();
    TPgConnection(const TPgConnection &) = delete;
    TPgConnection &operator=(const TPgConnection &) = delete;

    const TServerAddress &Address() const { return FAddress; }

    const TPgStatement &Prepare(const QString &sql);
    // Runs a prepared statement with one value per placeholder, in placeholder order.
    TDataSet Run(const TPgStatement &statement, const QVector<const QVariant *> &values, int *changes);

    // Runs statements without parameters or results (schema scripts, settings).
    void ExecScript(const QString &sql);
    void Begin();
    void Commit();
    void Rollback() noexcept;
    bool InTransaction() const;
    // In a transaction: takes the database's lock for this transaction alone, or answers false
    // at once when another connection's transaction holds it.
    bool TryLockWholeDatabase();
    // Locks the row of table whose keyColumn holds key until the transaction ends.
    void LockRow(const QString &table, const QString &keyColumn, const QVariant &key);
    void LockRows(const QString &table, const QString &keyColumn, const QVector<int> &keys);
    // In a transaction: the next number of the ID counter of table's column (quellary_next_id).
    // Table and column are checked identifiers.
    qint64 NextID(const QString &table, const QString &column);
    // A stamp of the transactions the server has seen committed: equal stamps, equal data.
    qint64 SnapshotVersion();

    // The names of the program's tables in the connection's schema, lower case (the ID counters
    // of the data layer left out).
    QStringList TableNames();

    static constexpr int StatementCacheSize = 200;
    int CachedStatements() const { return FCache.size(); }

private:
    [[noreturn]] void ThrowResult(pg_result *result) const;
    void Execute(const char *sql);
    // The first column of every row of a statement without parameters, as the server's text.
    QList<QByteArray> FirstColumn(const char *sql);
    void EvictLeastRecentlyUsed();

    pg_conn *FConn = nullptr;
    TServerAddress FAddress;
    QHash<QString, std::shared_ptr<TPgStatement>> FCache;
    quint64 FUseClock = 0;
    quint64 FNameCounter = 0;
};

// The SQLite result code (as EDatabaseError carries it) that means the same as a server's
// SQLSTATE: busy for lock waits, deadlocks and serialization failures, full, read-only, no
// permission, constraint; 0 for the rest.
int ResultCodeOfSqlState(const QByteArray &sqlState);
