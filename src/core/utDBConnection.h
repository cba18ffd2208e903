#pragma once
// One SQLite connection: open and close, transactions, and a cache of prepared statements
// keyed by their text, so that a statement run once per student is parsed only once.

#include <QHash>
#include <QString>
#include <QStringList>

#include <QVector>

#include <initializer_list>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// A cached prepared statement with what never changes between its runs.
struct TPreparedStatement {
    sqlite3_stmt *Stmt = nullptr;
    QStringList ParamNames;      // placeholder names without the colon, by index - 1
    QStringList ColumnNames;
    QVector<bool> IsDate;        // columns declared DATETIME, handed out as dates
    QStringList WrittenTables;   // tables the statement inserts into, updates or deletes from
};

class TDBConnection {
public:
    TDBConnection();
    ~TDBConnection();
    TDBConnection(const TDBConnection &) = delete;
    TDBConnection &operator=(const TDBConnection &) = delete;

    // Opens an existing database file (never creates one unless create is set). Throws
    // EDatabaseError when the file is missing or is not a database.
    void Open(const QString &path, bool create = false);
    void Close();
    bool Connected() const { return FDb != nullptr; }
    QString FileName() const { return FFileName; }

    // Write transactions start with BEGIN IMMEDIATE, so that two installations sharing the file
    // do not deadlock on a read lock upgraded to a write lock.
    void BeginTrans();
    void CommitTrans();
    // Rolls back only while a transaction is open; safe to call from any exception handler.
    void RollbackTrans();
    bool InTransaction() const;

    // Runs statements without parameters or results (schema scripts, pragmas).
    void ExecScript(const QString &sql);

    // A prepared statement for the text, from the cache or newly prepared. The caller resets
    // it when done (TSQLDB does). Throws EDatabaseError with SQLite's message.
    const TPreparedStatement &PrepareStatement(const QString &sql);
    sqlite3_stmt *Prepare(const QString &sql) { return PrepareStatement(sql).Stmt; }

    // A stamp of the tables' contents: it changes when this connection wrote to one of them (or
    // rolled back, or ran a script) or another connection wrote anything. Caches of table
    // contents stay valid while it is unchanged.
    qint64 TableStamp(const QString &table);
    qint64 TableStamp(std::initializer_list<QString> tables);
    // Called after a statement that may write ran: counts the writes of the tables it names.
    void NoteWrite(const TPreparedStatement &statement);

    // Unique among the openings of connections in the process. Stamps of two openings can
    // coincide, so a cache that outlives one keeps this with its stamp.
    quint64 Serial() const { return FSerial; }

    sqlite3 *Handle() const { return FDb; }
    QString LastError() const;

private:
    void RegisterFunctions();
    void ClearCache();

    sqlite3 *FDb = nullptr;
    QString FFileName;
    quint64 FSerial = 0;
    qint64 DataVersion();

    QHash<QString, std::shared_ptr<TPreparedStatement>> FCache;
    QHash<QString, qint64> FTableWrites;
    qint64 FWriteCount = 0;
};
