// Item settings.
#include "utObjInfoClass.h"

#include "utDBConnection.h"
#include "utDM.h"
#include "utSQLDB.h"
#include "utStandard.h"

TObjInfo::TObjInfo(TDataSet &rows, int key) : Obj_KeyID(key)
{
    // When no row has the key, every field but Obj_KeyID keeps its default.
    if (rows.Locate(QStringLiteral("Obj_KeyID"), {key}))
        CopyCurrentRow(rows);
}

void TObjInfo::CopyCurrentRow(const TDataSet &rows)
{
    Obj_KeyID = rows.AsInteger(QStringLiteral("Obj_KeyID"));
    StuYear = rows.AsInteger(QStringLiteral("StuYear"));
    Class_ID = rows.AsInteger(QStringLiteral("Class_ID"));
    Sex = rows.AsString(QStringLiteral("Sex"));
    Object_ID = rows.AsInteger(QStringLiteral("Object_ID"));
    ObjectName = rows.AsString(QStringLiteral("ObjectName"));
    ObjectType = rows.AsInteger(QStringLiteral("ObjectType"));
    ObjectRatio = rows.AsFloat(QStringLiteral("ObjectRatio"));
}

bool TObjInfoList::Load()
{
    // Filter is placed after the join condition and before the order, so a non-empty Filter has to
    // continue the Where clause with its own connector.
    TDataSet rows = TSQLDB(&FConnection).Open(
        QStringLiteral("Select A.*, B.Value as ObjectName, B.ObjectType from Obj_Info A, Code03Dict B Where A.Object_ID = B.Code ")
        + Filter + QStringLiteral(" Order by A.StuYear, A.Class_ID, A.Sex, B.ObjectType "));
    // An empty result leaves Items as it was and returns false.
    if (rows.IsEmpty())
        return false;
    // Every row in result order becomes one setting.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // Each row gets a fresh object that is appended; it is never merged with settings already
        // in Items.
        auto info = std::make_unique<TObjInfo>();
        info->CopyCurrentRow(rows);
        Items.push_back(std::move(info));
    }
    return true;
}

void TObjInfoList::Clear()
{
    Items.clear();
}

QVector<const TObjInfo *> TObjInfoList::ObjInfos() const
{
    QVector<const TObjInfo *> result;
    result.reserve(static_cast<int>(Items.size()));
    for (const auto &item : Items)
        result.append(static_cast<const TObjInfo *>(item.get()));
    return result;
}

QString GradeObjectCodes(TDM &session, int gradeCode)
{
    QStringList codes;
    for (const TObjInfo *info : session.ObjInfoList->ObjInfos())
        if (gradeCode == -1 || info->Class_ID == gradeCode)
            codes.append(QString::number(info->Object_ID));
    return codes.join(QLatin1Char(','));
}

QVector<TValueRowDef> ValueRowsOfGrade(TDM &session, int gradeCode, const QString &sex)
{
    QVector<TValueRowDef> rows;
    // Keeps the first type given for an item and drops any later one for the same item, found by a
    // linear scan of the rows so far.
    const auto add = [&rows](int item, int type) {
        for (const TValueRowDef &row : rows)
            if (row.Object_ID == item)
                return;
        rows.append({item, type});
    };
    for (const TObjInfo *info : session.ObjInfoList->ObjInfos()) {
        if (info->Class_ID != gradeCode || info->Sex != sex)
            continue;
        // For example, a BMI setting followed by a height setting gives height (1) and weight (2)
        // only, since height is already listed.
        if (info->Object_ID == rcBMI) {
            add(icHeight, 1);
            add(icWeight, 2);
        } else if (info->Object_ID == rcVitalCapacity) {
            add(icVitalCapacity, 3);
        } else {
            add(info->Object_ID, info->ObjectType);
        }
    }
    return rows;
}

QVector<TGradeObjInfos> GradeObjInfoTree(TDM &session)
{
    // Grades come from the dictionary, so a grade with no settings still appears with an empty
    // Settings list, and settings whose grade is not in the dictionary appear nowhere.
    const TDataSet grades = session.Open(QStringLiteral("Select * from Code01Dict where 1=1 "));
    const QVector<const TObjInfo *> settings = session.ObjInfoList->ObjInfos();
    QVector<TGradeObjInfos> tree;
    tree.reserve(grades.RecordCount());
    for (int row = 0; row < grades.RecordCount(); ++row) {
        TGradeObjInfos grade;
        grade.Class_ID = grades.Value(row, QStringLiteral("Code")).toInt();
        grade.ClassName = grades.Value(row, QStringLiteral("Value")).toString();
        for (const TObjInfo *info : settings)
            if (info->Class_ID == grade.Class_ID)
                grade.Settings.append(*info);
        tree.append(grade);
    }
    return tree;
}
