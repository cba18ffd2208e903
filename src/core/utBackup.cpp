// Backup and restore of the program folder's database file.
#include "utBackup.h"

#include "utClock.h"
#include "utDBConnection.h"
#include "utDM.h"
#include "utDatabaseBuilder.h"
#include "utErrors.h"
#include "utLeftovers.h"
#include "utPgConnection.h"
#include "utSQLDB.h"
#include "utSettings.h"
#include "utTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <sqlite3.h>

#include <filesystem>
#include <functional>

namespace {

std::filesystem::path FsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Removes the temporary copy (and its journal) unless the copy was put in place.
class TTemporaryCopy {
public:
    explicit TTemporaryCopy(QString name) : FName(std::move(name)) {}
    ~TTemporaryCopy()
    {
        if (FKeep)
            return;
        QFile::remove(FName + QStringLiteral("-journal"));
        QFile::remove(FName);
    }
    TTemporaryCopy(const TTemporaryCopy &) = delete;
    TTemporaryCopy &operator=(const TTemporaryCopy &) = delete;
    const QString &Name() const { return FName; }
    void Keep() { FKeep = true; }

private:
    QString FName;
    bool FKeep = false;
};

// Closes a connection opened with sqlite3_open_v2 at the end of the scope.
struct TRawConnection {
    sqlite3 *Db = nullptr;
    ~TRawConnection() { sqlite3_close(Db); }
};

[[noreturn]] void ThrowSQLite(sqlite3 *db, int rc)
{
    throw EDatabaseError(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)),
                         db ? sqlite3_extended_errcode(db) : rc);
}

// Writes every page of the source connection's database into a new database file.
void BackupInto(sqlite3 *source, const QString &fileName)
{
    TRawConnection target;
    const int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &target.Db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        ThrowSQLite(target.Db, rc);
    sqlite3_backup *backup = sqlite3_backup_init(target.Db, "main", source, "main");
    if (!backup)
        ThrowSQLite(target.Db, SQLITE_ERROR);
    // All pages in one step, under one read lock of the source: the copy is one committed state.
    // A writer holding the file makes the step busy; the source's busy time-out waits for it,
    // and a few more tries cover a writer that keeps the file longer.
    int step = SQLITE_OK;
    for (int attempt = 0; attempt < 5; ++attempt) {
        step = sqlite3_backup_step(backup, -1);
        if (step != SQLITE_BUSY && step != SQLITE_LOCKED)
            break;
        sqlite3_sleep(200);
    }
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errstr(step)), step);
    if (finish != SQLITE_OK)
        ThrowSQLite(target.Db, finish);
    const int closed = sqlite3_close(target.Db);
    target.Db = nullptr;
    if (closed != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errstr(closed)), closed);
}

void ReplaceFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(FsPath(from), FsPath(to), error);
    if (error)
        throw EFileError(QStringLiteral("无法写入文件：%1（%2）").arg(to, QString::fromLocal8Bit(error.message().c_str())));
}


// The file a path names: a symbolic link's target, so that replacing the file keeps the link.
QString RealFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

// What a restored file must agree on with the installed schema: each table's columns (name,
// declared type, key position) and the absence of triggers.
struct TSchemaShape {
    QMap<QString, QStringList> Tables;   // lower-case name -> "name type pk" per column
    QStringList Triggers;
};

TSchemaShape ShapeOf(TDBConnection &connection)
{
    TSchemaShape shape;
    TSQLDB db(&connection);
    const TDataSet objects = db.Open(QStringLiteral("Select type, name From sqlite_master Where name Not Like 'sqlite^_%' Escape '^' Order by name"));
    for (int r = 0; r < objects.RecordCount(); ++r) {
        const QString type = objects.Value(r, 0).toString();
        const QString name = objects.Value(r, 1).toString();
        if (type == QLatin1String("trigger"))
            shape.Triggers.append(name);
        if (type != QLatin1String("table"))
            continue;
        QStringList columns;
        const TDataSet info = db.Open(QStringLiteral("Select name, type, pk From pragma_table_info(:Table)"), TParams{{QStringLiteral("Table"), name}});
        for (int c = 0; c < info.RecordCount(); ++c)
            columns.append(QStringLiteral("%1 %2 %3").arg(info.Value(c, 0).toString().toLower(), info.Value(c, 1).toString().toUpper(),
                                                          info.Value(c, 2).toString()));
        shape.Tables.insert(name.toLower(), columns);
    }
    return shape;
}

