#pragma once
// Builds a new installed database (DataBase/Mydb.mdb) from the schema and the standard's data
// that travel inside the program; callers may add their own rows (demonstration students).

#include <QString>

#include <functional>

class TDBConnection;
class TSQLDB;
struct TServerAddress;

struct TSchoolSetup {
    QString SchoolName;
    QString SchoolType;   // "01" primary, "02" middle, "03" university, "04" all grades
    int CurYear = 0;
    int DemoStudents = 0; // students with plausible raw values, not yet scored
    unsigned Seed = 20250901;
};

// Rows written into a new database inside its building transaction.
using TSeedHook = std::function<void(TDBConnection &)>;

class TDatabaseBuilder {
public:
    // Creates home/DataBase/Mydb.mdb and returns its path. Refuses (EFileError) when the file
    // exists; throws EDatabaseError when a statement fails (the half-built file is removed).
    // extraSeed runs last, inside the building transaction.
    static QString Create(const QString &home, const TSchoolSetup &setup, const TSeedHook &extraSeed = {});
    // The installed schema: tables, views and indexes as statements.
    static QString SchemaScript();
    // Builds the same in an empty database on a PostgreSQL server, in one transaction. Refuses
    // (EQuellaryError) a database that already has tables.
    static void CreateOnServer(const TServerAddress &address, const TSchoolSetup &setup, const TSeedHook &extraSeed = {});
    // Connects to the database at address, which must hold no tables (EQuellaryError otherwise).
    static void OpenEmptyServerDatabase(TDBConnection &connection, const TServerAddress &address);
    // The server's support functions, the schema and the views, in the caller's transaction.
    static void BuildServerSchema(TDBConnection &connection);
    // Writes the installed exercise prescription texts into Sys_CFDefine (every area, level
    // code, stage and sex the prescriptions answer), in the caller's transaction.
    static void SeedPrescriptions(TSQLDB &db);

private:
    static void CheckSetup(const TSchoolSetup &setup);
    // The standard's data, the school and the caller's rows, in the caller's transaction.
    static void Populate(TDBConnection &connection, const TSchoolSetup &setup, const TSeedHook &extraSeed);
};
