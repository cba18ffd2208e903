// Item settings: loading the cache, the weight and setting look-ups, the item codes of a grade,
// and how the scoring engine takes its weights from them.

#include "support/TTestHome.h"

#include "core/utSQLDB.h"
#include "core/utObjInfoClass.h"
#include "scoring/utStuGrade.h"
#include "students/utStuInfoClass.h"

#include <QtTest>

#include <memory>

namespace {

// Checks the session's item-settings cache, FHome->Dm.ObjInfoList: how Load fills and orders it,
// and how GetObjectRatio, HasObjectSetting and GradeObjectCodes answer. SettingCount counts the
// settings whose item exists in Code03Dict, which is the number the cache holds after loading.
// AddSetting writes a row straight into Obj_Info, and TotalOfPrimaryBoy rebuilds one student's
// results and returns the total the scoring engine gives him. Each test gets a new TTestHome. The
// weight and setting look-ups see table edits at once, while GradeObjectCodes lists the cache, as
// clearing the cache shows.
int SettingCount(TDM &session)
{
    return session.Open(QStringLiteral("Select Count(*) as N From Obj_Info A, Code03Dict B Where A.Object_ID = B.Code"))
        .AsInteger(QStringLiteral("N"));
}

// Arguments go in order to Obj_KeyID, StuYear, Class_ID, Sex, Object_ID and ObjectRatio; Sex is a
// text such as 男, not a code.
void AddSetting(TDM &session, int key, int year, int grade, const QString &sex, int item, double ratio)
{
    session.Exec(QStringLiteral("Insert Into Obj_Info(Obj_KeyID, StuYear, Class_ID, Sex, Object_ID, ObjectRatio) "
                           "Values(:Param0, :Param1, :Param2, :Param3, :Param4, :Param5)"),
            QVariantList{key, year, grade, sex, item, ratio});
}

// A boy of the grade (11 or 12) whose items all score 100, with 123 rope skips; returns his total.
double TotalOfPrimaryBoy(TDM &session, int grade)
{
    // Both tables are emptied so that student 1 is the only one scored.
    session.Exec(QStringLiteral("Delete From Stu_Main"));
    session.Exec(QStringLiteral("Delete From STU_ObjectData"));
    session.Exec(QStringLiteral("Insert Into Stu_Main(STU_ID, StuName, Class_ID, GroupNo, GroupName, Sex, StuNo, TotalNum) "
                           "Values(1, '学生', :Param0, '01', '1班', '男', 'S1', -1)"),
            QVariantList{grade});
    // Each pair is an item code and a raw value; the insert copies ObjectType from Code03Dict, so
    // a code missing there inserts no row.
    const QVector<QPair<int, double>> values = {{1, 120.0}, {2, 22.0}, {4, 2100}, {5, 9.0}, {7, 17.0}, {18, 123}};
    for (const auto &[item, value] : values)
        session.Exec(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) "
                               "Select 1, Code, :Param0, ObjectType From Code03Dict Where Code = :Param1"),
                QVariantList{value, item});
    // Scores with argument -1 and takes the last row of the matrix as the total.
    const auto matrix = TStuInfo(session, 1).Engine().Score(-1);
    return matrix.last().ResultValue;
}

} // namespace

class TObjInfoTest : public QObject {
    Q_OBJECT

private slots:
    void init() { FHome = std::make_unique<TTestHome>(); }
    void cleanup() { FHome.reset(); }

    void loadsEverySettingInOrder();
    void loadAppendsAndClearEmpties();
    void settingsWithoutItemAreNotLoaded();
    void emptyTable();
    void objInfoFromResultByKey();
    void objectRatio_data();
    void objectRatio();
    void earliestYearWins();
    void otherSexTextCountsAsGirl();
    void hasObjectSetting_data();
    void hasObjectSetting();
    void gradeObjectCodes();
    void lookupsFollowTableChanges();
    void engineUsesGroupWeights();

private:
    std::unique_ptr<TTestHome> FHome;
};

