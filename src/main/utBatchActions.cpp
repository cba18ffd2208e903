// The batch entries of the main window.
#include "utBatchActions.h"

#include "core/utBackup.h"
#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"
#include "core/utUserClass.h"
#include "core/utUserDialogs.h"

#include <QSet>

namespace {

// These fixed lines open the failure hint of each deletion, and the reason is added below them.
const QString DeleteStudentsFailed = QStringLiteral("删除学生时发生异常。");
const QString DeleteNodeFailed = QStringLiteral("删除条目时发生异常。");

// Each row's first column is taken as a student ID, in the order the query returned.
QVector<int> IdsOf(const TDataSet &rows)
{
    QVector<int> ids;
    ids.reserve(rows.RecordCount());
    for (const QVariantList &row : rows.Rows())
        ids.append(row.at(0).toInt());
    return ids;
}

// Deletes one student of the current year: values, results and the student row.
void DeleteStudent(TSQLDB &db, int stuID)
{
    // Values and results go before the student row, so no values or results are left behind
    // without their student.
    db.RunSQL(QStringLiteral("Delete From STU_ObjectData where STU_ID = :Param0"), {stuID});
    db.RunSQL(QStringLiteral("Delete From STU_ResultData where STU_ID = :Param0"), {stuID});
    db.RunSQL(QStringLiteral("Delete From STU_Main where STU_ID = :Param0"), {stuID});
}

// The program's own errors give their prepared reason. Any other exception falls back to its
// what() text, read in the local 8-bit encoding.
QString ReasonOf(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const EQuellaryError *>(&error))
        return ErrorReason(*own);
    return QString::fromLocal8Bit(error.what());
}

// The whole outcome is rewritten: Committed false and Deleted 0, since the rolled-back transaction
// undid any deletions, while the backup file name is kept. Environmental is set only for a
// database error that reports itself as environmental.
void TellFailure(TDeleteOutcome &outcome, const QString &message, const std::exception &error)
{
    const auto *database = dynamic_cast<const EDatabaseError *>(&error);
    outcome = TDeleteOutcome{false, 0, outcome.BackupFile, ReasonOf(error), database && database->IsEnvironmental()};
    MsgHint(outcome.FailureMessage.isEmpty() ? message : message + QLatin1Char('\n') + outcome.FailureMessage);
}

// The students of a grade or class (by its name) that the user may see in the viewed year.
QVector<int> StudentsUnder(TSQLDB &db, const TDM &session, const TTreeNode &node)
{
    // A grade node takes every visible student with that grade code. A class node also narrows by
    // class name.
    const TVisibleStudents students = TUserClass::CurrentStudents(session);
    QString sql = students.Select(QStringLiteral("A.Stu_ID")) + QStringLiteral(" and A.Class_ID = :Class_ID");
    TParams params = students.Params;
    params.append({QStringLiteral("Class_ID"), node.GradeCode});
    if (node.Level == TTreeNode::Class) {
        sql += QStringLiteral(" and A.GroupName = :GroupName");
        params.append({QStringLiteral("GroupName"), node.ClassName});
    }
    return IdsOf(db.Open(sql, params));
}

// Three set deletions reuse the same visible-students subquery and its parameters, each moving the
// bar by percent. The count returned is the rows removed from STU_Main, that is, students.
int DeleteSchool(TSQLDB &db, const TDM &session)
{
    const TVisibleStudents students = TUserClass::CurrentStudents(session);
    const QString visibleIDs = QStringLiteral(" Where Stu_ID In (") + students.Select(QStringLiteral("A.Stu_ID")) + QLatin1Char(')');
    Progress().SetPercent(10);
    db.Exec(QStringLiteral("Delete From STU_ObjectData") + visibleIDs, students.Params);
    Progress().SetPercent(40);
    db.Exec(QStringLiteral("Delete From STU_ResultData") + visibleIDs, students.Params);
    Progress().SetPercent(70);
    const int deleted = db.Exec(QStringLiteral("Delete From STU_Main") + visibleIDs, students.Params);
    Progress().SetPercent(100);
    return deleted;
}

} // namespace

// Tag 2, like any unknown tag, asks nothing and lets the run go on.
bool TBatchActions::ConfirmGradeRun(int tag)
{
    switch (tag) {
    case gtNode: return MsgQuestion(QStringLiteral("将对当前年级或班级下的所有学生进行自动评分。是否确定?"));
    case gtSchool: return MsgQuestion(QStringLiteral("将对权限内的所有学生进行自动评分。是否确定?"));
    case gtNotScored: return MsgQuestion(QStringLiteral("将对权限内的未评分学生进行自动评分。是否确定?"));
    default: return true;
    }
}

