#pragma once
// The standard's tables as the engine reads them: the scoring tables, the height-weight bands and
// the bonus steps, each read once and kept while its table is unchanged on the same opening of
// the session's connection, so that every answer equals a fresh read. One instance belongs to
// each session (connection).

#include "utTableCache.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

class TDBConnection;

// One row of a scoring table with a threshold, compared rounded to two decimals and kept so.
struct TGradeRow {
    double GradeNum = 0;
    QString GradeText;
    double Threshold = 0;
};

// A height-weight band with its bounds rounded to one decimal.
struct THeftRow {
    double MinValue = 0;
    double MaxValue = 0;
    double GradeNum = 0;
    QString GradeText;
};

struct TAddRow {
    double AddValue = 0;
    double AddNum = 0;
};

class TScoreTables {
public:
    explicit TScoreTables(TDBConnection &connection) : FConnection(connection) {}

    // A run of look-ups during which the tables are not written (one student's scoring, or a
    // grading run's): while it lasts each table's change stamp is read once and each answer is
    // looked up by its arguments alone. A pass begun inside another belongs to the outer one.
    class TPass {
    public:
        explicit TPass(TScoreTables &tables) : FTables(tables)
        {
            if (FTables.FPassDepth++ == 0)
                FTables.ForgetPass();
        }
        ~TPass() { --FTables.FPassDepth; }
        TPass(const TPass &) = delete;
        TPass &operator=(const TPass &) = delete;

    private:
        TScoreTables &FTables;
    };

    // The rows of a scoring table that have a threshold in the item's column, by score. Timed
    // runs (minuteSecond) hold minute-second texts, read as seconds. The column name comes from
    // the item dictionary and must be a plain name.
    QVector<TGradeRow> GradeRows(const QString &table, const QString &field, bool minuteSecond);
    // The height-weight bands of a grade (or grade group) and sex code.
    QVector<THeftRow> HeftRows(int classType, const QString &sexCode);
    // The bonus steps of an item for a grade group and sex (1 boy, 2 girl), by step.
    QVector<TAddRow> AddRows(int objectID, int groupCode, int sex);

private:
    struct TGradeKey {
        QString Table;
        QString Field;
        bool MinuteSecond = false;
        bool operator==(const TGradeKey &other) const
        {
            return MinuteSecond == other.MinuteSecond && Table == other.Table && Field == other.Field;
        }
        friend size_t qHash(const TGradeKey &key, size_t seed = 0) { return qHashMulti(seed, key.Table, key.Field, key.MinuteSecond); }
    };

    qint64 StampOf(const QString &table);
    void ForgetPass();
    // The answer for the key as known in this pass, or read (and, in a pass, kept for it).
    template <typename Key, typename T, typename Read>
    T InPass(QHash<Key, T> &known, const Key &key, const Read &read);
    QVector<TGradeRow> ReadGradeRows(const QString &table, const QString &field, bool minuteSecond);
    QVector<THeftRow> ReadHeftRows(int classType, const QString &sexCode);
    QVector<TAddRow> ReadAddRows(int objectID, int groupCode, int sex);

    TDBConnection &FConnection;
    QHash<QString, qint64> FPassStamps;
    QHash<TGradeKey, QVector<TGradeRow>> FPassGradeRows;
    QHash<QPair<int, QString>, QVector<THeftRow>> FPassHeftRows;
    QHash<QPair<int, QPair<int, int>>, QVector<TAddRow>> FPassAddRows;
    int FPassDepth = 0;
    TTableCache<QVector<TGradeRow>> FGradeRows;
    TTableCache<QVector<THeftRow>> FHeftRows;
    TTableCache<QVector<TAddRow>> FAddRows;
};