// The cache must hold every joined setting, sorted by year, grade, sex text and item type;
// comparing the QString sex texts by character code puts 女 before 男, which matches the first row
// being a girl's.
void TObjInfoTest::loadsEverySettingInOrder()
{
    const QVector<const TObjInfo *> infos = FHome->Dm.ObjInfoList->ObjInfos();
    QCOMPARE(infos.size(), SettingCount(FHome->Dm));
    QVERIFY(infos.size() > 0);
    for (int i = 1; i < infos.size(); ++i) {
        const TObjInfo *a = infos.at(i - 1);
        const TObjInfo *b = infos.at(i);
        const auto key = [](const TObjInfo *x) { return std::make_tuple(x->StuYear, x->Class_ID, x->Sex, x->ObjectType); };
        QVERIFY(key(a) <= key(b));
    }
    const TObjInfo *first = infos.first();
    QCOMPARE(first->Class_ID, 11);
    QCOMPARE(first->Sex, QStringLiteral("女"));
    QCOMPARE(first->Object_ID, 24);
    QCOMPARE(first->ObjectName, QStringLiteral("体重指数(BMI)"));
    QCOMPARE(first->ObjectType, 1);
    QCOMPARE(first->ObjectRatio, 0.15);
    QCOMPARE(first->StuYear, FHome->Dm.CurYear);
}

void TObjInfoTest::loadAppendsAndClearEmpties()
{
    const int count = SettingCount(FHome->Dm);
    // Load appends to the items already held rather than replacing them, so a second load doubles
    // the count.
    QVERIFY(FHome->Dm.ObjInfoList->Load());
    QCOMPARE(static_cast<int>(FHome->Dm.ObjInfoList->Items.size()), 2 * count);
    FHome->Dm.ObjInfoList->Clear();
    QVERIFY(FHome->Dm.ObjInfoList->Items.empty());
}

void TObjInfoTest::settingsWithoutItemAreNotLoaded()
{
    const int before = SettingCount(FHome->Dm);
    // Item 77 has no Code03Dict row, so the join leaves this setting out and the count does not
    // change.
    AddSetting(FHome->Dm, 9001, FHome->Dm.CurYear, 11, QStringLiteral("男"), 77, 0.5);
    // A separate list on the same connection, leaving the session's own cache as it was.
    TObjInfoList list(FHome->Dm.ADOConn);
    QVERIFY(list.Load());
    QCOMPARE(static_cast<int>(list.Items.size()), before);
}

void TObjInfoTest::emptyTable()
{
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Info"));
    TObjInfoList list(FHome->Dm.ADOConn);
    // Load returns false when it finds no rows.
    QVERIFY(!list.Load());
    QVERIFY(list.Items.empty());
    // On an empty table the weight is 0 and no setting exists; GetObjectRatio takes a sex code
    // such as "1", while HasObjectSetting takes a sex text.
    QCOMPARE(FHome->Dm.GetObjectRatio(24, QStringLiteral("1"), 11), 0.0);
    QVERIFY(!FHome->Dm.HasObjectSetting(24, QStringLiteral("男"), 11));
    // The cache is refreshed before GradeObjectCodes is called, so the empty list reflects the
    // emptied table.
    FHome->Dm.RefreshObjInfoList();
    QCOMPARE(GradeObjectCodes(FHome->Dm, -1), QString());
    // Every weight is 0: the total is the bonus points alone (14 skips beyond the best: 7 × 2).
    QCOMPARE(TotalOfPrimaryBoy(FHome->Dm, 11), 7.0);
}

void TObjInfoTest::objInfoFromResultByKey()
{
    TDataSet rows = FHome->Dm.Open(QStringLiteral("Select A.*, B.Value as ObjectName, B.ObjectType from Obj_Info A, Code03Dict B Where A.Object_ID = B.Code "));
    const int key = rows.Value(3, QStringLiteral("Obj_KeyID")).toInt();
    // Built from a result set and a key, a TObjInfo takes the fields of the matching row; row 3
    // only provides a key known to exist.
    const TObjInfo info(rows, key);
    QCOMPARE(info.Obj_KeyID, key);
    QCOMPARE(info.Class_ID, rows.Value(3, QStringLiteral("Class_ID")).toInt());
    QCOMPARE(info.Object_ID, rows.Value(3, QStringLiteral("Object_ID")).toInt());
    QCOMPARE(info.ObjectName, rows.Value(3, QStringLiteral("ObjectName")).toString());
    // A key with no matching row keeps the key, while the other fields stay at zero or empty.
    const TObjInfo missing(rows, 987654);
    QCOMPARE(missing.Obj_KeyID, 987654);
    QCOMPARE(missing.Class_ID, 0);
    QVERIFY(missing.Sex.isEmpty());
}

