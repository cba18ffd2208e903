// One database connection.
#include "utDBConnection.h"

#include "utErrors.h"
#include "utPgConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// How long a statement waits for another installation's lock before it fails as busy: 8 s. Tests
// that wait for the failure on purpose shorten it with QUELLARY_TEST_BUSY_TIMEOUT_MS.
int BusyTimeoutMs()
{
    // Computed once per process on first call: the environment variable is read only then, and a
    // missing, non-numeric, zero or negative value gives the 8000 ms default.
    static const int timeout = [] {
        bool ok = false;
        const int fromTest = qEnvironmentVariableIntValue("QUELLARY_TEST_BUSY_TIMEOUT_MS", &ok);
        return ok && fromTest > 0 ? fromTest : 8000;
    }();
    return timeout;
}

// Val(text): leading blanks skipped, the longest numeric prefix, else 0 (as Jet's Val).
void SqlVal(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // A NULL argument gives 0 rather than NULL, so Val never spreads NULLs into arithmetic.
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const int type = sqlite3_value_type(argv[0]);
    // Numbers already stored as integers or reals come back unchanged; only text is parsed.
    if (type == SQLITE_INTEGER) {
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    }
    if (type == SQLITE_FLOAT) {
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
        return;
    }
    // Only spaces and tabs are skipped, and exponents are not read: " -12.5kg" gives -12.5, "12."
    // gives the integer 12, ".5" gives 0.5, "1e5" gives 1, and "abc", "-" or "." give 0.
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const char *p = text ? text : "";
    while (*p == ' ' || *p == '\t')
        ++p;
    const char *start = p;
    if (*p == '+' || *p == '-')
        ++p;
    const char *digitsStart = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    bool isFloat = false;
    if (*p == '.') {
        const char *q = p + 1;
        while (*q >= '0' && *q <= '9')
            ++q;
        // A dot joins the prefix only when digits stand before or after it, so a lone "." after a
        // sign leaves p at digitsStart and yields 0.
        if (q > p + 1 || p > digitsStart) {
            isFloat = q > p + 1;
            p = q;
        }
    }
    if (p == digitsStart || (p == digitsStart + 1 && *digitsStart == '.')) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // The prefix keeps its sign; a real is produced only when digits follow the dot, so "7." stays
    // an integer.
    const std::string prefix(start, p);
    if (isFloat)
        sqlite3_result_double(ctx, std::strtod(prefix.c_str(), nullptr));
    else
        sqlite3_result_int64(ctx, std::strtoll(prefix.c_str(), nullptr, 10));
}

// Str(number): the number as text, with a leading blank when it is not negative.
void SqlStr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // x is read for every type because the sign test below uses it even when the integer branch
    // formats the text.
    const double x = sqlite3_value_double(argv[0]);
    QString text;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
        text = QString::number(sqlite3_value_int64(argv[0]));
    else if (std::floor(x) == x && std::fabs(x) < 1e15)
        text = QString::number(static_cast<qint64>(x));
    else
        text = QString::number(x, 'g', 15);
    if (x >= 0)
        text.prepend(QLatin1Char(' '));
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, since utf8 is destroyed when the function
    // returns.
    sqlite3_result_text(ctx, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

// Collects the tables that a statement being prepared inserts into, updates or deletes from.
int CollectWrittenTables(void *data, int action, const char *table, const char *, const char *, const char *)
{
    // The authorizer gets the address of the FWrittenTables field, hence the double pointer; that
    // field is null outside PrepareStatement, so statements run any other way collect nothing.
    auto *tables = *static_cast<QStringList **>(data);
    // Names are lower-cased and kept once each; the callback returns SQLITE_OK in every case, so
    // it records and never denies.
    if (tables && (action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && table) {
        const QString name = QString::fromUtf8(table).toLower();
        if (!tables->contains(name))
            tables->append(name);
    }
    return SQLITE_OK;
}

} // namespace

namespace {
// One counter shared by every connection in the process; the first serial handed out is 1, and the
// atomic keeps serials distinct across threads.
quint64 NextSerial()
{
    static std::atomic<quint64> lastSerial{0};
    return ++lastSerial;
}
} // namespace

TDBConnection::TDBConnection() : FSerial(NextSerial()) {}

TDBConnection::~TDBConnection()
{
    // Closing here finalizes any cached statements before the handle goes.
    Close();
}

namespace {

// The tables every database of this program holds; a file without them belongs to another program.
const char *const kRequiredTables[] = {"Info", "Stu_Main", "STU_ObjectData", "STU_ResultData", "Code01Dict",
                                       "Code03Dict", "Sys_Param", "Sys_User"};

// True when the database's tables (lower case) include every table the program needs.
bool HoldsRequiredTables(const QStringList &tables)
{
    // The list passed in must already be lower case, as TableNames returns it.
    for (const char *table : kRequiredTables)
        if (!tables.contains(QString::fromLatin1(table).toLower()))
            return false;
    return true;
}

// The first bytes of every SQLite 3 database file.
bool HasSQLiteHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("没有权限读取数据库文件：%1").arg(path));
    // The 16 bytes compared include the trailing NUL of "SQLite format 3"; a file shorter than 16
    // bytes fails the comparison, and an unreadable one throws instead.
    return file.read(16) == QByteArray("SQLite format 3", 16);
}

} // namespace