// The first difference of a file's schema from the installed one, in the user's words; empty
// when they agree.
QString SchemaDifference(const TSchemaShape &installed, const TSchemaShape &file)
{
    if (!file.Triggers.isEmpty())
        return QStringLiteral("文件中有触发器 %1。").arg(file.Triggers.join(QStringLiteral("、")));
    for (auto it = installed.Tables.constBegin(); it != installed.Tables.constEnd(); ++it) {
        if (!file.Tables.contains(it.key()))
            return QStringLiteral("文件中没有数据表 %1。").arg(it.key());
        if (file.Tables.value(it.key()) != it.value())
            return QStringLiteral("数据表 %1 的列与本系统的不同。").arg(it.key());
    }
    for (auto it = file.Tables.constBegin(); it != file.Tables.constEnd(); ++it)
        if (!installed.Tables.contains(it.key()))
            return QStringLiteral("文件中有本系统没有的数据表 %1。").arg(it.key());
    return QString();
}

// The restored copy gets the views and indexes of the installed schema in place of its own, and
// the rollback journal.
void RebuildAsInstalled(const QString &copy)
{
    TDBConnection installed;
    installed.Open(QStringLiteral(":memory:"), TOpenMode::Create);
    installed.ExecScript(TDatabaseBuilder::SchemaScript());
    const TDataSet wanted = TSQLDB(&installed).Open(
        QStringLiteral("Select sql From sqlite_master Where type In ('view', 'index') and sql Is Not Null Order by rowid"));
    installed.Close();

    TDBConnection connection;
    connection.Open(copy);   // a file in WAL mode is turned to the rollback journal here
    TTransaction transaction(connection);
    TSQLDB db(&connection);
    const TDataSet own = db.Open(QStringLiteral("Select type, name From sqlite_master Where type In ('view', 'index') and sql Is Not Null"));
    for (int r = 0; r < own.RecordCount(); ++r)
        db.Exec(QStringLiteral("Drop %1 If Exists \"%2\"")
                    .arg(own.Value(r, 0).toString(), own.Value(r, 1).toString().replace(QLatin1Char('"'), QStringLiteral("\"\""))));
    try {
        for (int r = 0; r < wanted.RecordCount(); ++r)
            db.Exec(wanted.Value(r, 0).toString());
    } catch (const EDatabaseError &e) {
        if ((e.Code() & 0xff) == SQLITE_CONSTRAINT)
            throw EDatabaseError(QStringLiteral("文件中有多名学生使用同一学籍号，不能恢复。"));
        throw;
    }
    transaction.Commit();
}
} // namespace

QString BackupFolder()
{
    return QDir(ProgramFolder()).filePath(BackupFolderName);
}

QString EnsureBackupFolder()
{
    const QString folder = BackupFolder();
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("无法建立文件夹：%1").arg(folder));
    return folder;
}

QString BackupTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd-hh-mm-zzz"));
}

QString BackupFileName(const QString &label)
{
    return BackupTimeText(TClock::Now()) + QLatin1Char(' ') + label + QStringLiteral(".bak");
}

bool IsValidBackupLabel(const QString &label)
{
    if (label.trimmed().isEmpty() || label == QStringLiteral(".") || label == QStringLiteral(".."))
        return false;
    for (const QChar c : label)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            return false;
    return true;
}

