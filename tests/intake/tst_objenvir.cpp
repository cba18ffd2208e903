// Test environment records: the record and list classes, the completeness check and the rules
// of the edit window.

#include "support/TTestHome.h"

#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"
#include "intake/utObjEnvirClass.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

// Exercises the test-environment records against the database of a TTestHome. It covers
// TObjEnvir's insert, load, update and delete, TObjEnvirList's ordered and filtered loading,
// MissingEnvirLines' report of classes that lack a record, and the grade, item and class lookups
// behind the edit window. It also covers CheckEnvirRecord and SaveEnvirRecord. The clock is pinned
// to 2025-06-15 10:30 for the whole run, so year and date rules give fixed answers. Before every
// test, init empties Obj_Envir, Sys_GroupDefine and Obj_Info, so each case builds its own classes,
// settings and records through AddClass, Setting and Record. Only editItemListCompletesEveryGrade
// replaces the home to get the installed settings back.
class TObjEnvirTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void newIDs();
    void insertLoadUpdateDelete();
    void updateByKeyKeepsTheID();
    void listOrderAndYearFilter();
    void recordFilterBindsTheID();
    void missingLines();
    void bmiNeedsHeightAndWeight();
    void otherYearDoesNotCount();
    void editItemListCompletesEveryGrade();
    void editItems_data();
    void editItems();
    void classesAndNumbers();
    void checks_data();
    void checks();
    void duplicateOnlyForNewRecords();
    void saveNew();
    void saveExisting();
    void failedSaveLeavesNothing();

private:
    void AddClass(int grade, const QString &no, const QString &name, int year = 2025);
    void Setting(int grade, int result);
    TObjEnvir Record(int grade, const QString &no, const QString &item, int year = 2025);
    int EnvirCount();

    std::unique_ptr<TTestHome> FHome;
};

// One home serves every test. The pinned time makes 2025 the current year and June 15 today, which
// the 'today' and 'tomorrow' rows of checks and the year default of saveNew depend on.
void TObjEnvirTest::initTestCase()
{
    FHome = std::make_unique<TTestHome>();
    TClock::SetNow([] { return QDateTime(QDate(2025, 6, 15), QTime(10, 30)); });
}

// An empty function is passed to TClock::SetNow to undo the pinned time before the home and its
// database are destroyed.
void TObjEnvirTest::cleanupTestCase()
{
    TClock::SetNow({});
    FHome.reset();
}

// Obj_Info is emptied as well, so MissingEnvirLines sees only the settings a test adds through
// Setting, and a grade with no setting needs no record.
void TObjEnvirTest::init()
{
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Envir"));
    FHome->Dm.Exec(QStringLiteral("Delete From Sys_GroupDefine"));
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Info"));
}

// Parameters are bound, not spliced. The year defaults to the pinned 2025, so a class of another
// year appears only when a test passes one.
void TObjEnvirTest::AddClass(int grade, const QString &no, const QString &name, int year)
{
    FHome->Dm.Exec(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(:Param0, :Param1, :Param2, :Param3)"),
            QVariantList{grade, no, name, year});
}

// Writes two Obj_Info rows, one per sex, for year 2025 with the given Object_ID and ratio 0.1, so
// the grade has that item for both sexes.
void TObjEnvirTest::Setting(int grade, int result)
{
    for (const char *sex : {"男", "女"})
        FHome->Dm.Exec(QStringLiteral("Insert Into Obj_Info(StuYear, Class_ID, Sex, Object_ID, ObjectRatio) Values(2025, :Param0, :Param1, :Param2, 0.1)"),
                QVariantList{grade, QString::fromUtf8(sex), result});
}

