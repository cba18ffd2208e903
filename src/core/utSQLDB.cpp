// The query helpers every unit shares.
#include "utSQLDB.h"

#include "utDBConnection.h"
#include "utErrors.h"
#include "utPgConnection.h"

#include <QDateTime>
#include <QStringEncoder>
#include <QVarLengthArray>
#include <sqlite3.h>

namespace {

// Names of columns and placeholders compared without regard to letter case. They are nearly
// always ASCII, which is folded here without allocating; anything else goes to Qt.
bool SameName(QStringView a, QStringView b)
{
    // Strings of different lengths never match, which the unit-by-unit loop relies on.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // The first non-ASCII pair hands the whole comparison to Qt's case-insensitive compare,
        // not just this character.
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        // ASCII letters are folded to lower case one unit at a time, so StuID and stuid match.
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

bool SameValue(const QVariant &a, const QVariant &b)
{
    // Null equals only null.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const auto isNumber = [](const QVariant &v) {
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
        case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float:
        case QMetaType::Bool:
            return true;
        default:
            return false;
        }
    };
    // Two numbers compare as doubles: Int 5 equals Double 5.0, and Bool true equals 1.
    if (isNumber(a) && isNumber(b))
        return a.toDouble() == b.toDouble();
    // A number against a text parses the text, so 5 matches " 5.0 ". Text that does not parse
    // falls through to the text comparison.
    if (isNumber(a) || isNumber(b)) {
        bool ok1 = false, ok2 = false;
        const double x = a.toString().trimmed().toDouble(&ok1);
        const double y = b.toString().trimmed().toDouble(&ok2);
        if (ok1 && ok2)
            return x == y;
    }
    // Otherwise both values compare as texts without regard to letter case.
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
}

// Binds a text as UTF-8 (SQLite copies it), encoded on the stack: most bound texts are short
// codes and names, which then cost no allocation of their own.
int BindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    // requiredSpace gives the worst-case UTF-8 size, so only texts whose worst case fits 256 bytes
    // stay off the heap. SQLITE_TRANSIENT makes SQLite copy the bytes before the buffer goes away.
    QVarLengthArray<char, 256> utf8(toUtf8.requiredSpace(text.size()));
    const char *end = toUtf8.appendToBuffer(utf8.data(), text);
    return sqlite3_bind_text(stmt, index, utf8.constData(), int(end - utf8.constData()), SQLITE_TRANSIENT);
}

