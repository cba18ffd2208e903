// One connection to a PostgreSQL server on libpq.
#include "utPgConnection.h"

#include "utErrors.h"
#include "utSQLDB.h"
#include "utSqlDialect.h"

#include <QDateTime>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// How long a statement waits for another computer's rows before it fails as busy: 60 s. Tests
// that wait for the failure on purpose shorten it with QUELLARY_TEST_BUSY_TIMEOUT_MS, as for the file.
QByteArray LockTimeout()
{
    // A value that is not a positive integer falls back to 60 s. For example, 250 gives "250ms",
    // which the constructor writes into SET lock_timeout.
    bool ok = false;
    const int fromTest = qEnvironmentVariableIntValue("QUELLARY_TEST_BUSY_TIMEOUT_MS", &ok);
    return ok && fromTest > 0 ? QByteArray::number(fromTest) + "ms" : QByteArrayLiteral("60s");
}

// Type OIDs of the server's built-in types that the layer converts.
enum : unsigned {
    // OIDs of PostgreSQL's built-in types; the ParamTypes and ColumnTypes that Prepare reads are
    // compared with them.
    OidBool = 16,
    OidBytea = 17,
    OidInt8 = 20,
    OidInt2 = 21,
    OidInt4 = 23,
    OidFloat4 = 700,
    OidFloat8 = 701,
    OidDate = 1082,
    OidTimestamp = 1114,
    OidNumeric = 1700,
};

bool IsIntegerType(unsigned type)
{
    return type == OidInt8 || type == OidInt2 || type == OidInt4;
}

bool IsNumberType(unsigned type)
{
    return IsIntegerType(type) || type == OidFloat4 || type == OidFloat8 || type == OidNumeric;
}

// Owns a PGresult for the scope.
struct TResult {
    PGresult *Result;
    // The result is freed when the TResult leaves scope, also when ThrowResult throws.
    ~TResult() { PQclear(Result); }
};

// A number handed to the server as text. Integral values go without a fraction, so that an
// integer column takes them.
QByteArray NumberText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Only integral values under 1e15 in size take the integer path, well inside qlonglong's
        // range; others go with 17 significant digits, enough to read the same double back. For
        // example, 3.0 goes as "3" and 2.5 as "2.5".
        if (std::floor(number) == number && std::fabs(number) < 1e15)
            return QByteArray::number(static_cast<qlonglong>(number));
        return QByteArray::number(number, 'g', 17);
    }
    case QMetaType::Bool:
        return value.toBool() ? "1" : "0";
    default:
        // Other types, text included, are trimmed, so " 12 " reaches a number placeholder as "12".
        return value.toString().trimmed().toUtf8();
    }
}

QByteArray DateText(const QVariant &value)
{
    // A date alone goes as midnight of that day.
    if (value.typeId() == QMetaType::QDate)
        return DateTimeToDBText(QDateTime(value.toDate(), QTime(0, 0))).toUtf8();
    if (value.typeId() == QMetaType::QDateTime)
        return DateTimeToDBText(value.toDateTime()).toUtf8();
    return value.toString().toUtf8();
}

// A value as the text the server reads for a placeholder of the type it inferred; values stored
// as SQLite stores them where the types leave a choice (dates as "YYYY-MM-DD HH:MM:SS" text,
// booleans as 1 and 0).
QByteArray ValueText(const QVariant &value, unsigned type)
{
    // The server's inferred type decides first; only a placeholder of another type falls back to
    // the value's own type.
    if (type == OidBool)
        return value.toBool() ? "true" : "false";
    if (IsNumberType(type))
        return NumberText(value);
    if (type == OidTimestamp || type == OidDate)
        return DateText(value);
    switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return DateText(value);
    case QMetaType::Double:
    case QMetaType::Float:
        // Into a placeholder of another type a double goes with 15 significant digits, so 0.1 is
        // sent as "0.1" and not in its 17-digit spelling.
        return QByteArray::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return value.toBool() ? "1" : "0";
    default:
        return value.toString().toUtf8();
    }
}

