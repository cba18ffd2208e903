#pragma once
// The item dictionary (Code03Dict) in memory: read once and kept while the table is unchanged
// on the same opening of the connection, so every answer equals a fresh read.

#include <QString>
#include <QVariant>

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

// The dictionary row of an item code; nullptr when there is none. The pointer is valid until the
// next call.
const TItemDef *FindItemDef(int code);
