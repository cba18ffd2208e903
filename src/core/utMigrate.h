#pragma once
// Moving a school from its database file onto a PostgreSQL server: every table of the file, in
// one transaction, into an empty server database.

#include <QString>
#include <QVector>

struct TServerAddress;

struct TMigratedTable {
    QString Table;        // lower case
    qint64 FileRows = 0;
    qint64 ServerRows = 0;
};

// Copies every table of the database file into the empty database at address: the schema is
// built there first, then every row, all in one transaction, and the row counts of both sides
// are compared before it commits. A file of an older version is upgraded first (with its backup,
// as on every opening). Refuses a server database that has tables (a second run) and a file
// table the program does not know; throws EDatabaseError when a row cannot be written.
QVector<TMigratedTable> MigrateToServer(const QString &file, const TServerAddress &address);
