// Builds the report package for the demonstration students of a new database (init --demo N,
// 10,000 by default), all of them scored and every class's environment records made, and prints
// how long the five workbooks take and how long the archive.
//
//   bench_report [students] [runs]

// The records every class needs, as the tests make them.
#include "../../tests/support/TEnvirRecords.h"

#include "../support/TBenchSchool.h"
#include "core/utDM.h"
#include "core/utDatabaseBuilder.h"
#include "core/utSQLDB.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"
#include "report/utReportPackage.h"
#include "core/utObjInfoClass.h"
#include "students/utStuInfoClass.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int students = args.size() > 1 ? args.at(1).toInt() : 10000;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 3;
    QTextStream out(stdout);

    TBenchSchool school(students, QStringLiteral("4401234567"));
    TDM &dm = school.Dm;
    dm.PlatformSecret = QStringLiteral("Bench-Secret");
    // Scored as a grading run leaves them; the package reads only the totals' presence.
    dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 80, TotalCode = '02', TotalText = '良好'"));
    RecordEveryEnvirItem(dm, dm.CurYear);
    if (CheckPackagePreconditions(dm).Kind != TPackageCheck::Ok) {
        out << "the preconditions are not met" << Qt::endl;
        return 1;
    }

    const TPackageFiles files = TPackageFiles::OfSchool(dm);
    QDir().mkpath(files.Folder);
    qint64 bestWorkbooks = -1, bestArchive = -1;
    for (int run = 1; run <= runs; ++run) {
        TNullProgress progress;
        QElapsedTimer timer;
        timer.start();
        WriteReportWorkbooks(dm, files, progress);
        const qint64 workbooks = timer.restart();
        qint64 bytes = 0;
        for (const QString &file : files.Workbooks())
            bytes += QFileInfo(file).size();
        WritePackageArchive(files.Workbooks(), files.PackagePath(), dm.PlatformSecret);
        const qint64 archive = timer.elapsed();
        bestWorkbooks = bestWorkbooks < 0 ? workbooks : qMin(bestWorkbooks, workbooks);
        bestArchive = bestArchive < 0 ? archive : qMin(bestArchive, archive);
        out << "run " << run << ": workbooks " << workbooks << " ms (" << bytes / 1024 << " KB), archive " << archive
            << " ms (" << QFileInfo(files.PackagePath()).size() / 1024 << " KB), package " << workbooks + archive << " ms"
            << Qt::endl;
    }
    // The share of the results workbook that is loading the students (TStuInfo, three
    // statements each).
    {
        QElapsedTimer timer;
        timer.start();
        const TDataSet ids = dm.Open(QStringLiteral("Select Stu_ID From Stu_Main Where TotalNum <> -1 "));
        int values = 0;
        for (int row = 0; row < ids.RecordCount(); ++row)
            values += TStuInfo(dm, ids.Value(row, 0).toInt()).Values.size();
        out << "loading the " << ids.RecordCount() << " students (" << values << " values): " << timer.elapsed() << " ms" << Qt::endl;
    }
    out << "best: workbooks " << bestWorkbooks << " ms, archive " << bestArchive << " ms, package "
        << bestWorkbooks + bestArchive << " ms for " << students << " students" << Qt::endl;
    return 0;
}