// Builds an unsaved record that passes every CheckEnvirRecord rule: a fresh ID, the class name '班'
// followed by the number, a teacher, place and machine, the by-hand kind, and a test date in May
// 2025, before the pinned today. Tests then change only the field under test.
TObjEnvir TObjEnvirTest::Record(int grade, const QString &no, const QString &item, int year)
{
    TObjEnvir envir;
    envir.EnvirID = NewEnvirID();
    envir.Class_ID = grade;
    envir.GroupNo = no;
    envir.GroupName = QStringLiteral("班") + no;
    envir.ObjectName = item;
    envir.TestTeacher = QStringLiteral("王老师");
    envir.TestDate = QDateTime(QDate(2025, 5, 20), QTime(0, 0));
    envir.TestAddress = QStringLiteral("操场");
    envir.TestMachine = QStringLiteral("秒表");
    envir.TestKind = EnvirKindByHand;
    envir.StuYear = year;
    return envir;
}

// Counts every Obj_Envir row of any year; tests use it to show that an update or save added no
// row.
int TObjEnvirTest::EnvirCount()
{
    return FHome->Dm.Open(QStringLiteral("Select Count(*) as N From Obj_Envir")).AsInteger(QStringLiteral("N"));
}

// The ID must be exactly 32 upper-case hexadecimal digits, and a second call must give a different
// one.
void TObjEnvirTest::newIDs()
{
    const QString first = NewEnvirID();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(first).hasMatch());
    QVERIFY(first != NewEnvirID());
}

// Round trip through Obj_Envir. Every written field comes back, the seconds of the test date
// included. Object_ID, never set, loads as 0.
void TObjEnvirTest::insertLoadUpdateDelete()
{
    TObjEnvir envir = Record(21, QStringLiteral("0901"), QStringLiteral("立定跳远"));
    envir.TestDate = QDateTime(QDate(2025, 5, 20), QTime(9, 15, 30));
    envir.TestKind = EnvirKindByInstrument;
    envir.Insert(FHome->Dm);

    TObjEnvir loaded(FHome->Dm, envir.EnvirID);
    QVERIFY(loaded.Found);
    QCOMPARE(loaded.Class_ID, 21);
    // The class number is text: "0901" keeps its leading zero.
    QCOMPARE(loaded.GroupNo, QStringLiteral("0901"));
    QCOMPARE(loaded.GroupName, QStringLiteral("班0901"));
    QCOMPARE(loaded.Object_ID, 0);
    QCOMPARE(loaded.ObjectName, QStringLiteral("立定跳远"));
    QCOMPARE(loaded.TestTeacher, QStringLiteral("王老师"));
    QCOMPARE(loaded.TestDate, QDateTime(QDate(2025, 5, 20), QTime(9, 15, 30)));
    QCOMPARE(loaded.TestAddress, QStringLiteral("操场"));
    QCOMPARE(loaded.TestMachine, QStringLiteral("秒表"));
    // The instrument kind set above loads back as the integer 2.
    QCOMPARE(loaded.TestKind, 2);
    QCOMPARE(loaded.StuYear, 2025);

    loaded.TestTeacher = QStringLiteral("李老师");
    loaded.GroupNo = QStringLiteral("0902");
    // UpdateByID writes the changed teacher and class number to the row with the same EnvirID.
    loaded.UpdateByID(FHome->Dm);
    TObjEnvir again(FHome->Dm, envir.EnvirID);
    QCOMPARE(again.TestTeacher, QStringLiteral("李老师"));
    QCOMPARE(again.GroupNo, QStringLiteral("0902"));

    again.Delete(FHome->Dm);
    QVERIFY(!TObjEnvir(FHome->Dm, envir.EnvirID).Found);
    // An unknown ID leaves Found false, and an explicit Load returns false.
    QVERIFY(!TObjEnvir(FHome->Dm, QStringLiteral("NOSUCHID")).Load(FHome->Dm));
}