void TDBConnection::Open(const QString &path, TOpenMode mode)
{
    // Any previous database is closed first, so a failed Open leaves the object closed, not on the
    // old file.
    Close();
    const bool create = mode == TOpenMode::Create;
    const QFileInfo info(path);
    // In Create mode only a missing path skips the checks; an existing file must still be a SQLite
    // file even when creating.
    if (!create || info.exists()) {
        if (!info.isFile())
            throw EDatabaseError(QStringLiteral("找不到数据库文件：%1").arg(path));
        if (!HasSQLiteHeader(path))
            throw EDatabaseError(QStringLiteral("文件不是数据库：%1").arg(path));
    }
    sqlite3 *db = nullptr;
    // The connection is used by one thread only: no per-call locking.
    int flags = SQLITE_OPEN_NOMUTEX;
    if (mode == TOpenMode::ReadOnly)
        flags |= SQLITE_OPEN_READONLY;
    else
        flags |= SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    // sqlite3_open_v2 may hand back a handle even when it fails; its message and extended code are
    // read before closing it, and a null handle means SQLite could not allocate one.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close(db);
        throw EDatabaseError(message, code);
    }
    FDb = db;
    FFileName = path;
    // A ReadWrite request can still end read-only (for instance a file without write permission);
    // sqlite3_db_readonly catches that so later writes are not attempted.
    FReadOnly = mode == TOpenMode::ReadOnly || sqlite3_db_readonly(db, "main") == 1;
    // Every opening is a new database as far as caches are concerned.
    FSerial = NextSerial();
    // The busy timeout is set before the schema check, so that check waits for another
    // installation's lock instead of failing at once.
    sqlite3_busy_timeout(FDb, BusyTimeoutMs());
    sqlite3_extended_result_codes(FDb, 1);
    try {
        // A freshly created file has no tables yet, so only opened files are checked.
        if (!create)
            CheckSchemaRecovering(mode);
        ExecScript(QStringLiteral("PRAGMA temp_store=MEMORY; PRAGMA cache_size=-16000;"));
        // Files of earlier versions may be in WAL mode, which fails on a network share.
        if (!FReadOnly && JournalMode() == QStringLiteral("wal"))
            ExecScript(QStringLiteral("PRAGMA journal_mode=DELETE;"));
    } catch (...) {
        // Any failure in the setup steps closes the handle again, so no half-prepared connection
        // remains open.
        Close();
        throw;
    }
    RegisterFunctions();
    // The functions and the authorizer are installed only after setup succeeds; FWrittenTables is
    // null here, so the setup statements recorded nothing.
    sqlite3_set_authorizer(FDb, CollectWrittenTables, &FWrittenTables);
}

QString TDBConnection::JournalMode()
{
    sqlite3_stmt *stmt = Prepare(QStringLiteral("PRAGMA journal_mode"));
    QString mode;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))).toLower();
    // Reset rather than finalize: the statement stays cached for the next call.
    sqlite3_reset(stmt);
    return mode;
}

