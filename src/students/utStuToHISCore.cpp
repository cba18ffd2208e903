// The school-year rollover.
#include "utStuToHISCore.h"

#include "core/utBackup.h"
#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utStandard.h"
#include "core/utTransaction.h"
#include "core/utUserDialogs.h"

namespace {
const QString OtherWriterMessage = QStringLiteral("另一台计算机正在修改数据库中的数据，学年升级不能同时进行，升级过程终止。请等其他计算机上的操作完成后再升级。");

// Holds the state of one rollover for the steps Run calls in order inside one transaction: Check,
// CopyIntoHistory, MoveStudentsUp, CarryOverClassesAndRights, AdvanceYear. Every step uses FYear,
// read once from the session, so the history rows and the new year's classes and rights all follow
// the same closed year.
class TRollover {
public:
    // The log callback and the outcome are kept by reference, so both must outlive the object; in
    // Run they are its parameter and its local.
    TRollover(TDM &session, TProgress &progress, const std::function<void(const QString &)> &log, TRolloverOutcome &outcome)
        : FSession(session), FDb(&session.ADOConn), FProgress(progress), FLog(log), FOutcome(outcome),
          FYear(session.CurYear)
    {
    }

    // The outcome's Log gets every line even without a callback; an empty QString is stored as an
    // empty log entry.
    void Write(const QString &line)
    {
        FOutcome.Log.append(line);
        if (FLog)
            FLog(line);
    }

    // The three checks, all run, each failure logged; the student count when they pass.
    bool Check()
    {
        // Failures set passed to false instead of returning, so all three complaints of one run
        // reach the log together.
        bool passed = true;
        const auto refuse = [&](const QString &line) {
            Write(line);
            passed = false;
        };
        // Students is filled before the other checks, so a refused outcome still reports the count
        // of the closed year.
        FOutcome.Students = Count(QStringLiteral("Select Count(Stu_ID) as StuCount From Stu_main "));
        if (FOutcome.Students == 0)
            refuse(QStringLiteral("没有学生信息，升级过程终止。"));
        const QString unscored = UnscoredStudentsText(FSession);
        if (!unscored.isEmpty())
            refuse(QStringLiteral("有学生未评分，升级过程终止。") + unscored + QStringLiteral("。"));
        // Any His_Year row at or after the current year means this year was already copied; e.g.
        // with FYear 2025, a row of StuYear 2025 or 2026 refuses.
        if (Count(QStringLiteral("Select Count(Stu_ID) as StuCount From HIS_Year Where StuYear >= :StuYear "),
                  TParams{{QStringLiteral("StuYear"), FYear}}) > 0)
            refuse(QStringLiteral("本年度已经生成升级数据，不能重复升级！升级过程终止。"));
        return passed;
    }

    // Copies the current tables into history under FYear: the personal rows student by student
    // with progress, then the year, value and result rows in three bulk statements.
    void CopyIntoHistory()
    {
        Write(QStringLiteral("正在执行学生基本信息转入..."));
        const TDataSet students = FDb.Open(QStringLiteral("Select Stu_ID From Stu_main "));
        FProgress.Start(students.RecordCount());
        for (int row = 0; row < students.RecordCount(); ++row) {
            const QVariant id = students.Value(row, 0);
            // A student already in history keeps his earlier personal data there.
            if (FDb.Open(QStringLiteral("Select Stu_ID From His_Main Where Stu_ID = :StuID"), TParams{{QStringLiteral("StuID"), id}}).IsEmpty())
                FDb.Exec(QStringLiteral("Insert Into His_Main Select Stu_ID, StuName, Sex, Birthday, Nation_ID, StuNo, Address, CreateDate, AreaCode, IDCardNo From Stu_Main Where Stu_ID = :Stu_ID "),
                         TParams{{QStringLiteral("Stu_ID"), id}});
            FProgress.Step();
        }
        FProgress.Finish();
        Write(QStringLiteral("学生基本信息转入完成."));

        // The bulk inserts add the closed year as the StuYear column; the His_Year check in Check
        // keeps these rows from being copied a second time for the same year.
        const TParams year{{QStringLiteral("StuYear"), FYear}};
        Write(QStringLiteral("正在执行学生年级信息转入..."));
        FDb.Exec(QStringLiteral("Insert Into His_Year Select Stu_ID, :StuYear as StuYear,Class_ID, GroupName, GroupNo, AddNum, TotalNum, TotalText, TotalCode From Stu_Main "),
                 year);
        Write(QStringLiteral("学生年级信息转入完成."));
        Write(QStringLiteral("正在执行学生测试信息转入..."));
        FDb.Exec(QStringLiteral("Insert Into His_ObjectData Select Stu_ID, :StuYear as StuYear,Object_ID, ObjectValue, ObjectType From Stu_ObjectData "),
                 year);
        Write(QStringLiteral("学生测试信息转入完成."));
        Write(QStringLiteral("正在执行学生成绩信息转入..."));
        FDb.Exec(QStringLiteral("Insert Into His_ResultData Select Stu_ID, :StuYear as StuYear,Result_ID, ResultValue, ResultText, ResultCode, "
                                "ObjectValue, ObjectType, AddValue, AddNum From Stu_ResultData "),
                 year);
        Write(QStringLiteral("学生成绩信息转入完成."));
    }

