// The school-year rollover of the demonstration students of a new database (init --demo N,
// 10,000 by default), all scored first by a grading run; prints the time of the backup copy and of
// the rollover itself (checks, the copy into history, the grade moves, classes, rights, the year).
//
//   bench_rollover [students]

#include "../support/TBenchSchool.h"
#include "core/utDM.h"
#include "core/utDatabaseBuilder.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"
#include "main/utBatchGrade.h"
#include "core/utObjInfoClass.h"
#include "students/utStuToHISCore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int students = args.size() > 1 ? args.at(1).toInt() : 10000;
    QTextStream out(stdout);

    TBenchSchool school(students);
    TDM &dm = school.Dm;
    QElapsedTimer timer;
    timer.start();
    const TGradeRunOutcome graded = TGradeRun::Run(dm, TGradeTarget::All);
    out << "grading run: " << graded.Students << " students in " << timer.elapsed() << " ms" << Qt::endl;

    // Each log line is stamped with the time since the run began.
    TNullProgress progress;
    QStringList stamped;
    timer.restart();
    const TRolloverOutcome outcome = TStuToHIS::Run(dm, progress, [&](const QString &line) {
        stamped.append(QStringLiteral("%1 ms  %2").arg(timer.elapsed(), 6).arg(line));
    });
    const qint64 total = timer.elapsed();
    for (const QString &line : stamped)
        out << line << Qt::endl;
    out << "rollover of " << outcome.Students << " students: " << total << " ms"
        << (outcome.Kind == TRolloverOutcome::Committed ? "" : " (NOT committed)") << Qt::endl;
    return outcome.Kind == TRolloverOutcome::Committed ? 0 : 1;
}