void Bind(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    // An invalid or null variant binds SQL NULL.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        // Each type read as itself: a QVariant converting to another type costs a metatype call.
        switch (value.typeId()) {
        case QMetaType::Int:
            // Every integer kind binds as a 64-bit integer, with Bool as 0 or 1.
            rc = sqlite3_bind_int64(stmt, index, value.toInt());
            break;
        case QMetaType::Bool:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QDate:
            // A date binds as text at midnight in the stored form, so a date column reads it back
            // as a date and time.
            rc = sqlite3_bind_text(stmt, index,
                                   DateTimeToDBText(QDateTime(value.toDate(), QTime(0, 0))).toUtf8().constData(),
                                   -1, SQLITE_TRANSIENT);
            break;
        case QMetaType::QDateTime:
            rc = sqlite3_bind_text(stmt, index, DateTimeToDBText(value.toDateTime()).toUtf8().constData(), -1,
                                   SQLITE_TRANSIENT);
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(stmt, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QString:
            // The switch has already checked that the value is a QString, so it is read in place
            // through its data pointer.
            rc = BindText(stmt, index, *static_cast<const QString *>(value.constData()));
            break;
        default: {
            // Any other type binds as its text form.
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    // A failed bind throws with SQLite's message and its result code.
    if (rc != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
}

// A valid date and time in exactly the stored form "YYYY-MM-DD HH:MM:SS"; nothing otherwise.
std::optional<QDateTime> StoredDateTime(const QString &text)
{
    // The separators are checked at fixed positions first. Any other layout, such as a T between
    // date and time or fractions of a second, returns nothing and leaves the slower parse to
    // ColumnValue.
    if (text.size() != 19 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u' ' || text.at(13) != u':'
        || text.at(16) != u':')
        return std::nullopt;
    int parts[6];
    const int starts[6] = {0, 5, 8, 11, 14, 17};
    const int lengths[6] = {4, 2, 2, 2, 2, 2};
    for (int p = 0; p < 6; ++p) {
        int value = 0;
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            // Each part is built digit by digit; with at most four digits per part, no part can
            // overflow.
            value = value * 10 + (c - u'0');
        }
        parts[p] = value;
    }
    const QDate date(parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4], parts[5]);
    // Digits in the right places can still name a day beyond the month's end or an hour past 23;
    // such values fail here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime result(date, time);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

QVariant ColumnValue(sqlite3_stmt *stmt, int column, bool isDate)
{
    // The type comes from each stored value rather than from the column's declaration, so one
    // column can yield text in one row and a number in another.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        // Integers come back as qlonglong, never Int, which is why IsBlank and SameValue accept
        // LongLong.
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                          sqlite3_column_bytes(stmt, column));
    default: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                               sqlite3_column_bytes(stmt, column));
        // Only the columns that the prepared statement marks as dates are parsed. A date text that
        // fits none of the forms stays text.
        if (isDate) {
            // The stored form "YYYY-MM-DD HH:MM:SS" is read by hand: QDateTime::fromString costs
            // several microseconds per value, which counts when every student row carries dates.
            if (const std::optional<QDateTime> stored = StoredDateTime(text))
                return *stored;
            // The second try goes through Qt; the last try reads the first ten characters as a
            // date alone at midnight.
            QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
            if (dt.isValid())
                return dt;
        }
        return text;
    }
    }
}

// Resets a borrowed statement however the run ends. Its bindings stay: the next run binds every
// placeholder anew before it steps (a placeholder without a value is refused).
struct TStatementLease {
    sqlite3_stmt *stmt;
    // The reset runs when the lease leaves scope, including when Bind or a step throws, so the
    // borrowed statement is ready for the next Run.
    ~TStatementLease() { sqlite3_reset(stmt); }
};

} // namespace

// ---- TDataSet ------------------------------------------------------------------------------

TDataSet::TDataSet(QStringList fieldNames, QVector<QVariantList> rows)
    : FFieldNames(std::move(fieldNames)), FRows(std::move(rows))
{
}

int TDataSet::FieldIndex(const QString &name) const
{
    // The wanted name is trimmed but the stored names are not. The first matching column wins, and
    // -1 means none matched.
    const QStringView wanted = QStringView(name).trimmed();
    for (int i = 0; i < FFieldNames.size(); ++i)
        if (SameName(FFieldNames.at(i), wanted))
            return i;
    return -1;
}

QVariant TDataSet::FieldByName(const QString &name) const
{
    // Reads the current record; on a set with no rows this throws, so callers test IsEmpty first.
    return Value(FRecNo, name);
}

QString TDataSet::AsString(const QString &name) const
{
    const QVariant v = FieldByName(name);
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

int TDataSet::AsInteger(const QString &name) const
{
    const QVariant v = FieldByName(name);
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().toInt();
    return v.toInt();
}

double TDataSet::AsFloat(const QString &name) const
{
    const QVariant v = FieldByName(name);
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().toDouble();
    return v.toDouble();
}

QVariant TDataSet::Field(int column) const
{
    return Value(FRecNo, column);
}

QVariant TDataSet::Value(int row, int column) const
{
    // The row check is the one that fails on a set with no rows, hence the message about no
    // current record.
    if (row < 0 || row >= FRows.size())
        throw ELogicError(QStringLiteral("没有当前记录"));
    if (column < 0 || column >= FFieldNames.size())
        throw ELogicError(QStringLiteral("列号 %1 超出范围").arg(column));
    return FRows.at(row).at(column);
}

QVariant TDataSet::Value(int row, const QString &name) const
{
    const int column = FieldIndex(name);
    if (column < 0)
        throw ELogicError(QStringLiteral("找不到字段 %1").arg(name));
    return Value(row, column);
}

bool TDataSet::Locate(const QString &fields, const QVariantList &values)
{
    // Field names are separated by ';' (e.g. "Class_ID;GroupNo"), with empty parts skipped and one
    // value expected per name.
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() != values.size())
        throw ELogicError(QStringLiteral("定位字段与值的个数不同"));
    QVector<int> columns;
    for (const QString &name : names) {
        const int column = FieldIndex(name);
        if (column < 0)
            throw ELogicError(QStringLiteral("找不到字段 %1").arg(name.trimmed()));
        columns.append(column);
    }
    // The first row whose every listed field matches becomes the current record; with no match,
    // the current record stays where it was.
    for (int row = 0; row < FRows.size(); ++row) {
        bool all = true;
        for (int i = 0; i < columns.size() && all; ++i)
            all = SameValue(FRows.at(row).at(columns.at(i)), values.at(i));
        if (all) {
            FRecNo = row;
            return true;
        }
    }
    return false;
}

