#pragma once
// One database connection: a SQLite file or a PostgreSQL server (utPgConnection.h). Open and
// close, transactions, and a cache of prepared statements keyed by their text, so that a
// statement run once per student is parsed only once. The statements are the same for both
// engines; utSqlDialect.h turns them into the server's form.

#include <QHash>
#include <QString>
#include <QStringList>

#include <QVector>

#include "utSqlDialect.h"

#include <initializer_list>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;
class TPgConnection;
struct TServerAddress;

// A cached prepared statement with what never changes between its runs.
struct TPreparedStatement {
    sqlite3_stmt *Stmt = nullptr;
    QString Text;
    QStringList ParamNames;      // placeholder names without the colon, by index - 1
    bool Positional = false;     // the placeholders are :Param0, :Param1, ... in this order
    QStringList ColumnNames;
    QVector<bool> IsDate;        // columns declared DATETIME, handed out as dates
    QStringList WrittenTables;   // tables the statement inserts into, updates or deletes from
    quint64 LastUse = 0;         // when the cache last handed it out
};

// How a database file is opened: for reading and writing (the normal session), for reading only
// (nothing is written, not even a journal), or created when missing (building a new database).
enum class TOpenMode { ReadWrite, ReadOnly, Create };

class TDBConnection {
public:
    TDBConnection();
    ~TDBConnection();
    TDBConnection(const TDBConnection &) = delete;
    TDBConnection &operator=(const TDBConnection &) = delete;

    // Opens a database file. An existing file is checked before anything is written to it: it
    // must be a SQLite database holding this program's tables. Throws EDatabaseError with the
    // reason (file missing, not a database, not ours, locked, no permission). Opened files use a
    // rollback journal, which works on a network share and in a read-only folder. A hot journal
    // (a writer was killed) is rolled back even when the file is opened for reading only.
    void Open(const QString &path, TOpenMode mode = TOpenMode::ReadWrite);
    // Connects to a database on a PostgreSQL server. Except with TOpenMode::Create, the
    // database must hold this program's tables. Throws EDatabaseError: a server that cannot be
    // reached or refuses the login carries EDatabaseError::ServerUnavailable and a Chinese reason,
    // a database without any table (the school not built yet) EDatabaseError::ServerDatabaseEmpty.
    void OpenServer(const TServerAddress &address, TOpenMode mode = TOpenMode::ReadWrite);
    bool ReadOnly() const { return FReadOnly; }
    void Close();
    bool Connected() const { return FDb != nullptr || FServer != nullptr; }
    // The database file; empty for a server database.
    QString FileName() const { return FFileName; }
    TEngine Engine() const { return FServer ? TEngine::PostgreSQL : TEngine::SQLite; }
    // The server connection while connected to a server, null otherwise.
    TPgConnection *Server() const { return FServer.get(); }

    // Write transactions start with BEGIN IMMEDIATE, so that two installations sharing the file
    // do not deadlock on a read lock upgraded to a write lock. On a server, transactions run at
    // READ COMMITTED: a writer waits for the rows another computer is changing.
    void BeginTrans();
    void CommitTrans();
    // Rolls back only while a transaction is open; safe to call from any exception handler and
    // from destructors. Afterwards no transaction is open: when the rollback itself fails, the
    // connection is closed (which undoes the transaction) and opened again.
    void RollbackTrans() noexcept;
    bool InTransaction() const;
    // In a write transaction: a new ID for column of table that no other installation can take
    // (0 in an empty table). A file takes the column's largest plus one (its write transaction
    // keeps every other installation out until it commits); a server steps the column's
    // counter, whose row lock does the same and which never hands a deleted row's number out.
    qint64 NextID(const QString &table, const QString &column);
    // In a write transaction: keeps other installations off the row of table whose key column
    // holds key until this transaction ends, so that a run that replaces the rows belonging to
    // it (a student's results) never interleaves with another run doing the same. A file's write
    // transaction already excludes every other writer; a server locks the row (waiting while
    // another transaction holds it).
    void LockRow(const QString &table, const QString &keyColumn, const QVariant &key);
    // LockRow for many rows (whole-number keys). True when the rows were locked now (a server):
    // what the transaction read of them before may have been changed by the transaction it
    // waited for, and is to be read again. False on a file, whose write transaction excluded
    // every other writer from its start.
    bool LockRows(const QString &table, const QString &keyColumn, const QVector<int> &keys);
    // In a write transaction: true when no other installation is writing until it ends. A file's
    // write transaction always is alone; a server answers false at once while another
    // installation's transaction is open.
    bool LockOutOtherWriters();