void TObjInfoTest::objectRatio_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("sexCode");
    QTest::addColumn<int>("group");
    QTest::addColumn<double>("ratio");
    // Sex is a code in these rows: "1" for a boy and "2" for a girl.
    QTest::newRow("BMI 11 boy") << 24 << "1" << 11 << 0.15;
    QTest::newRow("rope 11 girl") << 18 << "2" << 11 << 0.20;
    QTest::newRow("reach 13 boy") << 7 << "1" << 13 << 0.20;
    QTest::newRow("50x8 15 girl") << 9 << "2" << 15 << 0.10;
    QTest::newRow("1000m 21 boy") << 11 << "1" << 21 << 0.20;
    QTest::newRow("800m 21 boy has none") << 10 << "1" << 21 << 0.0;
    QTest::newRow("sit-ups 31 girl") << 12 << "2" << 31 << 0.10;
    QTest::newRow("pull-ups 41 boy") << 14 << "1" << 41 << 0.10;
    // Item 4 has no weight row of its own, so the look-up gives 0; grade 11 lists item 25 instead,
    // as gradeObjectCodes shows.
    QTest::newRow("item 4 is weighed as 25") << 4 << "1" << 11 << 0.0;
    // A group with no settings gives 0, not an error.
    QTest::newRow("unknown group") << 24 << "1" << 50 << 0.0;
}

void TObjInfoTest::objectRatio()
{
    QFETCH(int, result);
    QFETCH(QString, sexCode);
    QFETCH(int, group);
    QFETCH(double, ratio);
    QCOMPARE(FHome->Dm.GetObjectRatio(result, sexCode, group), ratio);
}

void TObjInfoTest::earliestYearWins()
{
    // A setting of an earlier year for the same grade, sex and item comes first in the cache.
    AddSetting(FHome->Dm, 9001, FHome->Dm.CurYear - 1, 11, QStringLiteral("男"), 24, 0.5);
    // The earlier-year row sorts first, so the boy's look-up returns its 0.5 instead of the
    // current 0.15, while girls keep 0.15.
    QCOMPARE(FHome->Dm.GetObjectRatio(24, QStringLiteral("1"), 11), 0.5);
    QCOMPARE(FHome->Dm.GetObjectRatio(24, QStringLiteral("2"), 11), 0.15);
    // The item codes of the grade list both settings.
    QCOMPARE(GradeObjectCodes(FHome->Dm, 11).split(QLatin1Char(',')).count(QStringLiteral("24")), 3);
    QCOMPARE(GradeObjectCodes(FHome->Dm, 11), QStringLiteral("24,24,25,5,7,18,24,25,5,7,18"));
}

void TObjInfoTest::otherSexTextCountsAsGirl()
{
    // The text 未知 is neither sex; the girls' code "2" finds its 0.7 first, while the boys' code
    // still finds the current 0.2.
    AddSetting(FHome->Dm, 9001, FHome->Dm.CurYear - 1, 11, QStringLiteral("未知"), 5, 0.7);
    QCOMPARE(FHome->Dm.GetObjectRatio(5, QStringLiteral("2"), 11), 0.7);
    QCOMPARE(FHome->Dm.GetObjectRatio(5, QStringLiteral("1"), 11), 0.2);
    // HasObjectSetting matches on the text itself, so 未知 finds item 5 but not item 9, which has no
    // such row.
    QVERIFY(FHome->Dm.HasObjectSetting(5, QStringLiteral("未知"), 11));
    QVERIFY(!FHome->Dm.HasObjectSetting(9, QStringLiteral("未知"), 11));
}