void TDBConnection::CheckSchemaRecovering(TOpenMode mode)
{
    try {
        CheckSchema();
    } catch (const EDatabaseError &e) {
        // A run that was killed in the middle of a write leaves a hot journal, which only a
        // connection that may write can roll back. A reader rolls it back once read-write and
        // goes on reading.
        if (mode != TOpenMode::ReadOnly || e.Code() != SQLITE_READONLY_ROLLBACK)
            throw;
        RollBackHotJournal(FFileName);
        // After the separate connection rolled the journal back, the same read-only connection
        // checks again; a second failure propagates.
        CheckSchema();
    }
}

void TDBConnection::RollBackHotJournal(const QString &path)
{
    // A second, read-write handle of its own, closed in every case before returning.
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, BusyTimeoutMs());
        sqlite3_extended_result_codes(db, 1);
        // The first read of a connection that may write rolls the journal back.
        rc = sqlite3_exec(db, "Select Count(*) From sqlite_master", nullptr, nullptr, nullptr);
    }
    // The code is read before sqlite3_close discards it; closing a null handle is a no-op in
    // SQLite.
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    sqlite3_close(db);
    // A busy failure keeps SQLITE_BUSY so callers can tell another installation's lock from
    // missing write permission; everything else is reported as SQLITE_READONLY_ROLLBACK.
    if (rc != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("上次写入数据库时程序意外中止，留下了未完成的写入。需要以读写方式打开一次数据库才能撤销它，"
                                            "但无法以读写方式打开：%1").arg(path),
                             code == SQLITE_BUSY ? code : SQLITE_READONLY_ROLLBACK);
}

QStringList TDBConnection::TableNames()
{
    QStringList names;
    if (FServer) {
        names = FServer->TableNames();
    } else {
        // The escape character makes the underscore literal, so SQLite's own sqlite_ tables are
        // left out while a user table such as "sqliteX" is kept.
        sqlite3_stmt *stmt = Prepare(QStringLiteral("Select lower(name) From sqlite_master Where type = 'table' and name Not Like 'sqlite^_%' Escape '^'"));
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            names.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
        sqlite3_reset(stmt);
        // An error can end the loop early; it is thrown only after the reset so the cached
        // statement stays usable.
        if (rc != SQLITE_DONE)
            ThrowLastError();
    }
    // Both the file's and the server's names are sorted, so callers can compare lists directly.
    names.sort();
    return names;
}

void TDBConnection::CheckSchema()
{
    // Reading the schema reads the file without writing to it.
    if (!HoldsRequiredTables(TableNames()))
        throw EDatabaseError(QStringLiteral("文件不是本系统的数据库：%1").arg(FFileName));
}

void TDBConnection::OpenServer(const TServerAddress &address, TOpenMode mode)
{
    Close();
    auto server = std::make_unique<TPgConnection>(address);
    // The read-only setting is applied before any query, so the checks below run under it too.
    if (mode == TOpenMode::ReadOnly)
        server->ExecScript(QStringLiteral("SET default_transaction_read_only = on"));
    if (mode != TOpenMode::Create) {
        // An empty database is a new installation's, where the school is still to be built.
        const QStringList tables = server->TableNames();
        // An empty database gets its own code, ServerDatabaseEmpty, distinct from the
        // ServerUnavailable used for a foreign one, so callers can tell the two apart.
        if (tables.isEmpty())
            throw EDatabaseError(QStringLiteral("数据库服务器 %1 上的数据库中还没有学校的数据。").arg(address.Describe()),
                                 EDatabaseError::ServerDatabaseEmpty);
        if (!HoldsRequiredTables(tables))
            throw EDatabaseError(QStringLiteral("数据库服务器 %1 上的数据库不是本系统的数据库。").arg(address.Describe()),
                                 EDatabaseError::ServerUnavailable);
    }
    // The server connection is kept only after every check passes; on a throw the unique_ptr
    // destroys it and the object stays closed.
    FServer = std::move(server);
    FReadOnly = mode == TOpenMode::ReadOnly;
    FSerial = NextSerial();
}

int TDBConnection::CachedStatements() const
{
    return FServer ? FServer->CachedStatements() : FCache.size();
}

