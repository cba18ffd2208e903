#include "utGradeByObjectCore.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utObjInfoClass.h"
#include "students/utStuInfoClass.h"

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
    const auto students = [&] {
        QString sql = QStringLiteral("Select Stu_ID, StuNO, Class_ID From Stu_MainRights Where Class_ID  = :Class_ID and User_ID = :User_ID and StuYear = :StuYear ");
        TParams params{{QStringLiteral("Class_ID"), target.ClassID}, {QStringLiteral("User_ID"), session.UserID},
                       {QStringLiteral("StuYear"), session.ViewYear}};
        if (!target.StuIDs.isEmpty()) {
            sql += QStringLiteral(" and Stu_ID In (Select value From json_each(:IDs)) ");
            params.append({QStringLiteral("IDs"), IdListText(target.StuIDs)});
        } else if (!target.GroupNo.isEmpty()) {
            sql += QStringLiteral(" and GroupNo = :GroupNO ");
            params.append({QStringLiteral("GroupNO"), target.GroupNo});
        }
        return TSQLDB(&session.ADOConn).Open(sql, params);
    };
    return TGradeRun::RunOver(session, students, [itemCode](TStuInfo &student) { student.GradeObjectAndSave(itemCode); });
}
