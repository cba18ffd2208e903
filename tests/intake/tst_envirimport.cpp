// The import of test environment records from worksheet rows: the test pass with its lines
// numbered by sheet row, and the write pass (update by key, insert, all or nothing).

#include "support/TTestHome.h"

#include "core/utClock.h"
#include "core/utSQLDB.h"
#include "intake/utEnvirImport.h"
#include "intake/utObjEnvirClass.h"

#include <QtTest>

#include <memory>

// Each test starts from an emptied Obj_Envir and a fresh set of class definitions. The clock is
// held at 2025-06-15 10:30, so the "current year", "today" and "tomorrow" cases stay the same
// whatever day the suite runs.
class TEnvirImportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void dates_data();
    void dates();
    void rowsUpToTheFirstBlankKey();
    void complaints_data();
    void complaints();
    void everyRowNumberedBySheetRow();
    void refusedWritesNothing();
    void insertsAndUpdatesByKey();
    void twoRowsOfOneKeyBothInsert();
    void failedWriteRollsBack();

private:
    // Builds one data row with its nine cells in sheet column order: grade, class number, class
    // name, item, teacher, date, place, equipment, kind. The class name is 班 plus the number, the
    // same name init stores, so the default row is valid against the 2025 class 11/1.
    static QStringList Row(const QString &grade = QStringLiteral("11"), const QString &no = QStringLiteral("1"),
                           const QString &item = QStringLiteral("身高"), const QString &date = QStringLiteral("2025-05-20"));
    // Puts the heading row in front of the data rows. The first data row is therefore sheet row 2,
    // which is why every expected message in complaints begins with "第 2".
    static TSheetRows Sheet(const QVector<QStringList> &rows);
    int EnvirCount();

    // One home for the whole run, made in initTestCase. Its Dm and Dialogs are shared by all
    // tests, which is why init clears the tables and the recorded dialogs.
    std::unique_ptr<TTestHome> FHome;
};

void TEnvirImportTest::initTestCase()
{
    FHome = std::make_unique<TTestHome>();
    TClock::SetNow([] { return QDateTime(QDate(2025, 6, 15), QTime(10, 30)); });
}

void TEnvirImportTest::cleanupTestCase()
{
    // Passes an empty function to drop the fixed time before the home is destroyed.
    TClock::SetNow({});
    FHome.reset();
}

void TEnvirImportTest::init()
{
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Envir"));
    FHome->Dm.Exec(QStringLiteral("Delete From Sys_GroupDefine"));
    // Classes 11/1, 11/2 and 21/0901 exist for 2025. Class 11/3 exists only for 2024, so a row
    // naming it fails the current-year class check ("class of last year").
    for (const auto &[grade, no, year] : {std::tuple{11, "1", 2025}, std::tuple{11, "2", 2025}, std::tuple{21, "0901", 2025},
                                          std::tuple{11, "3", 2024}})
        FHome->Dm.Exec(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(:Param0, :Param1, :Param2, :Param3)"),
                QVariantList{grade, QString::fromLatin1(no), QStringLiteral("班") + QString::fromLatin1(no), year});
    // Clears the hints and error lists recorded by the previous test, so each test's QCOMPAREs on
    // Dialogs see only its own output.
    FHome->Dialogs.Reset();
}

QStringList TEnvirImportTest::Row(const QString &grade, const QString &no, const QString &item, const QString &date)
{
    return {grade, no, QStringLiteral("班") + no, item, QStringLiteral("王老师"), date, QStringLiteral("操场"), QStringLiteral("身高计"),
            QStringLiteral("1")};
}

TSheetRows TEnvirImportTest::Sheet(const QVector<QStringList> &rows)
{
    TSheetRows sheet{{QStringLiteral("年级"), QStringLiteral("班号"), QStringLiteral("班级名"), QStringLiteral("项目名称"),
                      QStringLiteral("测试老师"), QStringLiteral("测试时间"), QStringLiteral("测试地点"), QStringLiteral("测试器材"),
                      QStringLiteral("测试方式")}};
    sheet += rows;
    return sheet;
}

int TEnvirImportTest::EnvirCount()
{
    return FHome->Dm.Open(QStringLiteral("Select Count(*) as N From Obj_Envir")).AsInteger(QStringLiteral("N"));
}

