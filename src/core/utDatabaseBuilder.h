#pragma once
// Builds a new installed database (DataBase/Mydb.mdb) from the schema and the standard's data
// that travel inside the program, optionally with demonstration classes and students.

#include <QString>

class TSQLDB;

struct TSchoolSetup {
    QString SchoolName;
    QString SchoolType;   // "01" primary, "02" middle, "03" university, "04" all grades
    int CurYear = 0;
    int DemoStudents = 0; // students with plausible raw values, not yet scored
    unsigned Seed = 20250901;
};

class TDatabaseBuilder {
public:
    // Creates home/DataBase/Mydb.mdb and returns its path. Refuses (EFileError) when the file
    // exists; throws EDatabaseError when a statement fails (the half-built file is removed).
    static QString Create(const QString &home, const TSchoolSetup &setup);
    // The installed schema: tables, views and indexes as statements.
    static QString SchemaScript();
    // The grade codes a school type has ("01" 11-16, "02" 21-23 and 31-33, "03" 41-44, "04" all).
    static QVector<int> GradesOfSchoolType(const QString &schoolType);
    // Writes the installed exercise prescription texts into Sys_CFDefine (every area, level
    // code, stage and sex the prescriptions answer), in the caller's transaction.
    static void SeedPrescriptions(TSQLDB &db);
};
