// Grades the demonstration students of a new database (init --demo N, 10,000 by default) in one
// grading run and prints students per second; then does the same reads and writes directly on
// SQLite with prepared statements (the floor: student row, its values, delete and insert its
// results, update its total, one transaction) and prints the ratio of the two.
//
//   bench_grading [students] [runs] [--engine postgresql]
//
// With --engine postgresql the school is built in a new database on the server that the PG*
// variables name (run it under pg_virtualenv), and the floor is the same reads and writes as
// libpq prepared statements over the same connection kind.

#include "../support/TBenchSchool.h"
#include "core/utDM.h"
#include "core/utDatabaseBuilder.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"
#include "main/utBatchGrade.h"
#include "core/utObjInfoClass.h"

#include <QCoreApplication>
#include <QUuid>
#include <memory>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// The least a grading run must do, straight on SQLite: read each student and its values, replace
// its results with one row per value plus the total, update its total; one transaction.
Q_NEVER_INLINE qint64 FloorRun(const QString &file)
{
    // The handle opens the file read-write without SQLITE_OPEN_CREATE, so the file must already
    // exist. main calls this only after closing the program's own connection. Opening happens
    // before the timer starts, so connection setup is not counted.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    QElapsedTimer timer;
    timer.start();
    // BEGIN IMMEDIATE takes the write lock at once. The whole pass, including preparing and
    // reading, is then one transaction that ends at the COMMIT below.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // A length of -1 makes SQLite read each SQL text up to its terminating zero. The statement
    // handle is returned, and it is null if preparing fails.
    auto prepare = [db](const char *sql) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        return stmt;
    };
    sqlite3_stmt *ids = prepare("Select Stu_ID From Stu_Main");
    sqlite3_stmt *student = prepare("Select * From Stu_Main Where Stu_ID = ?");
    sqlite3_stmt *values = prepare("Select Object_ID, ObjectValue, ObjectType From STU_ObjectData Where Stu_ID = ? Order by ObjectType");
    sqlite3_stmt *erase = prepare("Delete From STU_ResultData Where Stu_ID = ?");
    sqlite3_stmt *insert = prepare("Insert Into STU_ResultData(STU_ID, Result_ID, ResultValue, ResultCode, ResultText, ObjectValue, ObjectType, AddValue, AddNum) Values(?,?,?,?,?,?,?,?,?)");
    sqlite3_stmt *total = prepare("Update Stu_Main Set TotalNum = ?, TotalCode = ?, TotalText = ?, AddNum = ? Where Stu_ID = ?");
    // Every ID is collected before any write, so the per-student updates of Stu_Main never run
    // while the ids statement is still stepping over that table.
    QVector<qint64> studentIDs;
    while (sqlite3_step(ids) == SQLITE_ROW)
        studentIDs.append(sqlite3_column_int64(ids, 0));
    for (const qint64 id : studentIDs) {
        sqlite3_bind_int64(student, 1, id);
        // The student row is stepped to its end and then dropped: the floor counts the read, not
        // any use of it.
        while (sqlite3_step(student) == SQLITE_ROW) {
        }
        // Resetting lets the same prepared statement run for the next ID, which is bound again
        // before the next step.
        sqlite3_reset(student);
        QVector<QPair<int, double>> rows;
        sqlite3_bind_int64(values, 1, id);
        // Only Object_ID and ObjectValue are kept. ObjectType only sets the order, because the
        // insert writes 1 for every row.
        while (sqlite3_step(values) == SQLITE_ROW)
            rows.append({sqlite3_column_int(values, 0), sqlite3_column_double(values, 1)});
        sqlite3_reset(values);
        sqlite3_bind_int64(erase, 1, id);
        sqlite3_step(erase);
        sqlite3_reset(erase);
        // One extra pair (99, 0) is added after the values, so a student with 8 values gets 9
        // inserted rows.
        rows.append({99, 0});
        for (const auto &row : rows) {
            sqlite3_bind_int64(insert, 1, id);
            sqlite3_bind_int(insert, 2, row.first);
            // Every result row gets the same fixed value, code and text, so the floor measures the
            // writes and not any computing of grades. SQLITE_STATIC is enough because string
            // literals live for the whole program.
            sqlite3_bind_double(insert, 3, 80);
            sqlite3_bind_text(insert, 4, "02", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, "良好", -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 6, row.second);
            sqlite3_bind_int(insert, 7, 1);
            sqlite3_bind_double(insert, 8, 0);
            sqlite3_bind_double(insert, 9, 0);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_bind_double(total, 1, 80);
        sqlite3_bind_text(total, 2, "02", -1, SQLITE_STATIC);
        sqlite3_bind_text(total, 3, "良好", -1, SQLITE_STATIC);
        sqlite3_bind_double(total, 4, 0);
        sqlite3_bind_int64(total, 5, id);
        sqlite3_step(total);
        sqlite3_reset(total);
    }
    // Elapsed time is taken after the commit, so the cost of writing the transaction is included.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const qint64 ms = timer.elapsed();
    // Each statement is finalized before the close: sqlite3_close returns SQLITE_BUSY and keeps
    // the connection open while any prepared statement remains.
    for (sqlite3_stmt *stmt : {ids, student, values, erase, insert, total})
        sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ms;
}

