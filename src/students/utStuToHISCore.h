#pragma once
// The school-year rollover: after a backup copy and three checks, the current year's students with
// their values and results are copied into the history tables under the current year; students of
// a stage-final grade leave the current year, all others move up one grade with their class; the
// classes move up with them (granted to the administrator), the teachers' function rights are
// copied to the new year, and the current year advances by one. All of it in one transaction.

#include <QString>
#include <QStringList>

#include <functional>

class TDM;
class TProgress;

inline const QString RolloverQuestion = QStringLiteral("是否确定要对全部学生执行升级？");
inline const QString RolloverFailedMessage = QStringLiteral("学生升级失败！");
// What the main window shows before it ends the program after a rollover.
inline const QString RolloverDoneMessage = QStringLiteral("学生升级完成！\r确定后，软件将自动关闭，请重新登录。");

struct TRolloverOutcome {
    enum TKind {
        Committed,   // the year moved
        Refused,     // the backup or a check refused (logged); nothing changed
        Failed       // a statement failed; everything rolled back
    };
    TKind Kind = Refused;
    int Students = 0;           // students of the closed year
    QString BackupFile;         // the copy taken before the run
    QString FailureMessage;     // what failed, for Failed
    bool Environmental = false; // Failed because the database was locked, full, read-only or unreadable
    QStringList Log;            // every log line, an empty entry for an empty line
};

class TStuToHIS {
public:
    // Runs the rollover of the session's current year. Every log line goes to log as it is
    // written (the window's memo, the command line's output) and into the outcome; progress
    // counts the students of the two per-student steps. On success the session's CurYear is the
    // new year.
    static TRolloverOutcome Run(TDM &session, TProgress &progress,
                                const std::function<void(const QString &)> &log = {});
};
