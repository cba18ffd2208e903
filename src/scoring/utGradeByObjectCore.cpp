/*
 * Grades one tested item for the students of a class inside a single transaction. ItemChoices
 * lists the items a grade may be graded on, from the refreshed settings cache and the item
 * dictionary. Run selects the students of the class for the current user and view year, narrowed
 * to an ID list or a group. It checks each student and grades those that pass, committing only
 * when no check failed. Every result is both shown to the user in a dialog and returned in the
 * outcome.
 */
#include "utGradeByObjectCore.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"
#include "core/utUserDialogs.h"
#include "scoring/utObjInfoClass.h"
#include "students/utStuInfoClass.h"

QVector<QPair<int, QString>> TGradeByObject::ItemChoices(TDM &session, int gradeCode)
{
    // The cache is refreshed first so the codes reflect the current item settings rather than an
    // earlier load.
    session.RefreshObjInfoList();
    // The codes come from the settings cache as numbers.
    const QString codes = GradeObjectCodes(gradeCode).trimmed();
    QVector<QPair<int, QString>> items;
    if (codes.isEmpty())
        return items;
    // An empty code list has already returned, so the IN list here never stands empty.
    const TDataSet rows = TSQLDB(&session.ADOConn).Open(QStringLiteral("Select * from Code03Dict where Code in (") + codes + QStringLiteral(")"));
    for (int row = 0; row < rows.RecordCount(); ++row)
        items.append({rows.Value(row, QStringLiteral("Code")).toInt(), rows.Value(row, QStringLiteral("Value")).toString()});
    return items;
}

TGradeRunOutcome TGradeByObject::Run(TDM &session, const TGradeByObjectTarget &target, int itemCode)
{
    TGradeRunOutcome outcome;
    QString stuNo;
    try {
        TTransaction transaction(session.ADOConn);
        QString sql = QStringLiteral("Select Stu_ID, StuNO, Class_ID From Stu_MainRights Where Class_ID  = :Class_ID and User_ID = :User_ID and StuYear = :StuYear ");
        TParams params{{QStringLiteral("Class_ID"), target.ClassID}, {QStringLiteral("User_ID"), session.UserID},
                       {QStringLiteral("StuYear"), session.ViewYear}};
        // An ID list takes precedence over a group number; with neither, every student of the
        // class in the view year is graded.
        if (!target.StuIDs.isEmpty()) {
            sql += QStringLiteral(" and Stu_ID In (Select value From json_each(:IDs)) ");
            // The IDs travel as one bound text that json_each expands into rows, so the list
            // length does not change the statement.
            params.append({QStringLiteral("IDs"), IdListText(target.StuIDs)});
        } else if (!target.GroupNo.isEmpty()) {
            sql += QStringLiteral(" and GroupNo = :GroupNO ");
            params.append({QStringLiteral("GroupNO"), target.GroupNo});
        }
        const TDataSet rows = TSQLDB(&session.ADOConn).Open(sql, params);
        outcome.Students = rows.RecordCount();
        Progress().Start(rows.RecordCount());
        for (int row = 0; row < rows.RecordCount(); ++row) {
            // Kept outside the loop so that, when an exception breaks it, the failure message
            // names the last student reached.
            stuNo = rows.Value(row, 1).toString();
            TStuInfo student(session, rows.Value(row, 0).toInt());
            // CheckForGrading adds its reasons to ErrorText; a failing student is skipped but the
            // loop goes on, so one pass collects every reason.
            if (student.CheckForGrading(outcome.ErrorText))
                student.GradeObjectAndSave(itemCode);
            Progress().Step();
        }
        Progress().Finish();
        // A single failed check discards the whole run, including the students already graded
        // successfully.
        if (!outcome.ErrorText.isEmpty()) {
            transaction.Rollback();
            outcome.Kind = TGradeRunOutcome::CheckFailed;
            ShowErrorList(QStringLiteral("自动计算学生得分过程未完成！"), QString(), outcome.ErrorText);
            return outcome;
        }
        transaction.Commit();
        outcome.Kind = TGradeRunOutcome::Committed;
        MsgHint(QStringLiteral("自动计算学生得分完成。"));
    } catch (const EQuellaryError &e) {
        // Closes the progress here too, because an exception leaves the loop before the Finish
        // above.
        Progress().Finish();
        outcome.Kind = TGradeRunOutcome::Failed;
        // Only database errors can be environmental; then no student is named, as the cause lies
        // outside the student's data.
        const auto *database = dynamic_cast<const EDatabaseError *>(&e);
        outcome.Environmental = database && database->IsEnvironmental();
        outcome.FailureMessage = ErrorReason(e);
        QString hint = QStringLiteral("自动计算学生得分失败。");
        if (!outcome.Environmental) {
            // Empty when the failure came before the first row was reached.
            outcome.FailedStuNo = stuNo;
            hint += QStringLiteral("学籍号：") + stuNo;
        }
        MsgHint(hint + QLatin1Char('\n') + outcome.FailureMessage);
    }
    return outcome;
}