// The same floor on the server, as libpq prepared statements with text parameters.
Q_NEVER_INLINE qint64 ServerFloorRun(const QByteArray &database)
{
    // The connection string names only the database. Host, user and the rest come from the PG*
    // environment variables, which libpq reads itself. Connecting happens before the timer starts.
    PGconn *conn = PQconnectdb(QByteArray("dbname=" + database).constData());
    auto exec = [conn](const char *sql) { PQclear(PQexec(conn, sql)); };
    int prepared = 0;
    // The counter gives each statement its own name (floor1, floor2, …), because a prepared
    // statement's name must be unique within the session.
    auto prepare = [conn, &prepared](const char *sql) {
        const QByteArray name = "floor" + QByteArray::number(++prepared);
        PQclear(PQprepare(conn, name.constData(), sql, 0, nullptr));
        return name;
    };
    // Null types, lengths and formats send every parameter as text, and the final 0 asks for text
    // results. The vector holds only pointers, so the strings must outlive the call. Each caller
    // must PQclear the returned result.
    auto run = [conn](const QByteArray &name, std::initializer_list<const char *> values) {
        const QVector<const char *> params(values);
        return PQexecPrepared(conn, name.constData(), params.size(), params.constData(), nullptr, nullptr, 0);
    };
    QElapsedTimer timer;
    timer.start();
    // BEGIN comes before the prepares, so preparing falls inside both the transaction and the
    // timed span, as it does in FloorRun.
    exec("BEGIN");
    const QByteArray ids = prepare("Select Stu_ID From Stu_Main");
    const QByteArray student = prepare("Select * From Stu_Main Where Stu_ID = $1");
    const QByteArray values = prepare("Select Object_ID, ObjectValue, ObjectType From STU_ObjectData Where Stu_ID = $1 Order by ObjectType");
    const QByteArray erase = prepare("Delete From STU_ResultData Where Stu_ID = $1");
    const QByteArray insert = prepare("Insert Into STU_ResultData(STU_ID, Result_ID, ResultValue, ResultCode, ResultText, ObjectValue, ObjectType, AddValue, AddNum) "
                                      "Values($1,$2,$3,$4,$5,$6,$7,$8,$9)");
    const QByteArray total = prepare("Update Stu_Main Set TotalNum = $1, TotalCode = $2, TotalText = $3, AddNum = $4 Where Stu_ID = $5");
    // IDs stay in the text form PQgetvalue gives and are sent back unchanged. They are copied
    // because PQclear frees the memory of the result.
    QVector<QByteArray> studentIDs;
    PGresult *idRows = run(ids, {});
    for (int row = 0; row < PQntuples(idRows); ++row)
        studentIDs.append(PQgetvalue(idRows, row, 0));
    PQclear(idRows);
    for (const QByteArray &id : studentIDs) {
        PQclear(run(student, {id.constData()}));
        QVector<QPair<QByteArray, QByteArray>> rows;
        PGresult *valueRows = run(values, {id.constData()});
        for (int row = 0; row < PQntuples(valueRows); ++row)
            rows.append(qMakePair(QByteArray(PQgetvalue(valueRows, row, 0)), QByteArray(PQgetvalue(valueRows, row, 1))));
        PQclear(valueRows);
        PQclear(run(erase, {id.constData()}));
        rows.append(qMakePair(QByteArray("99"), QByteArray("0")));
        for (const auto &row : rows)
            PQclear(run(insert, {id.constData(), row.first.constData(), "80", "02", "良好", row.second.isEmpty() ? nullptr : row.second.constData(), "1", "0", "0"}));
        PQclear(run(total, {"80", "02", "良好", "0", id.constData()}));
    }
    exec("COMMIT");
    const qint64 ms = timer.elapsed();
    PQfinish(conn);
    return ms;
}