void TEnvirImportTest::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("value");
    // A date without a time reads as midnight. Text that cannot be read gives a null QDateTime,
    // which compares equal only to another null one.
    QTest::newRow("reader's form") << "2025-05-20" << QDateTime(QDate(2025, 5, 20), QTime(0, 0));
    QTest::newRow("with time") << "2025-05-20 14:30:05" << QDateTime(QDate(2025, 5, 20), QTime(14, 30, 5));
    QTest::newRow("slashes, short") << "2025/5/2" << QDateTime(QDate(2025, 5, 2), QTime(0, 0));
    QTest::newRow("hours and minutes") << "2025-5-2 8:05" << QDateTime(QDate(2025, 5, 2), QTime(8, 5));
    QTest::newRow("no such day") << "2025-02-30" << QDateTime();
    QTest::newRow("words") << "五月二十日" << QDateTime();
    QTest::newRow("a number") << "45797" << QDateTime();
}

void TEnvirImportTest::dates()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, value);
    QCOMPARE(TEnvirImport::ParseDate(text), value);
}

// The data rows are counted from the top down to the first row whose grade and class number are
// both blank. A cell holding only a space counts as blank, and rows after that point are ignored.
void TEnvirImportTest::rowsUpToTheFirstBlankKey()
{
    QStringList halfBlank = Row();
    halfBlank[0] = QStringLiteral(" ");
    halfBlank[1] = QString();
    // A row whose grade alone is missing is a data row; a row without grade and class ends.
    QStringList gradeOnlyMissing = Row();
    gradeOnlyMissing[0].clear();
    // The expected 2 is the two rows before halfBlank: the full row and the one missing only its
    // grade. The last Row() comes after the blank key and is not counted.
    QCOMPARE(TEnvirImport(Sheet({Row(), gradeOnlyMissing, halfBlank, Row()})).DataRowCount(), 2);
    QCOMPARE(TEnvirImport(Sheet({})).DataRowCount(), 0);
    // A sheet with no heading row at all also gives zero rows, with no error.
    QCOMPARE(TEnvirImport(TSheetRows{}).DataRowCount(), 0);
    // Short rows read as empty cells.
    QCOMPARE(TEnvirImport(Sheet({{QStringLiteral("11")}})).DataRowCount(), 1);
}

// Each case replaces one cell of the valid default row. The suffixes are the messages expected for
// sheet row 2, in order. An empty grade or class number also fails the class lookup, so both
// messages appear.
void TEnvirImportTest::complaints_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QStringList>("suffixes");
    QTest::newRow("valid") << 0 << "11" << QStringList{};
    QTest::newRow("grade empty") << 0 << "" << QStringList{" 行年级列有空值，数据不合法。", " 行年级和班号未定义，不是合法的年级、班号。"};
    QTest::newRow("class number empty") << 1 << " " << QStringList{" 行班号列有空值，数据不合法。", " 行年级和班号未定义，不是合法的年级、班号。"};
    QTest::newRow("class name empty") << 2 << "" << QStringList{" 行班级名称列有空值，数据不合法。"};
    QTest::newRow("item empty") << 3 << "" << QStringList{" 行项目名称列有空值，数据不合法。"};
    QTest::newRow("teacher empty") << 4 << "" << QStringList{" 行测试老师列有空值，数据不合法。"};
    QTest::newRow("date empty") << 5 << "" << QStringList{" 行测试时间列有空值，数据不合法。"};
    QTest::newRow("date is no date") << 5 << "2025-13-01" << QStringList{" 行测试时间列不是有效日期数据。"};
    // A date in words fails twice, because the null date it gives is also not in 2025.
    QTest::newRow("date words") << 5 << "昨天" << QStringList{" 行测试时间列不是有效日期数据。", " 行测试时间必须属于当前年。"};
    QTest::newRow("date tomorrow") << 5 << "2025-06-16" << QStringList{" 行测试时间不能超过当前日期。"};
    // 18:00 is later than the fixed 10:30 yet passes, so "not past today" is judged by day, not by
    // time of day.
    QTest::newRow("date today") << 5 << "2025-06-15 18:00:00" << QStringList{};
    QTest::newRow("date last year") << 5 << "2024-12-31" << QStringList{" 行测试时间必须属于当前年。"};
    QTest::newRow("place empty") << 6 << "" << QStringList{" 行测试地点列有空值，数据不合法。"};
    // Equipment is the one column that may be empty.
    QTest::newRow("equipment empty") << 7 << "" << QStringList{};
    QTest::newRow("kind empty") << 8 << "" << QStringList{" 行测试方法列有空值，数据不合法。"};
    QTest::newRow("kind 2") << 8 << "2" << QStringList{};
    QTest::newRow("kind 3") << 8 << "3" << QStringList{" 行测试方法列不是有效数据，只能是1(手工)或2(仪器)。"};
    QTest::newRow("kind text") << 8 << "手工" << QStringList{" 行测试方法列不是有效数据，只能是1(手工)或2(仪器)。"};
    // No class 11/7 exists in any year, while class 11/3 exists only for 2024. Both give the same
    // undefined-class message.
    QTest::newRow("class of no year") << 1 << "7" << QStringList{" 行年级和班号未定义，不是合法的年级、班号。"};
    QTest::newRow("class of last year") << 1 << "3" << QStringList{" 行年级和班号未定义，不是合法的年级、班号。"};
    QTest::newRow("grade not a number") << 0 << "一年级" << QStringList{" 行年级和班号未定义，不是合法的年级、班号。"};
}