std::optional<QDateTime> TimestampOf(const char *text, int length)
{
    // Text shorter than a date gives no value, and ColumnValue returns the raw text. Characters
    // past the 19th, such as fractions of seconds, are cut off.
    if (length < 10)
        return std::nullopt;
    const QString value = QString::fromLatin1(text, qMin(length, 19));
    // 19 characters are read as date and time; 10 to 18 characters take the first 10 as an ISO
    // date at midnight.
    QDateTime result = value.size() == 19 ? QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                          : QDateTime(QDate::fromString(value.left(10), Qt::ISODate), QTime(0, 0));
    if (!result.isValid())
        return std::nullopt;
    return result;
}

QVariant ColumnValue(const PGresult *result, int row, int column, unsigned type)
{
    // SQL NULL becomes an invalid QVariant, whatever the column's type.
    if (PQgetisnull(result, row, column))
        return QVariant();
    const char *text = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (type) {
    case OidInt2:
    case OidInt4:
    case OidInt8:
        return QVariant(static_cast<qlonglong>(std::strtoll(text, nullptr, 10)));
    case OidFloat4:
    case OidFloat8:
        return QVariant(std::strtod(text, nullptr));
    // Numeric text: "12" gives the integer 12, and "12.50" gives the double 12.5.
    case OidNumeric:
        // SQLite hands out integral values of expressions as integers.
        if (!std::strchr(text, '.'))
            return QVariant(static_cast<qlonglong>(std::strtoll(text, nullptr, 10)));
        return QVariant(std::strtod(text, nullptr));
    case OidBool:
        // Booleans come out as the integers 1 or 0, the way ValueText writes them into
        // placeholders that are not boolean.
        return QVariant(static_cast<qlonglong>(text[0] == 't' ? 1 : 0));
    case OidTimestamp:
    case OidDate:
        if (const std::optional<QDateTime> stamp = TimestampOf(text, length))
            return *stamp;
        // Timestamp text that does not parse stays text instead of becoming an invalid date.
        return QString::fromUtf8(text, length);
    case OidBytea: {
        size_t size = 0;
        // The text is in the server's escaped form; the unescaped bytes are copied into a
        // QByteArray, and then libpq's buffer is freed.
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        QByteArray value(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));
        PQfreemem(bytes);
        return value;
    }
    default:
        return QString::fromUtf8(text, length);
    }
}

// The server's refusal of a connection in the user's words.
QString ConnectionFailure(PGconn *conn, const TServerAddress &address)
{
    const QString detail = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    const QString where = address.Describe();
    // The checks go from the most specific to the general; libpq's own text appears only in the
    // last, general message.
    if (PQconnectionNeedsPassword(conn) || detail.contains(QLatin1String("password authentication failed"))
        || detail.contains(QLatin1String("no password supplied")))
        return QStringLiteral("数据库服务器 %1 拒绝了用户“%2”的登录：口令错误或没有口令。")
            .arg(where, QString::fromUtf8(PQuser(conn)));
    if (detail.contains(QLatin1String("database \"")) && detail.contains(QLatin1String("does not exist")))
        return QStringLiteral("数据库服务器 %1 上没有数据库“%2”。").arg(where, QString::fromUtf8(PQdb(conn)));
    if (detail.contains(QLatin1String("role \"")) && detail.contains(QLatin1String("does not exist")))
        return QStringLiteral("数据库服务器 %1 上没有用户“%2”。").arg(where, QString::fromUtf8(PQuser(conn)));
    return QStringLiteral("无法连接数据库服务器 %1，请检查服务器地址、端口和网络。（%2）").arg(where, detail);
}

} // namespace

