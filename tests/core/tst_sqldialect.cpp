// The differences between the engines: statements turned into the server's form, the schema in
// the server's types, and the same statements run on a SQLite file and on a PostgreSQL server
// giving the same rows (text compared without regard to case, Val and Str, bound ID lists,
// dates, Limit, counters, named parameters in any case).

#include "support/TTestServer.h"
#include "core/utDBConnection.h"
#include "core/utErrors.h"
#include "core/utPgConnection.h"
#include "core/utSQLDB.h"
#include "core/utSqlDialect.h"
#include "core/utTransaction.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <memory>

namespace {
// The schema in SQLite form. The file runs it as written, while the server gets it only after
// SchemaToServer rewrites the types, so each column type used here must be one that schemaTypes
// covers. The NOCASE collations are what make the later comparisons ignore case.
const char *const kTables =
    "CREATE TABLE T (ID INTEGER PRIMARY KEY, Name TEXT COLLATE NOCASE, Class_ID INTEGER,"
    " GroupNo TEXT COLLATE NOCASE, Born DATETIME TEXT, Score REAL, Raw TEXT);"
    "CREATE TABLE P (ParamName TEXT COLLATE NOCASE, ParamValue TEXT COLLATE NOCASE);";

// Both engines get these inserts verbatim. Several expected results come from them: the sum of
// Class_ID is 11+11+12+12=46, and the largest ID is 4, so the next one is 5. 'wang' and 'WANG'
// fall into one group of two. Row 3 holds the NULLs, and ParamValue keeps its leading space, so
// Str results read ' 1000'.
const char *const kRows =
    "INSERT INTO T VALUES (1, '张三', 11, '01', '2015-03-04 00:00:00', 88.5, ' 12abc');"
    "INSERT INTO T VALUES (2, 'Li Si', 11, '02', '2015-07-08 00:00:00', 61, '3.5');"
    "INSERT INTO T VALUES (3, 'wang', 12, '01', NULL, NULL, NULL);"
    "INSERT INTO T VALUES (4, 'WANG', 12, '0901', '2014-12-31 00:00:00', 92, '-7');"
    "INSERT INTO P VALUES ('MAXID', ' 1000');";

// A value as text with its kind, so that rows of both engines compare exactly.
QString Shown(const QVariant &value)
{
    // An invalid QVariant and a typed null both print as "null", so the two engines may report a
    // missing value either way.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    // Int and LongLong share one label, so an engine that returns a 64-bit integer and one that
    // returns an int with the same value give the same line.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QStringLiteral("int:") + value.toString();
    case QMetaType::Double:
        // With 'g' and 15 significant digits, trailing zeros drop: 61.0 prints as "real:61" and
        // 88.5 as "real:88.5", which is the form the expected lists use.
        return QStringLiteral("real:") + QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDateTime:
        // Qt::ISODate adds a zone suffix only for UTC or offset times. The expected
        // "2015-03-04T00:00:00" with no suffix therefore needs both engines to return dates
        // without a zone.
        return QStringLiteral("date:") + value.toDateTime().toString(Qt::ISODate);
    default:
        // Any other type, including a date returned as a string, falls into "text:", so a date
        // that is not typed as one fails the date rows.
        return QStringLiteral("text:") + value.toString();
    }
}

// One line per record, with the values joined by '|', for example
// "text:…|date:2016-02-29T00:00:00|real:77.25|text:0102".
QStringList Shown(const TDataSet &rows)
{
    QStringList lines;
    for (int row = 0; row < rows.RecordCount(); ++row) {
        QStringList values;
        for (int column = 0; column < rows.FieldCount(); ++column)
            values.append(Shown(rows.Value(row, column)));
        lines.append(values.join(QLatin1Char('|')));
    }
    return lines;
}
} // namespace