// UpdateByKey finds the stored row by grade, class number, item and year, not by ID. The incoming
// record carries its own new EnvirID, yet the stored row takes its teacher and kind, and the count
// stays at 1.
void TObjEnvirTest::updateByKeyKeepsTheID()
{
    const TObjEnvir stored = Record(11, QStringLiteral("1"), QStringLiteral("身高"));
    stored.Insert(FHome->Dm);
    TObjEnvir incoming = Record(11, QStringLiteral("1"), QStringLiteral("身高"));
    incoming.TestTeacher = QStringLiteral("赵老师");
    incoming.TestKind = EnvirKindByInstrument;
    incoming.UpdateByKey(FHome->Dm);
    QCOMPARE(EnvirCount(), 1);
    const TObjEnvir loaded(FHome->Dm, stored.EnvirID);
    QCOMPARE(loaded.TestTeacher, QStringLiteral("赵老师"));
    QCOMPARE(loaded.TestKind, 2);
    // Another year's record of the same key is not touched.
    TObjEnvir older = Record(11, QStringLiteral("1"), QStringLiteral("身高"), 2024);
    older.Insert(FHome->Dm);
    incoming.TestTeacher = QStringLiteral("钱老师");
    incoming.UpdateByKey(FHome->Dm);
    QCOMPARE(TObjEnvir(FHome->Dm, older.EnvirID).TestTeacher, QStringLiteral("王老师"));
}

// Five records, one of them in 2024. The order of insertion differs from the expected order, so
// the check shows that Load sorts.
void TObjEnvirTest::listOrderAndYearFilter()
{
    Record(21, QStringLiteral("2"), QStringLiteral("身高")).Insert(FHome->Dm);
    Record(11, QStringLiteral("2"), QStringLiteral("身高")).Insert(FHome->Dm);
    Record(11, QStringLiteral("1"), QStringLiteral("体重")).Insert(FHome->Dm);
    Record(11, QStringLiteral("1"), QStringLiteral("50米跑")).Insert(FHome->Dm);
    Record(11, QStringLiteral("1"), QStringLiteral("身高"), 2024).Insert(FHome->Dm);

    TObjEnvirList list;
    list.SetYearFilter(2025);
    QVERIFY(list.Load(FHome->Dm));
    QStringList keys;
    for (const TObjEnvir *envir : list.Envirs())
        keys.append(QStringLiteral("%1/%2/%3").arg(envir->Class_ID).arg(envir->GroupNo, envir->ObjectName));
    // Ordered by grade, then class number, then item name as the database sorts it; the 2024
    // record is absent.
    QCOMPARE(keys, (QStringList{QStringLiteral("11/1/50米跑"), QStringLiteral("11/1/体重"), QStringLiteral("11/2/身高"),
                                QStringLiteral("21/2/身高")}));

    // A year without records makes Load return false and leaves Items empty.
    TObjEnvirList none;
    none.SetYearFilter(2030);
    QVERIFY(!none.Load(FHome->Dm));
    QVERIFY(none.Items.empty());
}

void TObjEnvirTest::recordFilterBindsTheID()
{
    const TObjEnvir first = Record(11, QStringLiteral("1"), QStringLiteral("身高"));
    first.Insert(FHome->Dm);
    Record(11, QStringLiteral("1"), QStringLiteral("体重")).Insert(FHome->Dm);

    TObjEnvirList one;
    // The filter narrows the list to one ID within one year, so the second record of the same
    // class is not loaded.
    one.SetRecordFilter(2025, first.EnvirID);
    QVERIFY(one.Load(FHome->Dm));
    QCOMPARE(one.Items.size(), size_t(1));
    QCOMPARE(one.Envirs().first()->EnvirID, first.EnvirID);
    // An ID is a value, never part of the statement: a quote in it finds nothing.
    TObjEnvirList crafted;
    crafted.SetRecordFilter(2025, QStringLiteral("x' or '1'='1"));
    QVERIFY(!crafted.Load(FHome->Dm));
    // The text of Filter is checked directly: a filter that held the quoted ID would fail here
    // even if the query matched nothing.
    QVERIFY(!crafted.Filter.contains(QStringLiteral("x'")));
    // A record of another year is not the list's.
    TObjEnvirList otherYear;
    otherYear.SetRecordFilter(2024, first.EnvirID);
    QVERIFY(!otherYear.Load(FHome->Dm));
}