QString TServerAddress::Describe() const
{
    // Empty fields fall back to the PG environment variables and then to localhost. For example,
    // an empty Host with PGHOST unset, Port 5433 and Name "school" give "localhost:5433/school".
    QString text = Host.isEmpty() ? QString::fromUtf8(qgetenv("PGHOST")) : Host;
    if (text.isEmpty())
        text = QStringLiteral("localhost");
    const QString port = Port > 0 ? QString::number(Port) : QString::fromUtf8(qgetenv("PGPORT"));
    if (!port.isEmpty())
        text += QLatin1Char(':') + port;
    const QString name = Name.isEmpty() ? QString::fromUtf8(qgetenv("PGDATABASE")) : Name;
    if (!name.isEmpty())
        text += QLatin1Char('/') + name;
    return text;
}

QVector<TServerAddress::TSetting> TServerAddress::Settings() const
{
    // Each setting pairs its libpq keyword with the environment variable of the same meaning.
    const QVector<TSetting> all{{"host", "PGHOST", Host},
                                {"port", "PGPORT", Port > 0 ? QString::number(Port) : QString()},
                                {"dbname", "PGDATABASE", Name},
                                {"user", "PGUSER", User},
                                {"password", "PGPASSWORD", Password},
                                {"sslmode", "PGSSLMODE", SslMode}};
    QVector<TSetting> set;
    // Empty settings are left out so that libpq uses its own default or environment variable for
    // them; a Port of 0 or less counts as empty.
    for (const TSetting &setting : all)
        if (!setting.Value.isEmpty())
            set.append(setting);
    return set;
}

int ResultCodeOfSqlState(const QByteArray &sqlState)
{
    // Serialization failure, deadlock and lock not available map to ServerRowsBusy, and 55006
    // (object in use) maps to SQLite's busy code. The classes 08 (connection) and 23 (integrity
    // constraint) map by prefix, so callers test one set of codes for both engines. Any other
    // state gives 0.
    if (sqlState == "40001" || sqlState == "40P01" || sqlState == "55P03")
        return EDatabaseError::ServerRowsBusy;
    if (sqlState == "55006")
        return SQLITE_BUSY;
    if (sqlState == "53100")
        return SQLITE_FULL;
    if (sqlState == "25006")
        return SQLITE_READONLY;
    if (sqlState == "42501")
        return SQLITE_PERM;
    if (sqlState.startsWith("08"))
        return SQLITE_IOERR;
    if (sqlState.startsWith("23"))
        return SQLITE_CONSTRAINT;
    return 0;
}

TPgConnection::TPgConnection(const TServerAddress &address) : FAddress(address)
{
    QVector<QByteArray> keys;
    QVector<QByteArray> values;
    // The address's settings come first, then the three fixed ones, so the application name, UTF-8
    // and a 10-second connect timeout hold for every connection.
    QVector<TServerAddress::TSetting> settings = address.Settings();
    settings.append({"application_name", nullptr, QStringLiteral("quellary")});
    settings.append({"client_encoding", nullptr, QStringLiteral("UTF8")});
    settings.append({"connect_timeout", nullptr, QStringLiteral("10")});
    // keys and values hold the bytes that the pointer arrays point into, so both must live until
    // PQconnectdbParams returns.
    for (const TServerAddress::TSetting &setting : settings) {
        keys.append(setting.Keyword);
        values.append(setting.Value.toUtf8());
    }
    QVector<const char *> keyPointers;
    QVector<const char *> valuePointers;
    for (int i = 0; i < keys.size(); ++i) {
        keyPointers.append(keys.at(i).constData());
        valuePointers.append(values.at(i).constData());
    }
    // libpq reads both arrays up to the null entry. The final 0 turns expand_dbname off, so dbname
    // is taken as a name only.
    keyPointers.append(nullptr);
    valuePointers.append(nullptr);
    FConn = PQconnectdbParams(keyPointers.constData(), valuePointers.constData(), 0);
    // libpq returns no object only when it cannot allocate one.
    if (!FConn)
        throw EDatabaseError(QStringLiteral("内存不足。"), SQLITE_NOMEM);
    if (PQstatus(FConn) != CONNECTION_OK) {
        const QString message = ConnectionFailure(FConn, address);
        // A constructor that throws runs no destructor, so the failed connection is finished here.
        PQfinish(FConn);
        FConn = nullptr;
        throw EDatabaseError(message, EDatabaseError::ServerUnavailable);
    }
    // Dates in and out as "YYYY-MM-DD HH:MM:SS"; a writer waiting for another computer's rows
    // gives up after a while with "busy" instead of hanging.
    Execute((QByteArrayLiteral("SET datestyle = 'ISO, YMD'; SET lock_timeout = '") + LockTimeout()
            + QByteArrayLiteral("'; SET client_min_messages = warning;")).constData());
}

