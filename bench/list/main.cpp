// Fills the main window's student list for the school (the root node, every column) from a new
// database with demonstration students (init --demo N, 10,000 by default, graded first so that
// every column has a value), offscreen, and prints the time of each part: the statement and the
// rows, the model and the first paint of the list; then a sort by name and by total.
//
//   bench_list [students] [runs] [--grab FILE]
//
// With --grab the whole window (a class selected, as after the login) is saved as a picture.

#include "../support/TBenchSchool.h"
#include "core/utDM.h"
#include "core/utDatabaseBuilder.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"
#include "main/ui/utMain.h"
#include "main/ui/utStudentListModel.h"
#include "main/utBatchGrade.h"
#include "core/utObjInfoClass.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>
#include <QTreeWidget>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    QString grabFile;
    const int grabAt = args.indexOf(QStringLiteral("--grab"));
    if (grabAt > 0 && grabAt + 1 < args.size()) {
        grabFile = args.at(grabAt + 1);
        args.remove(grabAt, 2);
    }
    const int students = args.size() > 1 ? args.at(1).toInt() : 10000;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 3;
    QTextStream out(stdout);

    TBenchSchool school(students);
    TDM &dm = school.Dm;
    TGradeRun::Run(dm, TGradeTarget::All);

    TfmMain window(dm);
    window.show();
    QApplication::processEvents();
    if (!grabFile.isEmpty()) {
        window.grab().save(grabFile);
        out << "window saved to " << grabFile << Qt::endl;
    }

    QTreeWidgetItem *root = window.ClassTree()->topLevelItem(0);
    QElapsedTimer timer;
    qint64 best = -1;
    for (int run = 1; run <= runs; ++run) {
        // Away from the root and back, so that every run fills the whole list.
        window.ClassTree()->setCurrentItem(root->child(0));
        QApplication::processEvents();
        timer.start();
        const QVector<TStudentRow> rows = TStuPub::StudentRows(dm, TTreeNode::School(), -1, dm.ViewYear);
        const qint64 read = timer.elapsed();
        timer.restart();
        window.ClassTree()->setCurrentItem(root);   // the tree click: list, count line, first row, details
        const qint64 filled = timer.elapsed();
        window.StudentList()->viewport()->grab();  // the first paint of the list
        const qint64 painted = timer.elapsed();
        best = best < 0 ? painted : qMin(best, painted);
        out << "run " << run << ": " << window.StudentList()->model()->rowCount() << " rows; tree click " << filled
            << " ms (of which statement and rows about " << read << " ms), first paint " << painted - filled << " ms"
            << Qt::endl;
        Q_UNUSED(rows);
    }

    timer.start();
    window.StudentList()->sortByColumn(TStudentListModel::Col_StuName, Qt::AscendingOrder);
    const qint64 byName = timer.elapsed();
    timer.start();
    window.StudentList()->sortByColumn(TStudentListModel::Col_TotalNum, Qt::DescendingOrder);
    const qint64 byTotal = timer.elapsed();
    out << "sort by name " << byName << " ms, by total " << byTotal << " ms" << Qt::endl;
    out << "best tree click to painted list: " << best << " ms" << Qt::endl;

    window.close();
    return 0;
}