// Holds one SQLite file and one PostgreSQL test server, both loaded with the same schema and rows
// for the whole run. Tests that write roll back, with one exception:
// newIDsComeFromTheServersCounter commits an insert and then commits its deletion. T keeps four
// rows, but the server's counter stays advanced.
class TestSqlDialect : public QObject {
    Q_OBJECT

private:
    // Declared before FFile, so the file connection is destroyed before the temporary directory
    // that holds its file.
    QTemporaryDir FDir;
    TDBConnection FFile;
    // Held by pointer so that cleanupTestCase can tear the server down at a chosen moment, after
    // FServer has closed.
    std::unique_ptr<TTestServer> FServerDatabase;
    TDBConnection FServer;

private Q_SLOTS:
    // Runs in order: the support script first, then the converted schema, then the same inserts
    // the file got. kTables is pure ASCII, so it is read as Latin-1.
    void initTestCase()
    {
        FFile.Open(FDir.filePath(QStringLiteral("t.db")), TOpenMode::Create);
        FFile.ExecScript(QString::fromLatin1(kTables));
        // kRows holds non-ASCII names, so it must be decoded as UTF-8. Latin-1 would store
        // different text, and the Chinese name checks would fail.
        FFile.ExecScript(QString::fromUtf8(kRows));
        FServerDatabase = std::make_unique<TTestServer>();
        FServer.OpenServer(FServerDatabase->Address(), TOpenMode::Create);
        FServer.ExecScript(SqlDialect::ServerSupportScript());
        FServer.ExecScript(SqlDialect::SchemaToServer(QString::fromLatin1(kTables)));
        FServer.ExecScript(QString::fromUtf8(kRows));
    }

    // The connection closes before the server object is reset, so it never outlives the server it
    // talks to.
    void cleanupTestCase()
    {
        FServer.Close();
        FServerDatabase.reset();
    }

    // ---- the server's form -------------------------------------------------------------------