TPgConnection::~TPgConnection()
{
    PQfinish(FConn);
}

void TPgConnection::ThrowResult(PGresult *result) const
{
    // result may be null, and then the connection's own message is used.
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(FConn)).trimmed();
    const QByteArray sqlState = state ? QByteArray(state) : QByteArray();
    // A broken connection is reported as ServerUnavailable whatever the SQLSTATE, so a caller can
    // tell a lost server from a refused statement.
    if (PQstatus(FConn) != CONNECTION_OK)
        throw EDatabaseError(QStringLiteral("与数据库服务器 %1 的连接已断开。（%2）").arg(FAddress.Describe(), message),
                             EDatabaseError::ServerUnavailable);
    throw EDatabaseError(message, ResultCodeOfSqlState(sqlState));
}

void TPgConnection::Execute(const char *sql)
{
    TResult result{PQexec(FConn, sql)};
    const ExecStatusType status = PQresultStatus(result.Result);
    // PQexec runs every statement of a multi-statement text and returns the last result; an empty
    // text is accepted.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        ThrowResult(result.Result);
}

void TPgConnection::ExecScript(const QString &sql)
{
    Execute(sql.toUtf8().constData());
}

// The advisory lock key of the whole database: "Quel".
#define WholeDatabaseLock "1366652268"

void TPgConnection::Begin()
{
    // Every writing run holds the database's lock shared; a run that must be alone (the
    // rollover) asks for it whole and is refused while another installation is writing.
    Execute("BEGIN; SELECT pg_advisory_xact_lock_shared(" WholeDatabaseLock ")");
}

void TPgConnection::LockRow(const QString &table, const QString &keyColumn, const QVariant &key)
{
    // The lock is taken inside the caller's transaction and held until that transaction ends; a
    // key with no row locks nothing.
    const TPgStatement &statement = Prepare(QStringLiteral("Select 1 From %1 Where %2 = :Key For Update").arg(table, keyColumn));
    Run(statement, {&key}, nullptr);
}

void TPgConnection::LockRows(const QString &table, const QString &keyColumn, const QVector<int> &keys)
{
    QStringList numbers;
    numbers.reserve(keys.size());
    for (int key : keys)
        numbers.append(QString::number(key));
    // The keys go as one JSON array text, so 3, 9 and 5 are sent as "[3,9,5]", and one prepared
    // statement serves any number of keys.
    const QVariant list = QStringLiteral("[%1]").arg(numbers.join(QLatin1Char(',')));
    // In key order, so that two runs locking some of the same rows never wait for each other in a circle.
    const TPgStatement &statement = Prepare(
        QStringLiteral("Select 1 From %1 Where %2 In (Select value From json_each(:Keys)) Order by %2 For Update").arg(table, keyColumn));
    Run(statement, {&list}, nullptr);
}

qint64 TPgConnection::SnapshotVersion()
{
    // Never negative, as SQLite's data version: callers keep -1 for "not read yet".
    return qint64(qHash(FirstColumn("SELECT pg_current_snapshot()::text").value(0), 0) & std::numeric_limits<qint64>::max());
}

