#include "utDatabaseUpgrade.h"

#include "utBackup.h"
#include "utDBConnection.h"
#include "utDatabaseBuilder.h"
#include "utSQLDB.h"
#include "utStandard.h"
#include "utTransaction.h"

#include <QDir>

namespace {
const QString VitalCapacityName = QStringLiteral("肺活量");
const QString OldVitalCapacityScoreName = QStringLiteral("肺活量评分");

bool NeedsRename(TDBConnection &connection)
{
    const TDataSet rows = TSQLDB(&connection).Open(QStringLiteral("Select Code From Code03Dict Where Code = :Code and Value = :Value "),
                                                   TParams{{QStringLiteral("Code"), int(rcVitalCapacity)}, {QStringLiteral("Value"), OldVitalCapacityScoreName}});
    return !rows.IsEmpty();
}

bool NeedsPrescriptions(TDBConnection &connection)
{
    return TSQLDB(&connection).Open(QStringLiteral("Select ID From Sys_CFDefine Limit 1")).IsEmpty();
}
} // namespace

QString TUpgradeOutcome::Message() const
{
    if (!Upgraded)
        return QString();
    return QStringLiteral("数据库已升级到本程序的版本，升级前的数据已备份到：%1").arg(QDir::toNativeSeparators(BackupFile));
}

TUpgradeOutcome UpgradeDatabase(TDBConnection &connection)
{
    TUpgradeOutcome outcome;
    if (connection.ReadOnly())
        return outcome;
    const bool rename = NeedsRename(connection);
    const bool prescriptions = NeedsPrescriptions(connection);
    if (!rename && !prescriptions)
        return outcome;
    // The copy of the file as it was, before anything changes.
    outcome.BackupFile = QDir(EnsureBackupFolder()).filePath(BackupFileName(BackupBeforeUpgrade));
    CopyDatabaseFile(connection.FileName(), outcome.BackupFile);
    TTransaction transaction(connection);
    TSQLDB db(&connection);
    if (rename)
        db.Exec(QStringLiteral("Update Code03Dict Set Value = :Value Where Code = :Code and Value = :OldValue "),
                TParams{{QStringLiteral("Value"), VitalCapacityName}, {QStringLiteral("Code"), int(rcVitalCapacity)},
                        {QStringLiteral("OldValue"), OldVitalCapacityScoreName}});
    if (prescriptions)
        TDatabaseBuilder::SeedPrescriptions(db);
    transaction.Commit();
    outcome.Upgraded = true;
    return outcome;
}
