// Instrument records: the byte positions of the code page, the makers' field splits, every
// outcome of collect, and save with its reset of the result and the total in one transaction.

#include "TMachineFixture.h"
#include "support/TTestHome.h"

#include "core/utSQLDB.h"
#include "intake/utGBText.h"
#include "intake/utStuMachineImport.h"

#include <QtTest>

#include <memory>

using namespace MachineFixture;

namespace {
// Sample record of maker 13: a student number padded to 20 bytes, the two-byte item code 11, then
// the time 3’00 using a full-width mark.
const QString Example = QStringLiteral("2060101             113’00");
} // namespace

// Drives Collect against the fixture database, checking each status text and field it reports,
// then drives Save to check what it writes, what it resets and how it rolls back on failure.
class TStuMachineImportTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests, so this deletion holds for every test; ResetStudents in init
    // does not bring the setting back.
    void initTestCase()
    {
        FHome = std::make_unique<TTestHome>();
        // The girls of grade 31 have no sit-and-reach setting.
        FHome->Dm.Exec(QStringLiteral("Delete From Obj_Info Where Class_ID = 31 and Sex = '女' and Object_ID = 7"));
    }
    // Runs before every test function, so each one starts from the fixture's student state with no
    // recorded dialog hints.
    void init()
    {
        ResetStudents(FHome->Dm);
        FHome->Dialogs.Reset();
    }
    void cleanupTestCase() { FHome.reset(); }

    // ToGBBytes and FromGBBytes must count in code-page bytes rather than characters, because
    // Split cuts records at byte offsets.
    void codePageCountsFullWidthMarksAsTwoBytes()
    {
        // 7 digits plus 13 blanks is 20, the item code adds 2, "3" and "00" add 3, and the
        // full-width mark adds 2, giving 27.
        QCOMPARE(ToGBBytes(Example).size(), 27);
        QCOMPARE(ToGBBytes(QStringLiteral("’")), QByteArray("\xA1\xAF"));
        // A round trip through the code page must give back the Chinese text and the full-width
        // marks unchanged.
        QCOMPARE(FromGBBytes(ToGBBytes(QStringLiteral("学籍号3′25〞"))), QStringLiteral("学籍号3′25〞"));
    }

    // Each row gives a maker code, a record and the three fields Split should return; an empty
    // expectation means the maker takes no fields.
    void split_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("stuNo");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("value");
        // Student number, item and value for maker 13 start at bytes 0, 20 and 22; the student
        // field keeps its trailing blanks.
        QTest::newRow("13 example") << "13" << Example << "2060101             " << "11" << "3’00";
        QTest::newRow("01") << "01" << Record("A1", "01", "172.5") << "A1                  " << "01" << "172.5";
        QTest::newRow("20") << "20" << Record("A1", "01", "172.5") << "A1                  " << "01" << "172.5";
        // Makers 02 and 03 take only 18 bytes of student number and skip the next two bytes ("XX")
        // before the item code.
        QTest::newRow("02 takes 18") << "02" << QStringLiteral("123456789012345678XX01172.5") << "123456789012345678" << "01" << "172.5";
        QTest::newRow("03 takes 18") << "03" << QStringLiteral("123456789012345678XX01172.5") << "123456789012345678" << "01" << "172.5";
        // Makers 21, 00 and the one-character code 1 give back empty fields, so a lookup on them
        // later cannot match a student.
        QTest::newRow("21 none") << "21" << Record("A1", "01", "172.5") << "" << "" << "";
        QTest::newRow("00 none") << "00" << Record("A1", "01", "172.5") << "" << "" << "";
        QTest::newRow("1 none") << "1" << Record("A1", "01", "172.5") << "" << "" << "";
        // Anything past byte 27 is dropped from the value, so "XYZ" does not reach it.
        QTest::newRow("bytes after 27 ignored") << "12" << Record("A1", "01", "172.5") + QStringLiteral("XYZ") << "A1                  "
                                                << "01" << "172.5";
        // Each Chinese character takes 2 bytes, so two characters plus 16 blanks fill the 20-byte
        // field; in characters that is 18, which shows the split is made in bytes.
        QTest::newRow("Chinese number") << "12" << Record(QStringLiteral("学号"), "01", "172.5") << QStringLiteral("学号") + QString(16, u' ')
                                        << "01" << "172.5";
    }
    // The record is turned into code-page bytes before Split, just as the later Collect tests hand
    // it over.
    void split()
    {
        QFETCH(QString, maker);
        QFETCH(QString, record);
        const TMachineFields fields = TStuMachineImport::Split(maker, ToGBBytes(record));
        QTEST(fields.StuNo, "stuNo");
        QTEST(fields.ItemCode, "item");
        QTEST(fields.Value, "value");
    }

    // Each row is one outcome of Collect: the status text, the fields it shows, the item ID and
    // number it resolved, and the student ID, which is -1 when no student was matched.
    void collect_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("text");         // empty: no row
        QTest::addColumn<QString>("stuNo");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("valueText");
        QTest::addColumn<QVariant>("objectID");
        QTest::addColumn<QVariant>("objectValue");
        QTest::addColumn<int>("stuID");

        // Out-of-range status texts end with the item's limits; for height these are 80 to 220.
        const QString outOfHeight = MachineText::OutOfRange + QStringLiteral("80 - 220 厘米");
        // A time is read as minutes times 60 plus seconds, so 3’00 gives 3 × 60 + 0 = 180.
        QTest::newRow("example 180 seconds") << "13" << Example << MachineText::Success << "2060101" << "1000米跑" << "3’00"
                                             << QVariant(11) << QVariant(180.0) << 1;
        // One byte short of 27 stops Collect before any field is read, so the student ID stays at
        // -1.
        QTest::newRow("26 bytes") << "13" << Example.chopped(1) << MachineText::TooShort << "" << "" << "" << QVariant() << QVariant() << -1;
        // A full-length record of blanks passes the length check but matches no student.
        QTest::newRow("27 bytes of blanks") << "12" << QString(27, QLatin1Char(' ')) << MachineText::StudentNotFound << "" << "" << ""
                                            << QVariant() << QVariant() << -1;
        // An empty record adds no row, so Collect returns false.
        QTest::newRow("empty record") << "13" << "" << "" << "" << "" << "" << QVariant() << QVariant() << -1;
        // Student 2 has no setting for item 07, which the deletion in initTestCase bears out; the
        // item ID and student ID are still filled in, but no number is stored.
        QTest::newRow("07 without setting") << "12" << Record("2060102", "07", "12.5") << MachineText::NoItemSetting << "2060102" << ""
                                            << "12.5" << QVariant(7) << QVariant() << 2;
        QTest::newRow("07 with setting") << "12" << Record("2060101", "07", "12.5") << MachineText::Success << "2060101" << "坐位体前屈"
                                         << "12.5" << QVariant(7) << QVariant(12.5) << 1;
        // Items 01, 02 and 04 succeed for the same student, so they do not depend on a setting.
        QTest::newRow("01 needs no setting") << "12" << Record("2060102", "01", "162.3") << MachineText::Success << "2060102" << "身高"
                                             << "162.3" << QVariant(1) << QVariant(162.3) << 2;
        QTest::newRow("02 needs no setting") << "12" << Record("2060102", "02", "50") << MachineText::Success << "2060102" << "体重"
                                             << "50" << QVariant(2) << QVariant(50.0) << 2;
        QTest::newRow("04 needs no setting") << "12" << Record("2060102", "04", "3000") << MachineText::Success << "2060102" << "肺活量"
                                             << "3000" << QVariant(4) << QVariant(3000.0) << 2;
        // Item 11 resolves but gives NoItemSetting for student 2, and its name is left blank as it
        // is for item 07.
        QTest::newRow("item of another sex") << "12" << Record("2060102", "11", "3'30") << MachineText::NoItemSetting << "2060102" << ""
                                             << "3'30" << QVariant(11) << QVariant() << 2;
        // Seconds must stay below 60: 3′75 and 1'60 are rejected even though both halves are
        // digits.
        QTest::newRow("3′75") << "12" << Record("2060101", "11", "3′75") << MachineText::BadMinuteSecond << "2060101" << "1000米跑"
                              << "3′75" << QVariant(11) << QVariant() << 1;
        QTest::newRow("1'60") << "12" << Record("2060101", "11", "1'60") << MachineText::BadMinuteSecond << "2060101" << "1000米跑"
                              << "1'60" << QVariant(11) << QVariant() << 1;
        // A time item needs a minute mark, and it needs digits on both sides of it.
        QTest::newRow("no minute mark") << "12" << Record("2060101", "11", "180") << MachineText::BadMinuteSecond << "2060101"
                                        << "1000米跑" << "180" << QVariant(11) << QVariant() << 1;
        QTest::newRow("mark without digits") << "12" << Record("2060101", "11", "’") << MachineText::BadMinuteSecond << "2060101"
                                             << "1000米跑" << "’" << QVariant(11) << QVariant() << 1;
        // A zero time adds no row at all, so Collect returns false, just as it does for an empty
        // record.
        QTest::newRow("0′00 adds no row") << "12" << Record("2060101", "11", "0′00") << "" << "" << "" << "" << QVariant() << QVariant() << -1;
        QTest::newRow("3′59") << "12" << Record("2060101", "11", "3′59") << MachineText::Success << "2060101" << "1000米跑" << "3′59"
                              << QVariant(11) << QVariant(239.0) << 1;
        // A single seconds digit is read as tens: 3′5" gives 3 × 60 + 50 = 230.
        QTest::newRow("single digit counts as tens") << "12" << Record("2060101", "11", "3′5\"") << MachineText::Success << "2060101"
                                                     << "1000米跑" << "3′5\"" << QVariant(11) << QVariant(230.0) << 1;
        // 1′15 parses to 75 seconds, below the 150 to 600 range, yet the number is still stored
        // with the failed status.
        QTest::newRow("1′15 reads 75") << "12" << Record("2060101", "11", "1′15") << MachineText::OutOfRange + QStringLiteral("150 - 600 秒")
                                       << "2060101" << "1000米跑" << "1′15" << QVariant(11) << QVariant(75.0) << 1;
        // When the student is unknown, no item ID is stored, but the item name is still looked up
        // if the code is known (height here, blank for code 77).
        QTest::newRow("unknown student") << "12" << Record("9999999", "01", "170") << MachineText::StudentNotFound << "9999999" << "身高"
                                         << "170" << QVariant() << QVariant() << -1;
        QTest::newRow("unknown student, unknown item") << "12" << Record("9999999", "77", "170") << MachineText::StudentNotFound
                                                       << "9999999" << "" << "170" << QVariant() << QVariant() << -1;
        // Student 3 is found but gets NoClassRight, with no item name, ID or value filled in.
        QTest::newRow("no class right") << "12" << Record("3000001", "01", "170") << MachineText::NoClassRight << "3000001" << ""
                                        << "170" << QVariant() << QVariant() << 3;
        // An item code that is not a number fails before any name or ID is resolved.
        QTest::newRow("item code no number") << "12" << Record("2060101", "A1", "170") << MachineText::BadItemCode << "2060101" << ""
                                             << "170" << QVariant() << QVariant() << 1;
        // With a valid item, a value that is not a number still stores the item ID but no number.
        QTest::newRow("value no number") << "12" << Record("2060101", "01", "17a") << MachineText::BadValue << "2060101" << "身高"
                                         << "17a" << QVariant(1) << QVariant() << 1;
        QTest::newRow("out of range") << "12" << Record("2060101", "01", "250") << outOfHeight << "2060101" << "身高" << "250"
                                      << QVariant(1) << QVariant(250.0) << 1;
        // The lower limit is inclusive: exactly 80 is a success.
        QTest::newRow("at the lower bound") << "12" << Record("2060101", "01", "80") << MachineText::Success << "2060101" << "身高" << "80"
                                            << QVariant(1) << QVariant(80.0) << 1;
        // Makers 13 and 19 rewrite the value text from the parsed number (050.5 becomes 50.5,
        // 170.0 becomes 170), while maker 12 keeps it as read.
        QTest::newRow("13 rewrites leading zeros") << "13" << Record("2060101", "02", "050.5") << MachineText::Success << "2060101"
                                                   << "体重" << "50.5" << QVariant(2) << QVariant(50.5) << 1;
        QTest::newRow("19 rewrites") << "19" << Record("2060101", "01", "170.0") << MachineText::Success << "2060101" << "身高" << "170"
                                     << QVariant(1) << QVariant(170.0) << 1;
        QTest::newRow("12 keeps the text") << "12" << Record("2060101", "01", "170.0") << MachineText::Success << "2060101" << "身高"
                                           << "170.0" << QVariant(1) << QVariant(170.0) << 1;
        // For maker 20 the value is checked before the student lookup, so a bad value leaves the
        // student ID at -1 even for a known student.
        QTest::newRow("20 no number") << "20" << Record("2060101", "01", "1x0") << MachineText::BadValue << "2060101" << "" << "1x0"
                                      << QVariant() << QVariant() << -1;
        QTest::newRow("20 no number, unknown student") << "20" << Record("9999999", "01", "abc") << MachineText::BadValue << "9999999"
                                                       << "" << "abc" << QVariant() << QVariant() << -1;
        // Maker 13 does not rewrite a timed value; the text stays 3'25 while the number is 3 × 60
        // + 25 = 205.
        QTest::newRow("13 keeps timed text") << "13" << Record("2060101", "11", "3'25") << MachineText::Success << "2060101" << "1000米跑"
                                             << "3'25" << QVariant(11) << QVariant(205.0) << 1;
        // The 18-byte field holds 7 digits and 11 blanks, so the maker-02 layout resolves the same
        // student as the 20-byte layouts.
        QTest::newRow("02 layout") << "02" << QStringLiteral("2060101           XX01172.5") << MachineText::Success << "2060101" << "身高"
                                   << "172.5" << QVariant(1) << QVariant(172.5) << 1;
        // An unknown maker gets empty fields from Split, so Collect reports StudentNotFound rather
        // than a length error.
        QTest::newRow("unknown maker takes no fields") << "99" << Example << MachineText::StudentNotFound << "" << "" << ""
                                                       << QVariant() << QVariant() << -1;
    }
    // A non-empty expected text means exactly one row must be added; otherwise the list must stay
    // empty.
    void collect()
    {
        QFETCH(QString, maker);
        QFETCH(QString, record);
        QFETCH(QString, text);
        TMachineCollection list;
        const bool added = TStuMachineImport::Collect(FHome->Dm, maker, record, list);
        QCOMPARE(added, !text.isEmpty());
        QCOMPARE(list.Count(), added ? 1 : 0);
        if (!added)
            return;
        const TMachineRow &row = list.Row(0);
        QCOMPARE(row.Text, text);
        // IsFinish is "1" only when the status is Success; every failed row carries "0".
        QCOMPARE(row.IsFinish, text == MachineText::Success ? QStringLiteral("1") : QStringLiteral("0"));
        QTEST(row.StuNo, "stuNo");
        QTEST(row.ObjectName, "objectName");
        QTEST(row.ValueText, "valueText");
        QTEST(row.ObjectID, "objectID");
        QTEST(row.ObjectValue, "objectValue");
        QTEST(row.StuID, "stuID");
        // Every added row keeps the whole raw record in ResultStr.
        QCOMPARE(row.ResultStr, record);
    }

    // Column order and captions of the model; the seventh column has no caption and holds the raw
    // record.
    void listShowsTheColumns()
    {
        TMachineCollection list;
        TStuMachineImport::Collect(FHome->Dm, QStringLiteral("13"), Example, list);
        QCOMPARE(list.columnCount(), 8);
        const QStringList captions = {"学号", "项目名称", "成绩", "描述", "项目ID", "实际成绩", "", "是否成功"};
        for (int column = 0; column < captions.size(); ++column)
            QCOMPARE(list.headerData(column, Qt::Horizontal).toString(), captions.at(column));
        // The number shows as 180 rather than 180.0, and the status column shows the text for a
        // successful collect.
        const QStringList cells = {"2060101", "1000米跑", "3’00", "采集成功", "11", "180", Example, "1"};
        for (int column = 0; column < cells.size(); ++column)
            QCOMPARE(list.index(0, column).data().toString(), cells.at(column));
        // The student ID is not a visible column; it is carried on the number column under
        // StuIDRole.
        QCOMPARE(list.index(0, TMachineCollection::cNo).data(TMachineCollection::StuIDRole).toInt(), 1);
    }

    // With the connection closed, Collect still adds a row, marked as not finished and with some
    // status text, instead of dropping the record.
    void databaseFailureIsReportedInTheRow()
    {
        FHome->Dm.ADOConn.Close();
        TMachineCollection list;
        const bool added = TStuMachineImport::Collect(FHome->Dm, QStringLiteral("13"), Example, list);
        // Reconnecting before the checks means a failed check cannot leave later tests without a
        // connection.
        FHome->Connect(FHome->Dm.ADOConn);
        QVERIFY(added);
        QCOMPARE(list.Row(0).IsFinish, QStringLiteral("0"));
        QVERIFY(!list.Row(0).Text.isEmpty());
    }

    // With no existing value for the item, Save only inserts (with ObjectType 1), and leaves the
    // total and result 24 as they were.
    void saveFirstValueInsertsOnly()
    {
        FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 80, TotalText = '良好', TotalCode = '02' Where STU_ID = 1"));
        FHome->Dm.Exec(QStringLiteral("Insert Into STU_ResultData(STU_ID, Result_ID, ResultValue, ResultText) Values(1, 24, 100, '正常')"));
        TMachineCollection list;
        TStuMachineImport::Collect(FHome->Dm, QStringLiteral("12"), Record("2060101", "01", "172.5"), list);
        QVERIFY(TStuMachineImport::Save(FHome->Dm, list));
        QCOMPARE(FHome->Dialogs.Hints, QStringList{MachineText::Saved});
        QCOMPARE(ValueOf(FHome->Dm, 1, 1).toDouble(), 172.5);
        QCOMPARE(FHome->Dm.Open(QStringLiteral("Select ObjectType From STU_ObjectData Where STU_ID = 1")).AsInteger(QStringLiteral("ObjectType")), 1);
        const TDataSet student = FHome->Dm.Open(QStringLiteral("Select TotalNum, TotalText From Stu_Main Where STU_ID = 1"));
        QCOMPARE(student.AsFloat(QStringLiteral("TotalNum")), 80.0);
        QCOMPARE(FHome->Dm.Open(QStringLiteral("Select ResultValue From STU_ResultData Where STU_ID = 1 and Result_ID = 24"))
                     .AsFloat(QStringLiteral("ResultValue")), 100.0);
    }

    // Each row pairs an item with the result row that a second value for it must clear: item 1
    // clears 24, item 4 clears 25, item 11 clears 11.
    void saveSecondValueResetsResultAndTotal_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("result");
        QTest::newRow("height resets 24") << 1 << "172.5" << 24;
        QTest::newRow("vital capacity resets 25") << 4 << "3500" << 25;
        QTest::newRow("1000 m resets 11") << 11 << "3'40" << 11;
    }
    // An existing value for the item makes Save update it, null out the matching result row, and
    // reset the student's total to -1 with empty text and code.
    void saveSecondValueResetsResultAndTotal()
    {
        QFETCH(int, item);
        QFETCH(QString, value);
        QFETCH(int, result);
        FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 80, TotalText = '良好', TotalCode = '02' Where STU_ID = 1"));
        FHome->Dm.Exec(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(1, :Param0, 1, 1)"),
                QVariantList{item});
        // Result 5 is written with the same numbers as the target row, to show that only the
        // mapped result is cleared.
        for (int code : {result, 5})
            FHome->Dm.Exec(QStringLiteral("Insert Into STU_ResultData(STU_ID, Result_ID, ResultValue, ResultCode, ResultText, ObjectValue, AddValue, AddNum) "
                                   "Values(1, :Param0, 90, '01', '优秀', 1, 0, 0)"),
                    QVariantList{code});
        TMachineCollection list;
        TStuMachineImport::Collect(FHome->Dm, QStringLiteral("12"), Record("2060101", TwoDigitsOf(item), value), list);
        QCOMPARE(list.Row(0).Text, MachineText::Success);
        QVERIFY(TStuMachineImport::Save(FHome->Dm, list));

        QCOMPARE(ValueOf(FHome->Dm, 1, item).toDouble(), list.Row(0).ObjectValue.toDouble());
        const TDataSet cleared = FHome->Dm.Open(QStringLiteral("Select * From STU_ResultData Where STU_ID = 1 and Result_ID = :Param0"),
                                           QVariantList{result});
        // All six result columns must be null, not just the value.
        for (const char *column : {"ResultValue", "ResultCode", "ResultText", "ObjectValue", "AddValue", "AddNum"})
            QVERIFY2(cleared.FieldByName(QLatin1String(column)).isNull(), column);
        QCOMPARE(FHome->Dm.Open(QStringLiteral("Select ResultValue From STU_ResultData Where STU_ID = 1 and Result_ID = 5"))
                     .AsFloat(QStringLiteral("ResultValue")), 90.0);
        const TDataSet student = FHome->Dm.Open(QStringLiteral("Select TotalNum, TotalText, TotalCode From Stu_Main Where STU_ID = 1"));
        QCOMPARE(student.AsFloat(QStringLiteral("TotalNum")), -1.0);
        QCOMPARE(student.AsString(QStringLiteral("TotalText")), QString());
        QCOMPARE(student.AsString(QStringLiteral("TotalCode")), QString());
    }

    // Two rows for the same student and item in one list: the second finds the row the first
    // inserted, so it updates it, the last value (171) wins and the total is reset.
    void saveSameItemTwiceInsertsThenUpdates()
    {
        FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 80 Where STU_ID = 1"));
        TMachineCollection list;
        TStuMachineImport::Collect(FHome->Dm, QStringLiteral("12"), Record("2060101", "01", "170"), list);
        TStuMachineImport::Collect(FHome->Dm, QStringLiteral("12"), Record("2060101", "01", "171"), list);
        QVERIFY(TStuMachineImport::Save(FHome->Dm, list));
        QCOMPARE(ValueOf(FHome->Dm, 1, 1).toDouble(), 171.0);
        QCOMPARE(FHome->Dm.Open(QStringLiteral("Select TotalNum From Stu_Main Where STU_ID = 1")).AsFloat(QStringLiteral("TotalNum")), -1.0);
    }

    // The callback receives the index of every row, failed ones included, while only the
    // successful row is written.
    void saveSkipsFailedRowsAndVisitsEveryRow()
    {
        TMachineCollection list;
        TStuMachineImport::Collect(FHome->Dm, QStringLiteral("12"), Record("2060101", "01", "250"), list);
        TStuMachineImport::Collect(FHome->Dm, QStringLiteral("12"), Record("9999999", "01", "170"), list);
        TStuMachineImport::Collect(FHome->Dm, QStringLiteral("12"), Record("2060102", "02", "48.5"), list);
        QList<int> shown;
        // Save's third argument is a per-row callback taking the row index.
        QVERIFY(TStuMachineImport::Save(FHome->Dm, list, [&shown](int row) { shown.append(row); }));
        QCOMPARE(shown, (QList<int>{0, 1, 2}));
        QVERIFY(ValueOf(FHome->Dm, 1, 1).isNull());
        QCOMPARE(ValueOf(FHome->Dm, 2, 2).toDouble(), 48.5);
        QCOMPARE(FHome->Dm.Open(QStringLiteral("Select Count(*) as N From STU_ObjectData")).AsInteger(QStringLiteral("N")), 1);
    }

    // A list with only failed rows still counts as a successful save and shows the Saved hint.
    void saveOnlyFailedRowsWritesNothingAndSucceeds()
    {
        TMachineCollection list;
        TStuMachineImport::Collect(FHome->Dm, QStringLiteral("12"), Record("2060101", "01", "250"), list);
        QVERIFY(TStuMachineImport::Save(FHome->Dm, list));
        QCOMPARE(FHome->Dialogs.Hints, QStringList{MachineText::Saved});
        QCOMPARE(FHome->Dm.Open(QStringLiteral("Select Count(*) as N From STU_ObjectData")).AsInteger(QStringLiteral("N")), 0);
    }

    // The first row inserts for student 1 and the second updates student 2's existing value, which
    // needs the locked total reset; the failure must undo both.
    void saveFailureRollsEverythingBack()
    {
        FHome->Dm.Exec(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(2, 1, 150, 1)"));
        LockTotals(FHome->Dm);
        TMachineCollection list;
        TStuMachineImport::Collect(FHome->Dm, QStringLiteral("12"), Record("2060101", "01", "170"), list);   // inserts
        TStuMachineImport::Collect(FHome->Dm, QStringLiteral("12"), Record("2060102", "01", "160"), list);   // updates, then fails
        QString reason;
        // An empty callback is passed so that the fourth argument can take the failure reason.
        QVERIFY(!TStuMachineImport::Save(FHome->Dm, list, {}, &reason));
        QCOMPARE(FHome->Dialogs.Hints, QStringList{MachineText::SaveFailed});
        QVERIFY(reason.contains(QStringLiteral("total is locked")));
        QVERIFY(ValueOf(FHome->Dm, 1, 1).isNull());
        QCOMPARE(ValueOf(FHome->Dm, 2, 1).toDouble(), 150.0);
        // No transaction may be left open after the rollback.
        QVERIFY(!FHome->Dm.ADOConn.InTransaction());
    }

private:
    // Pads an item ID to the two-digit code a record carries, so 1 becomes "01" and 11 stays "11".
    static QString TwoDigitsOf(int item) { return QStringLiteral("%1").arg(item, 2, 10, QLatin1Char('0')); }

    // Owns the test database and the dialog recorder; it is created in initTestCase and released
    // in cleanupTestCase.
    std::unique_ptr<TTestHome> FHome;
};

// Builds a main without a GUI; the moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_GUILESS_MAIN(TStuMachineImportTest)
#include "tst_stumachineimport.moc"