void TDBConnection::Close()
{
    // Close can be called repeatedly; write counts and table write counts are kept, while the
    // serial changes at the next opening.
    FServer.reset();
    ClearCache();
    if (FDb) {
        sqlite3_close_v2(FDb);
        FDb = nullptr;
    }
    FFileName.clear();
    FWriteTransVersion = -1;
}

void TDBConnection::ClearCache()
{
    // Every cached statement is finalized before the handle closes; FByText holds raw pointers
    // into FCache's entries, so both are emptied together.
    for (const auto &statement : std::as_const(FCache))
        sqlite3_finalize(statement->Stmt);
    FCache.clear();
    FByText.clear();
}

void TDBConnection::RegisterFunctions()
{
    // Both are registered for exactly one argument, so SQLite rejects calls with any other count
    // before they reach the functions.
    sqlite3_create_function_v2(FDb, "Val", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, SqlVal,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(FDb, "Str", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, SqlStr,
                               nullptr, nullptr, nullptr);
}

void TDBConnection::ThrowLastError() const
{
    // With no handle the code is SQLITE_MISUSE and the message says the database is not connected.
    throw EDatabaseError(LastError(), FDb ? sqlite3_extended_errcode(FDb) : SQLITE_MISUSE);
}

QString TDBConnection::LastError() const
{
    return FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QStringLiteral("数据库未连接");
}

void TDBConnection::ExecScript(const QString &sql)
{
    if (FServer)
        FServer->ExecScript(sql);
    else
        Execute(sql);
    // A script may write anything: every cache of table contents starts anew.
    ++FWriteCount;
}

void TDBConnection::Execute(const QString &sql)
{
    if (!FDb)
        throw EDatabaseError(QStringLiteral("数据库未连接"));
    char *error = nullptr;
    // sqlite3_exec may run several statements separated by semicolons; its own message is
    // preferred and freed with sqlite3_free.
    if (sqlite3_exec(FDb, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(FDb));
        sqlite3_free(error);
        throw EDatabaseError(message, sqlite3_extended_errcode(FDb));
    }
}

void TDBConnection::BeginTrans()
{
    // Nesting is refused on both back ends, before any SQL runs.
    if (InTransaction())
        throw ELogicError(QStringLiteral("事务不能嵌套"));
    if (FServer) {
        FServer->Begin();
        NoteServerVersion();
        return;
    }
    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here, within
    // the busy timeout, not at the first write.
    Execute(QStringLiteral("BEGIN IMMEDIATE"));
    // While this connection holds the write lock no other can write: the version stays put.
    FWriteTransVersion = DataVersion();
}

void TDBConnection::LockRow(const QString &table, const QString &keyColumn, const QVariant &key)
{
    // On SQLite nothing more is needed: the transaction already holds the file's write lock.
    RequireOwnTransaction();
    if (FServer)
        FServer->LockRow(table, keyColumn, key);
}

bool TDBConnection::LockRows(const QString &table, const QString &keyColumn, const QVector<int> &keys)
{
    RequireOwnTransaction();
    // False tells the caller that no row locks were taken, since the whole file is already locked.
    if (!FServer)
        return false;
    FServer->LockRows(table, keyColumn, keys);
    return true;
}

bool TDBConnection::LockOutOtherWriters()
{
    RequireOwnTransaction();
    // On SQLite the answer is always true, because BEGIN IMMEDIATE already excludes other writers.
    return !FServer || FServer->TryLockWholeDatabase();
}

void TDBConnection::CommitTrans()
{
    if (FServer) {
        FServer->Commit();
        return;
    }
    // If COMMIT fails, for instance as busy, the exception leaves FWriteTransVersion set because
    // the transaction is still open.
    Execute(QStringLiteral("COMMIT"));
    FWriteTransVersion = -1;
}

void TDBConnection::RollbackTrans() noexcept
{
    if (!InTransaction())
        return;
    if (FServer) {
        FServer->Rollback();
        // The rolled-back writes may already sit in caches, so the write count moves on both back
        // ends.
        ++FWriteCount;
        return;
    }
    // Statements left mid-step would keep the rollback from running.
    for (const auto &statement : std::as_const(FCache))
        sqlite3_reset(statement->Stmt);
    sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    ++FWriteCount;
    FWriteTransVersion = -1;
    // Still inside a transaction means ROLLBACK did not take effect.
    if (!InTransaction())
        return;
    // The rollback itself failed: closing the connection undoes the transaction, and the file is
    // opened again so that the session goes on.
    const QString path = FFileName;
    const bool readOnly = FReadOnly;
    Close();
    try {
        // The file is reopened in its former mode; the new opening also gets a new serial, so
        // caches tied to the old one start anew.
        Open(path, readOnly ? TOpenMode::ReadOnly : TOpenMode::ReadWrite);
    } catch (...) {
        // Left closed: the next statement reports that the database is not connected.
    }
}

bool TDBConnection::InTransaction() const
{
    if (FServer)
        return FServer->InTransaction();
    return FDb && sqlite3_get_autocommit(FDb) == 0;
}

qint64 TDBConnection::NextID(const QString &table, const QString &column)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // Table and column are pasted into SQL text, so only plain identifiers are accepted.
    if (!identifier.match(table).hasMatch() || !identifier.match(column).hasMatch())
        throw ELogicError(QStringLiteral("表名或列名不合法：%1.%2").arg(table, column));
    if (FServer)
        return FServer->NextID(table, column);
    // One more than the largest value, or 0 for an empty table: keys 0 to 4 give 5. The text per
    // table and column is prepared once and then cached.
    sqlite3_stmt *stmt = Prepare(QStringLiteral("Select Coalesce(Max(%2) + 1, 0) From %1").arg(table, column));
    const int rc = sqlite3_step(stmt);
    const qint64 id = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_reset(stmt);
    if (rc != SQLITE_ROW)
        ThrowLastError();
    return id;
}