// Tags 1 and 2, and any other tag, grade the given IDs as a list.
TGradeRunOutcome TBatchActions::GradeRun(TDM &session, int tag, const QVector<int> &ids)
{
    switch (tag) {
    case gtSchool: return TGradeRun::Run(session, TGradeTarget::All);
    case gtNotScored: return TGradeRun::Run(session, TGradeTarget::NotScored);
    default: return TGradeRun::Run(session, TGradeTarget::List, ids);
    }
}

bool TBatchActions::ConfirmDeleteStudents(int selected, const QString &firstName)
{
    // Zero or fewer selected rows return false without showing a question.
    if (selected < 1)
        return false;
    if (selected == 1)
        return MsgQuestion(QStringLiteral("是否确定删除学生 ") + firstName + QStringLiteral(" ?"));
    return MsgQuestion(QStringLiteral("是否确定删除选中学生?"));
}

TDeleteOutcome TBatchActions::DeleteStudents(TDM &session, const QVector<int> &ids)
{
    TDeleteOutcome outcome;
    // An empty list returns the default outcome (not committed, nothing deleted) without opening a
    // transaction.
    if (ids.isEmpty())
        return outcome;
    try {
        TSQLDB db(&session.ADOConn);
        TTransaction transaction(session.ADOConn);
        // Only students the user may see: the IDs come from the list, or from a script.
        const TVisibleStudents students = TUserClass::CurrentStudents(session);
        TParams params = students.Params;
        // The whole ID list travels as one text parameter that json_each turns into rows, whatever
        // the number of IDs.
        params.append({QStringLiteral("IDs"), IdListText(ids)});
        const QVector<int> allowedIDs = IdsOf(db.Open(
            students.Select(QStringLiteral("A.Stu_ID")) + QStringLiteral(" and A.Stu_ID in (Select value From json_each(:IDs))"), params));
        const QSet<int> allowed(allowedIDs.cbegin(), allowedIDs.cend());
        // The given IDs are walked from last to first. IDs the user may not see are skipped
        // silently, so Deleted counts only students actually removed.
        for (auto it = ids.crbegin(); it != ids.crend(); ++it)
            if (allowed.contains(*it)) {
                DeleteStudent(db, *it);
                ++outcome.Deleted;
            }
        transaction.Commit();
        outcome.Committed = true;
    } catch (const std::exception &e) {
        TellFailure(outcome, DeleteStudentsFailed, e);
    }
    return outcome;
}

bool TBatchActions::ConfirmDeleteNode(const TTreeNode &node)
{
    QString warning;
    switch (node.Level) {
    case TTreeNode::Root:
        warning = QStringLiteral("如果删除学校，则其下权限内的所有年级、班级、学生信息也将被删除。\n软件将自动备份数据。");
        break;
    case TTreeNode::Grade:
        warning = QStringLiteral("如果删除 ") + node.GradeName + QStringLiteral("，则其下权限内的所有学生信息也将被删除。");
        break;
    case TTreeNode::Class:
        warning = QStringLiteral("如果删除 ") + node.GradeName.trimmed() + QLatin1Char(' ') + node.ClassName
                  + QStringLiteral("，则其下权限内的所有学生信息也将被删除。");
        break;
    }
    return MsgQuestion(warning + QLatin1Char('\n') + QStringLiteral("是否确定删除该条目?"));
}

TDeleteOutcome TBatchActions::DeleteUnderNode(TDM &session, const TTreeNode &node)
{
    TDeleteOutcome outcome;
    // The copy is taken before the run writes anything and stays when the deletion fails.
    if (node.Level == TTreeNode::Root)
        outcome.BackupFile = BackupDatabase(session.ADOConn, BackupBeforeSchoolDelete);
    try {
        TSQLDB db(&session.ADOConn);
        TTransaction transaction(session.ADOConn);
        // The school run reports fixed percentages out of 100, while a grade or class steps once
        // per student found.
        if (node.Level == TTreeNode::Root) {
            Progress().Start(100);
            outcome.Deleted = DeleteSchool(db, session);
        } else {
            const QVector<int> students = StudentsUnder(db, session, node);
            Progress().Start(students.size());
            for (int stuID : students) {
                DeleteStudent(db, stuID);
                Progress().Step();
            }
            outcome.Deleted = students.size();
        }
        transaction.Commit();
        outcome.Committed = true;
    } catch (const std::exception &e) {
        TellFailure(outcome, DeleteNodeFailed, e);
    }
    // Finish runs on success and on failure alike, so the bar never stays shown after the run.
    Progress().Finish();
    return outcome;
}