void CopyDatabaseFile(const QString &source, const QString &target, const std::function<void(const QString &)> &prepare)
{
    TDBConnection from;
    from.Open(source, TOpenMode::ReadOnly);
    const QString file = RealFile(target);
    const QFileInfo targetInfo(file);
    if (!targetInfo.absoluteDir().exists())
        throw EFileError(QStringLiteral("找不到文件夹：%1").arg(targetInfo.absolutePath()));
    // Copies of runs that were killed hold whole databases (identity numbers): the next copy
    // into the folder removes them.
    RemoveLeftoverTemporaries(targetInfo.absolutePath(), QStringLiteral("*.") + targetInfo.suffix());
    TTemporaryCopy copy(TemporaryNameBeside(targetInfo.absoluteFilePath()));
    QFile::remove(copy.Name());
    BackupInto(from.Handle(), copy.Name());
    from.Close();
    if (prepare)
        prepare(copy.Name());
    // A journal left beside the target belongs to the file being replaced; played back into the
    // new file it would corrupt it.
    for (const char *companion : {"-journal", "-wal", "-shm"}) {
        const QString name = targetInfo.absoluteFilePath() + QLatin1String(companion);
        if (QFileInfo::exists(name) && !QFile::remove(name))
            throw EFileError(QStringLiteral("无法删除文件：%1").arg(name));
    }
    ReplaceFile(copy.Name(), targetInfo.absoluteFilePath());
    copy.Keep();
}

namespace {
// A server database's backup is the server's custom dump format (pg_dump -Fc); its files start so.
const QByteArray ServerDumpMagic = QByteArrayLiteral("PGDMP");

bool IsServerDump(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.read(ServerDumpMagic.size()) == ServerDumpMagic;
}

// Runs one of the server's tools (pg_dump, pg_restore) on the connection's database. The
// password goes through the environment, never the command line; a missing tool or a failure
// throws with the tool's own words.
void RunServerTool(const QString &tool, const TServerAddress &address, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const TServerAddress::TSetting &setting : address.Settings())
        environment.insert(QLatin1String(setting.Environment), setting.Value);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(tool, arguments);
    if (!process.waitForStarted())
        throw EFileError(QStringLiteral("找不到数据库服务器的工具 %1：请安装 PostgreSQL 的客户端程序（Debian 的 postgresql-client）。").arg(tool));
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw EDatabaseError(QStringLiteral("%1 失败：%2").arg(tool, QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
}

void DumpServerDatabase(const TServerAddress &address, const QString &fileName)
{
    const QFileInfo target(RealFile(fileName));
    if (!target.dir().exists())
        throw EFileError(QStringLiteral("文件夹不存在：%1").arg(target.absolutePath()));
    // As with a file's copy: a killed dump's leftover holds the whole database, and the next
    // dump into the folder removes it.
    RemoveLeftoverTemporaries(target.absolutePath(), QStringLiteral("*.") + target.suffix());
    TTemporaryCopy copy(TemporaryNameBeside(target.absoluteFilePath()));
    RunServerTool(QStringLiteral("pg_dump"), address,
                  {QStringLiteral("--format=custom"), QStringLiteral("--no-owner"), QStringLiteral("--file"), copy.Name()});
    ReplaceFile(copy.Name(), target.absoluteFilePath());
    copy.Keep();
}
} // namespace

void CopyDatabaseTo(TDBConnection &connection, const QString &fileName)
{
    if (connection.Server())
        DumpServerDatabase(connection.Server()->Address(), fileName);
    else
        CopyDatabaseFile(DefaultDatabaseFile(), fileName);
}

QString BackupDatabase(TDBConnection &connection, const QString &label)
{
    if (!IsValidBackupLabel(label))
        return QString();
    try {
        const QString fileName = QDir(EnsureBackupFolder()).filePath(BackupFileName(label));
        CopyDatabaseTo(connection, fileName);
        return fileName;
    } catch (const EQuellaryError &) {
        return QString();
    }
}

void CheckDatabaseFile(const QString &fileName)
{
    TDBConnection connection;
    connection.Open(fileName, TOpenMode::ReadOnly);
    sqlite3_stmt *stmt = connection.Prepare(QStringLiteral("PRAGMA quick_check"));
    const int rc = sqlite3_step(stmt);
    const QString result = rc == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)))
                                            : QString();
    sqlite3_reset(stmt);
    if (rc != SQLITE_ROW)
        connection.ThrowLastError();
    if (result != QStringLiteral("ok"))
        throw EDatabaseError(QStringLiteral("数据库文件已损坏：%1").arg(fileName), SQLITE_CORRUPT);
}

