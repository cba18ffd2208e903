#include "utItemDict.h"

#include "utDM.h"
#include "utSQLDB.h"

#include <QHash>

namespace {
struct TItemDictCache {
    quint64 Serial = 0;
    qint64 Stamp = -1;
    QHash<int, TItemDef> Items;
};

TItemDictCache &Cache()
{
    static TItemDictCache cache;
    return cache;
}
} // namespace

const TItemDef *FindItemDef(int code)
{
    TItemDictCache &cache = Cache();
    const qint64 stamp = DM->ADOConn.TableStamp(QStringLiteral("Code03Dict"));
    if (cache.Serial != DM->ADOConn.Serial() || cache.Stamp != stamp) {
        cache.Items.clear();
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
            if (!cache.Items.contains(def.Code))
                cache.Items.insert(def.Code, def);
        }
        cache.Serial = DM->ADOConn.Serial();
        cache.Stamp = stamp;
    }
    const auto it = cache.Items.constFind(code);
    return it == cache.Items.constEnd() ? nullptr : &it.value();
}
