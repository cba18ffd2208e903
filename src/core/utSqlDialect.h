#pragma once
// What differs between the two database engines, one place per difference. The program's
// statements are written once, in the form SQLite runs (named ":Name" placeholders, Val/Str,
// ID lists read with json_each, NOCASE text); for a PostgreSQL server they are turned into its
// form here, once per statement text, and the schema is declared with the server's types.

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TEngine { SQLite, PostgreSQL };

namespace SqlDialect {

// A statement in the server's form: ":Name" placeholders numbered "$1", "$2", ... in the order
// of their first occurrence, one number per name without regard to letter case; json_each over
// a bound ID list read by the server's quellary_id_list; "Insert Or Ignore" as "On Conflict Do
// Nothing".
struct TServerStatement {
    QByteArray Text;
    QStringList ParamNames;      // by number - 1, spelt as at their first occurrence
    QStringList WrittenTables;   // the table an Insert, Update or Delete writes, lower case
};
TServerStatement ToServer(const QString &sql);

// The schema script (data/schema.sql) in the server's types: NOCASE text becomes citext (which
// compares, groups and sorts without regard to case), DATETIME TEXT a timestamp, REAL a double,
// INTEGER a 64-bit integer, and an INTEGER PRIMARY KEY a key that takes the next number of the
// table's ID counter (quellary_next_id) when a row comes without one.
QString SchemaToServer(const QString &sqliteSchema);

// Creates on the server what the program's statements use beyond standard SQL: the citext type
// and the functions Val, Str, the bound ID list and the ID counters. Run once when the schema is created.
QString ServerSupportScript();

// The spellings of result columns as the program's statement and schema write them: the server
// hands out unquoted names in lower case ("stu_id" for Stu_ID).
QStringList ColumnSpellings(const QStringList &serverNames, const QString &statementText);

} // namespace SqlDialect