// Both grade-11 classes of 2025 lack a record for the item of setting 5, so there are two lines;
// the grade-21 class has no setting and needs none.
void TObjEnvirTest::missingLines()
{
    AddClass(11, QStringLiteral("1"), QStringLiteral("一年一班"));
    AddClass(11, QStringLiteral("2"), QStringLiteral("一年二班"));
    AddClass(21, QStringLiteral("1"), QStringLiteral("初一一班"));
    Setting(11, 5);
    // Every line ends with '\r', so splitting on it and skipping empty parts counts the lines.
    QVERIFY(MissingEnvirLines(FHome->Dm).split(QLatin1Char('\r'), Qt::SkipEmptyParts).size() == 2);
    Record(11, QStringLiteral("1"), QStringLiteral("50米跑")).Insert(FHome->Dm);
    // Once class 1 has its record, only class 2 is named. The grade is shown by name, and the item
    // by name.
    QCOMPARE(MissingEnvirLines(FHome->Dm), QStringLiteral("缺少环境测试信息：年级:一年级 班级:一年二班 项目名称:50米跑\r"));
    Record(11, QStringLiteral("2"), QStringLiteral("50米跑")).Insert(FHome->Dm);
    // With both classes covered the report is an empty string, not a blank line.
    QVERIFY(MissingEnvirLines(FHome->Dm).isEmpty());
    // Result 25 is recorded under its item's name.
    Setting(11, 25);
    QCOMPARE(MissingEnvirLines(FHome->Dm), QStringLiteral("缺少环境测试信息：年级:一年级 班级:一年一班 项目名称:肺活量\r"
                                                 "缺少环境测试信息：年级:一年级 班级:一年二班 项目名称:肺活量\r"));
}

// Setting 24 turns into two required items, height then weight, in that order. Each line goes away
// only when its own item is recorded.
void TObjEnvirTest::bmiNeedsHeightAndWeight()
{
    AddClass(13, QStringLiteral("3"), QStringLiteral("三年三班"));
    Setting(13, 24);
    QCOMPARE(MissingEnvirLines(FHome->Dm), QStringLiteral("缺少环境测试信息：年级:三年级 班级:三年三班 项目名称:身高\r"
                                                 "缺少环境测试信息：年级:三年级 班级:三年三班 项目名称:体重\r"));
    // A record named after the index itself does not count.
    Record(13, QStringLiteral("3"), QStringLiteral("体重指数(BMI)")).Insert(FHome->Dm);
    Record(13, QStringLiteral("3"), QStringLiteral("身高")).Insert(FHome->Dm);
    QCOMPARE(MissingEnvirLines(FHome->Dm), QStringLiteral("缺少环境测试信息：年级:三年级 班级:三年三班 项目名称:体重\r"));
    Record(13, QStringLiteral("3"), QStringLiteral("体重")).Insert(FHome->Dm);
    QVERIFY(MissingEnvirLines(FHome->Dm).isEmpty());
}

void TObjEnvirTest::otherYearDoesNotCount()
{
    AddClass(11, QStringLiteral("1"), QStringLiteral("一年一班"));
    // Class '9' exists only in 2024, and the 50米跑-style record below is also 2024: neither may
    // enter the 2025 report.
    AddClass(11, QStringLiteral("9"), QStringLiteral("去年的班"), 2024);
    Setting(11, 7);
    Record(11, QStringLiteral("1"), QStringLiteral("坐位体前屈"), 2024).Insert(FHome->Dm);
    // Last year's record does not cover this year's class; last year's class needs none.
    QCOMPARE(MissingEnvirLines(FHome->Dm), QStringLiteral("缺少环境测试信息：年级:一年级 班级:一年一班 项目名称:坐位体前屈\r"));
}

