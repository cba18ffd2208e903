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

// A read of one of the standard's scoring tables: its table and item column are names, which
// no placeholder can stand for, so there is one statement per table and item.
bool ReadsScoringTable(const QString &statement)
{
    return statement.startsWith(QLatin1String("Select GradeNum, GradeText, "));
}

// A read of the standard's tables: the scoring tables, the height-weight bands, the bonus steps.
bool ReadsStandardTable(const QString &statement)
{
    return ReadsScoringTable(statement) || statement.contains(QLatin1String("From Sys_HeftGrade"), Qt::CaseInsensitive)
           || statement.contains(QLatin1String("From Sys_AddNum"), Qt::CaseInsensitive);
}

// The distinct statements a run prepares. The standard's tables are read once and kept while no
// one writes to the database; on a server any commit anywhere counts as a write, so there each
// run reads anew those its students need: those reads are left out of the set, and a scoring
// table read twice within the run is noted.
struct TRunStatements {
    QSet<QString> Distinct;
    bool ScoringTableReadTwice = false;
};

TRunStatements StatementsOf(TDM &session, const std::function<void()> &work)
{
    QStringList recorded;
    session.ADOConn.SetStatementRecorder(&recorded);
    work();
    session.ADOConn.SetStatementRecorder(nullptr);
    TRunStatements run;
    QSet<QString> tableReads;
    for (const QString &statement : recorded) {
        if (session.ADOConn.Engine() == TEngine::PostgreSQL && ReadsStandardTable(statement)) {
            run.ScoringTableReadTwice |= ReadsScoringTable(statement) && tableReads.contains(statement);
            tableReads.insert(statement);
        } else {
            run.Distinct.insert(statement);
        }
    }
    return run;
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
        const TRunStatements few = StatementsOf(FHome->Dm, [this] { TGradeRun::Run(FHome->Dm, TGradeTarget::List, StudentIDs(FHome->Dm, 3)); });
        const TRunStatements many = StatementsOf(FHome->Dm, [this] { TGradeRun::Run(FHome->Dm, TGradeTarget::List, StudentIDs(FHome->Dm, 60)); });
        QCOMPARE(many.Distinct, few.Distinct);
        QVERIFY(!many.ScoringTableReadTwice);
        QVERIFY2(few.Distinct.size() < 20, qPrintable(QStringList(few.Distinct.cbegin(), few.Distinct.cend()).join(QLatin1Char('\n'))));
        // Another list of students is the same statement with another bound value.
        const TRunStatements other = StatementsOf(FHome->Dm, [this] { TGradeRun::Run(FHome->Dm, TGradeTarget::List, StudentIDs(FHome->Dm, 7).mid(4)); });
        QCOMPARE(other.Distinct, few.Distinct);
    }

    void editorStatementsDoNotGrowWithStudents()
    {
        EditEach(FHome->Dm, StudentIDs(FHome->Dm, 60));
        const TRunStatements few = StatementsOf(FHome->Dm, [this] { EditEach(FHome->Dm, StudentIDs(FHome->Dm, 2)); });
        const TRunStatements many = StatementsOf(FHome->Dm, [this] { EditEach(FHome->Dm, StudentIDs(FHome->Dm, 40)); });
        QCOMPARE(many.Distinct, few.Distinct);
        QVERIFY(!many.ScoringTableReadTwice);
    }

private:
    std::unique_ptr<TTestHome> FHome;
};

QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