const TPgStatement &TDBConnection::PrepareServerStatement(const QString &sql)
{
    if (!FServer)
        throw EDatabaseError(QStringLiteral("数据库未连接"));
    // Server statements are recorded the same way as file statements, before preparing.
    if (FRecorder)
        FRecorder->append(sql);
    return FServer->Prepare(sql);
}

const TPreparedStatement &TDBConnection::PrepareStatement(const QString &sql)
{
    if (!FDb)
        throw EDatabaseError(QStringLiteral("数据库未连接"));
    if (FRecorder)
        FRecorder->append(sql);
    // Fast path: a caller passing the very same shared string buffer is found by its data pointer,
    // confirmed by pointer and size; otherwise the hash lookup by text below is used.
    const auto known = FByText.constFind(sql.constData());
    if (known != FByText.constEnd() && known.value()->Text.constData() == sql.constData()
        && known.value()->Text.size() == sql.size()) {
        known.value()->LastUse = ++FUseClock;
        return *known.value();
    }
    auto it = FCache.constFind(sql);
    if (it != FCache.constEnd()) {
        it.value()->LastUse = ++FUseClock;
        return *it.value();
    }
    // Evicting before inserting keeps the cache at no more than StatementCacheSize entries.
    if (FCache.size() >= StatementCacheSize)
        EvictLeastRecentlyUsed();
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    QStringList written;
    // FWrittenTables points at the local list only while preparing, and is cleared before any
    // throw, so the authorizer never writes through a stale pointer.
    FWrittenTables = &written;
    const int rc = sqlite3_prepare_v3(FDb, utf8.constData(), utf8.size(), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    FWrittenTables = nullptr;
    if (rc != SQLITE_OK)
        ThrowLastError();
    // Blank text or text holding only comments prepares successfully but yields no statement.
    if (!stmt)
        throw EDatabaseError(QStringLiteral("空语句"));
    if (tail && *tail) {
        // One statement per text: anything but blanks and a semicolon after it is refused.
        const QByteArray rest = QByteArray(tail).trimmed();
        if (!rest.isEmpty() && rest != ";") {
            sqlite3_finalize(stmt);
            throw EDatabaseError(QStringLiteral("一次只能执行一条语句"));
        }
    }
    auto statement = std::make_shared<TPreparedStatement>();
    statement->Stmt = stmt;
    statement->Text = sql;
    statement->WrittenTables = written;
    const int params = sqlite3_bind_parameter_count(stmt);
    for (int index = 1; index <= params; ++index) {
        const char *name = sqlite3_bind_parameter_name(stmt, index);
        // SQLite's names keep their prefix (":", "@", "$"); name + 1 drops it, and a bare "?"
        // gives an empty name.
        statement->ParamNames.append(name ? QString::fromUtf8(name + 1) : QString());
    }
    // Positional only when the parameters are named Param0, Param1, … in order, ignoring case:
    // ":param0, :Param1" is positional, ":Param1, :Param0" is not; no parameters also counts as
    // positional.
    statement->Positional = true;
    for (int index = 0; index < params && statement->Positional; ++index)
        statement->Positional = statement->ParamNames.at(index).compare(QStringLiteral("Param%1").arg(index), Qt::CaseInsensitive) == 0;
    const int columns = sqlite3_column_count(stmt);
    for (int column = 0; column < columns; ++column) {
        statement->ColumnNames.append(QString::fromUtf8(sqlite3_column_name(stmt, column)));
        // Expression columns have no declared type, so they are never marked as dates.
        const char *decl = sqlite3_column_decltype(stmt, column);
        statement->IsDate.append(decl && QByteArray(decl).toUpper().contains("DATETIME"));
    }
    statement->LastUse = ++FUseClock;
    FCache.insert(sql, statement);
    FByText.insert(statement->Text.constData(), statement.get());
    return *statement;
}

// A linear scan over the cache; the lowest LastUse is the least recently used entry.
void TDBConnection::EvictLeastRecentlyUsed()
{
    auto oldest = FCache.begin();
    for (auto it = FCache.begin(); it != FCache.end(); ++it)
        if (it.value()->LastUse < oldest.value()->LastUse)
            oldest = it;
    // Guards the empty cache, where begin() already equals end().
    if (oldest == FCache.end())
        return;
    // FByText is removed only when it still points at this entry, so an entry found by another
    // buffer is not dropped.
    if (FByText.value(oldest.value()->Text.constData()) == oldest.value().get())
        FByText.remove(oldest.value()->Text.constData());
    sqlite3_finalize(oldest.value()->Stmt);
    FCache.erase(oldest);
}

qint64 TDBConnection::DataVersion()
{
    if (FServer)
        return FServer->SnapshotVersion();
    // data_version changes when another connection commits to the file; this connection's own
    // commits leave it as it was.
    sqlite3_stmt *stmt = Prepare(QStringLiteral("PRAGMA data_version"));
    qint64 version = 0;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int64(stmt, 0);
    sqlite3_reset(stmt);
    return version;
}

qint64 TDBConnection::TableStamp(const QString &table)
{
    return TableStamp({table});
}

qint64 TDBConnection::TableStamp(std::initializer_list<QString> tables)
{
    // -1 means not connected, so it never equals a stamp taken while open.
    if (!FDb && !FServer)
        return -1;
    qint64 writes = FWriteCount;
    for (const QString &table : tables)
        writes += FTableWrites.value(table.toLower());
    if (FServer) {
        // The server's snapshot tells whether anyone committed since the caches were filled:
        // read outside a transaction, and once as a transaction begins (inside, the run's own
        // writes count).
        if (!InTransaction())
            NoteServerVersion();
        // Snapshot changes move the high bits and writes the low 40 bits: stamp clock 3 with 7
        // writes gives 3·2^40 + 7.
        return (FServerStampClock << 40) + writes;
    }
    // Inside this connection's write transaction the version noted at BEGIN is reused, saving a
    // query; it cannot change while the write lock is held.
    const qint64 version = InTransaction() && FWriteTransVersion >= 0 ? FWriteTransVersion : DataVersion();
    return (version << 40) + writes;
}

void TDBConnection::RequireOwnTransaction() const
{
    if (!InTransaction())
        throw ELogicError(QStringLiteral("此操作须在事务中执行"));
}

void TDBConnection::NoteServerVersion()
{
    const qint64 version = FServer->SnapshotVersion();
    // The stamp clock moves only when the snapshot version differs from the last one seen, so
    // repeated calls with no commit keep stamps equal.
    if (version != FServerVersion) {
        FServerVersion = version;
        ++FServerStampClock;
    }
}

void TDBConnection::NoteWrite(const QStringList &writtenTables)
{
    // TableStamp looks names up lower-cased, so the names given here must be lower case, as the
    // authorizer collects them.
    for (const QString &table : writtenTables)
        ++FTableWrites[table];
}
