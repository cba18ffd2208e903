// Grading runs over many students.
#include "utBatchGrade.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utScoreTables.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"
#include "core/utUserClass.h"
#include "core/utUserDialogs.h"
#include "students/utStuInfoClass.h"

#include <QHash>
#include <QSet>

namespace {

constexpr int StudentsReadAtOnce = 500;

QVector<int> WithoutRepeats(const QVector<int> &ids)
{
    QVector<int> unique;
    QSet<int> seen;
    for (int id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            unique.append(id);
        }
    return unique;
}

TDataSet StudentsOfRun(TDM &session, TGradeTarget target, const QVector<int> &ids)
{
    const TVisibleStudents students = TUserClass::CurrentStudents(session);
    QString sql = students.Select(QStringLiteral("A.Stu_ID, A.StuNO"));
    TParams params = students.Params;
    if (target == TGradeTarget::NotScored) {
        sql += QStringLiteral(" and A.TotalNum = -1 ");
    } else if (target == TGradeTarget::List) {
        sql += QStringLiteral(" and A.Stu_ID in (Select value From json_each(:IDs)) ");
        params.append({QStringLiteral("IDs"), IdListText(ids)});
    }
    TDataSet rows = TSQLDB(&session.ADOConn).Open(sql, params);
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

QVector<int> IDsOf(const TDataSet &students)
{
    const int idColumn = students.FieldIndex(QStringLiteral("Stu_ID"));
    QVector<int> ids;
    ids.reserve(students.RecordCount());
    for (int row = 0; row < students.RecordCount(); ++row)
        ids.append(students.Value(row, idColumn).toInt());
    return ids;
}

// Records what failed: a database that is locked, full or read-only is not the student's doing.
void NoteFailure(TGradeRunOutcome &outcome, const QString &stuNo, const std::exception &error)
{
    outcome.Kind = TGradeRunOutcome::Failed;
    if (const auto *database = dynamic_cast<const EDatabaseError *>(&error)) {
        outcome.Environmental = database->IsEnvironmental();
        outcome.FailureMessage = database->Reason();
    } else if (const auto *own = dynamic_cast<const EQuellaryError *>(&error)) {
        outcome.FailureMessage = own->Message();
    } else {
        outcome.FailureMessage = QString::fromLocal8Bit(error.what());
    }
    if (!outcome.Environmental)
        outcome.FailedStuNo = stuNo;
}

QString FailureHint(const TGradeRunOutcome &outcome)
{
    QString hint = QStringLiteral("自动计算学生得分失败。");
    if (!outcome.Environmental)
        hint += QStringLiteral("学籍号：") + outcome.FailedStuNo;
    if (!outcome.FailureMessage.isEmpty())
        hint += QLatin1Char('\n') + outcome.FailureMessage;
    return hint;
}

} // namespace

TGradeRunOutcome TGradeRun::Run(TDM &session, TGradeTarget target, const QVector<int> &ids)
{
    const QVector<int> uniqueIDs = WithoutRepeats(ids);
    if (target == TGradeTarget::List && uniqueIDs.isEmpty())
        return TGradeRunOutcome();
    return RunOver(
        session, [&] { return StudentsOfRun(session, target, uniqueIDs); }, [](TStuInfo &student) { student.GradeAndSave(); });
}

TGradeRunOutcome TGradeRun::RunOver(TDM &session, const std::function<TDataSet()> &students,
                                    const std::function<void(TStuInfo &)> &grade)
{
    TGradeRunOutcome outcome;
    QString stuNo;
    try {
        TTransaction transaction(session.ADOConn);
        TDataSet rows = students();
        // On a server other installations write side by side: the run waits for its students'
        // rows that another run is writing and then reads its students again, without those that
        // run has scored meanwhile.
        if (session.ADOConn.LockRows(QStringLiteral("Stu_Main"), QStringLiteral("Stu_ID"), IDsOf(rows)))
            rows = students();
        outcome.Students = rows.RecordCount();
        Progress().Start(rows.RecordCount());
        const int idColumn = rows.FieldIndex(QStringLiteral("Stu_ID"));
        const int noColumn = rows.FieldIndex(QStringLiteral("StuNO"));
        // The run writes results and totals, never the standard's tables: their change stamps
        // are read once for the run.
        const TScoreTables::TPass scoringPass(*session.ScoreTables);
        // The students are read a block at a time: three statements a block instead of three a
        // student.
        for (int first = 0; first < rows.RecordCount(); first += StudentsReadAtOnce) {
            const int end = qMin(first + StudentsReadAtOnce, rows.RecordCount());
            QVector<int> ids;
            ids.reserve(end - first);
            for (int row = first; row < end; ++row)
                ids.append(rows.Value(row, idColumn).toInt());
            stuNo.clear();
            std::vector<TStuInfo> block = TStuInfo::LoadMany(session, ids);
            for (int row = first; row < end; ++row) {
                stuNo = rows.Value(row, noColumn).toString();
                TStuInfo &student = block[row - first];
                if (student.CheckForGrading(outcome.ErrorText))
                    grade(student);
                Progress().Step();
            }
        }
        Progress().Finish();
        if (!outcome.ErrorText.isEmpty()) {
            transaction.Rollback();
            outcome.Kind = TGradeRunOutcome::CheckFailed;
            ShowErrorList(QStringLiteral("自动计算学生得分过程未完成！"), QString(), outcome.ErrorText);
        } else {
            transaction.Commit();
            outcome.Kind = TGradeRunOutcome::Committed;
            MsgHint(QStringLiteral("自动计算学生得分完成。"));
        }
    } catch (const std::exception &e) {
        // The transaction was rolled back as the guard went out of scope.
        Progress().Finish();
        NoteFailure(outcome, stuNo, e);
        MsgHint(FailureHint(outcome));
    }
    return outcome;
}