bool TPgConnection::TryLockWholeDatabase()
{
    // pg_try_advisory_xact_lock answers at once with "t" or "f". It is refused while any
    // transaction holds the shared lock taken in Begin, and once granted it lasts to the end of
    // this transaction.
    return FirstColumn("SELECT pg_try_advisory_xact_lock(" WholeDatabaseLock ")").value(0) == "t";
}

void TPgConnection::Commit()
{
    Execute("COMMIT");
}

void TPgConnection::Rollback() noexcept
{
    // Does nothing outside a transaction, so it may be called after a commit or after a failed
    // Begin.
    if (!InTransaction())
        return;
    // The result of ROLLBACK is dropped unchecked; InTransaction afterwards tells whether it took
    // effect.
    PQclear(PQexec(FConn, "ROLLBACK"));
    if (!InTransaction())
        return;
    // The connection broke: the server rolls back a transaction whose connection ended, and a
    // new connection lets the session go on (its prepared statements are gone with the old one).
    FCache.clear();
    PQreset(FConn);
}

bool TPgConnection::InTransaction() const
{
    const PGTransactionStatusType status = PQtransactionStatus(FConn);
    // A transaction in error still counts, since it must be rolled back before the connection
    // takes other statements.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

qint64 TPgConnection::NextID(const QString &table, const QString &column)
{
    // Names are lower-cased to match the server's folded identifiers, the same form TableNames
    // reports.
    const QByteArray sql = QStringLiteral("SELECT quellary_next_id('%1', '%2', 0)").arg(table.toLower(), column.toLower()).toUtf8();
    return FirstColumn(sql.constData()).value(0).toLongLong();
}

QStringList TPgConnection::TableNames()
{
    QStringList names;
    for (const QByteArray &name : FirstColumn("SELECT lower(table_name) FROM information_schema.tables "
                                              "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE' "
                                              "AND table_name NOT LIKE 'quellary^_%' ESCAPE '^'"))
        names.append(QString::fromUtf8(name));
    return names;
}

QList<QByteArray> TPgConnection::FirstColumn(const char *sql)
{
    TResult result{PQexec(FConn, sql)};
    if (PQresultStatus(result.Result) != PGRES_TUPLES_OK)
        ThrowResult(result.Result);
    QList<QByteArray> values;
    // Only the first column of each row is taken, as text; a NULL comes back as an empty value.
    for (int row = 0; row < PQntuples(result.Result); ++row)
        values.append(QByteArray(PQgetvalue(result.Result, row, 0)));
    return values;
}

const TPgStatement &TPgConnection::Prepare(const QString &sql)
{
    // Statements are cached by their text as the caller wrote it, before translation. Each use
    // advances the clock that the least-recently-used eviction reads.
    auto it = FCache.constFind(sql);
    if (it != FCache.constEnd()) {
        it.value()->LastUse = ++FUseClock;
        return *it.value();
    }
    // Eviction happens before the new statement is prepared, so the cache never holds more than
    // StatementCacheSize.
    if (FCache.size() >= StatementCacheSize)
        EvictLeastRecentlyUsed();
    const SqlDialect::TServerStatement translated = SqlDialect::ToServer(sql);
    auto statement = std::make_shared<TPgStatement>();
    // The names q1, q2 and so on come from a counter that only grows, so a name freed by
    // DEALLOCATE is not used again on this connection.
    statement->Name = "q" + QByteArray::number(++FNameCounter);
    statement->Text = sql;
    statement->ParamNames = translated.ParamNames;
    statement->WrittenTables = translated.WrittenTables;
    {
        TResult prepared{PQprepare(FConn, statement->Name.constData(), translated.Text.constData(),
                                   static_cast<int>(translated.ParamNames.size()), nullptr)};
        if (PQresultStatus(prepared.Result) != PGRES_COMMAND_OK)
            ThrowResult(prepared.Result);
    }
    // Describing the prepared statement gives the types the server inferred for the placeholders,
    // which Run uses to write values, and the column types that ColumnValue reads with.
    TResult described{PQdescribePrepared(FConn, statement->Name.constData())};
    if (PQresultStatus(described.Result) != PGRES_COMMAND_OK)
        ThrowResult(described.Result);
    for (int i = 0; i < PQnparams(described.Result); ++i)
        statement->ParamTypes.append(PQparamtype(described.Result, i));
    QStringList serverNames;
    for (int column = 0; column < PQnfields(described.Result); ++column) {
        serverNames.append(QString::fromUtf8(PQfname(described.Result, column)));
        statement->ColumnTypes.append(PQftype(described.Result, column));
    }
    // ColumnSpellings gets the server's column names together with the original text.
    statement->ColumnNames = SqlDialect::ColumnSpellings(serverNames, sql);
    statement->LastUse = ++FUseClock;
    // Only a statement the server accepted is cached; a failed prepare or describe throws before
    // this line.
    FCache.insert(sql, statement);
    return *statement;
}

void TPgConnection::EvictLeastRecentlyUsed()
{
    // Scans linearly for the smallest LastUse; with an empty cache begin equals end and nothing is
    // dropped.
    auto oldest = FCache.begin();
    for (auto it = FCache.begin(); it != FCache.end(); ++it)
        if (it.value()->LastUse < oldest.value()->LastUse)
            oldest = it;
    if (oldest == FCache.end())
        return;
    // Inside a failed transaction the server ignores this; the statement then lives on
    // unused until the connection ends.
    PQclear(PQexec(FConn, ("DEALLOCATE " + oldest.value()->Name).constData()));
    FCache.erase(oldest);
}

TDataSet TPgConnection::Run(const TPgStatement &statement, const QVector<const QVariant *> &values, int *changes)
{
    const int count = static_cast<int>(values.size());
    QVector<QByteArray> texts(count);
    QVector<const char *> pointers(count, nullptr);
    QVector<int> lengths(count, 0);
    QVector<int> formats(count, 0);
    for (int i = 0; i < count; ++i) {
        const QVariant &value = *values.at(i);
        // An invalid or null value leaves a null pointer, which the server takes as SQL NULL.
        if (!value.isValid() || value.isNull())
            continue;
        const unsigned type = statement.ParamTypes.value(i);
        // Bytea goes in binary format 1 as the raw bytes, so it needs no escaping and may hold NUL
        // bytes.
        if (type == OidBytea) {
            texts[i] = value.toByteArray();
            formats[i] = 1;
        } else {
            texts[i] = ValueText(value, type);
            // The server reads a text value up to its first NUL and keeps none in a text: a
            // value that holds one is refused rather than stored cut short.
            const int nul = texts.at(i).indexOf('\0');
            if (nul >= 0)
                throw EDatabaseError(QStringLiteral("文本“%1”后含有空字符（NUL），数据库服务器不能保存。")
                                         .arg(QString::fromUtf8(texts.at(i).left(nul)).left(40)));
        }
        // The pointers point into texts, which lives until after PQexecPrepared.
        pointers[i] = texts.at(i).constData();
        lengths[i] = static_cast<int>(texts.at(i).size());
    }
    // The final 0 asks for results in text format, which is how ColumnValue parses them.
    TResult result{PQexecPrepared(FConn, statement.Name.constData(), count, pointers.constData(), lengths.constData(),
                                  formats.constData(), 0)};
    const ExecStatusType status = PQresultStatus(result.Result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        ThrowResult(result.Result);
    if (changes)
        *changes = std::atoi(PQcmdTuples(result.Result));
    const int rows = PQntuples(result.Result);
    // The column count comes from the description made in Prepare, not from the result.
    const int columns = static_cast<int>(statement.ColumnTypes.size());
    QVector<QVariantList> data;
    data.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        QVariantList line;
        line.reserve(columns);
        for (int column = 0; column < columns; ++column)
            line.append(ColumnValue(result.Result, row, column, statement.ColumnTypes.at(column)));
        data.append(std::move(line));
    }
    return TDataSet(statement.ColumnNames, std::move(data));
}
