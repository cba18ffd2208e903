// Grades the demonstration students of a new database (init --demo N, 10,000 by default) in one
// grading run and prints students per second.
//
//   bench_grading [students] [runs]

#include "core/utDM.h"
#include "core/utDatabaseBuilder.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"
#include "main/utBatchGrade.h"
#include "scoring/utObjInfoClass.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int students = args.size() > 1 ? args.at(1).toInt() : 10000;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 3;
    QTextStream out(stdout);

    QTemporaryDir dir;
    TSchoolSetup setup;
    setup.SchoolName = QStringLiteral("示例学校");
    setup.SchoolType = QStringLiteral("04");
    setup.CurYear = 2025;
    setup.DemoStudents = students;
    QElapsedTimer timer;
    timer.start();
    TDatabaseBuilder::Create(dir.path(), setup);
    out << "init --demo " << students << ": " << timer.elapsed() << " ms" << Qt::endl;

    SetProgramFolder(dir.path());
    TConsoleDialogs quiet(true);
    SetUserDialogs(&quiet);
    TDM dm;
    dm.ADOConn.Open(DefaultDatabaseFile());
    dm.LoadSchoolYear();
    dm.UserID = 0;
    dm.ObjInfoList->Load();

    for (int run = 1; run <= runs; ++run) {
        timer.restart();
        const TGradeRunOutcome outcome = TGradeRun::Run(TGradeTarget::All);
        const qint64 ms = timer.elapsed();
        out << "run " << run << ": " << outcome.Students << " students in " << ms << " ms, "
            << (ms > 0 ? outcome.Students * 1000 / ms : 0) << " students/s"
            << (outcome.Kind == TGradeRunOutcome::Committed ? "" : " (NOT committed)") << Qt::endl;
    }
    SetUserDialogs(nullptr);
    return 0;
}