void TEnvirImportTest::complaints()
{
    QFETCH(int, column);
    QFETCH(QString, cell);
    QFETCH(QStringList, suffixes);
    QStringList row = Row();
    row[column] = cell;
    QString expected;
    for (const QString &suffix : suffixes)
        expected += QStringLiteral("第 2") + suffix + QLatin1Char('\r');
    QCOMPARE(TEnvirImport(Sheet({row})).TestPass(FHome->Dm), expected);
}

// The four data rows are sheet rows 2 to 5. Rows 2 and 3 are valid. Row 4 lacks teacher and place,
// and row 5 names class 11/9. Within a row the messages follow column order.
void TEnvirImportTest::everyRowNumberedBySheetRow()
{
    QStringList third = Row(QStringLiteral("11"), QStringLiteral("2"));
    third[4].clear();
    third[6].clear();
    const QString lines = TEnvirImport(Sheet({Row(), Row(QStringLiteral("21"), QStringLiteral("0901")), third,
                                              Row(QStringLiteral("11"), QStringLiteral("9"))}))
                              .TestPass(FHome->Dm);
    QCOMPARE(lines, QStringLiteral("第 4 行测试老师列有空值，数据不合法。\r"
                                   "第 4 行测试地点列有空值，数据不合法。\r"
                                   "第 5 行年级和班号未定义，不是合法的年级、班号。\r"));
}

// One bad row refuses the whole sheet, so the valid first row is not written either. The error
// list is shown once, with its heading at index 0 and the test-pass text at index 2. No completion
// hint is shown.
void TEnvirImportTest::refusedWritesNothing()
{
    TEnvirImport import(Sheet({Row(), Row(QStringLiteral("11"), QStringLiteral("9"))}));
    QCOMPARE(import.Run(FHome->Dm), TEnvirImport::Refused);
    QCOMPARE(EnvirCount(), 0);
    QCOMPARE(FHome->Dialogs.ErrorLists.size(), 1);
    QCOMPARE(FHome->Dialogs.ErrorLists.first().at(0), QStringLiteral("导入过程未完成！"));
    QCOMPARE(FHome->Dialogs.ErrorLists.first().at(2), QStringLiteral("第 3 行年级和班号未定义，不是合法的年级、班号。\r"));
    QVERIFY(FHome->Dialogs.Hints.isEmpty());
}

