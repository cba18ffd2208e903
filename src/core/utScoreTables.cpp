// The standard's tables as the engine reads them.
#include "utScoreTables.h"

#include "utDBConnection.h"
#include "utErrors.h"
#include "utPubFunction.h"
#include "utSQLDB.h"

#include <QRegularExpression>

#include <optional>

namespace {

// A number read from a column: null and blank text give 0.
double NumberOf(const QVariant &v)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().toDouble();
    return v.toDouble();
}

// A threshold cell as a number; nothing for an empty cell. Minute-second texts become seconds.
std::optional<double> ThresholdOf(const QVariant &cell, bool minuteSecond, const QString &table)
{
    // A null cell has no threshold, so ReadGradeRows skips that row instead of scoring against 0.
    if (cell.isNull())
        return std::nullopt;
    QString text;
    // Text cells are trimmed first, so a cell holding only blanks counts as empty rather than
    // failing to parse.
    if (cell.typeId() == QMetaType::QString) {
        text = cell.toString().trimmed();
        if (text.isEmpty())
            return std::nullopt;
    } else {
        // A numeric cell in an ordinary column is used as it stands; only minute-second columns
        // need the text form below.
        if (!minuteSecond)
            return cell.toDouble();
        // A numeric cell in a minute-second column is turned into text so that it goes through the
        // same minute-second conversion as a text cell.
        text = NumberText(cell.toDouble());
    }
    if (minuteSecond)
        text = MinuteSecondToSeconds(text, true);
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Anything left that does not parse stops the read with an error naming the table and the
    // cell, rather than dropping the row without notice.
    if (!ok)
        throw EConvertError(QStringLiteral("评分表 %1 中的“%2”不是有效的数值").arg(table, cell.toString()));
    return value;
}

// The table and column names are spliced into the SQL text because they cannot be bound as
// parameters, so only plain identifiers are let through: "Run50" passes, while "Run 50" or "a;b"
// throw.
void CheckColumnName(const QString &field)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!name.match(field).hasMatch())
        throw EDatabaseError(QStringLiteral("项目的评分列名“%1”无效").arg(field));
}

} // namespace

qint64 TScoreTables::StampOf(const QString &table)
{
    // Outside a pass the stamp is read fresh on every call; inside one the first value read for a
    // table is kept until the outermost pass ends.
    if (FPassDepth == 0)
        return FConnection.TableStamp(table);
    const auto it = FPassStamps.constFind(table);
    if (it != FPassStamps.constEnd())
        return it.value();
    const qint64 stamp = FConnection.TableStamp(table);
    FPassStamps.insert(table, stamp);
    return stamp;
}

void TScoreTables::ForgetPass()
{
    // Called by TPass only when the outermost pass begins, so answers kept by an earlier pass are
    // never reused in a later one.
    FPassStamps.clear();
    FPassGradeRows.clear();
    FPassHeftRows.clear();
    FPassAddRows.clear();
}

template <typename Key, typename T, typename Read>
T TScoreTables::InPass(QHash<Key, T> &known, const Key &key, const Read &read)
{
    // Outside a pass every call reads; inside one the first answer for a key is kept in the given
    // hash and returned for the rest of the pass.
    if (FPassDepth == 0)
        return read();
    const auto it = known.constFind(key);
    if (it != known.constEnd())
        return it.value();
    const T value = read();
    known.insert(key, value);
    return value;
}

QVector<TGradeRow> TScoreTables::GradeRows(const QString &table, const QString &field, bool minuteSecond)
{
    return InPass(FPassGradeRows, TGradeKey{table, field, minuteSecond},
                  [&] { return ReadGradeRows(table, field, minuteSecond); });
}

QVector<THeftRow> TScoreTables::HeftRows(int classType, const QString &sexCode)
{
    return InPass(FPassHeftRows, qMakePair(classType, sexCode), [&] { return ReadHeftRows(classType, sexCode); });
}

QVector<TAddRow> TScoreTables::AddRows(int objectID, int groupCode, int sex)
{
    return InPass(FPassAddRows, qMakePair(objectID, qMakePair(groupCode, sex)),
                  [&] { return ReadAddRows(objectID, groupCode, sex); });
}

