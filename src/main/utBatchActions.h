#pragma once
// The batch entries of the main window: the four grading runs, told apart by their tag, the
// deletion of the selected students and the deletion of everything under a node of the grade
// tree. Each asks its question first (a separate call, so that the window can enter its long-run
// state between the question and the run), then runs in one transaction on the session's
// connection, reports its progress through Progress() and tells the user what failed. They work
// on the current year and on the students the user holds class rights on; the caller has checked
// the function right ("utStuGrade", "utStuDel").

#include "core/utPubClass.h"
#include "main/utBatchGrade.h"

#include <QString>
#include <QVector>

class TDM;

// The tags of the grading entries.
enum TGradeTag {
    gtNode = 1,        // "对选中年级、班级评分": every row of the student list
    gtSelected = 2,    // "对选中的学生评分": the selected rows
    gtSchool = 3,      // "对所有学生进行评分"
    gtNotScored = 4    // "对未评分学生进行评分"
};

struct TDeleteOutcome {
    bool Committed = false;
    int Deleted = 0;          // students deleted
    QString BackupFile;       // the backup taken before the school was deleted, when one was written
    QString FailureMessage;   // what failed, when the deletion was rolled back
    bool Environmental = false;   // the database was locked, full, read-only or unreadable
};

class TBatchActions {
public:
    // The question of a grading entry; tag 2 asks nothing. True when the run may go on.
    static bool ConfirmGradeRun(int tag);
    // The grading run of an entry: tags 1 and 2 grade the given students in the given order
    // (nothing happens and nothing is shown without any), 3 every student the user may see,
    // 4 those of them not scored yet.
    static TGradeRunOutcome GradeRun(TDM &session, int tag, const QVector<int> &ids);

    // "是否确定删除学生 <name> ?" for one student, "是否确定删除选中学生?" for several. False
    // when nothing is selected or the answer is not Yes.
    static bool ConfirmDeleteStudents(int selected, const QString &firstName);
    // Deletes the students (their values and results too) that the user may see, in one
    // transaction; "删除学生时发生异常。" when it fails. History is not touched.
    static TDeleteOutcome DeleteStudents(TDM &session, const QVector<int> &ids);

    // The warning of the node's level followed by "是否确定删除该条目?". True on Yes.
    static bool ConfirmDeleteNode(const TTreeNode &node);
    // Deletes every student under the node that the user may see, in one transaction; for the
    // school the named backup "删除学校前备份" is taken first. "删除条目时发生异常。" when it fails.
    static TDeleteOutcome DeleteUnderNode(TDM &session, const TTreeNode &node);
};
