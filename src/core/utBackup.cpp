#include "utBackup.h"

#include "utClock.h"
#include "utDBConnection.h"
#include "utDM.h"
#include "utErrors.h"
#include "utSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sqlite3.h>

#include <filesystem>

namespace {

std::filesystem::path FsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// A name beside the target that no file has yet.
QString TemporaryNameFor(const QString &target)
{
    for (;;) {
        const QString name = target + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(name))
            return name;
    }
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

void CopyDatabaseFile(const QString &source, const QString &target)
{
    TDBConnection from;
    from.Open(source, TOpenMode::ReadOnly);
    const QFileInfo targetInfo(target);
    if (!targetInfo.absoluteDir().exists())
        throw EFileError(QStringLiteral("找不到文件夹：%1").arg(targetInfo.absolutePath()));
    TTemporaryCopy copy(TemporaryNameFor(targetInfo.absoluteFilePath()));
    BackupInto(from.Handle(), copy.Name());
    from.Close();
    // A journal left beside the target belongs to the file being replaced; played back into the
    // new file it would corrupt it.
    const QString journal = targetInfo.absoluteFilePath() + QStringLiteral("-journal");
    if (QFileInfo::exists(journal) && !QFile::remove(journal))
        throw EFileError(QStringLiteral("无法删除文件：%1").arg(journal));
    ReplaceFile(copy.Name(), targetInfo.absoluteFilePath());
    copy.Keep();
}

void CopyDatabaseTo(const QString &fileName)
{
    CopyDatabaseFile(DefaultDatabaseFile(), fileName);
}

QString BackupDatabase(const QString &label)
{
    if (!IsValidBackupLabel(label))
        return QString();
    try {
        const QString fileName = QDir(EnsureBackupFolder()).filePath(BackupFileName(label));
        CopyDatabaseTo(fileName);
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

void RestoreDatabase(TDM &session, const QString &fileName)
{
    CheckDatabaseFile(fileName);
    const QString connected = session.ADOConn.FileName();
    session.ADOConn.Close();
    const QString database = DefaultDatabaseFile();
    try {
        CopyDatabaseFile(fileName, database);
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