// A new empty database on the server of the PG* variables, dropped when the benchmark ends.
class TBenchServerDatabase {
public:
    // QUuid::Id128 gives 32 hex digits without braces or dashes. The name is bench_ followed by
    // the first 12 of them, an identifier that needs no quoting.
    TBenchServerDatabase() : Name("bench_" + QUuid::createUuid().toString(QUuid::Id128).left(12).toLatin1())
    {
        // Copying from template0 lets the encoding and the C collation be chosen regardless of
        // template1's settings.
        Maintenance("CREATE DATABASE " + Name + " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'");
        Address.Name = QString::fromLatin1(Name);
    }
    // IF EXISTS keeps the drop quiet if the create failed. WITH (FORCE) ends any connections still
    // open to the database.
    ~TBenchServerDatabase() { Maintenance("DROP DATABASE IF EXISTS " + Name + " WITH (FORCE)"); }
    const QByteArray Name;
    TServerAddress Address;

private:
    // Creating and dropping go through a separate connection to the postgres database, because a
    // database cannot be dropped while connected to it.
    static void Maintenance(const QByteArray &sql)
    {
        PGconn *conn = PQconnectdb("dbname=postgres");
        PQclear(PQexec(conn, sql.constData()));
        PQfinish(conn);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // indexOf returns -1 when the option is absent. Index 0 is the program name, so only a result
    // above 0 counts.
    const int engine = args.indexOf(QStringLiteral("--engine"));
    const bool onServer = engine > 0 && args.value(engine + 1) == QStringLiteral("postgresql");
    if (engine > 0)
        args.erase(args.begin() + engine, args.begin() + qMin(engine + 2, int(args.size())));
    const int students = args.size() > 1 ? args.at(1).toInt() : 10000;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 3;
    QTextStream out(stdout);

    // The server database is declared before the school. The school is therefore destroyed first,
    // and the drop in the destructor runs after it.
    std::unique_ptr<TBenchServerDatabase> server;
    if (onServer)
        server = std::make_unique<TBenchServerDatabase>();
    QElapsedTimer timer;
    timer.start();
    TBenchSchool school(students, QStringLiteral("示例学校"), server ? &server->Address : nullptr);
    out << "init --demo " << students << " and login: " << timer.elapsed() << " ms" << Qt::endl;
    TDM &dm = school.Dm;

    // -1 means no run yet, so the first run sets best. With zero runs it stays -1 and the printed
    // ratio is 0.
    qint64 best = -1;
    for (int run = 1; run <= runs; ++run) {
        timer.restart();
        const TGradeRunOutcome outcome = TGradeRun::Run(dm, TGradeTarget::All);
        const qint64 ms = timer.elapsed();
        best = best < 0 ? ms : qMin(best, ms);
        // Integer arithmetic: 10,000 students in 2,500 ms prints 4000 students/s.
        out << "run " << run << ": " << outcome.Students << " students in " << ms << " ms, "
            << (ms > 0 ? outcome.Students * 1000 / ms : 0) << " students/s"
            << (outcome.Kind == TGradeRunOutcome::Committed ? "" : " (NOT committed)") << Qt::endl;
    }
    // The program's connection is closed so the floor runs have no other connection open to the
    // same database.
    dm.ADOConn.Close();

    qint64 floor = -1;
    for (int run = 1; run <= runs; ++run) {
        const qint64 ms = server ? ServerFloorRun(server->Name) : FloorRun(DefaultDatabaseFile());
        floor = floor < 0 ? ms : qMin(floor, ms);
        out << "floor " << run << ": " << ms << " ms" << Qt::endl;
    }
    // The ratio is program over floor; for example, 1200 ms over 400 ms prints 3.00. It prints 0
    // when floor is 0 or -1.
    out << "program " << best << " ms, floor " << floor << " ms, ratio "
        << QString::number(floor > 0 ? double(best) / double(floor) : 0, 'f', 2) << Qt::endl;
    return 0;
}
