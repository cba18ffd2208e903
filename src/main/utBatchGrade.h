#pragma once
// Grading runs over many students: one transaction; every student is checked first and nothing
// is stored when any student fails its check.

#include <QString>
#include <QVector>

#include <functional>

class TDM;

enum class TGradeTarget {
    List,        // the given student IDs (the rows of the list, or the selected rows)
    All,         // every student the user may see
    NotScored    // every such student not scored yet
};

struct TGradeRunOutcome {
    enum TKind { Empty, Committed, CheckFailed, Failed };
    TKind Kind = Empty;
    int Students = 0;        // students the run took
    QString ErrorText;       // the collected check lines
    QString FailedStuNo;     // the student being processed when a statement failed because of
                             // that student's data; empty when the cause lies elsewhere
    QString FailureMessage;  // what failed, in the user's words
    bool Environmental = false;   // the database or the machine failed (locked, full, read-only)
};

class TDataSet;
class TStuInfo;

class TGradeRun {
public:
    // Runs the grading run of the session's current year with its user's class rights, in one
    // transaction that also reads the list (a second run started meanwhile waits and then sees
    // this one's results). Reports through the installed dialogs: the error list
    // "自动计算学生得分过程未完成！" when checks failed, "自动计算学生得分完成。" on success,
    // "自动计算学生得分失败。学籍号：..." with the reason when a statement failed. A List run over no
    // IDs does nothing and shows nothing; IDs listed twice are graded once.
    static TGradeRunOutcome Run(TDM &session, TGradeTarget target, const QVector<int> &ids = {});

    // The run itself, for every kind of grading: inside one transaction reads the students
    // (columns Stu_ID and StuNO, read by name), checks each and scores the ones that pass with
    // grade, stores all or nothing, and reports as Run does.
    static TGradeRunOutcome RunOver(TDM &session, const std::function<TDataSet()> &students,
                                    const std::function<void(TStuInfo &)> &grade);
};
