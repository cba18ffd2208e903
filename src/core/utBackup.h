#pragma once
// Backup and restore of the program folder's database file (DataBase/Mydb.mdb), or of the
// server database with the server's own tools.
//
// Copies are taken with SQLite's online backup through a connection of their own, so a copy
// made while the program (or another installation) works on the file holds the last committed
// state and is a whole database. A copy is written under a temporary name beside its target and
// renamed over it at the end, so a failed copy never leaves half a file.

#include <QDateTime>
#include <QString>

class TDM;
class TDBConnection;
#include <functional>

inline const QString BackupFolderName = QStringLiteral("备份数据");
inline const QString BackupFilter = QStringLiteral("备份文件 (*.bak)");
inline const QString BackupSuffix = QStringLiteral("bak");
inline const QString BackupQuestion = QStringLiteral("是否确定要备份数据？");
inline const QString BackupSucceededMessage = QStringLiteral("备份成功！");
inline const QString BackupFailedMessage = QStringLiteral("备份失败！");
inline const QString RestoreQuestion = QStringLiteral("恢复数据会删除现有数据，是否确认进行数据恢复？");
inline const QString RestoreSucceededMessage = QStringLiteral("数据恢复完成,点确定退出重新进入程序!");
inline const QString RestoreFailedMessage = QStringLiteral("数据恢复发生错误,点确定退出重新进入程序!");
// The label of the backups the user makes (the proposed name: time + " 备份数据.bak").
inline const QString BackupEntryLabel = QStringLiteral("备份数据");
// Labels of the named backups.
inline const QString BackupBeforeSchoolDelete = QStringLiteral("删除学校前备份");
inline const QString BackupBeforeRollover = QStringLiteral("学生升级前备份");
inline const QString BackupBeforeRestore = QStringLiteral("数据恢复前备份");

// The program folder's "备份数据" folder.
QString BackupFolder();
// Creates the backup folder when missing and returns it; throws EFileError when it cannot.
QString EnsureBackupFolder();
// The time part of backup names: year, month, day, hour, minute and milliseconds
// ("2025-09-01-08-05-042"; no seconds).
QString BackupTimeText(const QDateTime &time);
// The name a backup of the given label gets now: time + " " + label + ".bak".
QString BackupFileName(const QString &label);
// True when the label can be part of a file name: not empty, no folder separators, no
// characters Windows refuses in names, no control characters, not "." or "..".
bool IsValidBackupLabel(const QString &label);

// Copies the connection's database to the file, replacing it: the database file, or a server
// database as the server's own dump (pg_dump's custom format). Throws EDatabaseError or EFileError.
void CopyDatabaseTo(TDBConnection &connection, const QString &fileName);
// The named backup: the backup folder + time + " " + label + ".bak". Shows nothing; returns
// the file written, or an empty text when the backup failed (the caller goes on).
QString BackupDatabase(TDBConnection &connection, const QString &label);

// Copies a database file to another with the online backup, through a temporary name beside
// the target; prepare, when given, works on the temporary copy before it is put in place. A
// target that is a symbolic link stays one (its file is replaced), and the journals of the
// replaced file go. Temporary copies left by killed runs in the target's folder are removed.
// The source must be a database of this program. Throws EDatabaseError or EFileError; the
// target is then as it was.
void CopyDatabaseFile(const QString &source, const QString &target,
                      const std::function<void(const QString &)> &prepare = {});

// Checks that the file is a database of this program without changing it (header, tables and
// SQLite's quick check). Throws EDatabaseError with the reason.
void CheckDatabaseFile(const QString &fileName);

// Refuses (EDatabaseError with the difference) a file whose tables or columns differ from the
// installed schema's, or that holds triggers.
void CheckSchemaAsInstalled(const QString &fileName);

// The restore: checks the chosen file (a file that is not a database of this program, or whose
// schema differs from the installed one, is refused before anything changes), keeps the database
// being replaced in the backup folder ("… 数据恢复前备份.bak"), closes the data module's
// connection, puts a copy of the file with the installed views and indexes in place of the
// program folder's database file, and connects the data module to it again. On a server the
// file must be a server dump (pg_restore replaces the tables in one transaction). Throws
// EDatabaseError or EFileError; when the file was refused the database file is untouched.
void RestoreDatabase(TDM &session, const QString &fileName);
