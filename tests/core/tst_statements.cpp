// The statements the program prepares, recorded as it runs: a run over many students prepares the
// same few statements as a run over a few (every value bound, none written into the text), so
// the statement cache serves the whole run.

#include "core/utDM.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"
#include "main/utBatchGrade.h"
#include "students/utStuIdentity.h"
#include "students/utStuInfoClass.h"
#include "support/TTestHome.h"

#include <QtTest>

#include <memory>

namespace {

// The distinct statements the work prepares.
QSet<QString> StatementsOf(const std::function<void()> &work)
{
    QStringList recorded;
    DM->ADOConn.SetStatementRecorder(&recorded);
    work();
    DM->ADOConn.SetStatementRecorder(nullptr);
    return QSet<QString>(recorded.cbegin(), recorded.cend());
}

QVector<int> StudentIDs(int count)
{
    QVector<int> ids;
    const TDataSet rows = OpenQuery(QStringLiteral("Select Stu_ID From Stu_Main Order by Stu_ID"));
    for (int row = 0; row < rows.RecordCount() && ids.size() < count; ++row)
        ids.append(rows.Value(row, 0).toInt());
    return ids;
}

// Loads, saves, checks and scores each student as the editor does.
void EditEach(const QVector<int> &ids)
{
    TTransaction transaction(DM->ADOConn);
    for (int id : ids) {
        TStuInfo student(id);
        TStudentEdit edit;
        edit.Stu_ID = id;
        edit.Fields.StuName = student.StuName;
        edit.Fields.StuNo = student.StuNo;
        edit.Fields.Class_ID = student.Class_ID;
        edit.Fields.Sex = student.Sex;
        edit.Fields.Nation = student.Nation;
        edit.Fields.Birthday = student.Birthday;
        for (const TObjectRec &value : student.Values)
            edit.Values.append({value.Object_ID, value.ObjectType, value.ObjectValue});
        SaveExistingStudent(edit);
        QString errors;
        TStuInfo saved(id);
        QVERIFY2(saved.CheckForGrading(errors), qPrintable(errors));
        saved.GradeAndSave();
    }
    transaction.Commit();
}

} // namespace

class TestStatements : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        FHome = std::make_unique<TTestHome>(60);
        // The standard's tables are read once and kept: read them all before recording.
        TGradeRun::Run(*DM, TGradeTarget::All);
    }
    void cleanupTestCase() { FHome.reset(); }

    void gradingRunStatementsDoNotGrowWithStudents()
    {
        const QSet<QString> few = StatementsOf([] { TGradeRun::Run(*DM, TGradeTarget::List, StudentIDs(3)); });
        const QSet<QString> many = StatementsOf([] { TGradeRun::Run(*DM, TGradeTarget::List, StudentIDs(60)); });
        QCOMPARE(many, few);
        QVERIFY2(few.size() < 20, qPrintable(QStringList(few.cbegin(), few.cend()).join(QLatin1Char('\n'))));
        // Another list of students is the same statement with another bound value.
        const QSet<QString> other = StatementsOf([] { TGradeRun::Run(*DM, TGradeTarget::List, StudentIDs(7).mid(4)); });
        QCOMPARE(other, few);
    }

    void editorStatementsDoNotGrowWithStudents()
    {
        EditEach(StudentIDs(60));
        const QSet<QString> few = StatementsOf([] { EditEach(StudentIDs(2)); });
        const QSet<QString> many = StatementsOf([] { EditEach(StudentIDs(40)); });
        QCOMPARE(many, few);
    }

private:
    std::unique_ptr<TTestHome> FHome;
};

QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
