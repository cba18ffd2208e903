// The item dictionary (Code03Dict) in memory.
#include "utItemDict.h"

#include "utDBConnection.h"
#include "utSQLDB.h"

namespace {
// Every column is read by name, so the table's column order does not matter; MinValue and MaxValue
// stay QVariants so a Null bound survives.
TItemDefs ReadItemDefs(TDBConnection &connection)
{
    TItemDefs items;
    const TDataSet rows = TSQLDB(&connection).Open(QStringLiteral("Select * from Code03Dict "));
    for (int row = 0; row < rows.RecordCount(); ++row) {
        TItemDef def;
        def.Code = rows.Value(row, QStringLiteral("Code")).toInt();
        def.Value = rows.Value(row, QStringLiteral("Value")).toString();
        def.Field = rows.Value(row, QStringLiteral("Field")).toString();
        def.DataLen = rows.Value(row, QStringLiteral("DataLen")).toInt();
        def.Unit = rows.Value(row, QStringLiteral("Unit")).toString();
        def.MinValue = rows.Value(row, QStringLiteral("MinValue"));
        def.MaxValue = rows.Value(row, QStringLiteral("MaxValue"));
        def.ObjectType = rows.Value(row, QStringLiteral("ObjectType")).toInt();
        // A code listed twice answers with its first row, as a search of the table would.
        if (!items.contains(def.Code))
            items.insert(def.Code, def);
    }
    return items;
}
} // namespace

// The table's stamp is taken before any read; when FCache.Find reports no entry for this key,
// connection serial and stamp, the rows are read again and stored under that serial and stamp,
// otherwise FItems is filled from the cache.
TItemDefs TItemDict::All()
{
    const QString key = QStringLiteral("Code03Dict");
    const qint64 stamp = FConnection.TableStamp(key);
    if (!FCache.Find(key, FConnection.Serial(), stamp, FItems)) {
        FItems = ReadItemDefs(FConnection);
        FCache.Store(key, FConnection.Serial(), stamp, FItems);
    }
    return FItems;
}

const TItemDef *TItemDict::Find(int code)
{
    // All runs first so the check against the table's stamp happens on every look-up; the returned
    // pointer points into FItems, which the next call may replace.
    All();
    const auto it = FItems.constFind(code);
    return it == FItems.constEnd() ? nullptr : &it.value();
}