void TObjInfoTest::hasObjectSetting_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<int>("grade");
    QTest::addColumn<bool>("has");
    // Sex is a text here; the last row shows that a code is not matched.
    QTest::newRow("pull-ups junior boy") << 14 << "男" << 21 << true;
    QTest::newRow("pull-ups junior girl") << 14 << "女" << 21 << false;
    QTest::newRow("pull-ups primary boy") << 14 << "男" << 11 << false;
    QTest::newRow("800m senior girl") << 10 << "女" << 32 << true;
    QTest::newRow("vital capacity as 25") << 25 << "女" << 44 << true;
    QTest::newRow("item 4 has no setting of its own") << 4 << "女" << 44 << false;
    QTest::newRow("sex code is not a sex text") << 24 << "1" << 11 << false;
}

void TObjInfoTest::hasObjectSetting()
{
    QFETCH(int, item);
    QFETCH(QString, sex);
    QFETCH(int, grade);
    QFETCH(bool, has);
    QCOMPARE(FHome->Dm.HasObjectSetting(item, sex, grade), has);
}

void TObjInfoTest::gradeObjectCodes()
{
    // Codes are joined with commas in cache order, one run per sex: grade 11 repeats its five
    // items, while grade 21's two runs differ in their last items.
    QCOMPARE(GradeObjectCodes(FHome->Dm, 11), QStringLiteral("24,25,5,7,18,24,25,5,7,18"));
    QCOMPARE(GradeObjectCodes(FHome->Dm, 21), QStringLiteral("24,25,5,7,12,6,10,24,25,5,7,6,14,11"));
    QCOMPARE(GradeObjectCodes(FHome->Dm, 99), QString());
    // -1 selects every grade and gives one code per joined setting; an unknown grade such as 99
    // gives an empty string.
    QCOMPARE(GradeObjectCodes(FHome->Dm, -1).split(QLatin1Char(',')).size(), SettingCount(FHome->Dm));
    FHome->Dm.ObjInfoList->Clear();
    QCOMPARE(GradeObjectCodes(FHome->Dm, -1), QString());
}

void TObjInfoTest::lookupsFollowTableChanges()
{
    QCOMPARE(FHome->Dm.GetObjectRatio(24, QStringLiteral("1"), 11), 0.15);
    // The changed weight is seen by the next look-up without any reload, and so is the deleted row
    // below.
    FHome->Dm.Exec(QStringLiteral("Update Obj_Info Set ObjectRatio = 0.25 Where Class_ID = 11 and Object_ID = 24"));
    QCOMPARE(FHome->Dm.GetObjectRatio(24, QStringLiteral("1"), 11), 0.25);
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Info Where Class_ID = 21 and Object_ID = 14"));
    QVERIFY(!FHome->Dm.HasObjectSetting(14, QStringLiteral("男"), 21));
}

void TObjInfoTest::engineUsesGroupWeights()
{
    // Weights are those of the group's first grade: a 二年级 boy is weighed by 一年级's settings,
    // whatever grade 12's own rows say. All items score 100; 123 skips are 6 beyond grade 12's
    // best, 3 bonus points.
    QCOMPARE(TotalOfPrimaryBoy(FHome->Dm, 12), 103.0);
    FHome->Dm.Exec(QStringLiteral("Update Obj_Info Set ObjectRatio = 0 Where Class_ID = 12"));
    QCOMPARE(TotalOfPrimaryBoy(FHome->Dm, 12), 103.0);
    // Grade 11's boy weight for item 7 was 0.3; at 0.1, with every item scoring 100, the total
    // loses 20 points, so 103 becomes 83.
    FHome->Dm.Exec(QStringLiteral("Update Obj_Info Set ObjectRatio = 0.1 Where Class_ID = 11 and Sex = '男' and Object_ID = 7"));
    QCOMPARE(TotalOfPrimaryBoy(FHome->Dm, 12), 83.0);
}

QTEST_GUILESS_MAIN(TObjInfoTest)
#include "tst_objinfo.moc"
