#include "utItemDict.h"

#include "utDM.h"
#include "utSQLDB.h"
#include "utTableCache.h"

#include <QHash>

namespace {
using TItemDefs = QHash<int, TItemDef>;

TItemDefs ReadItemDefs()
{
    TItemDefs items;
    const TDataSet rows = OpenQuery(QStringLiteral("Select * from Code03Dict "));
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

const TItemDef *FindItemDef(int code)
{
    static TTableCache<TItemDefs> cache;
    static TItemDefs items;
    const QString key = QStringLiteral("Code03Dict");
    const qint64 stamp = DM->ADOConn.TableStamp(key);
    if (!cache.Find(key, DM->ADOConn.Serial(), stamp, items)) {
        items = ReadItemDefs();
        cache.Store(key, DM->ADOConn.Serial(), stamp, items);
    }
    const auto it = items.constFind(code);
    return it == items.constEnd() ? nullptr : &it.value();
}
