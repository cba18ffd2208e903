// Single-item grading.
#include "utGradeByObjectCore.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utObjInfoClass.h"
#include "core/utUserClass.h"
#include "students/utStuInfoClass.h"

// Returns an empty list without querying the dictionary when the grade's settings name no codes.
// Otherwise it returns one pair for each Code03Dict row whose Code is in the list, in the order
// the query gives them.
QVector<QPair<int, QString>> TGradeByObject::ItemChoices(TDM &session, int gradeCode)
{
    session.RefreshObjInfoList();
    // The codes come from the settings cache as numbers.
    const QString codes = GradeObjectCodes(session, gradeCode).trimmed();
    QVector<QPair<int, QString>> items;
    if (codes.isEmpty())
        return items;
    const TDataSet rows = TSQLDB(&session.ADOConn).Open(QStringLiteral("Select * from Code03Dict where Code in (") + codes + QStringLiteral(")"));
    for (int row = 0; row < rows.RecordCount(); ++row)
        items.append({rows.Value(row, QStringLiteral("Code")).toInt(), rows.Value(row, QStringLiteral("Value")).toString()});
    return items;
}

TGradeRunOutcome TGradeByObject::Run(TDM &session, const TGradeByObjectTarget &target, int itemCode)
{
    // RunOver calls this inside its transaction. Because target is captured by reference, it is
    // read as it stands at that call. ClassID always narrows the rows, and a non-empty StuIDs
    // takes precedence over GroupNo. For example, IDs {3, 7} with GroupNo "2" select students 3
    // and 7 of the class whatever their class number.
    const auto students = [&] {
        const TVisibleStudents visible = TUserClass::CurrentStudents(session);
        QString sql = visible.Select(QStringLiteral("A.Stu_ID, A.StuNO, A.Class_ID")) + QStringLiteral(" and A.Class_ID = :Class_ID");
        TParams params = visible.Params;
        params.append({QStringLiteral("Class_ID"), target.ClassID});
        if (!target.StuIDs.isEmpty()) {
            // The IDs go in as one parameter text that SQLite's json_each expands. A repeated ID
            // still matches its student only once.
            sql += QStringLiteral(" and A.Stu_ID In (Select value From json_each(:IDs)) ");
            params.append({QStringLiteral("IDs"), IdListText(target.StuIDs)});
        } else if (!target.GroupNo.isEmpty()) {
            sql += QStringLiteral(" and A.GroupNo = :GroupNO ");
            params.append({QStringLiteral("GroupNO"), target.GroupNo});
        }
        return TSQLDB(&session.ADOConn).Open(sql, params);
    };
    // itemCode is copied into the grading lambda. Each student that passes the check has only that
    // item rescored and saved.
    return TGradeRun::RunOver(session, students, [itemCode](TStuInfo &student) { student.GradeObjectAndSave(itemCode); });
}