void TObjEnvirTest::editItemListCompletesEveryGrade()
{
    // The installed settings of every grade, and one class per grade whose records name
    // exactly the items the edit window offers: complete.
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Info"));
    // A fresh TTestHome brings back the settings it installs, which init had removed. Its classes
    // are then deleted, so only the one class per grade added below exists.
    FHome.reset();
    FHome = std::make_unique<TTestHome>();
    FHome->Dm.Exec(QStringLiteral("Delete From Sys_GroupDefine"));
    // For each grade EnvirGrades returns, a pair of grade number and name: one class named after
    // the grade, plus one record for each item EnvirItemNames offers that grade.
    for (const auto &grade : EnvirGrades(FHome->Dm)) {
        AddClass(grade.first, QStringLiteral("1"), grade.second + QStringLiteral("1班"));
        for (const QString &item : EnvirItemNames(FHome->Dm, grade.first))
            Record(grade.first, QStringLiteral("1"), item).Insert(FHome->Dm);
    }
    // The installed setup has 16 grades.
    QCOMPARE(EnvirGrades(FHome->Dm).size(), 16);
    // If anything is reported missing, the report itself becomes the failure message.
    QVERIFY2(MissingEnvirLines(FHome->Dm).isEmpty(), qPrintable(MissingEnvirLines(FHome->Dm)));
}

// The items the edit window offers per grade, in exact order. The five common ones come first.
// Grades 11 and 12 add one-minute rope skipping, grade 13 also sit-ups, grade 15 also the 50 m × 8
// shuttle run. Grades 21, 33 and 44 share one longer list.
void TObjEnvirTest::editItems_data()
{
    QTest::addColumn<int>("grade");
    QTest::addColumn<QStringList>("names");
    const QStringList base = {QStringLiteral("身高"), QStringLiteral("体重"), QStringLiteral("肺活量"), QStringLiteral("50米跑"),
                              QStringLiteral("坐位体前屈")};
    QTest::newRow("一年级") << 11 << base + QStringList{QStringLiteral("1分钟跳绳")};
    QTest::newRow("二年级") << 12 << base + QStringList{QStringLiteral("1分钟跳绳")};
    QTest::newRow("三年级") << 13 << base + QStringList{QStringLiteral("1分钟跳绳"), QStringLiteral("1分钟仰卧起坐")};
    QTest::newRow("五年级") << 15 << base + QStringList{QStringLiteral("1分钟跳绳"), QStringLiteral("1分钟仰卧起坐"), QStringLiteral("50米×8往返跑")};
    const QStringList older = base + QStringList{QStringLiteral("1分钟仰卧起坐"), QStringLiteral("立定跳远"), QStringLiteral("引体向上"),
                                                 QStringLiteral("1000米跑"), QStringLiteral("800米跑")};
    QTest::newRow("初一") << 21 << older;
    QTest::newRow("高三") << 33 << older;
    QTest::newRow("大四") << 44 << older;
}

void TObjEnvirTest::editItems()
{
    QFETCH(int, grade);
    QFETCH(QStringList, names);
    // QCOMPARE on the lists checks order as well as content.
    QCOMPARE(EnvirItemNames(FHome->Dm, grade), names);
}

// EnvirClassNames returns one grade's class names for one year, with the spaces around ' 初一一班 '
// removed. EnvirClassNo maps a name back to its number only within that grade and year. A grade-22
// name or a 2024 name gives an empty string.
void TObjEnvirTest::classesAndNumbers()
{
    AddClass(21, QStringLiteral("0901"), QStringLiteral(" 初一一班 "));
    AddClass(21, QStringLiteral("0902"), QStringLiteral("初一二班"));
    AddClass(22, QStringLiteral("0903"), QStringLiteral("初二一班"));
    AddClass(21, QStringLiteral("0801"), QStringLiteral("去年一班"), 2024);
    QCOMPARE(EnvirClassNames(FHome->Dm, 21, 2025), (QStringList{QStringLiteral("初一一班"), QStringLiteral("初一二班")}));
    QCOMPARE(EnvirClassNo(FHome->Dm, 21, QStringLiteral("初一二班"), 2025), QStringLiteral("0902"));
    QVERIFY(EnvirClassNo(FHome->Dm, 21, QStringLiteral("初二一班"), 2025).isEmpty());
    QVERIFY(EnvirClassNo(FHome->Dm, 21, QStringLiteral("去年一班"), 2025).isEmpty());
}

