#pragma once
// Item settings: which scored items a grade and sex is tested in, with their weights.

#include "utInfoBase.h"

#include <QString>
#include <QVector>

class TDM;

class TDataSet;
class TDBConnection;

class TObjInfo : public TInfoBase {
public:
    TObjInfo() = default;
    // Copies the row of the result whose Obj_KeyID equals the key; only Obj_KeyID when none.
    TObjInfo(TDataSet &rows, int key);
    // Copies the columns of the result's current row.
    void CopyCurrentRow(const TDataSet &rows);

    int Obj_KeyID = 0;
    int StuYear = 0;
    int Class_ID = 0;
    QString Sex;
    int Object_ID = 0;
    QString ObjectName;
    int ObjectType = 0;
    double ObjectRatio = 0;
};

class TObjInfoList : public TInfoBaseList {
public:
    explicit TObjInfoList(TDBConnection &connection) : FConnection(connection) {}
    // Appends the settings of the database (callers Clear first); false when there are none.
    bool Load();
    void Clear();
    // The items as item settings, in list order.
    QVector<const TObjInfo *> ObjInfos() const;

private:
    TDBConnection &FConnection;
};

// One value row a setting stands for: (Object_ID, ObjectType).
struct TValueRowDef {
    int Object_ID;
    int ObjectType;
};

// The value rows of a grade and sex, from the cached settings whose grade is the code and whose
// sex is the text, in settings order: a setting 24 stands for height (type 1) and weight (type 2),
// 25 for vital capacity (type 3), any other for its own item with its type. An item two settings
// stand for is listed once. Reads the cache without refreshing it.
QVector<TValueRowDef> ValueRowsOfGrade(TDM &session, int gradeCode, const QString &sex);

// The item codes of every cached setting of the grade (of all when -1), joined by ",".
QString GradeObjectCodes(TDM &session, int gradeCode);

// One grade of the settings window with copies of its cached settings, in cache order.
struct TGradeObjInfos {
    int Class_ID = 0;
    QString ClassName;
    QVector<TObjInfo> Settings;
};

// Every grade of the grade dictionary ("Select * from Code01Dict where 1=1 ", in result order)
// with the cached settings whose grade is its code. Reads the cache without refreshing it.
QVector<TGradeObjInfos> GradeObjInfoTree(TDM &session);
