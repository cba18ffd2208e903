#include "utDatabaseUpgrade.h"

#include "utDBConnection.h"
#include "utSQLDB.h"
#include "utStandard.h"
#include "utTransaction.h"

namespace {
const QString VitalCapacityName = QStringLiteral("肺活量");
const QString OldVitalCapacityScoreName = QStringLiteral("肺活量评分");

bool NeedsUpgrade(TDBConnection &connection)
{
    const TDataSet rows = TSQLDB(&connection).Open(QStringLiteral("Select Code From Code03Dict Where Code = :Code and Value = :Value "),
                                                   TParams{{QStringLiteral("Code"), int(rcVitalCapacity)}, {QStringLiteral("Value"), OldVitalCapacityScoreName}});
    return !rows.IsEmpty();
}
} // namespace

void UpgradeDatabase(TDBConnection &connection)
{
    if (connection.ReadOnly() || !NeedsUpgrade(connection))
        return;
    TTransaction transaction(connection);
    TSQLDB(&connection).Exec(QStringLiteral("Update Code03Dict Set Value = :Value Where Code = :Code and Value = :OldValue "),
                             TParams{{QStringLiteral("Value"), VitalCapacityName}, {QStringLiteral("Code"), int(rcVitalCapacity)},
                                     {QStringLiteral("OldValue"), OldVitalCapacityScoreName}});
    transaction.Commit();
}