    void toServer_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");
        // Placeholders are numbered in order of first appearance.
        QTest::newRow("numbered in order") << "Select * From T Where A = :A and B = :B"
                                           << "Select * From T Where A = $1 and B = $2" << QStringList{"A", "B"};
        // Names match without regard to case: :Year and :YEAR share $1. ParamNames keeps each name
        // once, in its first spelling.
        QTest::newRow("one number per name, any case") << "Where A = :Year or B = :YEAR or C = :x"
                                                       << "Where A = $1 or B = $1 or C = $2" << QStringList{"Year", "x"};
        // Text inside single quotes, including a doubled quote, and double-quoted names are copied
        // as they are. Only the bare :D becomes $1.
        QTest::newRow("literals and quoted names untouched") << "Select ':A', \"x:B\" From T Where N = 'it''s :C' and D = :D"
                                                             << "Select ':A', \"x:B\" From T Where N = 'it''s :C' and D = $1"
                                                             << QStringList{"D"};
        // The "::" of a cast is not read as a placeholder.
        QTest::newRow("casts are no placeholders") << "Select X::text From T Where Y = :Y"
                                                   << "Select X::text From T Where Y = $1" << QStringList{"Y"};
        // A line comment is copied up to its newline, and the placeholder on the next line is
        // still numbered.
        QTest::newRow("comments untouched") << "Select 1 -- :not\nFrom T Where Z = :Z"
                                            << "Select 1 -- :not\nFrom T Where Z = $1" << QStringList{"Z"};
        // The JSON_EACH call around a bound list becomes a call to quellary_id_list on the server.
        QTest::newRow("bound ID list") << "Select * From T Where ID in (Select value From JSON_EACH(:IDs))"
                                       << "Select * From T Where ID in (Select value From quellary_id_list($1))"
                                       << QStringList{"IDs"};
        // The trailing semicolon is dropped and ON CONFLICT DO NOTHING is appended.
        QTest::newRow("insert or ignore") << "Insert Or Ignore Into P(ParamName) Values(:N);"
                                          << "Insert Into P(ParamName) Values($1) ON CONFLICT DO NOTHING" << QStringList{"N"};
        // Each '?' gets its own number and an empty name, so two of them give $1, $2 and {"", ""}.
        QTest::newRow("unnamed placeholders, each its own") << "Insert Into T(ID, Name) Values(?, ?)"
                                                            << "Insert Into T(ID, Name) Values($1, $2)" << QStringList{"", ""};
        // Only a call of the function is rewritten, not an identifier that starts with the same
        // letters.
        QTest::newRow("a column named like the function stays") << "Select json_each_count From T"
                                                                 << "Select json_each_count From T" << QStringList{};
    }
    void toServer()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        const SqlDialect::TServerStatement statement = SqlDialect::ToServer(sql);
        QCOMPARE(QString::fromUtf8(statement.Text), expected);
        QCOMPARE(statement.ParamNames, names);
    }

    // WrittenTables holds the lower-cased target of an insert, update or delete, whatever the
    // keyword's case or leading spaces. A select writes no table.
    void writtenTables_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("tables");
        QTest::newRow("insert") << "Insert Into Stu_Main(STU_ID) Values(:ID)" << QStringList{"stu_main"};
        QTest::newRow("update") << "  update STU_ResultData Set X = 1" << QStringList{"stu_resultdata"};
        QTest::newRow("delete") << "Delete From Obj_Info Where 1 = 0" << QStringList{"obj_info"};
        QTest::newRow("select") << "Select * From Obj_Info" << QStringList{};
    }
    void writtenTables()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, tables);
        QCOMPARE(SqlDialect::ToServer(sql).WrittenTables, tables);
    }

    void schemaTypes_data()
    {
        QTest::addColumn<QString>("sqlite");
        QTest::addColumn<QString>("server");
        QTest::newRow("nocase text") << "Name TEXT COLLATE NOCASE," << "Name citext,";
        QTest::newRow("plain text") << "Obj_9 TEXT," << "Obj_9 TEXT,";
        QTest::newRow("dates") << "Birthday DATETIME TEXT," << "Birthday timestamp(0),";
        QTest::newRow("numbers") << "A INTEGER, B REAL" << "A bigint, B double precision";
        // A single-column INTEGER PRIMARY KEY becomes bigint with a counter default. The table and
        // column are passed lower-cased, which lets rowWithoutKeyIsNumbered insert without an ID
        // on the server.
        QTest::newRow("row id") << "CREATE TABLE T (ID INTEGER PRIMARY KEY, N TEXT);"
                                << "CREATE TABLE T (ID bigint PRIMARY KEY DEFAULT quellary_next_id('t', 'id', 1), N TEXT);";
        // A composite key is copied unchanged and gets no counter default.
        QTest::newRow("composite key") << "PRIMARY KEY (A, B)" << "PRIMARY KEY (A, B)";
    }
    void schemaTypes()
    {
        QFETCH(QString, sqlite);
        QFETCH(QString, server);
        QCOMPARE(SqlDialect::SchemaToServer(sqlite), server);
    }

    // PostgreSQL folds unquoted names to lower case. This expects the field names spelled as the
    // statement wrote them, including the alias StuName.
    void columnSpellingsFollowTheStatement()
    {
        const TDataSet rows = TSQLDB(&FServer).Open(QStringLiteral("Select ID, Name as StuName, GroupNo From T Where ID = 1"));
        QCOMPARE(rows.FieldNames(), (QStringList{"ID", "StuName", "GroupNo"}));
    }

    // ---- the same statements on both engines -----------------------------------------------------

    void sameRowsOnBothEngines_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QStringList>("expected");
        // 'WaNg' matches rows 3 ('wang') and 4 ('WANG').
        QTest::newRow("text equal without regard to case")
            << "Select ID From T Where Name = :Param0 Order by ID" << QVariantList{"WaNg"} << QStringList{"int:3", "int:4"};
        // GroupNo is text, so '0901' keeps its leading zero and matches row 4 only.
        QTest::newRow("class number stays text") << "Select ID From T Where GroupNo = :Param0" << QVariantList{"0901"}
                                                 << QStringList{"int:4"};
        // wang/WANG form the group of 2. The two single-row groups tie on the count and are
        // ordered by Min(ID), 1 before 2.
        QTest::newRow("group without regard to case")
            << "Select Count(*) From T Group by Name Order by Count(*) desc, Min(ID)" << QVariantList{}
            << QStringList{"int:2", "int:1", "int:1"};
        QTest::newRow("in a list of literals without regard to case")
            << "Select ID From T Where Name in ('li si', 'x') " << QVariantList{} << QStringList{"int:2"};
        // 'li%' matches 'Li Si' only, on both engines.
        QTest::newRow("like without regard to case") << "Select ID From T Where Name Like :Param0" << QVariantList{"li%"}
                                                     << QStringList{"int:2"};
        // ' 12abc' gives 12: the leading space is skipped and reading stops at the letters. '3.5'
        // gives a real, NULL gives 0, and '-7' gives -7. A value with no fraction comes back as an
        // integer.
        QTest::newRow("Val of text") << "Select Val(Raw) From T Order by ID" << QVariantList{}
                                     << QStringList{"int:12", "real:3.5", "int:0", "int:-7"};
        // Val(' 1000') + 5 = 1005. Str puts a space before a non-negative number, giving ' 1005'.
        QTest::newRow("Str of a number") << "Select Str(Val(ParamValue) + :Param0) From P" << QVariantList{5}
                                         << QStringList{"text: 1005"};
        // 11 - 20 = -9. The sign takes the place of the leading space.
        QTest::newRow("Str of a negative number") << "Select Str(Class_ID - 20) From T Where ID = 1" << QVariantList{}
                                                  << QStringList{"text:-9"};
        // The whole JSON list is bound as one value. Order by returns 1 then 4, although the list
        // says 4 first.
        QTest::newRow("bound ID list") << "Select ID From T Where ID in (Select value From json_each(:Param0)) Order by ID"
                                       << QVariantList{"[4,1]"} << QStringList{"int:1", "int:4"};
        QTest::newRow("dates out as dates") << "Select Born From T Where ID = :Param0" << QVariantList{1}
                                            << QStringList{"date:2015-03-04T00:00:00"};
        // Only row 4 (2014-12-31) is before 2015-01-01. Row 3's NULL date matches nothing.
        QTest::newRow("dates compared with a bound date") << "Select ID From T Where Born < :Param0 Order by ID"
                                                          << QVariantList{QDate(2015, 1, 1)} << QStringList{"int:4"};
        // Row 2's score was inserted as 61 and still comes back as a real.
        QTest::newRow("reals and nulls") << "Select Score From T Order by ID" << QVariantList{}
                                         << QStringList{"real:88.5", "real:61", "null", "real:92"};
        QTest::newRow("sum of integers") << "Select Sum(Class_ID) From T" << QVariantList{} << QStringList{"int:46"};
        QTest::newRow("limit") << "Select ID From T Order by ID Limit 1" << QVariantList{} << QStringList{"int:1"};
        // The largest ID, 4, plus one gives 5, as an integer rather than a real.
        QTest::newRow("Max plus one") << "Select Coalesce(Max(ID), 0) + 1 as ID From T" << QVariantList{}
                                      << QStringList{"int:5"};
        // The double 12.0 bound against an integer column still matches rows 3 and 4.
        QTest::newRow("integral number bound for an integer") << "Select ID From T Where Class_ID = :Param0 Order by ID"
                                                              << QVariantList{12.0} << QStringList{"int:3", "int:4"};
    }
    // The same statement and positional values run on each engine, and each result must equal the
    // same expected list exactly.
    void sameRowsOnBothEngines()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QStringList, expected);
        // Positional values bind the placeholders Param0, Param1, ...
        QCOMPARE(Shown(TSQLDB(&FFile).Open(sql, params)), expected);
        QCOMPARE(Shown(TSQLDB(&FServer).Open(sql, params)), expected);
    }

    void writesRoundTripOnBothEngines()
    {
        for (TDBConnection *connection : {&FFile, &FServer}) {
            TTransaction transaction(*connection);
            TSQLDB db(connection);
            // Parameter names match placeholders without regard to case ("id" for :ID, "NAME" for
            // :Name). Exec returns the count of rows changed, here 1. The date is a leap day.
            QCOMPARE(db.Exec(QStringLiteral("Insert Into T(ID, Name, Born, Score, GroupNo) Values(:ID, :Name, :Born, :Score, :GroupNo)"),
                             TParams{{"id", 10}, {"NAME", QStringLiteral("赵六")}, {"born", QDateTime(QDate(2016, 2, 29), QTime(0, 0))},
                                     {"Score", 77.25}, {"GroupNo", QStringLiteral("0102")}}),
                     1);
            QCOMPARE(Shown(db.Open(QStringLiteral("Select Name, Born, Score, GroupNo From T Where ID = 10"))),
                     QStringList{"text:赵六|date:2016-02-29T00:00:00|real:77.25|text:0102"});
            // Str(Val(' 1000') + 3) gives ' 1003'. 'maxid' finds the 'MAXID' row through the
            // NOCASE column.
            QCOMPARE(db.Exec(QStringLiteral("Update P Set ParamValue = Str(Val(ParamValue) + :IDCount) Where ParamName = :ParamName"),
                             TParams{{"IDCount", 3}, {"paramname", QStringLiteral("maxid")}}),
                     1);
            QCOMPARE(Shown(db.Open(QStringLiteral("Select ParamValue From P"))), QStringList{"text: 1003"});
            // After the rollback, both writes must be gone: the value is ' 1000' again and row 10
            // no longer exists.
            transaction.Rollback();
            QCOMPARE(Shown(db.Open(QStringLiteral("Select ParamValue From P"))), QStringList{"text: 1000"});
            QVERIFY(db.Open(QStringLiteral("Select ID From T Where ID = 10")).IsEmpty());
        }
    }

    void insertOrIgnoreKeepsTheRowOnBothEngines()
    {
        for (TDBConnection *connection : {&FFile, &FServer}) {
            TTransaction transaction(*connection);
            TSQLDB db(connection);
            // Key 1 already exists: no row changes, so Exec returns 0 and the original name stays.
            // The server does this through the rewritten ON CONFLICT DO NOTHING.
            QCOMPARE(db.Exec(QStringLiteral("Insert Or Ignore Into T(ID, Name) Values(1, 'other')")), 0);
            QCOMPARE(Shown(db.Open(QStringLiteral("Select Name From T Where ID = 1"))), QStringList{"text:张三"});
            transaction.Rollback();
        }
    }

    void rowWithoutKeyIsNumbered()
    {
        // The prescriptions are inserted without an ID: both engines number them after the
        // largest, also after rows inserted with explicit IDs.
        for (TDBConnection *connection : {&FFile, &FServer}) {
            TTransaction transaction(*connection);
            TSQLDB db(connection);
            db.Exec(QStringLiteral("Insert Into T(Name) Values(:Name)"), TParams{{"Name", QStringLiteral("x")}});
            db.Exec(QStringLiteral("Insert Into T(ID, Name) Values(20, 'y')"));
            db.Exec(QStringLiteral("Insert Into T(Name) Values('z')"));
            // The first insert without an ID takes 4+1 = 5. The explicit 20 follows, and the next
            // insert without an ID takes 21, so on the server the counter must follow explicit
            // IDs.
            QCOMPARE(Shown(db.Open(QStringLiteral("Select ID From T Where ID > 4 Order by ID"))), (QStringList{"int:5", "int:20", "int:21"}));
            transaction.Rollback();
        }
    }

    void newIDsComeFromTheServersCounter()
    {
        // A file takes the largest plus one inside its write transaction.
        {
            TTransaction transaction(FFile);
            // The file computes 4+1 = 5 from the rows.
            QCOMPARE(FFile.NextID(QStringLiteral("T"), QStringLiteral("ID")), 5);
        }
        // A server's counter never hands a number out twice: not after the row holding the
        // largest is deleted, and not to another computer while the first has not committed
        // (that one waits on the counter's lock and takes the next).
        qint64 first = 0;
        {
            TTransaction transaction(FServer);
            // The server's counter also starts after 4. The row is committed so that the delete
            // below can show the counter does not go back.
            first = FServer.NextID(QStringLiteral("T"), QStringLiteral("ID"));
            TSQLDB(&FServer).Exec(QStringLiteral("Insert Into T(ID, Name) Values(:ID, 'new')"), TParams{{"ID", first}});
            transaction.Commit();
        }
        QCOMPARE(first, 5);
        TTransaction transaction(FServer);
        TSQLDB(&FServer).Exec(QStringLiteral("Delete From T Where ID = :ID"), TParams{{"ID", first}});
        // Row 5 is deleted within this transaction, yet the counter gives 6, not 5.
        const qint64 afterDelete = FServer.NextID(QStringLiteral("T"), QStringLiteral("ID"));
        QCOMPARE(afterDelete, first + 1);
        const TServerAddress address = FServerDatabase->Address();
        // A second connection on its own thread. Its NextID has to wait while this transaction
        // holds the counter.
        auto otherComputer = std::async(std::launch::async, [address] {
            TDBConnection other;
            other.OpenServer(address, TOpenMode::Create);
            TTransaction writing(other);
            const qint64 id = other.NextID(QStringLiteral("T"), QStringLiteral("ID"));
            writing.Commit();
            return id;
        });
        // No result within 500 ms shows that the other connection is blocked.
        QCOMPARE(otherComputer.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
        transaction.Commit();
        // Once this commit releases the counter, the other connection gets 7.
        QCOMPARE(otherComputer.get(), afterDelete + 1);
    }

    void rowsAnotherComputerHoldsSayWho()
    {
        // A run that waits too long for rows another computer is changing is undone with a
        // reason that says so (the wait is shortened here from the connection's minute).
        TTransaction holding(FServer);
        // The holding transaction keeps row 1 locked until the end of the function, when both
        // transactions leave scope.
        FServer.LockRow(QStringLiteral("T"), QStringLiteral("ID"), 1);
        TDBConnection other;
        other.OpenServer(FServerDatabase->Address(), TOpenMode::Create);
        // A PostgreSQL session setting: the waiting lock fails after 100 ms, so the test does not
        // wait the connection's full minute.
        other.ExecScript(QStringLiteral("SET lock_timeout = '100ms'"));
        TTransaction waiting(other);
        try {
            other.LockRow(QStringLiteral("T"), QStringLiteral("ID"), 1);
            QFAIL("the row was not held");
        } catch (const EDatabaseError &e) {
            // The expected reason is a fixed sentence, compared whole.
            QCOMPARE(e.Code(), EDatabaseError::ServerRowsBusy);
            QCOMPARE(e.Reason(), QStringLiteral("另一台计算机正在修改相同的数据，请稍后再试。"));
        }
    }

    void bindingFaultsAreTheSame_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("a placeholder without a value") << "Select ID From T Where ID = :A and Class_ID = :B" << QStringList{"A"};
        QTest::newRow("a value without a placeholder") << "Select ID From T Where ID = :A" << QStringList{"A", "B"};
    }
    // Each listed name is bound to 1. A placeholder with no value and a value with no placeholder
    // must both throw ELogicError on each engine, not a database error.
    void bindingFaultsAreTheSame()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        TParams params;
        for (const QString &name : names)
            params.append({name, 1});
        QVERIFY_THROWS_EXCEPTION(ELogicError, TSQLDB(&FFile).Open(sql, params));
        QVERIFY_THROWS_EXCEPTION(ELogicError, TSQLDB(&FServer).Open(sql, params));
    }

    void textWithNulIsRefusedOnTheServer()
    {
        const TParams row{{"ID", 30}, {"Name", QStringLiteral("示例学校") + QChar(0) + QStringLiteral("后")}};
        const QString insert = QStringLiteral("Insert Into T(ID, Name) Values(:ID, :Name)");
        const QString select = QStringLiteral("Select Name From T Where ID = 30");
        {
            // The file keeps the whole text.
            TTransaction transaction(FFile);
            TSQLDB(&FFile).Exec(insert, row);
            // The file returns the text after the NUL as well.
            QCOMPARE(TSQLDB(&FFile).Open(select).Value(0, 0).toString(), row.at(1).second.toString());
            transaction.Rollback();
        }
        // The server keeps no NUL in a text: the row is refused, not stored cut short at the NUL,
        // and the transaction goes on.
        TTransaction transaction(FServer);
        try {
            TSQLDB(&FServer).Exec(insert, row);
            QFAIL("a text with a NUL was stored on the server");
        } catch (const EDatabaseError &e) {
            // The message quotes the text up to the NUL.
            QCOMPARE(e.Message(), QStringLiteral("文本“示例学校”后含有空字符（NUL），数据库服务器不能保存。"));
        }
        // This select runs inside the same server transaction. It must succeed and find no row,
        // which shows the refused insert neither stored a cut-short row nor left the transaction
        // unusable.
        QVERIFY(TSQLDB(&FServer).Open(select).IsEmpty());
        transaction.Rollback();
    }

    void failedStatementThenRollbackLeavesNoTransaction()
    {
        for (TDBConnection *connection : {&FFile, &FServer}) {
            // On PostgreSQL a failed statement leaves the transaction unable to run more
            // statements until it is rolled back. After the rollback here, no transaction may
            // remain.
            connection->BeginTrans();
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, TSQLDB(connection).Open(QStringLiteral("Select NoSuchColumn From T")));
            connection->RollbackTrans();
            QVERIFY(!connection->InTransaction());
            connection->RollbackTrans();   // nothing open: nothing happens
            // The count of 4 relies on every earlier test having undone its rows.
            QCOMPARE(TSQLDB(connection).Open(QStringLiteral("Select Count(*) From T")).Value(0, 0).toInt(), 4);
        }
    }

    void statementCacheIsBounded()
    {
        TSQLDB db(&FServer);
        // 20 more distinct statement texts than the cache holds.
        for (int i = 0; i < TDBConnection::StatementCacheSize + 20; ++i)
            db.Open(QStringLiteral("Select ID + %1 From T Where ID = 1").arg(i));
        // The cache stays at exactly its size.
        QCOMPARE(FServer.CachedStatements(), TDBConnection::StatementCacheSize);
        // Statement "ID + 3" was prepared early and may have left the cache. Running it again must
        // still work: 1 + 3 = 4.
        QCOMPARE(db.Open(QStringLiteral("Select ID + 3 From T Where ID = 1")).Value(0, 0).toInt(), 4);
    }

    void tableStampsOnTheServer()
    {
        // Outside a transaction the stamp moves when another computer commits a write. (The
        // server's snapshot is the whole cluster's: a commit in another database moves it too,
        // which costs a reload, never a stale cache; so no test here that it stays.)
        const qint64 idle = FServer.TableStamp(QStringLiteral("T"));
        {
            TDBConnection other;
            other.OpenServer(FServerDatabase->Address(), TOpenMode::Create);
            TTransaction writing(other);
            // The other connection writes to P, not to T, and that is still expected to move T's
            // stamp outside a transaction.
            TSQLDB(&other).Exec(QStringLiteral("Update P Set ParamValue = ParamValue"));
            writing.Commit();
        }
        QVERIFY(FServer.TableStamp(QStringLiteral("T")) != idle);
        // Inside a transaction the stamp moves with this connection's writes of the table only.
        TTransaction transaction(FServer);
        const qint64 before = FServer.TableStamp(QStringLiteral("T"));
        // A second read inside the transaction, with no write in between, must give the same
        // stamp.
        QCOMPARE(FServer.TableStamp(QStringLiteral("T")), before);
        TSQLDB(&FServer).Exec(QStringLiteral("Update P Set ParamValue = ParamValue"));
        // A write to P inside this transaction leaves T's stamp alone. Only the write to T below
        // moves it.
        QCOMPARE(FServer.TableStamp(QStringLiteral("T")), before);
        TSQLDB(&FServer).Exec(QStringLiteral("Update T Set Score = Score"));
        QVERIFY(FServer.TableStamp(QStringLiteral("T")) != before);
    }

    // ---- connecting ------------------------------------------------------------------------------

    void refusedConnectionsSayWhy_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("says");
        // Port 1 on the local host refuses the connection.
        QTest::newRow("nothing listens") << "127.0.0.1" << 1 << "" << "" << "" << "无法连接数据库服务器 127.0.0.1:1";
        QTest::newRow("database missing") << "" << 0 << "no_such_database" << "" << "" << "上没有数据库“no_such_database”";
        QTest::newRow("password refused") << "127.0.0.1" << 0 << "" << "" << "wrong-password" << "拒绝了用户";
    }
    void refusedConnectionsSayWhy()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, name);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, says);
        TServerAddress address;
        address.Host = host;
        address.Port = port;
        address.Name = name;
        address.User = user;
        address.Password = password;
        TDBConnection connection;
        try {
            connection.OpenServer(address);
            QFAIL("connected");
        } catch (const EDatabaseError &e) {
            // The reason only has to contain the fragment, so the host and port details may vary.
            // The full reason is printed if the check fails.
            QVERIFY2(e.Reason().contains(says), qPrintable(e.Reason()));
            // Every refusal must report ServerUnavailable, count as environmental, and leave the
            // connection closed.
            QCOMPARE(e.Code(), EDatabaseError::ServerUnavailable);
            QVERIFY(e.IsEnvironmental());
        }
        QVERIFY(!connection.Connected());
    }

    void databaseOfAnotherProgramIsRefused()
    {
        // The test database has tables, but not this program's.
        TDBConnection connection;
        // Unlike the other opens here, no TOpenMode::Create is passed.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, connection.OpenServer(FServerDatabase->Address()));
    }
};

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestSqlDialect)
#include "tst_sqldialect.moc"