// ---- TSQLDB --------------------------------------------------------------------------------

TSQLDB::TSQLDB(TDBConnection *connection) : FConnection(connection)
{
    // A missing connection is refused at construction, so no method checks FConnection again.
    if (!FConnection)
        throw EDatabaseError(QStringLiteral("数据库未连接"));
}

TParams TSQLDB::PositionalParams(const QVariantList &values)
{
    // The names "Param0", "Param1", ... made once and shared.
    static QStringList names;
    // The shared list only grows, to the longest value list seen so far, and earlier names never
    // change.
    while (names.size() < values.size())
        names.append(QStringLiteral("Param%1").arg(names.size()));
    TParams params;
    params.reserve(values.size());
    for (int i = 0; i < values.size(); ++i)
        params.append({names.at(i), values.at(i)});
    return params;
}

namespace {

// Every placeholder takes the value whose name matches without regard to letter case; a
// placeholder without a value and a value without a placeholder are both errors. These are
// faults of the calling code, not of the database. bind(index, value) gets placeholders from 0.
template <typename BindFn>
void BindByName(const QStringList &placeholders, const TParams &params, BindFn bind)
{
    // Marks which values have been taken, so each value serves one placeholder and a name listed
    // twice among the placeholders needs two values.
    QVarLengthArray<bool, 16> used(params.size(), false);
    for (int index = 0; index < placeholders.size(); ++index) {
        const QString &name = placeholders.at(index);
        if (name.isEmpty())
            throw ELogicError(QStringLiteral("语句含有未命名的参数"));
        // Values usually come in the placeholders' order: try that one first.
        int found = -1;
        // When the values come in the statement's order, each lookup costs one comparison. Out of
        // order, the first unused value of that name is taken.
        if (index < params.size() && !used[index] && SameName(params.at(index).first, name)) {
            found = index;
        } else {
            for (int i = 0; i < params.size(); ++i)
                if (!used[i] && SameName(params.at(i).first, name)) {
                    found = i;
                    break;
                }
        }
        if (found < 0)
            throw ELogicError(QStringLiteral("参数 %1 没有值").arg(name));
        used[found] = true;
        bind(index, params.at(found).second);
    }
    // A value that no placeholder took is reported as well, e.g. a parameter added for a condition
    // that was left out of the text.
    for (int i = 0; i < params.size(); ++i)
        if (!used[i])
            throw ELogicError(QStringLiteral("语句中找不到参数 %1").arg(params.at(i).first));
}

} // namespace

TDataSet TSQLDB::Run(const QString &sql, const TParams &params, int *changes)
{
    if (FConnection->Server())
        return RunOnServer(sql, params, changes);
    // The connection prepares or finds the statement and lends it; the lease resets it after
    // binding and stepping, even when either throws.
    const TPreparedStatement &statement = FConnection->PrepareStatement(sql);
    sqlite3_stmt *stmt = statement.Stmt;
    TStatementLease lease{stmt};
    // SQLite counts parameters from 1, while the placeholder list counts from 0.
    BindByName(statement.ParamNames, params, [stmt](int index, const QVariant &value) { Bind(stmt, index + 1, value); });
    return Step(statement, changes);
}

