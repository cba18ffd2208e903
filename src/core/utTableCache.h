#pragma once
// What was read from a table, kept while the table is unchanged on the same opening of the
// connection (its change stamp moves with every write of this connection and any write of
// another), so that every answer equals a fresh read.

#include <QHash>
#include <QString>

template <typename T>
class TTableCache {
public:
    bool Find(const QString &key, quint64 serial, qint64 stamp, T &value) const
    {
        const auto it = FEntries.constFind(key);
        if (it == FEntries.constEnd() || it->Serial != serial || it->Stamp != stamp)
            return false;
        value = it->Value;
        return true;
    }
    void Store(const QString &key, quint64 serial, qint64 stamp, const T &value)
    {
        TEntry &entry = FEntries[key];
        entry.Serial = serial;
        entry.Stamp = stamp;
        entry.Value = value;
    }

private:
    struct TEntry {
        quint64 Serial = 0;
        qint64 Stamp = -1;
        T Value;
    };
    QHash<QString, TEntry> FEntries;
};
