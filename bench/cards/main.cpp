// Writes the registration cards of the demonstration students of a new database (init --demo N,
// 1,000 by default, scored first) into one PDF file, one card a page, and prints the time.
//
//   bench_cards [students]

#include "../support/TBenchSchool.h"
#include "core/utDM.h"
#include "core/utDatabaseBuilder.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"
#include "main/utBatchGrade.h"
#include "output/utCardPrint.h"
#include "core/utObjInfoClass.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int students = args.size() > 1 ? args.at(1).toInt() : 1000;
    QTextStream out(stdout);

    TBenchSchool school(students);
    TDM &dm = school.Dm;
    const QTemporaryDir &dir = school.Dir;
    TGradeRun::Run(dm, TGradeTarget::All);

    QVector<int> ids;
    const TDataSet rows = dm.Open(QStringLiteral("Select Stu_ID From Stu_Main Order by Class_ID, StuNo"));
    for (int row = 0; row < rows.RecordCount(); ++row)
        ids.append(rows.Value(row, 0).toInt());
    QElapsedTimer timer;
    timer.start();
    const QVector<TCardPage> cards = TCardRun::CardsOf(dm, ids);
    const qint64 gathered = timer.elapsed();
    const QString pdf = dir.filePath(QStringLiteral("cards.pdf"));
    TCardRun::WritePdf(dm, pdf, cards);
    const qint64 ms = timer.elapsed();
    out << cards.size() << " cards: " << ms << " ms (" << gathered << " ms choosing layouts), "
        << (ms > 0 ? cards.size() * 1000 / ms : 0) << " cards/s, " << QFileInfo(pdf).size() / 1024 << " KiB" << Qt::endl;
    return 0;
}