    // The database's own tables (not the engine's), in lower case, sorted.
    QStringList TableNames();

    // Runs statements without parameters or results (schema scripts, pragmas).
    void ExecScript(const QString &sql);

    // A prepared statement for the text, from the cache or newly prepared. The caller resets
    // it when done (TSQLDB does) and does not keep it across another call: the cache holds at
    // most StatementCacheSize statements and drops the least recently used. Throws
    // EDatabaseError with SQLite's message.
    const TPreparedStatement &PrepareStatement(const QString &sql);
    // The same on a server connection.
    const struct TPgStatement &PrepareServerStatement(const QString &sql);
    sqlite3_stmt *Prepare(const QString &sql) { return PrepareStatement(sql).Stmt; }

    // A stamp of the tables' contents: it changes when this connection wrote to one of them (or
    // rolled back, or ran a script) or another connection wrote anything. Caches of table
    // contents stay valid while it is unchanged.
    qint64 TableStamp(const QString &table);
    qint64 TableStamp(std::initializer_list<QString> tables);
    // Called after a statement that may write ran: counts the writes of the tables it names.
    void NoteWrite(const TPreparedStatement &statement) { NoteWrite(statement.WrittenTables); }
    void NoteWrite(const QStringList &writtenTables);

    // SQLite's data version: it changes when another connection committed a write since this
    // connection last read. A run that checks before it locks compares it under the lock. On a
    // server: a stamp of the server's snapshot, which changes when any transaction committed.
    qint64 DataVersion();

    // Unique among the openings of connections in the process. Stamps of two openings can
    // coincide, so a cache that outlives one keeps this with its stamp.
    quint64 Serial() const { return FSerial; }

    // Records the text of every statement handed out from now on (null stops): tests see which
    // statements a run prepares.
    void SetStatementRecorder(QStringList *recorder) { FRecorder = recorder; }

    static constexpr int StatementCacheSize = 200;
    int CachedStatements() const;

    sqlite3 *Handle() const { return FDb; }
    QString LastError() const;
    // Throws EDatabaseError with SQLite's last message and result code.
    [[noreturn]] void ThrowLastError() const;

private:
    void RegisterFunctions();
    // Runs statements that write no table (transaction control).
    void Execute(const QString &sql);
    void CheckSchema();
    void RequireOwnTransaction() const;
    // Moves the server stamp on when another transaction committed since it was last read.
    void NoteServerVersion();
    void CheckSchemaRecovering(TOpenMode mode);
    static void RollBackHotJournal(const QString &path);
    QString JournalMode();
    void ClearCache();

    sqlite3 *FDb = nullptr;
    QString FFileName;
    bool FReadOnly = false;
    quint64 FSerial = 0;

    void EvictLeastRecentlyUsed();

    QHash<QString, std::shared_ptr<TPreparedStatement>> FCache;
    // Each statement by the address of its text's characters: a caller that passes the very text
    // the statement was prepared from (a literal, or a copy sharing its characters, which the
    // statement's own copy keeps alive and unchanged) finds it without hashing the text.
    QHash<const QChar *, TPreparedStatement *> FByText;
    // Where the authorizer, installed once per opening, collects the tables a statement being
    // prepared writes; null while no statement is prepared. Installing an authorizer expires
    // every prepared statement, so it is not installed per statement.
    QStringList *FWrittenTables = nullptr;
    quint64 FUseClock = 0;
    QStringList *FRecorder = nullptr;
    QHash<QString, qint64> FTableWrites;
    qint64 FWriteCount = 0;
    qint64 FWriteTransVersion = -1;   // data_version when this connection's write transaction began

    std::unique_ptr<TPgConnection> FServer;
    // A server has no data version: a stamp read outside a transaction is always new, one read
    // inside counts the transaction and this connection's writes.
    qint64 FServerStampClock = 0;
    qint64 FServerVersion = -1;   // the server's snapshot stamp when FServerStampClock last moved
};