// The stored record has class 11, number 1 and item 身高 in 2025, so the first sheet row updates it
// under ID KEEPME. The second row names a key with no record and is inserted.
void TEnvirImportTest::insertsAndUpdatesByKey()
{
    TObjEnvir stored;
    stored.EnvirID = QStringLiteral("KEEPME");
    stored.Class_ID = 11;
    stored.GroupNo = QStringLiteral("1");
    stored.GroupName = QStringLiteral("旧名");
    stored.ObjectName = QStringLiteral("身高");
    stored.TestTeacher = QStringLiteral("旧老师");
    stored.TestDate = QDateTime(QDate(2025, 3, 1), QTime(0, 0));
    stored.TestAddress = QStringLiteral("旧地点");
    stored.StuYear = 2025;
    stored.Insert(FHome->Dm);

    QStringList update = Row(QStringLiteral("11"), QStringLiteral("1"), QStringLiteral("身高"), QStringLiteral("2025-05-20 09:45:00"));
    // The row asks for kind 2, so the update's effect on TestKind is checked further down.
    update[8] = QStringLiteral("2");
    const QStringList insert = Row(QStringLiteral("21"), QStringLiteral("0901"), QStringLiteral("立定跳远"));
    TEnvirImport import(Sheet({update, insert}));
    QCOMPARE(import.Run(FHome->Dm), TEnvirImport::Imported);
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("导入完成")});
    // A finished import leaves no transaction open on the connection.
    QVERIFY(!FHome->Dm.ADOConn.InTransaction());
    QCOMPARE(EnvirCount(), 2);

    // The existing record keeps its ID and takes the row's values, the test time with it.
    const TObjEnvir updated(FHome->Dm, QStringLiteral("KEEPME"));
    QCOMPARE(updated.GroupName, QStringLiteral("班1"));
    QCOMPARE(updated.TestTeacher, QStringLiteral("王老师"));
    QCOMPARE(updated.TestDate, QDateTime(QDate(2025, 5, 20), QTime(9, 45)));
    QCOMPARE(updated.TestAddress, QStringLiteral("操场"));
    QCOMPARE(updated.TestMachine, QStringLiteral("身高计"));
    QCOMPARE(updated.TestKind, 2);

    TObjEnvirList list;
    list.SetYearFilter(2025);
    list.Load(FHome->Dm);
    // The test takes the last entry of the 2025 list as the inserted grade-21 record.
    const TObjEnvir *inserted = list.Envirs().last();
    QCOMPARE(inserted->Class_ID, 21);
    QCOMPARE(inserted->GroupNo, QStringLiteral("0901"));
    QCOMPARE(inserted->ObjectName, QStringLiteral("立定跳远"));
    // An inserted record gets Object_ID 0 and a new 32-character ID.
    QCOMPARE(inserted->Object_ID, 0);
    QCOMPARE(inserted->TestKind, 1);
    QCOMPARE(inserted->StuYear, 2025);
    QCOMPARE(inserted->EnvirID.size(), 32);
}

// Two identical rows raise no complaint in the test pass: duplicates within one sheet are not
// checked.
void TEnvirImportTest::twoRowsOfOneKeyBothInsert()
{
    // The existing records are read once before the write pass.
    TEnvirImport import(Sheet({Row(), Row()}));
    QCOMPARE(import.Run(FHome->Dm), TEnvirImport::Imported);
    QCOMPARE(EnvirCount(), 2);
}

// The refusal rule's condition holds once Obj_Envir has one row. The first insert therefore
// succeeds and the second is refused with the text "refused".
void TEnvirImportTest::failedWriteRollsBack()
{
    // The second insert fails: the first is undone too.
    FHome->RefuseWrites(QStringLiteral("FailSecond"), QStringLiteral("Obj_Envir"), QStringLiteral("Insert"), QStringLiteral("refused"),
                        QStringLiteral("(Select Count(*) From Obj_Envir) >= 1"));
    TEnvirImport import(Sheet({Row(), Row(QStringLiteral("11"), QStringLiteral("2"))}));
    QCOMPARE(import.Run(FHome->Dm), TEnvirImport::Failed);
    // The rule is removed before the checks, because a failing QCOMPARE returns from the test and
    // would otherwise leave inserts refused for later tests.
    FHome->AllowWrites(QStringLiteral("FailSecond"), QStringLiteral("Obj_Envir"));
    QVERIFY(!FHome->Dm.ADOConn.InTransaction());
    // Zero records shows that the first insert was rolled back along with the failed one.
    QCOMPARE(EnvirCount(), 0);
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("导入异常!")});
    QVERIFY(import.FailureText().contains(QStringLiteral("refused")));
}

// No widgets are created here, so a QCoreApplication-based main is enough.
QTEST_GUILESS_MAIN(TEnvirImportTest)
#include "tst_envirimport.moc"
