#include "utDatabaseUpgrade.h"

#include "utDBConnection.h"
#include "utDatabaseBuilder.h"
#include "utSQLDB.h"
#include "utStandard.h"
#include "utTransaction.h"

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

void UpgradeDatabase(TDBConnection &connection)
{
    if (connection.ReadOnly())
        return;
    const bool rename = NeedsRename(connection);
    const bool prescriptions = NeedsPrescriptions(connection);
    if (!rename && !prescriptions)
        return;
    TTransaction transaction(connection);
    TSQLDB db(&connection);
    if (rename)
        db.Exec(QStringLiteral("Update Code03Dict Set Value = :Value Where Code = :Code and Value = :OldValue "),
                TParams{{QStringLiteral("Value"), VitalCapacityName}, {QStringLiteral("Code"), int(rcVitalCapacity)},
                        {QStringLiteral("OldValue"), OldVitalCapacityScoreName}});
    if (prescriptions)
        TDatabaseBuilder::SeedPrescriptions(db);
    transaction.Commit();
}
