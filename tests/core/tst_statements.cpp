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
QSet<QString> StatementsOf(TDM &session, const std::function<void()> &work)
{
    QStringList recorded;
    session.ADOConn.SetStatementRecorder(&recorded);
    work();
    session.ADOConn.SetStatementRecorder(nullptr);
    return QSet<QString>(recorded.cbegin(), recorded.cend());
}

QVector<int> StudentIDs(TDM &session, int count)
{
    QVector<int> ids;
    const TDataSet rows = session.Open(QStringLiteral("Select Stu_ID From Stu_Main Order by Stu_ID"));
    for (int row = 0; row < rows.RecordCount() && ids.size() < count; ++row)
        ids.append(rows.Value(row, 0).toInt());
    return ids;
}

// Loads, saves, checks and scores each student as the editor does.
void EditEach(TDM &session, const QVector<int> &ids)
{
    TTransaction transaction(session.ADOConn);
    for (int id : ids) {
        TStuInfo student(session, id);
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
        SaveExistingStudent(session, edit);
        QString errors;
        TStuInfo saved(session, id);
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
        TGradeRun::Run(FHome->Dm, TGradeTarget::All);
    }
    void cleanupTestCase() { FHome.reset(); }

    void gradingRunStatementsDoNotGrowWithStudents()
    {
        const QSet<QString> few = StatementsOf(FHome->Dm, [this] { TGradeRun::Run(FHome->Dm, TGradeTarget::List, StudentIDs(FHome->Dm, 3)); });
        const QSet<QString> many = StatementsOf(FHome->Dm, [this] { TGradeRun::Run(FHome->Dm, TGradeTarget::List, StudentIDs(FHome->Dm, 60)); });
        QCOMPARE(many, few);
        QVERIFY2(few.size() < 20, qPrintable(QStringList(few.cbegin(), few.cend()).join(QLatin1Char('\n'))));
        // Another list of students is the same statement with another bound value.
        const QSet<QString> other = StatementsOf(FHome->Dm, [this] { TGradeRun::Run(FHome->Dm, TGradeTarget::List, StudentIDs(FHome->Dm, 7).mid(4)); });
        QCOMPARE(other, few);
    }

    void editorStatementsDoNotGrowWithStudents()
    {
        EditEach(FHome->Dm, StudentIDs(FHome->Dm, 60));
        const QSet<QString> few = StatementsOf(FHome->Dm, [this] { EditEach(FHome->Dm, StudentIDs(FHome->Dm, 2)); });
        const QSet<QString> many = StatementsOf(FHome->Dm, [this] { EditEach(FHome->Dm, StudentIDs(FHome->Dm, 40)); });
        QCOMPARE(many, few);
    }

private:
    std::unique_ptr<TTestHome> FHome;
};

QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