    // Must follow CopyIntoHistory: it deletes stage-final students and all current values and
    // results, which then survive only in history.
    void MoveStudentsUp()
    {
        Write(QStringLiteral("正在更新学生年级信息..."));
        const TDataSet students = FDb.Open(QStringLiteral("Select Stu_ID, Class_ID From Stu_main "));
        FProgress.Start(students.RecordCount());
        for (int row = 0; row < students.RecordCount(); ++row) {
            const QVariant id = students.Value(row, 0);
            const int grade = students.Value(row, 1).toInt();
            // A stage-final student leaves Stu_Main; any other moves from grade g to g+1 with the
            // same GroupNo and GroupName, bonus 0, TotalNum -1 and empty total texts, so the new
            // year starts unscored.
            if (IsStageFinalGrade(grade))
                FDb.Exec(QStringLiteral("Delete From Stu_Main Where Stu_ID = :Stu_ID "), TParams{{QStringLiteral("Stu_ID"), id}});
            else
                FDb.Exec(QStringLiteral("Update Stu_Main Set Class_ID = :Class_ID, AddNum = 0, TotalNum = -1, TotalText = '', TotalCode = '' Where Stu_ID = :Stu_ID "),
                         TParams{{QStringLiteral("Class_ID"), grade + 1}, {QStringLiteral("Stu_ID"), id}});
            FProgress.Step();
        }
        FProgress.Finish();
        Write(QStringLiteral("学生年级信息更新完成."));

        Write(QStringLiteral("正在更新学生测试及成绩信息..."));
        // Both tables are emptied for every student, moved or departed, since their rows are
        // already in history under FYear.
        FDb.Exec(QStringLiteral("Delete From Stu_ObjectData"));
        FDb.Exec(QStringLiteral("Delete From Stu_ResultData"));
        Write(QStringLiteral("学生测试及成绩信息更新完成."));
    }

    // For each class of the closed year below a stage-final grade, makes the class at grade+1 in
    // FYear+1 and grants it to user 0, then copies the other users' function rights.
    void CarryOverClassesAndRights()
    {
        Write(QStringLiteral("正在升级班级定义信息..."));
        const TDataSet classes = FDb.Open(QStringLiteral("Select Class_ID, GroupNo, GroupName, StuYear From Sys_GroupDefine Where StuYear = :StuYear "),
                                          TParams{{QStringLiteral("StuYear"), FYear}});
        for (int row = 0; row < classes.RecordCount(); ++row) {
            const int grade = classes.Value(row, 0).toInt();
            if (IsStageFinalGrade(grade))
                continue;
            const QString groupNo = classes.Value(row, 1).toString();
            // The same key of new grade, class number and new year serves the class lookup and,
            // with User_ID added, the right lookup.
            const TParams key{{QStringLiteral("Class_ID"), grade + 1}, {QStringLiteral("GroupNo"), groupNo},
                              {QStringLiteral("StuYear"), FYear + 1}};
            // A class the new year already has (the year counter was set back) is kept as it is.
            if (FDb.Open(QStringLiteral("Select Class_ID From Sys_GroupDefine Where Class_ID = :Class_ID and GroupNo = :GroupNo and StuYear = :StuYear"), key).IsEmpty())
                FDb.RunSQL(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID,GroupNo,GroupName,StuYear) Values(:Param0,:Param1,:Param2,:Param3)"),
                           {grade + 1, groupNo, classes.Value(row, 2), FYear + 1});
            // The right for user 0 is looked up separately, so an existing class without that
            // right still gets it.
            TParams adminKey = key;
            adminKey.append({QStringLiteral("User_ID"), 0});
            if (FDb.Open(QStringLiteral("Select User_ID From Sys_UserGroupDefine Where User_ID = :User_ID and Class_ID = :Class_ID and GroupNo = :GroupNo and StuYear = :StuYear"), adminKey).IsEmpty())
                FDb.RunSQL(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID,Class_ID,GroupNo,StuYear) Values(:Param0,:Param1,:Param2,:Param3)"),
                           {0, grade + 1, groupNo, FYear + 1});
        }
        Write(QStringLiteral("班级定义信息升级完成。"));