// Each row names one change to the valid Record and the field and message CheckEnvirRecord must
// return. A teacher or place of spaces only counts as blank. An empty machine is allowed. 23:59 of
// today passes but tomorrow does not, and a date in 2024 fails on the year. With two faults the
// teacher's is reported, not the place's.
void TObjEnvirTest::checks_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");
    QTest::newRow("valid") << "" << int(TEnvirField::None) << "";
    QTest::newRow("no grade") << "grade" << int(TEnvirField::Grade) << "年级必须填写！";
    QTest::newRow("no class") << "class" << int(TEnvirField::GroupName) << "班级名必须填写！";
    QTest::newRow("no item") << "item" << int(TEnvirField::ObjectName) << "项目名称必须填写！";
    QTest::newRow("teacher blank") << "teacher" << int(TEnvirField::TestTeacher) << "测试老师必须填写！";
    QTest::newRow("last year") << "lastyear" << int(TEnvirField::TestDate) << "测试时间必须属于当前年！";
    QTest::newRow("tomorrow") << "tomorrow" << int(TEnvirField::TestDate) << "测试时间不能超过当前日期！";
    QTest::newRow("today") << "today" << int(TEnvirField::None) << "";
    QTest::newRow("place blank") << "place" << int(TEnvirField::TestAddress) << "测试地址必须填写！";
    QTest::newRow("no equipment") << "machine" << int(TEnvirField::None) << "";
    QTest::newRow("first failure wins") << "teacher+place" << int(TEnvirField::TestTeacher) << "测试老师必须填写！";
}

void TObjEnvirTest::checks()
{
    QFETCH(QString, change);
    QFETCH(int, field);
    QFETCH(QString, message);
    TObjEnvir envir = Record(11, QStringLiteral("1"), QStringLiteral("身高"));
    // 'grade' sets Class_ID to 0, which the check treats as no grade.
    if (change == QStringLiteral("grade"))
        envir.Class_ID = 0;
    if (change == QStringLiteral("class"))
        envir.GroupName.clear();
    if (change == QStringLiteral("item"))
        envir.ObjectName.clear();
    // contains rather than equality, so the row 'teacher+place' applies both blank edits.
    if (change.contains(QStringLiteral("teacher")))
        envir.TestTeacher = QStringLiteral("   ");
    if (change == QStringLiteral("lastyear"))
        envir.TestDate = QDateTime(QDate(2024, 12, 31), QTime(0, 0));
    if (change == QStringLiteral("tomorrow"))
        envir.TestDate = QDateTime(QDate(2025, 6, 16), QTime(0, 0));
    if (change == QStringLiteral("today"))
        envir.TestDate = QDateTime(QDate(2025, 6, 15), QTime(23, 59));
    if (change.contains(QStringLiteral("place")))
        envir.TestAddress = QStringLiteral(" ");
    if (change == QStringLiteral("machine"))
        envir.TestMachine.clear();
    // true marks the record as new, which also runs the duplicate search. The table is empty here,
    // so no duplicate can be found.
    const TEnvirCheck check = CheckEnvirRecord(FHome->Dm, envir, true);
    QCOMPARE(int(check.Field), field);
    QCOMPARE(check.Message, message);
}

