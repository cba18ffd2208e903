#include "utBatchGrade.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"
#include "core/utUserDialogs.h"
#include "students/utStuInfoClass.h"

#include <QHash>

namespace {
TDataSet StudentsOfRun(TGradeTarget target, const QVector<int> &ids)
{
    QString sql = QStringLiteral("Select Stu_ID, StuNO From Stu_MainRights Where User_ID = :User_ID and StuYear = :StuYear ");
    if (target == TGradeTarget::NotScored) {
        sql += QStringLiteral(" and TotalNum = -1 ");
    } else if (target == TGradeTarget::List) {
        QStringList idTexts;
        for (int id : ids)
            idTexts.append(QString::number(id));
        sql += QStringLiteral(" and Stu_ID in (") + idTexts.join(QLatin1Char(',')) + QStringLiteral(") ");
    }
    TDataSet rows = OpenQuery(sql, TParams{{QStringLiteral("User_ID"), DM->UserID}, {QStringLiteral("StuYear"), DM->ViewYear}});
    if (target != TGradeTarget::List)
        return rows;
    // The run takes the students in the order of the list it was given.
    const int idColumn = rows.FieldIndex(QStringLiteral("Stu_ID"));
    QHash<int, int> rowOfID;
    for (int row = rows.RecordCount() - 1; row >= 0; --row)
        rowOfID.insert(rows.Value(row, idColumn).toInt(), row);
    QVector<QVariantList> ordered;
    for (int id : ids) {
        const auto it = rowOfID.constFind(id);
        if (it != rowOfID.constEnd())
            ordered.append(rows.Row(it.value()));
    }
    return TDataSet(rows.FieldNames(), ordered);
}
} // namespace

TGradeRunOutcome TGradeRun::Run(TGradeTarget target, const QVector<int> &ids)
{
    TGradeRunOutcome outcome;
    if (target == TGradeTarget::List && ids.isEmpty())
        return outcome;

    TDBConnection &connection = DM->ADOConn;
    QString stuNo;
    try {
        TDataSet rows = StudentsOfRun(target, ids);
        outcome.Students = rows.RecordCount();
        connection.BeginTrans();
        Progress().Start(rows.RecordCount());
        for (rows.First(); !rows.Eof(); rows.Next()) {
            stuNo = rows.AsString(QStringLiteral("StuNO"));
            TStuInfo student(rows.AsInteger(QStringLiteral("Stu_ID")));
            if (student.CheckForGrading(outcome.ErrorText))
                student.GradeAndSave();
            Progress().Step();
        }
        if (!outcome.ErrorText.isEmpty()) {
            connection.RollbackTrans();
            outcome.Kind = TGradeRunOutcome::CheckFailed;
            Progress().Finish();
            ShowErrorList(QStringLiteral("自动计算学生得分过程未完成！"), QString(), outcome.ErrorText);
        } else {
            connection.CommitTrans();
            outcome.Kind = TGradeRunOutcome::Committed;
            Progress().Finish();
            MsgHint(QStringLiteral("自动计算学生得分完成。"));
        }
    } catch (const EQuellaryError &e) {
        connection.RollbackTrans();
        Progress().Finish();
        outcome.Kind = TGradeRunOutcome::Failed;
        outcome.FailedStuNo = stuNo;
        outcome.FailureMessage = e.Message();
        MsgHint(QStringLiteral("自动计算学生得分失败。学籍号：") + stuNo);
    }
    return outcome;
}
