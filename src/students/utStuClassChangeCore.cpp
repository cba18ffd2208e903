// Moving students to another class or grade of the current year.
#include "utStuClassChangeCore.h"

#include "core/utDM.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"
#include "core/utObjInfoClass.h"

// Counts the dictionary codes c with low <= c < high. Example: with codes 1 to 6, low 3 and high 5
// give 2 (codes 3 and 4), the number of school years between the target grade and the present one.
// Codes missing from the dictionary are not counted.
int TStuClassChange::GradesBetween(TDM &session, int low, int high)
{
    const TDataSet codes = TSQLDB(&session.ADOConn).Open(QStringLiteral("Select Code From Code01Dict Order by Code "));
    int n = 0;
    for (int row = 0; row < codes.RecordCount(); ++row) {
        const int code = codes.Value(row, 0).toInt();
        if (code >= low && code < high)
            ++n;
    }
    return n;
}

// First clears the scoring fields and deletes all current values and results, then inserts one
// null-valued row for each value row of the grade and sex. Deleting first keeps the inserted rows
// from duplicating old ones. The session's item list is refreshed before the rows are listed.
void TStuClassChange::ResetToGrade(TDM &session, int stuID, int grade, const QString &groupNo, const QString &groupName,
                                   const QString &sex)
{
    TSQLDB db(&session.ADOConn);
    db.RunSQL(QStringLiteral("Update Stu_Main Set Class_ID = :Param1, GroupNo = :Param2, GroupName = :Param3, AddNum = 0,TotalNum=-1,Totaltext='',TotalCode='' where STU_ID = :Param0"),
              {stuID, grade, groupNo, groupName});
    db.RunSQL(QStringLiteral("Delete From Stu_ObjectData where STU_ID = :Param0"), {stuID});
    db.RunSQL(QStringLiteral("Delete From Stu_ResultData where STU_ID = :Param0"), {stuID});
    session.RefreshObjInfoList();
    for (const TValueRowDef &row : ValueRowsOfGrade(session, grade, sex))
        db.RunSQL(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(:Param0,:Param1,:Param2,:Param3)"),
                  {stuID, row.Object_ID, QVariant(), row.ObjectType});
}

void TStuClassChange::ChangeStudentClass(TDM &session, int stuID, int targetGrade, const QString &groupName,
                                         const QString &groupNo, bool secondRun)
{
    // Must be called with a transaction already open; Run opens one around both calls.
    RequireTransaction(session.ADOConn);
    TSQLDB db(&session.ADOConn);
    const TDataSet student = db.Open(QStringLiteral("Select Class_ID, GroupNo, Sex From Stu_Main where Stu_ID = :Param0"),
                                     QVariantList{stuID});
    if (student.IsEmpty())
        return;
    const int grade = student.AsInteger(QStringLiteral("Class_ID"));
    if (grade == targetGrade) {
        // A different name with the same number changes nothing.
        if (student.AsString(QStringLiteral("GroupNo")) != groupNo)
            db.RunSQL(QStringLiteral("Update Stu_Main Set GroupNo = :Param1, GroupName = :Param2 where STU_ID = :Param0"),
                      {stuID, groupNo, groupName});
        return;
    }
    const QString sex = student.AsString(QStringLiteral("Sex"));
    // Run calls this twice per student, first with false and then with true. A move down happens
    // in the first call; the second then reads the new grade, equal to the target, finds the
    // number already set and does nothing. A move up does nothing in the first call and resets the
    // student in the second. A move within the grade updates in the first call and finds nothing
    // to do in the second.
    if (!secondRun && grade > targetGrade) {
        // Down: the years from the one in which the student was in the target grade are done again.
        const int fromYear = session.CurYear - GradesBetween(session, targetGrade, grade);
        for (const QString &table : {QStringLiteral("HIS_Year"), QStringLiteral("HIS_ObjectData"), QStringLiteral("HIS_ResultData")})
            db.RunSQL(QStringLiteral("Delete From ") + table + QStringLiteral(" where STU_ID = :Param0 and StuYear >= :Param1"),
                      {stuID, fromYear});
        ResetToGrade(session, stuID, targetGrade, groupNo, groupName, sex);
        // HIS_Main is dropped only when the deletes above left no His_Year row for the student.
        if (db.Open(QStringLiteral("Select Stu_ID From His_Year Where Stu_ID = :StuID"), TParams{{QStringLiteral("StuID"), stuID}}).IsEmpty())
            db.RunSQL(QStringLiteral("Delete From HIS_Main where STU_ID = :Param0"), {stuID});
    } else if (secondRun && grade < targetGrade) {
        ResetToGrade(session, stuID, targetGrade, groupNo, groupName, sex);
    }
}

void TStuClassChange::Run(TDM &session, const QVector<int> &stuIDs, int targetGrade, const QString &groupName)
{
    TTransaction transaction(session.ADOConn);
    // The class number is looked up once, for the name, and used for every student in the list.
    const QString groupNo = ClassNoOf(session, targetGrade, groupName);
    for (int id : stuIDs) {
        ChangeStudentClass(session, id, targetGrade, groupName, groupNo, false);
        ChangeStudentClass(session, id, targetGrade, groupName, groupNo, true);
    }
    transaction.Commit();
}

// Reads each student's present grade outside any transaction; ids not found in Stu_Main are not
// counted. Example: students in grades 5, 3 and 2 with target 3 give 1.
int TStuClassChange::MovingDown(TDM &session, const QVector<int> &stuIDs, int targetGrade)
{
    int count = 0;
    for (int id : stuIDs) {
        const TDataSet grade = session.Open(QStringLiteral("Select Class_ID From Stu_Main Where STU_ID = :Param0"), QVariantList{id});
        if (!grade.IsEmpty() && grade.Value(0, 0).toInt() > targetGrade)
            ++count;
    }
    return count;
}