        Write(QStringLiteral("正在升级功能权限信息..."));
        // Only users other than 0 are copied; user 0's function rows for the closed year stay with
        // that year.
        FDb.Exec(QStringLiteral("Insert Into Sys_UserFuncDefine(User_ID,FuncCode,FuncName,StuYear) Select User_ID,FuncCode,FuncName,:NewStuYear From Sys_UserFuncDefine Where StuYear = :StuYear and User_ID <> 0 "),
                 TParams{{QStringLiteral("StuYear"), FYear}, {QStringLiteral("NewStuYear"), FYear + 1}});
        Write(QStringLiteral("功能权限信息升级完成。"));
    }

    void AdvanceYear()
    {
        Write(QStringLiteral("正在保存升级后的所有信息..."));
        // Adds one to the stored counter rather than writing FYear+1; the session's own fields
        // change only in Run after the commit.
        FDb.Exec(QStringLiteral("Update Info Set CurYear = CurYear + 1 "));
    }

private:
    // Each query given here must name its count column StuCount; the value is read from the first
    // row.
    int Count(const QString &sql, const TParams &params = {})
    {
        return FDb.Open(sql, params).FieldByName(QStringLiteral("StuCount")).toInt();
    }

    TDM &FSession;
    TSQLDB FDb;
    TProgress &FProgress;
    const std::function<void(const QString &)> &FLog;
    TRolloverOutcome &FOutcome;
    const int FYear;
};

} // namespace

TRolloverOutcome TStuToHIS::Run(TDM &session, TProgress &progress, const std::function<void(const QString &)> &log)
{
    TRolloverOutcome outcome;
    TRollover run(session, progress, log, outcome);
    run.Write(QStringLiteral("正在备份数据..."));
    // An empty file name is taken as a failed backup; the backup runs before the transaction
    // begins.
    outcome.BackupFile = BackupDatabase(session.ADOConn, BackupBeforeRollover);
    if (outcome.BackupFile.isEmpty()) {
        // The rollover cannot be undone: it never runs without its copy.
        run.Write(QStringLiteral("备份数据失败，升级过程终止。"));
        return outcome;
    }
    run.Write(QStringLiteral("备份数据完成."));
    run.Write(QStringLiteral("正在执行数据检查..."));
    // An empty QString writes an empty line into the log.
    run.Write(QString());
    try {
        // The checks read inside the write transaction, so that no other installation can change
        // what they found before the year moves.
        TTransaction transaction(session.ADOConn);
        // Returning here leaves Kind at Refused and the transaction uncommitted, so nothing is
        // written.
        if (!session.ADOConn.LockOutOtherWriters()) {
            run.Write(OtherWriterMessage);
            return outcome;
        }
        // A failed check also returns with Kind Refused; Check already logged each reason.
        if (!run.Check())
            return outcome;
        run.Write(QString());
        run.Write(QStringLiteral("数据检查完成。"));
        run.Write(QString());
        run.CopyIntoHistory();
        run.MoveStudentsUp();
        run.CarryOverClassesAndRights();
        run.AdvanceYear();
        // Session years change only after Commit returns, so a failure before it leaves the
        // session on the closed year.
        transaction.Commit();
        // The session moves to the new year (the program ends after a rollover; the command line
        // and tests go on with a session that agrees with the database).
        session.CurYear += 1;
        session.ViewYear = session.CurYear;
        run.Write(QStringLiteral("保存完成."));
        outcome.Kind = TRolloverOutcome::Committed;
    } catch (const EDatabaseError &e) {
        // Closes a progress that a per-student step may have left started when the exception
        // interrupted it.
        progress.Finish();
        outcome.Kind = TRolloverOutcome::Failed;
        outcome.FailureMessage = e.Reason();
        outcome.Environmental = e.IsEnvironmental();
    } catch (const EQuellaryError &e) {
        progress.Finish();
        outcome.Kind = TRolloverOutcome::Failed;
        outcome.FailureMessage = e.Message();
    }
    return outcome;
}
