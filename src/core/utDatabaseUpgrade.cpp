// Brings a database made by an earlier installation up to the installed data of this program.
#include "utDatabaseUpgrade.h"

#include "utBackup.h"
#include "utDBConnection.h"
#include "utDatabaseBuilder.h"
#include "utErrors.h"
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

bool NeedsUniqueStudentNumbers(TDBConnection &connection)
{
    return TSQLDB(&connection)
        .Open(QStringLiteral("Select name From pragma_index_list('Stu_Main') Where name = 'IX_Stu_Main_StuNo' and \"unique\" = 1"))
        .IsEmpty();
}

// A student number belongs to one student of the year: the index on it becomes unique. Nothing is
// removed to get there: numbers held by several students are listed and the upgrade refused.
void MakeStudentNumbersUnique(TSQLDB &db)
{
    const TDataSet duplicates = db.Open(QStringLiteral("Select StuNo, Count(*) From Stu_Main Group by StuNo Having Count(*) > 1 Order by StuNo"));
    if (!duplicates.IsEmpty()) {
        constexpr int Listed = 20;
        QStringList lines;
        for (int r = 0; r < duplicates.RecordCount() && r < Listed; ++r)
            lines.append(QStringLiteral("%1（%2 名学生）").arg(duplicates.Value(r, 0).toString()).arg(duplicates.Value(r, 1).toInt()));
        if (duplicates.RecordCount() > Listed)
            lines.append(QStringLiteral("……共 %1 个学籍号").arg(duplicates.RecordCount()));
        throw EDatabaseError(QStringLiteral("数据库中有多名学生使用同一学籍号，无法升级数据库。请先修改或删除重复的学生：\n")
                             + lines.join(QLatin1Char('\n')));
    }
    db.Exec(QStringLiteral("Drop Index If Exists IX_Stu_Main_StuNo"));
    db.Exec(QStringLiteral("Create Unique Index IX_Stu_Main_StuNo On Stu_Main (StuNo)"));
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
    // A server database is built by this version (init, or migrate from an upgraded file).
    if (connection.ReadOnly() || connection.Engine() == TEngine::PostgreSQL)
        return outcome;
    const bool rename = NeedsRename(connection);
    const bool prescriptions = NeedsPrescriptions(connection);
    const bool uniqueNumbers = NeedsUniqueStudentNumbers(connection);
    if (!rename && !prescriptions && !uniqueNumbers)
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
    if (uniqueNumbers)
        MakeStudentNumbersUnique(db);
    transaction.Commit();
    outcome.Upgraded = true;
    return outcome;
}