void TObjEnvirTest::duplicateOnlyForNewRecords()
{
    // A stored record with the same grade, class number, item and year makes a new one a
    // duplicate.
    const TObjEnvir stored = Record(11, QStringLiteral("1"), QStringLiteral("身高"));
    stored.Insert(FHome->Dm);
    const TEnvirCheck twin = CheckEnvirRecord(FHome->Dm, Record(11, QStringLiteral("1"), QStringLiteral("身高")), true);
    QCOMPARE(twin.Message, QStringLiteral("已经存在相同的年级、班号和项目名称的测试环境信息，不能重复！"));
    // Another class number, item or year is no duplicate.
    QVERIFY(CheckEnvirRecord(FHome->Dm, Record(11, QStringLiteral("2"), QStringLiteral("身高")), true).Ok());
    QVERIFY(CheckEnvirRecord(FHome->Dm, Record(11, QStringLiteral("1"), QStringLiteral("体重")), true).Ok());
    // Moving the stored row to 2024 shows that the year is part of the key. It is moved back for
    // the edit case that follows.
    FHome->Dm.Exec(QStringLiteral("Update Obj_Envir Set StuYear = 2024"));
    QVERIFY(CheckEnvirRecord(FHome->Dm, Record(11, QStringLiteral("1"), QStringLiteral("身高")), true).Ok());
    FHome->Dm.Exec(QStringLiteral("Update Obj_Envir Set StuYear = 2025"));
    // An existing record may be edited into the key of another one.
    TObjEnvir other = Record(11, QStringLiteral("1"), QStringLiteral("体重"));
    other.Insert(FHome->Dm);
    other.ObjectName = QStringLiteral("身高");
    // With false the record counts as existing, and no duplicate search runs although its key now
    // equals the first stored row's.
    QVERIFY(CheckEnvirRecord(FHome->Dm, other, false).Ok());
}

// A new record with year 0 is saved with the current year 2025. The time of its test date is cut
// to midnight, and the unknown kind 7 is stored as 2. The save's transaction is closed when it
// returns.
void TObjEnvirTest::saveNew()
{
    TObjEnvir envir = Record(11, QStringLiteral("1"), QStringLiteral("身高"), 0);
    envir.TestDate = QDateTime(QDate(2025, 6, 1), QTime(14, 20));
    envir.TestKind = 7;
    SaveEnvirRecord(FHome->Dm, envir, true);
    QVERIFY(!FHome->Dm.ADOConn.InTransaction());
    const TObjEnvir stored(FHome->Dm, envir.EnvirID);
    QVERIFY(stored.Found);
    QCOMPARE(stored.StuYear, 2025);
    QCOMPARE(stored.TestDate, QDateTime(QDate(2025, 6, 1), QTime(0, 0)));
    QCOMPARE(stored.TestKind, 2);
}

// With false the save updates the existing row in place: still one row, now with the new address.
void TObjEnvirTest::saveExisting()
{
    TObjEnvir envir = Record(11, QStringLiteral("1"), QStringLiteral("身高"));
    envir.Insert(FHome->Dm);
    envir.TestAddress = QStringLiteral("体育馆");
    SaveEnvirRecord(FHome->Dm, envir, false);
    QCOMPARE(EnvirCount(), 1);
    QCOMPARE(TObjEnvir(FHome->Dm, envir.EnvirID).TestAddress, QStringLiteral("体育馆"));
}

// RefuseWrites makes inserts into Obj_Envir fail with 'disk full'. SaveEnvirRecord must throw
// EDatabaseError and leave no open transaction. Writes are allowed again before the count, which
// shows that nothing was stored.
void TObjEnvirTest::failedSaveLeavesNothing()
{
    FHome->RefuseWrites(QStringLiteral("FailEnvir"), QStringLiteral("Obj_Envir"), QStringLiteral("Insert"), QStringLiteral("disk full"));
    TObjEnvir envir = Record(11, QStringLiteral("1"), QStringLiteral("身高"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, SaveEnvirRecord(FHome->Dm, envir, true));
    QVERIFY(!FHome->Dm.ADOConn.InTransaction());
    FHome->AllowWrites(QStringLiteral("FailEnvir"), QStringLiteral("Obj_Envir"));
    QCOMPARE(EnvirCount(), 0);
}

QTEST_GUILESS_MAIN(TObjEnvirTest)
#include "tst_objenvir.moc"