TDataSet TSQLDB::Run(const QString &sql, const QVariantList &values, int *changes)
{
    if (FConnection->Server())
        return RunOnServer(sql, PositionalParams(values), changes);
    const TPreparedStatement &statement = FConnection->PrepareStatement(sql);
    // Placeholders :Param0, :Param1, ... in order take the values as they come, without matching
    // names; any other statement, and a count that does not match, go through the names (which
    // say what is missing).
    if (!statement.Positional || values.size() != statement.ParamNames.size())
        return Run(sql, PositionalParams(values), changes);
    sqlite3_stmt *stmt = statement.Stmt;
    TStatementLease lease{stmt};
    // Values bind in order, the first one to parameter 1.
    for (int index = 0; index < values.size(); ++index)
        Bind(stmt, index + 1, values.at(index));
    return Step(statement, changes);
}

// Steps a bound statement to its end (the caller resets it) and collects its rows.
TDataSet TSQLDB::Step(const TPreparedStatement &statement, int *changes)
{
    sqlite3_stmt *stmt = statement.Stmt;
    const int columns = statement.ColumnNames.size();
    const QVector<bool> &isDate = statement.IsDate;
    QVector<QVariantList> rows;
    for (;;) {
        // Rows are read until SQLITE_DONE. Any result other than a row goes to ThrowLastError with
        // the connection's last error.
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            FConnection->ThrowLastError();
        QVariantList row;
        row.reserve(columns);
        // Each column is converted by its stored value's type; IsDate says which columns may turn
        // text into dates.
        for (int c = 0; c < columns; ++c)
            row.append(ColumnValue(stmt, c, isDate.at(c)));
        rows.append(std::move(row));
    }
    // Statements that write tell the connection which tables changed.
    if (!statement.WrittenTables.isEmpty())
        FConnection->NoteWrite(statement);
    // sqlite3_changes reports the rows changed by the most recent insert, update or delete on the
    // connection.
    if (changes)
        *changes = sqlite3_changes(FConnection->Handle());
    return TDataSet(statement.ColumnNames, std::move(rows));
}

TDataSet TSQLDB::RunOnServer(const QString &sql, const TParams &params, int *changes)
{
    const TPgStatement &statement = FConnection->PrepareServerStatement(sql);
    // These are pointers into params, valid only during this call. BindByName either fills every
    // slot or throws, so no null pointer reaches the server.
    QVector<const QVariant *> values(statement.ParamNames.size(), nullptr);
    BindByName(statement.ParamNames, params, [&values](int index, const QVariant &value) { values[index] = &value; });
    TDataSet result = FConnection->Server()->Run(statement, values, changes);
    if (!statement.WrittenTables.isEmpty())
        FConnection->NoteWrite(statement.WrittenTables);
    return result;
}

void TSQLDB::RunSQL(const QString &sql, const QVariantList &params)
{
    Run(sql, params, nullptr);
}

std::optional<TResultMatrix> TSQLDB::OpenSQL(const QString &sql, const QVariantList &params)
{
    const TDataSet data = Run(sql, params, nullptr);
    // No rows gives no result; otherwise the raw rows are returned without their field names.
    if (data.IsEmpty())
        return std::nullopt;
    return data.Rows();
}

int TSQLDB::Exec(const QString &sql, const TParams &params)
{
    // Exec returns the count of changed rows, while Open returns the rows themselves.
    int changes = 0;
    Run(sql, params, &changes);
    return changes;
}

TDataSet TSQLDB::Open(const QString &sql, const TParams &params)
{
    return Run(sql, params, nullptr);
}

int TSQLDB::Exec(const QString &sql, const QVariantList &params)
{
    int changes = 0;
    Run(sql, params, &changes);
    return changes;
}

TDataSet TSQLDB::Open(const QString &sql, const QVariantList &params)
{
    return Run(sql, params, nullptr);
}

QString DateTimeToDBText(const QDateTime &value)
{
    // Only whole seconds are kept; this is the form StoredDateTime reads on its fast path.
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
