// The data-access layer: binding, results, failures, transactions, Jet functions, the statement
// cache and the table stamps, on a small database of its own: a file, or under
// QUELLARY_TEST_ENGINE=postgresql a database of its own on the test run's server.

#include "core/utDBConnection.h"
#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPgConnection.h"
#include "core/utSQLDB.h"
#include "core/utSqlDialect.h"
#include "support/TTestServer.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Exercises the data-access layer on two tables, T with four seeded rows and an empty U, built
// afresh before every case by init and removed by cleanup. Statements go either through the
// session TDM or through a TSQLDB wrapped around the session's own connection, so both paths meet
// the same binding, error, transaction and cache rules. When TTestServer::Requested() holds,
// initTestCase starts a server once and loads the dialect's support script, every case then runs
// there instead of on a file, and OnServer() picks the assertions that differ between the two
// engines.
class TestSQLDB : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TTestServer> FServer;   // set when the small database is on the server
    std::unique_ptr<TDM> FDm;
    // The session's own connection: a TSQLDB built on it and FDm share one transaction state and
    // one statement cache.
    TDBConnection &Conn() { return FDm->ADOConn; }
    bool OnServer() const { return FServer != nullptr; }
    // The prepared statement the connection's cache holds for the text.
    const void *Prepared(const QString &sql)
    {
        // The returned address is only compared for identity: on a server it is the cached server
        // statement, on a file the prepared handle itself.
        if (OnServer())
            return &Conn().PrepareServerStatement(sql);
        return Conn().Prepare(sql);
    }
    int CountOf(const QString &table)
    {
        // The count is aliased N so AsInteger can read it by name on either engine.
        return FDm->Open(QStringLiteral("Select Count(*) as N From ") + table).AsInteger(QStringLiteral("N"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without the request FServer stays null, which is all OnServer looks at, and every case
        // runs on a file.
        if (!TTestServer::Requested())
            return;
        FServer = std::make_unique<TTestServer>();
        TDBConnection support;
        support.OpenServer(FServer->Address(), TOpenMode::Create);
        // The support objects are installed once for the whole run; per case, init only drops T
        // and U and empties quellary_id_counter.
        support.ExecScript(SqlDialect::ServerSupportScript());
    }

    void cleanupTestCase() { FServer.reset(); }

    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        FDm = std::make_unique<TDM>();
        // The schema is written in SQLite syntax and converted by SchemaToServer for the server;
        // on a file, NOCASE makes Name, GroupNo and Note compare without letter case.
        const QString tables = QStringLiteral(
            "CREATE TABLE T (ID INTEGER PRIMARY KEY, Name TEXT COLLATE NOCASE, Class_ID INTEGER,"
            " GroupNo TEXT COLLATE NOCASE, Born DATETIME TEXT, Score REAL);"
            "CREATE TABLE U (ID INTEGER, Note TEXT COLLATE NOCASE);");
        if (OnServer()) {
            // Each case starts on the same rows: the tables of the case before are dropped.
            Conn().OpenServer(FServer->Address(), TOpenMode::Create);
            Conn().ExecScript(QStringLiteral("DROP TABLE IF EXISTS T, U; DELETE FROM quellary_id_counter;")
                              + SqlDialect::SchemaToServer(tables));
        } else {
            Conn().Open(FDir->filePath(QStringLiteral("test.db")), TOpenMode::Create);
            Conn().ExecScript(tables);
        }
        // Seed rows: IDs 1 to 4, classes 11 and 12 with two rows each, a GroupNo '0901' with a
        // leading zero, and row 3 with a NULL date and a NULL score.
        Conn().ExecScript(QStringLiteral(
            "INSERT INTO T VALUES (1, '张三', 11, '01', '2015-03-04 00:00:00', 88.5);"
            "INSERT INTO T VALUES (2, '李四', 11, '02', '2015-07-08 00:00:00', 61);"
            "INSERT INTO T VALUES (3, 'Wang', 12, '01', NULL, NULL);"
            "INSERT INTO T VALUES (4, '赵六', 12, '0901', '2014-12-31 00:00:00', 92);"));
    }

    void cleanup()
    {
        // The session goes first, so its connection is released before the folder that holds its
        // file is removed.
        FDm.reset();
        FDir.reset();
    }

    // ---- binding ----------------------------------------------------------------------------

    void namedBindingIgnoresCase_data()
    {
        // Placeholder and bound name differ only in letter case; every row must still find class
        // 12's rows, IDs 3 and 4.
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("boundName");
        QTest::newRow("same case") << "StuYear" << "StuYear";
        QTest::newRow("bound lower") << "StuYear" << "stuyear";
        QTest::newRow("bound upper") << "StuYear" << "STUYEAR";
        QTest::newRow("placeholder lower") << "stuyear" << "StuYear";
    }
    void namedBindingIgnoresCase()
    {
        QFETCH(QString, placeholder);
        QFETCH(QString, boundName);
        // Order by ID makes row 0 the lowest ID, 3.
        const TDataSet rows = FDm->Open(QStringLiteral("Select ID From T Where Class_ID = :") + placeholder + QStringLiteral(" Order by ID"),
                                        TParams{{boundName, 12}});
        QCOMPARE(rows.RecordCount(), 2);
        QCOMPARE(rows.Value(0, 0).toInt(), 3);
    }

    void sameValueTwiceNeedsTwoNames()
    {
        // A value under one name fills every occurrence of that placeholder; the statements that
        // need it twice carry two names, each bound.
        const TDataSet rows = FDm->Open(QStringLiteral("Select ID From T Where Class_ID = :Param0 and ID > :Param2"),
                                        TParams{{QStringLiteral("param0"), 11}, {QStringLiteral("PARAM2"), 1}});
        // Class 11 holds IDs 1 and 2, and ID > 1 leaves only 2; the names bound in lower and upper
        // case still reach :Param0 and :Param2, and the gap in the numbering does not matter.
        QCOMPARE(rows.RecordCount(), 1);
        QCOMPARE(rows.Value(0, 0).toInt(), 2);
    }

    void positionalListsBindParamI()
    {
        TSQLDB db(&Conn());
        // A plain value list binds value i to :Param<i>, here 7 to :Param0 and "x" to :Param1; the
        // select below names it in lower case.
        db.RunSQL(QStringLiteral("Insert Into U(ID, Note) Values(:Param0, :Param1)"), {7, QStringLiteral("x")});
        const auto matrix = db.OpenSQL(QStringLiteral("Select ID, Note From U Where ID = :param0"), {7});
        QVERIFY(matrix.has_value());
        QCOMPARE(matrix->size(), 1);
        QCOMPARE(matrix->at(0).size(), 2);
        QCOMPARE(matrix->at(0).at(0).toInt(), 7);
        QCOMPARE(matrix->at(0).at(1).toString(), QStringLiteral("x"));
        // No row: no matrix.
        QVERIFY(!db.OpenSQL(QStringLiteral("Select ID From U Where ID = :Param0"), {8}).has_value());

        // The same through the session's own statements.
        QCOMPARE(FDm->Exec(QStringLiteral("Insert Into U(ID, Note) Values(:Param0, :Param1)"), QVariantList{9, QVariant()}), 1);
        // The session's Exec returns the number of rows changed: 1 for this insert, and 2 for the
        // update below because IDs 7 and 9 are both above 0.
        const TDataSet all = FDm->Open(QStringLiteral("Select ID, Note From U Order by ID"));
        QCOMPARE(all.RecordCount(), 2);
        // The QVariant() bound for Note was stored as NULL.
        QVERIFY(all.Value(1, 1).isNull());
        QCOMPARE(FDm->Exec(QStringLiteral("Update U Set Note = :Param0 Where ID > :Param1"), QVariantList{QStringLiteral("y"), 0}), 2);
    }

    // Value i goes to the placeholder Param<i> whatever order, letter case or repetition the
    // placeholders have in the text.
    void positionalListsFollowTheNames_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text");
        QTest::newRow("in order") << "Select :Param0 || '-' || :Param1" << "a-b";
        QTest::newRow("other letter case") << "Select :PARAM0 || '-' || :param1" << "a-b";
        QTest::newRow("out of order") << "Select :Param1 || '-' || :Param0" << "b-a";
        // One value fills every place its name appears: "a", "b", "a".
        QTest::newRow("repeated") << "Select :Param0 || '-' || :Param1 || '-' || :Param0" << "a-b-a";
    }
    void positionalListsFollowTheNames()
    {
        QFETCH(QString, sql);
        QFETCH(QString, text);
        // Value 0 is "a" and value 1 is "b", so the expected text follows the order of the names
        // in the statement, not the order of the list.
        QCOMPARE(FDm->Open(sql, QVariantList{QStringLiteral("a"), QStringLiteral("b")}).Value(0, 0).toString(), text);
    }

    void bindingMistakesAreErrors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("value without placeholder")
            << "Insert Into U(ID, Note) Values(:Param0, :Param1)" << QVariantList{1, QStringLiteral("a"), 3};
        QTest::newRow("placeholder without value")
            << "Insert Into U(ID, Note) Values(:Param0, :Param1)" << QVariantList{1};
        QTest::newRow("no values at all") << "Insert Into U(ID) Values(:Param0)" << QVariantList{};
        QTest::newRow("values for a statement without placeholders")
            << "Insert Into U(ID) Values(5)" << QVariantList{5};
        // An unnamed '?' counts as a mistake even when a value is given for it.
        QTest::newRow("unnamed placeholder") << "Insert Into U(ID) Values(?)" << QVariantList{5};
    }
    void bindingMistakesAreErrors()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        // Every row throws ELogicError before anything reaches the table.
        QVERIFY_THROWS_EXCEPTION(ELogicError, TSQLDB(&Conn()).RunSQL(sql, values));
        // Nothing was written, not even with NULLs in place of the missing values.
        QCOMPARE(CountOf(QStringLiteral("U")), 0);
    }

    void namedValueWithoutPlaceholderIsAnError()
    {
        // A bound name the text never uses is an error, even though every placeholder in the text
        // has a value.
        QVERIFY_THROWS_EXCEPTION(ELogicError,
                                 FDm->Open(QStringLiteral("Select ID From T Where ID = :ID"),
                                           TParams{{QStringLiteral("ID"), 1}, {QStringLiteral("Other"), 2}}));
    }

    void classNumbersAreBoundAsText()
    {
        TSQLDB db(&Conn());
        // Bound as the text "0901", so the leading zero is kept.
        db.RunSQL(QStringLiteral("Insert Into U(ID, Note) Values(:Param0, :Param1)"), {1, QStringLiteral("0901")});
        QCOMPARE(FDm->Open(QStringLiteral("Select Note From U")).AsString(QStringLiteral("Note")), QStringLiteral("0901"));
        // A file keeps the value in the type it was bound with (a server column has one type).
        if (!OnServer())
            QCOMPARE(FDm->Open(QStringLiteral("Select typeof(Note) as Kind From U")).AsString(QStringLiteral("Kind")), QStringLiteral("text"));

        // A constant placeholder keeps its zeros too: no column affinity turns it into 901.
        const TDataSet constant = FDm->Open(QStringLiteral("Select :V as V"), TParams{{QStringLiteral("V"), QStringLiteral("0901")}});
        // The constant column comes back as a QString, not a number.
        QCOMPARE(constant.FieldByName(QStringLiteral("V")).typeId(), QMetaType::QString);
        QCOMPARE(constant.AsString(QStringLiteral("V")), QStringLiteral("0901"));

        // '0901' finds the class '0901' and not a class '901'; '901' does not find '0901'.
        QCOMPARE(FDm->Open(QStringLiteral("Select ID From T Where GroupNo = :GroupNo"),
                           TParams{{QStringLiteral("GroupNo"), QStringLiteral("0901")}}).RecordCount(), 1);
        // Row 4 stores the text '0901', which does not equal '901'.
        QCOMPARE(FDm->Open(QStringLiteral("Select ID From T Where GroupNo = :GroupNo"),
                           TParams{{QStringLiteral("GroupNo"), QStringLiteral("901")}}).RecordCount(), 0);
    }

    void datesAreStoredAsIsoTextAndReadAsDates()
    {
        // A QDate is stored with midnight filled in: "2010-05-03 00:00:00".
        FDm->Exec(QStringLiteral("Insert Into T(ID, Born) Values(:ID, :Born)"),
                TParams{{QStringLiteral("ID"), 10}, {QStringLiteral("Born"), QDate(2010, 5, 3)}});
        FDm->Exec(QStringLiteral("Insert Into T(ID, Born) Values(:ID, :Born)"),
                TParams{{QStringLiteral("ID"), 11}, {QStringLiteral("Born"), QDateTime(QDate(2011, 1, 2), QTime(13, 4, 5))}});

        // As text a date reads "YYYY-MM-DD HH:MM:SS" on both engines; a file stores that text
        // (a server column is a timestamp).
        const TDataSet raw = FDm->Open(QStringLiteral("Select Born || '' as BornText From T Where ID >= 10 Order by ID"));
        if (!OnServer())
            QCOMPARE(FDm->Open(QStringLiteral("Select typeof(Born) as Kind From T Where ID = 10")).AsString(QStringLiteral("Kind")), QStringLiteral("text"));
        QCOMPARE(raw.Value(0, QStringLiteral("BornText")).toString(), QStringLiteral("2010-05-03 00:00:00"));
        QCOMPARE(raw.Value(1, QStringLiteral("BornText")).toString(), QStringLiteral("2011-01-02 13:04:05"));

        const TDataSet rows = FDm->Open(QStringLiteral("Select ID, Born From T Where ID >= 10 Order by ID"));
        // Read plainly, the column comes back as a QDateTime, even for the value that was bound as
        // a QDate.
        QCOMPARE(rows.Value(0, QStringLiteral("Born")).typeId(), QMetaType::QDateTime);
        QCOMPARE(rows.Value(0, QStringLiteral("Born")).toDateTime(), QDateTime(QDate(2010, 5, 3), QTime(0, 0)));
        QCOMPARE(rows.Value(1, QStringLiteral("Born")).toDateTime(), QDateTime(QDate(2011, 1, 2), QTime(13, 4, 5)));

        // Dates stay dates through a Union and a derived table; null stays null.
        const TDataSet unioned = FDm->Open(QStringLiteral(
            "Select ID, Born From T Where ID = 1 Union Select ID, Born From T Where ID = 3 Order by ID"));
        QCOMPARE(unioned.Value(0, QStringLiteral("Born")).toDateTime().date(), QDate(2015, 3, 4));
        QVERIFY(unioned.Value(1, QStringLiteral("Born")).isNull());
        const TDataSet derived = FDm->Open(QStringLiteral("Select * from (Select ID, Born From T Where ID = 2) as A"));
        // The derived table's column is found under the lower-case name "born" as well.
        QCOMPARE(derived.FieldByName(QStringLiteral("born")).toDateTime().date(), QDate(2015, 7, 8));

        // A date compares with a bound date (2010-05-03, 2011-01-02 and 2014-12-31 are earlier).
        QCOMPARE(FDm->Open(QStringLiteral("Select ID From T Where Born < :D"),
                           TParams{{QStringLiteral("D"), QDate(2015, 1, 1)}}).RecordCount(), 3);
    }

    // ---- results -----------------------------------------------------------------------------

    void columnsByNameIgnoringCase()
    {
        // Two columns are named A and a; the lookup ignores case and returns the first, the ID 1,
        // not the Name.
        TDataSet rows = FDm->Open(QStringLiteral("Select ID as A, Name as a, Score From T Where ID = 1"));
        QCOMPARE(rows.FieldByName(QStringLiteral("a")).toInt(), 1);   // the first of two wins
        QCOMPARE(rows.FieldByName(QStringLiteral("A")).toInt(), 1);
        QCOMPARE(rows.FieldByName(QStringLiteral("SCORE")).toDouble(), 88.5);
        // Blanks around the name are ignored: " score " finds column 2.
        QCOMPARE(rows.FieldIndex(QStringLiteral(" score ")), 2);
        QVERIFY(!rows.HasField(QStringLiteral("Missing")));
        // An unknown name throws ELogicError rather than returning a null value.
        QVERIFY_THROWS_EXCEPTION(ELogicError, rows.FieldByName(QStringLiteral("Missing")));
    }

    void unaliasedExpressionsByPosition()
    {
        // Unaliased aggregates are read by position: class 11 holds IDs 1 and 2, so the count is 2
        // and the larger of 88.5 and 61 is 88.5.
        const TDataSet rows = FDm->Open(QStringLiteral("Select Count(A.ID), Max(A.Score) From T A Where A.Class_ID = :C"),
                                        TParams{{QStringLiteral("C"), 11}});
        QCOMPARE(rows.FieldCount(), 2);
        QCOMPARE(rows.Field(0).toInt(), 2);
        QCOMPARE(rows.Field(1).toDouble(), 88.5);
        // A constant in the second select of a Union takes the first select's column.
        const TDataSet years = FDm->Open(QStringLiteral("Select 2024 as StuYear From T Where ID = 1 Union Select 2025 From T Where ID = 2 Order by StuYear"));
        // Sorted by StuYear, row 1 is the second select's 2025.
        QCOMPARE(years.Value(1, 0).toInt(), 2025);
    }

    void walkingRows()
    {
        TDataSet rows = FDm->Open(QStringLiteral("Select ID From T Order by ID"));
        QList<int> ids;
        // First, Eof and Next walk the rows in order; once the loop ends the cursor sits past the
        // last row.
        for (rows.First(); !rows.Eof(); rows.Next())
            ids.append(rows.AsInteger(QStringLiteral("ID")));
        QCOMPARE(ids, (QList<int>{1, 2, 3, 4}));
        QVERIFY_THROWS_EXCEPTION(ELogicError, rows.FieldByName(QStringLiteral("ID")));   // past the end
        const TDataSet none = FDm->Open(QStringLiteral("Select ID From T Where ID < 0"));
        QVERIFY(none.IsEmpty());
        QVERIFY(none.Eof());
        // An empty result still reports its column names.
        QCOMPARE(none.FieldNames(), QStringList{QStringLiteral("ID")});
    }

    void locate_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<int>("expectedId");   // -1: not found
        QTest::newRow("one column") << "Name" << QVariantList{QStringLiteral("李四")} << 2;
        QTest::newRow("text ignores case") << "Name" << QVariantList{QStringLiteral("WANG")} << 3;
        // Field names are separated by ';' and the values come in the same order: class 12 with
        // group '01' is row 3.
        QTest::newRow("two columns") << "Class_ID;GroupNo" << QVariantList{12, QStringLiteral("01")} << 3;
        // Blanks after ';' and letter case in the names are ignored.
        QTest::newRow("two columns, blanks, other case") << "class_id; groupno" << QVariantList{11, QStringLiteral("02")} << 2;
        // The integer 61 matches the real 61 in Score.
        QTest::newRow("number against real") << "Score" << QVariantList{61} << 2;
        // A null value matches the NULL Score of row 3.
        QTest::newRow("null") << "Score" << QVariantList{QVariant()} << 3;
        QTest::newRow("not found") << "Class_ID;GroupNo" << QVariantList{13, QStringLiteral("01")} << -1;
        // The text '901' does not match '0901'.
        QTest::newRow("leading zeros matter") << "GroupNo" << QVariantList{QStringLiteral("901")} << -1;
    }
    void locate()
    {
        QFETCH(QString, fields);
        QFETCH(QVariantList, values);
        QFETCH(int, expectedId);
        TDataSet rows = FDm->Open(QStringLiteral("Select * From T Order by ID"));
        // The cursor is first moved to a known record, so a miss can be seen to leave it there.
        rows.SetRecNo(1);
        const bool found = rows.Locate(fields, values);
        QCOMPARE(found, expectedId >= 0);
        if (found)
            QCOMPARE(rows.AsInteger(QStringLiteral("ID")), expectedId);
        else
            QCOMPARE(rows.RecNo(), 1);   // the cursor stays where it was
    }

    void locateWithWrongArguments()
    {
        TDataSet rows = FDm->Open(QStringLiteral("Select * From T"));
        // One value for two field names, and a field that does not exist, each throw ELogicError.
        QVERIFY_THROWS_EXCEPTION(ELogicError, rows.Locate(QStringLiteral("Class_ID;GroupNo"), {11}));
        QVERIFY_THROWS_EXCEPTION(ELogicError, rows.Locate(QStringLiteral("Nope"), {11}));
    }

    void resultIsFetchedFullyWhileTheConnectionWrites()
    {
        const QString select = QStringLiteral("Select ID, Class_ID From T Order by ID");
        // The loop writes into T while reading this result, and each pass runs this same text
        // again through the cache.
        TDataSet rows = FDm->Open(select);
        int walked = 0;
        int nextId = 100;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            // Each step writes new rows that the running select would reach, and runs the same
            // statement text again (the cached statement is shared).
            FDm->Exec(QStringLiteral("Insert Into T(ID, Class_ID) Values(:ID, :C)"),
                    TParams{{QStringLiteral("ID"), nextId++}, {QStringLiteral("C"), rows.AsInteger(QStringLiteral("Class_ID"))}});
            // The new select sees the 4 seeded rows plus every insert so far: 5 rows on the first
            // pass, 8 on the last.
            QCOMPARE(FDm->Open(select).RecordCount(), 4 + walked + 1);
            ++walked;
        }
        // The walked result still had exactly its 4 rows, none of the rows inserted during the
        // walk, so it was read in full when it was opened.
        QCOMPARE(walked, 4);
        QCOMPARE(CountOf(QStringLiteral("T")), 8);
    }

    // ---- failures ------------------------------------------------------------------------------

    void failuresCarryTheEnginesMessage_data()
    {
        QTest::addColumn<int>("how");   // 0 Open, 1 Exec, 2 RunSQL, 3 OpenSQL, 4 session Exec, 5 session Open
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");         // SQLite's
        QTest::addColumn<QString>("serverMessage");   // the server's
        // On the server the primary key of T is reported under the name t_pkey.
        const QString duplicate = QStringLiteral("duplicate key value violates unique constraint \"t_pkey\"");
        QTest::newRow("missing table, Open") << 0 << "Select * From Nope" << "no such table: Nope"
                                             << "relation \"nope\" does not exist";
        QTest::newRow("missing column, session Open") << 5 << "Select Nope From T" << "no such column: Nope"
                                                      << "column \"nope\" does not exist";
        QTest::newRow("syntax, OpenSQL") << 3 << "Selec * From T" << "syntax error" << "syntax error";
        QTest::newRow("constraint, Exec") << 1 << "Insert Into T(ID) Values(1)" << "UNIQUE constraint failed: T.ID" << duplicate;
        QTest::newRow("constraint, RunSQL") << 2 << "Insert Into T(ID) Values(2)" << "UNIQUE constraint failed: T.ID" << duplicate;
        QTest::newRow("constraint, session Exec") << 4 << "Insert Into T(ID) Values(3)" << "UNIQUE constraint failed: T.ID"
                                                  << duplicate;
        // The file row expects "", which every message contains, so only the non-empty check
        // applies there; the server is expected to report multiple commands.
        QTest::newRow("two statements") << 1 << "Delete From U; Delete From T" << "" << "multiple commands";
    }
    void failuresCarryTheEnginesMessage()
    {
        QFETCH(int, how);
        QFETCH(QString, sql);
        QFETCH(QString, message);
        QFETCH(QString, serverMessage);
        // On a server the server's wording is expected instead of SQLite's.
        if (OnServer())
            message = serverMessage;
        try {
            // The TSQLDB is built here for every row, also for the two session paths, which do not
            // use it.
            TSQLDB db(&Conn());
            switch (how) {
            case 0: db.Open(sql); break;
            case 1: db.Exec(sql); break;
            case 2: db.RunSQL(sql); break;
            case 3: db.OpenSQL(sql); break;
            case 4: FDm->Exec(sql); break;
            default: FDm->Open(sql); break;
            }
            // Reached only if the statement did not throw.
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
            QVERIFY(!e.Message().isEmpty());
        }
        // The failure left the connection usable and nothing half-done.
        QCOMPARE(CountOf(QStringLiteral("T")), 4);
        // U stays empty and T keeps its 4 rows, and both counts run on the same connection, which
        // shows it still works.
        QCOMPARE(CountOf(QStringLiteral("U")), 0);
    }

    void queryWithoutConnectionFails()
    {
        // A TSQLDB needs a connection: constructing one with nullptr throws.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, TSQLDB(nullptr));
        Conn().Close();
        // Once the connection is closed, a session query throws EDatabaseError.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, FDm->Open(QStringLiteral("Select 1")));
    }

    void missingFileIsNotCreated()
    {
        if (OnServer()) {
            // Connecting never creates a server database, not even to build one.
            TServerAddress missing = FServer->Address();
            // The appended "_none" gives the name of a database that does not exist on the server.
            missing.Name += QStringLiteral("_none");
            for (const TOpenMode mode : {TOpenMode::ReadWrite, TOpenMode::Create}) {
                TDBConnection other;
                // Create mode fails here as well, and the connection is left unconnected.
                QVERIFY_THROWS_EXCEPTION(EDatabaseError, other.OpenServer(missing, mode));
                QVERIFY(!other.Connected());
            }
            return;
        }
        TDBConnection other;
        const QString path = FDir->filePath(QStringLiteral("none.db"));
        // Opening a path that does not exist throws and leaves no empty file behind.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, other.Open(path));
        QVERIFY(!QFile::exists(path));
    }

    // ---- transactions --------------------------------------------------------------------------

    void rollbackOnlyWhileATransactionIsOpen()
    {
        // Without a transaction a rollback does nothing (it may run in any exception handler).
        FDm->Exec(QStringLiteral("Insert Into U(ID) Values(1)"));
        QVERIFY(!Conn().InTransaction());
        Conn().RollbackTrans();
        QCOMPARE(CountOf(QStringLiteral("U")), 1);

        // Inside one, everything since the begin is undone, also after a failed statement.
        Conn().BeginTrans();
        QVERIFY(Conn().InTransaction());
        FDm->Exec(QStringLiteral("Insert Into U(ID) Values(2)"));
        FDm->Exec(QStringLiteral("Delete From T Where ID = 1"));
        // The duplicate ID 2 fails, but the transaction stays open.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, FDm->Exec(QStringLiteral("Insert Into T(ID) Values(2)")));
        QVERIFY(Conn().InTransaction());
        // The rollback undoes the insert into U and the delete of ID 1 as well, so the counts
        // return to 1 and 4.
        Conn().RollbackTrans();
        QVERIFY(!Conn().InTransaction());
        QCOMPARE(CountOf(QStringLiteral("U")), 1);
        QCOMPARE(CountOf(QStringLiteral("T")), 4);

        // A commit keeps the work; transactions do not nest.
        Conn().BeginTrans();
        // A second begin while one is open throws ELogicError instead of nesting.
        QVERIFY_THROWS_EXCEPTION(ELogicError, Conn().BeginTrans());
        FDm->Exec(QStringLiteral("Insert Into U(ID) Values(3)"));
        Conn().CommitTrans();
        // Once committed there is no open transaction, so this rollback changes nothing and U
        // keeps IDs 1 and 3.
        Conn().RollbackTrans();
        QCOMPARE(CountOf(QStringLiteral("U")), 2);
    }

    // ---- Jet functions -------------------------------------------------------------------------

    void valAndStr_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("Str positive has a leading blank") << "Str(5)" << QVariant(QStringLiteral(" 5"));
        QTest::newRow("Str zero") << "Str(0)" << QVariant(QStringLiteral(" 0"));
        QTest::newRow("Str negative") << "Str(-3)" << QVariant(QStringLiteral("-3"));
        QTest::newRow("Str real") << "Str(2.5)" << QVariant(QStringLiteral(" 2.5"));
        // A whole real prints with no decimals: " 1001", not " 1001.0".
        QTest::newRow("Str whole real") << "Str(1001.0)" << QVariant(QStringLiteral(" 1001"));
        QTest::newRow("Str null") << "Str(NULL)" << QVariant();
        QTest::newRow("Val leading blanks") << "Val('   42')" << QVariant(42);
        QTest::newRow("Val numeric prefix") << "Val('12abc')" << QVariant(12);
        QTest::newRow("Val decimal prefix") << "Val(' 3.5kg')" << QVariant(3.5);
        QTest::newRow("Val negative") << "Val('-7')" << QVariant(-7);
        QTest::newRow("Val point first") << "Val('.5')" << QVariant(0.5);
        // Val reads only the numeric prefix; with no prefix, with an empty string or with NULL it
        // gives 0.
        QTest::newRow("Val no digits") << "Val('abc')" << QVariant(0);
        QTest::newRow("Val empty") << "Val('')" << QVariant(0);
        QTest::newRow("Val null") << "Val(NULL)" << QVariant(0);
        QTest::newRow("Val number") << "Val(8)" << QVariant(8);
        // Val(' 1001') is 1001, plus 1 is 1002, and Str prints " 1002" with its leading blank.
        QTest::newRow("counter step") << "Str(Val(' 1001') + 1)" << QVariant(QStringLiteral(" 1002"));
        QTest::newRow("lower-case names") << "str(val('9') + 1)" << QVariant(QStringLiteral(" 10"));
    }
    void valAndStr()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        const QVariant value = FDm->Open(QStringLiteral("Select ") + expression + QStringLiteral(" as V")).FieldByName(QStringLiteral("V"));
        // NULL must stay NULL, text must come back as text with the exact characters, and numbers
        // are compared as doubles, so 42 and 42.0 both pass.
        if (expected.isNull()) {
            QVERIFY(value.isNull());
        } else if (expected.typeId() == QMetaType::QString) {
            QCOMPARE(value.typeId(), QMetaType::QString);
            QCOMPARE(value.toString(), expected.toString());
        } else {
            QCOMPARE(value.toDouble(), expected.toDouble());
        }
    }

    void counterUpdateAsWritten()
    {
        FDm->Exec(QStringLiteral("Insert Into U(ID, Note) Values(1, '1001')"));
        // Starting from '1001', Val gives 1001, 1 is added, and Str stores " 1002".
        FDm->Exec(QStringLiteral("Update U Set Note = Str(Val(Note) + :IDCount) Where ID = :ID"),
                TParams{{QStringLiteral("IDCount"), 1}, {QStringLiteral("ID"), 1}});
        // Val skips the blank that Str added, so the second step gives " 1003" and not 1.
        FDm->Exec(QStringLiteral("Update U Set Note = Str(Val(Note) + :IDCount) Where ID = :ID"),
                TParams{{QStringLiteral("IDCount"), 1}, {QStringLiteral("ID"), 1}});
        const TDataSet rows = FDm->Open(QStringLiteral("Select Note From U"));
        QCOMPARE(rows.AsString(QStringLiteral("Note")), QStringLiteral(" 1003"));
        // AsInteger reads the text " 1003" as the number 1003.
        QCOMPARE(rows.AsInteger(QStringLiteral("Note")), 1003);
    }

    // ---- statement cache and stamps ---------------------------------------------------------------

    void statementCacheIsBounded()
    {
        // Statements that differ in their text (as a list filter would) never fill the memory:
        // the least recently used are dropped, and a dropped one is prepared again when needed.
        const QString kept = QStringLiteral("Select Name From T Where ID = :ID");
        // Three times the cache size of distinct texts; the kept statement is used on every pass,
        // so it stays among the most recent.
        for (int i = 0; i < 3 * TDBConnection::StatementCacheSize; ++i) {
            QCOMPARE(FDm->Open(QStringLiteral("Select %1 as N").arg(i)).Value(0, 0).toInt(), i);
            QCOMPARE(FDm->Open(kept, TParams{{QStringLiteral("ID"), 1}}).AsString(QStringLiteral("Name")), QStringLiteral("张三"));
            // The cache never grows past its size, however many texts pass through it.
            QVERIFY(Conn().CachedStatements() <= TDBConnection::StatementCacheSize);
        }
        // "Select 0 as N" was the first text and has long been dropped; it is prepared again and
        // still gives 0.
        QCOMPARE(FDm->Open(QStringLiteral("Select 0 as N")).Value(0, 0).toInt(), 0);
    }

    void statementCacheReusesPreparedStatements()
    {
        const QString sql = QStringLiteral("Select Name From T Where ID = :ID");
        const void *first = Prepared(sql);
        QCOMPARE(Prepared(sql), first);
        // The cache is keyed on the exact text: one added blank yields a different statement.
        QVERIFY(Prepared(sql + QLatin1Char(' ')) != first);

        // The reused statement is reset with fresh values each time, also after a failure.
        QCOMPARE(FDm->Open(sql, TParams{{QStringLiteral("ID"), 1}}).AsString(QStringLiteral("Name")), QStringLiteral("张三"));
        QCOMPARE(FDm->Open(sql, TParams{{QStringLiteral("ID"), 2}}).AsString(QStringLiteral("Name")), QStringLiteral("李四"));
        // Without a value for :ID the cached statement throws ELogicError, and the next use still
        // binds fresh values.
        QVERIFY_THROWS_EXCEPTION(ELogicError, FDm->Open(sql, TParams{}));
        QCOMPARE(FDm->Open(sql, TParams{{QStringLiteral("ID"), 4}}).AsString(QStringLiteral("Name")), QStringLiteral("赵六"));
        // The failure did not evict or replace the cached statement.
        QCOMPARE(Prepared(sql), first);
    }

    void tableStampFollowsWrites()
    {
        // A server's stamp read outside a transaction moves with every commit in the cluster
        // (this connection's own, other tests'): a reload, never a stale cache. Inside one it
        // follows this connection's writes of each table, as a file's does.
        if (OnServer())
            Conn().BeginTrans();
        // The stamps are read by table name; a plain select must leave T's stamp unchanged.
        const qint64 t0 = Conn().TableStamp(QStringLiteral("T"));
        const qint64 u0 = Conn().TableStamp(QStringLiteral("U"));
        FDm->Open(QStringLiteral("Select * From T"));
        QCOMPARE(Conn().TableStamp(QStringLiteral("T")), t0);

        FDm->Exec(QStringLiteral("Insert Into U(ID) Values(1)"));
        QCOMPARE(Conn().TableStamp(QStringLiteral("T")), t0);
        // The table name in a stamp lookup ignores letter case, as it does in the update of "t"
        // below.
        const qint64 u1 = Conn().TableStamp(QStringLiteral("u"));
        QVERIFY(u1 != u0);

        FDm->Exec(QStringLiteral("Update t Set Score = 1 Where ID = 1"));
        const qint64 t1 = Conn().TableStamp(QStringLiteral("T"));
        QVERIFY(t1 != t0);
        // Writing T moves only T's stamp; U's stays where the insert left it.
        QCOMPARE(Conn().TableStamp(QStringLiteral("U")), u1);

        // A write by another connection to the same database changes every stamp.
        qint64 beforeOther = t1;
        TDBConnection other;
        if (OnServer()) {
            Conn().CommitTrans();
            // On the server the commit itself moves the stamp, so the base value is read again
            // after it.
            beforeOther = Conn().TableStamp(QStringLiteral("T"));
            other.OpenServer(FServer->Address(), TOpenMode::Create);
        } else {
            // A second connection opens the same file by the name the first reports.
            other.Open(Conn().FileName(), TOpenMode::Create);
        }
        other.ExecScript(QStringLiteral("Insert Into U(ID) Values(2)"));
        other.Close();
        // T's stamp changes, although the other connection wrote only to U.
        QVERIFY(Conn().TableStamp(QStringLiteral("T")) != beforeOther);
    }
};

QTEST_GUILESS_MAIN(TestSQLDB)
#include "tst_sqldb.moc"