QVector<TGradeRow> TScoreTables::ReadGradeRows(const QString &table, const QString &field, bool minuteSecond)
{
    // The cache key joins table and field, plus "|ms" for minute-second reads, so one column read
    // both ways keeps two entries: "T1", "F", true gives "T1|F|ms".
    QString key;
    key.reserve(table.size() + field.size() + 4);
    key.append(table).append(QLatin1Char('|')).append(field);
    if (minuteSecond)
        key.append(QLatin1String("|ms"));
    const qint64 stamp = StampOf(table);
    QVector<TGradeRow> result;
    // On a hit the cache fills result for this key, connection serial and table stamp, and no
    // query runs.
    if (FGradeRows.Find(key, FConnection.Serial(), stamp, result))
        return result;
    // Both names are checked only when the database is actually queried; a cache hit never reaches
    // here.
    CheckColumnName(field);
    CheckColumnName(table);
    const TDataSet rows = TSQLDB(&FConnection).Open(QStringLiteral("Select GradeNum, GradeText, ") + field
                                                    + QStringLiteral(" From ") + table + QStringLiteral(" Order by GradeNum "));
    result.reserve(rows.RecordCount());
    for (int r = 0; r < rows.RecordCount(); ++r) {
        // Column 2 is the item's column; rows without a threshold in it are left out, so the
        // result can have fewer rows than the table.
        const std::optional<double> threshold = ThresholdOf(rows.Value(r, 2), minuteSecond, table);
        if (!threshold)
            continue;
        TGradeRow row;
        row.GradeNum = NumberOf(rows.Value(r, 0));
        row.GradeText = rows.Value(r, 1).toString();
        // Thresholds are kept rounded to two decimals, as the callers compare them.
        row.Threshold = RoundByDataLen(2, *threshold);
        result.append(row);
    }
    FGradeRows.Store(key, FConnection.Serial(), stamp, result);
    return result;
}

QVector<THeftRow> TScoreTables::ReadHeftRows(int classType, const QString &sexCode)
{
    const QString key = QString::number(classType) + QLatin1Char('|') + sexCode;
    const qint64 stamp = StampOf(QStringLiteral("Sys_HeftGrade"));
    QVector<THeftRow> result;
    if (FHeftRows.Find(key, FConnection.Serial(), stamp, result))
        return result;
    // Select * is read by column name below, so the order of the table's columns does not matter.
    const TDataSet rows = TSQLDB(&FConnection).Open(
        QStringLiteral("Select * From Sys_HeftGrade where ClassType = :ClassID and Sex = :Sex "),
        TParams{{QStringLiteral("ClassID"), classType}, {QStringLiteral("Sex"), sexCode}});
    result.reserve(rows.RecordCount());
    for (int r = 0; r < rows.RecordCount(); ++r) {
        THeftRow row;
        row.MinValue = RoundByDataLen(1, NumberOf(rows.Value(r, QStringLiteral("MinValue"))));
        row.MaxValue = RoundByDataLen(1, NumberOf(rows.Value(r, QStringLiteral("MaxValue"))));
        row.GradeNum = NumberOf(rows.Value(r, QStringLiteral("GradeNum")));
        row.GradeText = rows.Value(r, QStringLiteral("GradeText")).toString();
        result.append(row);
    }
    FHeftRows.Store(key, FConnection.Serial(), stamp, result);
    return result;
}

QVector<TAddRow> TScoreTables::ReadAddRows(int objectID, int groupCode, int sex)
{
    const QString key = QString::number(objectID) + QLatin1Char('|') + QString::number(groupCode) + QLatin1Char('|')
                        + QString::number(sex);
    const qint64 stamp = StampOf(QStringLiteral("Sys_AddNum"));
    QVector<TAddRow> result;
    if (FAddRows.Find(key, FConnection.Serial(), stamp, result))
        return result;
    // Ordered by AddValue, so the steps come back in rising order of value.
    const TDataSet rows = TSQLDB(&FConnection).Open(
        QStringLiteral("Select * from Sys_AddNum Where Object_ID = :Object_ID and Class_ID = :Class_ID and Sex = :Sex Order by AddValue "),
        TParams{{QStringLiteral("Object_ID"), objectID}, {QStringLiteral("Class_ID"), groupCode}, {QStringLiteral("Sex"), sex}});
    result.reserve(rows.RecordCount());
    for (int r = 0; r < rows.RecordCount(); ++r)
        result.append({NumberOf(rows.Value(r, QStringLiteral("AddValue"))), NumberOf(rows.Value(r, QStringLiteral("AddNum")))});
    FAddRows.Store(key, FConnection.Serial(), stamp, result);
    return result;
}
