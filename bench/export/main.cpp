// Exports the demonstration students of a new database (init --demo N, 10,000 by default,
// scored first) in the middle-school template, and half of them, printing the time of gathering
// and writing: the export must grow with the students, not with their square.
//
//   bench_export [students]

#include "../support/TBenchSchool.h"
#include "core/utDM.h"
#include "core/utDatabaseBuilder.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"
#include "main/utBatchGrade.h"
#include "output/utExport.h"
#include "core/utObjInfoClass.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

namespace {
void Measure(TDM &dm, const TExportSelection &selection, const QString &path, QTextStream &out)
{
    QElapsedTimer timer;
    timer.start();
    const QVector<QVariantList> rows = TExport::Gather(dm, etMiddle, selection);
    const qint64 gathered = timer.elapsed();
    TExport::Write(rows, etMiddle, path);
    out << rows.size() << " students: gather " << gathered << " ms, write " << timer.elapsed() - gathered << " ms, total "
        << timer.elapsed() << " ms" << Qt::endl;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int students = args.size() > 1 ? args.at(1).toInt() : 10000;
    QTextStream out(stdout);

    TBenchSchool school(students);
    TDM &dm = school.Dm;
    const QTemporaryDir &dir = school.Dir;
    TGradeRun::Run(dm, TGradeTarget::All);

    Measure(dm, TExportSelection(), dir.filePath(QStringLiteral("all.xls")), out);
    TExportSelection half;
    half.Kind = TExportSelection::List;
    const TDataSet rows = dm.Open(QStringLiteral("Select Stu_ID From Stu_Main"));
    for (int row = 0; row < rows.RecordCount() / 2; ++row)
        half.Ids.append(rows.Value(row, 0).toInt());
    Measure(dm, half, dir.filePath(QStringLiteral("half.xls")), out);
    return 0;
}