void CheckSchemaAsInstalled(const QString &fileName)
{
    TDBConnection installed;
    installed.Open(QStringLiteral(":memory:"), TOpenMode::Create);
    installed.ExecScript(TDatabaseBuilder::SchemaScript());
    TDBConnection file;
    file.Open(fileName, TOpenMode::ReadOnly);
    const QString difference = SchemaDifference(ShapeOf(installed), ShapeOf(file));
    if (!difference.isEmpty())
        throw EDatabaseError(QStringLiteral("文件的数据库结构与本系统的不同，不能恢复：%1").arg(difference));
}

namespace {
// The server's restore: the dump replaces every table of the server database in one
// transaction, after a dump of the database as it was; the session connects anew (its prepared
// statements belong to the replaced tables).
void RestoreServerDatabase(TDM &session, const QString &fileName)
{
    if (!IsServerDump(fileName))
        throw EDatabaseError(QStringLiteral("数据库在数据库服务器上，只能用服务器数据库的备份文件恢复；数据库文件（.mdb 或其备份）请用 quellary-cli migrate 迁移到服务器。"));
    const TServerAddress address = session.ADOConn.Server()->Address();
    {
        // No other installation may be in the middle of a run while the tables are replaced: the
        // session holds the database's lock alone until the restore has ended, and is refused as
        // busy while another installation's run holds it.
        TTransaction alone(session.ADOConn);
        if (!session.ADOConn.LockOutOtherWriters())
            throw EDatabaseError(QStringLiteral("另一台计算机正在修改数据库中的数据，不能恢复。"), EDatabaseError::ServerRowsBusy);
        DumpServerDatabase(address, QDir(EnsureBackupFolder()).filePath(BackupFileName(BackupBeforeRestore)));
        RunServerTool(QStringLiteral("pg_restore"), address,
                      {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
                       QStringLiteral("--no-owner"), QStringLiteral("--dbname"),
                       address.Name.isEmpty() ? QString::fromLocal8Bit(qgetenv("PGDATABASE")) : address.Name, fileName});
        alone.Commit();
    }
    session.ADOConn.OpenServer(address);
}
} // namespace

void RestoreDatabase(TDM &session, const QString &fileName)
{
    if (session.ADOConn.Server()) {
        RestoreServerDatabase(session, fileName);
        return;
    }
    CheckDatabaseFile(fileName);
    CheckSchemaAsInstalled(fileName);
    const QString database = DefaultDatabaseFile();
    // The database being replaced is kept first; without that copy nothing is replaced.
    if (QFileInfo::exists(database))
        CopyDatabaseTo(session.ADOConn, QDir(EnsureBackupFolder()).filePath(BackupFileName(BackupBeforeRestore)));
    const QString connected = session.ADOConn.FileName();
    session.ADOConn.Close();
    try {
        // No other installation may be in the middle of a run while the file is replaced: an
        // exclusive lock waits for it, or fails with "locked" when it does not end.
        TDBConnection guard;
        if (QFileInfo::exists(database)) {
            guard.Open(database);
            guard.ExecScript(QStringLiteral("BEGIN EXCLUSIVE"));
        }
        CopyDatabaseFile(fileName, database, RebuildAsInstalled);
    } catch (const EQuellaryError &) {
        // The database file is as it was: the session goes on with it until the program ends.
        try {
            if (!connected.isEmpty())
                session.ADOConn.Open(connected);
        } catch (const EQuellaryError &) {
        }
        throw;
    }
    session.ADOConn.Open(database);
}
