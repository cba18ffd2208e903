#pragma once
// Brings a database made by an earlier installation up to the installed data of this program.
// Called once after a database is opened for reading and writing; idempotent.

#include <QString>

class TDBConnection;

inline const QString BackupBeforeUpgrade = QStringLiteral("升级前备份");

// What an upgrade did: nothing (the database was up to date or read-only), or the upgrade after
// the backup copy BackupFile.
struct TUpgradeOutcome {
    bool Upgraded = false;
    QString BackupFile;
    // The one message that tells the user (empty when nothing was done).
    QString Message() const;
};

// Result 25 (the score of vital capacity) carries the item's own name "肺活量" (it was
// "肺活量评分"), so that the test environment record of item 4 covers it; an empty Sys_CFDefine
// receives the installed exercise prescription texts; the index on a student's number becomes
// unique (refused with the list of numbers held by several students, nothing removed). Runs in one
// transaction after a backup copy of the file into 备份数据 ("<time> 升级前备份.bak"); does
// nothing (no copy, no write lock) when the database is already up to date or opened read-only.
// Throws EFileError or EDatabaseError when the copy cannot be made (nothing changed) and
// EDatabaseError when a statement fails (rolled back; the copy stays).
TUpgradeOutcome UpgradeDatabase(TDBConnection &connection);
