#pragma once
// Demonstration classes and students for a new database: every grade of the school type gets
// classes (granted to the administrator), and students get plausible raw values for their
// grade and sex, not yet scored.

#include "core/utDatabaseBuilder.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <random>

class TDBConnection;
class TSQLDB;
struct TServerAddress;

class TDemoData {
public:
    TDemoData(TDBConnection *connection, const TSchoolSetup &setup);
    void Generate();

    // Builds the school's database (TDatabaseBuilder::Create) with setup.DemoStudents
    // demonstration students; returns the file's path.
    static QString CreateSchool(const QString &home, const TSchoolSetup &setup);
    // The same in an empty database on a PostgreSQL server.
    static void CreateSchoolOnServer(const TServerAddress &address, const TSchoolSetup &setup);

private:
    static TSeedHook Seed(const TSchoolSetup &setup);
    struct TClassDef {
        int Grade;
        QString GroupNo;
        QString GroupName;
    };
    struct TItemDef {
        int DataLen;
        double MinValue;
        double MaxValue;
    };

    void LoadItems();
    QVector<TClassDef> CreateClasses();
    void CreateStudent(int stuID, const TClassDef &klass);
    void CreateValues(int stuID, int grade, const QString &sex, int age);
    // A plausible raw value of item for the grade and sex, from its scoring table's range.
    QVariant ItemValue(int item, int grade, const QString &sex);
    double Uniform(double low, double high);
    QString Pick(const QStringList &list);

    TDBConnection *FConnection;
    TSchoolSetup FSetup;
    std::mt19937 FRandom;
    QHash<int, TItemDef> FItems;
    QHash<QString, QPair<double, double>> FRanges;   // "grade/sex/item" -> (10-point, 100-point)
};
