#pragma once
// The item dictionary (Code03Dict) in memory: read once and kept while the table is unchanged
// on the same opening of the connection, so every answer equals a fresh read.

#include "utTableCache.h"

#include <QHash>
#include <QString>
#include <QVariant>

class TDBConnection;

struct TItemDef {
    int Code = 0;
    QString Value;       // the item's name
    QString Field;       // its threshold column
    int DataLen = 0;
    QString Unit;
    QVariant MinValue;   // Null: no bound
    QVariant MaxValue;
    int ObjectType = 0;
};

using TItemDefs = QHash<int, TItemDef>;

class TItemDict {
public:
    explicit TItemDict(TDBConnection &connection) : FConnection(connection) {}
    // The dictionary row of an item code; nullptr when there is none. The pointer is valid until
    // the next call.
    const TItemDef *Find(int code);
    // Every row by code, as read now: for a run of look-ups that checks the table once.
    TItemDefs All();

private:
    TDBConnection &FConnection;
    TTableCache<TItemDefs> FCache;
    TItemDefs FItems;
};
