// The scoring engine on the standard's real tables of a freshly built database. Expected scores
// are read off the standard's tables (data/scores.csv, bmi.csv, bonus.csv, weights.csv).

#include "support/TTestHome.h"

#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utScoreTables.h"
#include "core/utSQLDB.h"
#include "scoring/utStuGrade.h"
#include "students/utStuInfoClass.h"

#include <QtTest>

#include <memory>
#include <optional>

namespace {

// One raw measurement to insert for a test student. Item is a Code03Dict code and Value is stored
// as ObjectValue as given, so a null QVariant stores a null value; the tests use that for a
// missing measurement.
struct TValue {
    int Item;
    QVariant Value;
};
using TValues = QVector<TValue>;

// Sex as written into Stu_Main and compared with TStuGrade::Sex. The standard's tables key sex
// differently: ScoreTableOf, Sys_AddNum and Sys_HeftGrade take "1"/"2" or 1, while Obj_Info
// matches on these strings.
const QString Boy = QStringLiteral("男");
const QString Girl = QStringLiteral("女");

// Writes one Stu_Main row with Class_ID set to the grade, a fixed group '01'/'1班' and an unscored
// total (TotalNum -1). It then writes one STU_ObjectData row per value, with ObjectType copied
// from Code03Dict through Insert…Select. An item code missing from Code03Dict therefore inserts
// nothing and raises no error.
void AddStudent(TDM &session, int id, int grade, const QString &sex, const TValues &values)
{
    session.Exec(QStringLiteral("Insert Into Stu_Main(STU_ID, StuName, Class_ID, GroupNo, GroupName, Sex, StuNo, TotalNum, TotalText, TotalCode) "
                           "Values(:Param0, :Param1, :Param2, '01', '1班', :Param3, :Param4, -1, '', '')"),
            QVariantList{id, QStringLiteral("学生%1").arg(id), grade, sex, QStringLiteral("S%1").arg(id)});
    for (const TValue &value : values)
        session.Exec(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) "
                               "Select :Param0, Code, :Param1, ObjectType From Code03Dict Where Code = :Param2"),
                QVariantList{id, value.Value, value.Item});
}

// Seeds an earlier STU_ResultData row so a test can see whether scoring replaces or keeps it.
// ObjectType is looked up with the result ID used as an item code, and a scalar subquery that
// matches no row yields null. addNum is the stored bonus, which rescoringDropsStaleBonus and
// missingValueGivesNoTotal expect to be dropped.
void AddStoredResult(TDM &session, int id, int resultID, const QVariant &score, const QString &code, double addNum = 0)
{
    session.Exec(QStringLiteral("Insert Into STU_ResultData(STU_ID, Result_ID, ResultValue, ResultCode, ResultText, ObjectValue, ObjectType, AddValue, AddNum) "
                           "Values(:Param0, :Param1, :Param2, :Param3, '', 0, (Select ObjectType From Code03Dict Where Code = :Param4), 0, :Param5)"),
            QVariantList{id, resultID, score, code, resultID, addNum});
}

// The record of a result in a result set; an unscored one with code 0 when there is none.
TResultRec RowOf(const TResultSet &results, int resultID)
{
    // Linear scan, so the first row with that ID wins if a set ever holds two.
    for (const TResultRec &row : results)
        if (row.Result_ID == resultID)
            return row;
    return {};
}

// Values of a grade-21 boy that score 100 in every item (BMI 20.8 is 正常).
TValues Junior1BoyBest()
{
    // Height 170 cm and weight 60 kg give 60 / 1.70² = 20.76, which shows as 20.8. Item 11 is the
    // 1000 m time in seconds, 235 s being the best threshold. Item 4 is scored under result 25, as
    // itemScore shows.
    return {{1, 170.0}, {2, 60.0}, {4, 3640}, {5, 7.8}, {6, 225}, {7, 17.6}, {14, 13}, {11, 235}};
}

// Values of a grade-11 boy that score 100 in every item (BMI 15.3 is 正常).
TValues Primary1BoyBest()
{
    // 22 / 1.20² = 15.28, which shows as 15.3. There is no pull-up or distance run here; item 18
    // is the rope skip, which carries a bonus.
    return {{1, 120.0}, {2, 22.0}, {4, 1700}, {5, 10.2}, {7, 16.1}, {18, 109}};
}

// Works on a copy and replaces every entry of that item, so nested calls change several items. An
// item not in the list is left out, not appended. visionIsNeverScored appends by hand for that
// reason.
TValues With(TValues values, int item, const QVariant &value)
{
    for (TValue &v : values)
        if (v.Item == item)
            v.Value = value;
    return values;
}

// Changes to the standard's tables made by one test are rolled back after it.
class TFixtureChange {
public:
    // Opens a transaction on the session's connection and rolls it back in the destructor. A
    // failing QCOMPARE returns early, but the destructor still runs and undoes the edits to the
    // standard's tables. Edits made through another connection, as in
    // cachesFollowOtherConnections, fall outside it.
    explicit TFixtureChange(TDM &session) : FSession(session) { FSession.ADOConn.BeginTrans(); }
    ~TFixtureChange() { FSession.ADOConn.RollbackTrans(); }

private:
    // Held by reference, so the fixture must not outlive the session it wraps.
    TDM &FSession;
};

} // namespace

// QtTest runs initTestCase once, init before each test function, and each *_data slot before its
// test to supply rows. Every test scores students against the one database built by FHome.
class TStuGradeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void groupAndTable_data();
    void groupAndTable();
    void itemScore_data();
    void itemScore();
    void minuteSecondThresholds_data();
    void minuteSecondThresholds();
    void emptyThresholdCellsAreSkipped();
    void heightWeight_data();
    void heightWeight();
    void heightWeightFallsBackToGroup();
    void heightWeightLaterRowWins();
    void heightWeightFailureResetsResult_data();
    void heightWeightFailureResetsResult();
    void fullStudentTotal();
    void bonusCappedAt20();
    void totalCappedAt120();
    void totalRoundedBeforeLevel_data();
    void totalRoundedBeforeLevel();
    void missingValueGivesNoTotal();
    void visionIsNeverScored();
    void noValuesGivesNull();
    void singleItemScoring();
    void storedEmptyScoreCountsAsZero();
    void rescoringDropsStaleBonus();
    void resultsPairedByItemCode();
    void historyYearLoading();
    void missingThresholdColumnRaises_data();
    void missingThresholdColumnRaises();
    void cachesFollowTableChanges_data();
    void cachesFollowTableChanges();
    void cachesFollowOtherConnections();

private:
    // Created in initTestCase and released in cleanupTestCase, so every test shares one database
    // and its connection.
    std::unique_ptr<TTestHome> FHome;
};

void TStuGradeTest::initTestCase()
{
    FHome = std::make_unique<TTestHome>();
}

void TStuGradeTest::init()
{
    // historyYearLoading moves ViewYear to the previous year. Resetting it here keeps later tests
    // from running with the year that test left behind.
    FHome->Dm.ViewYear = FHome->Dm.CurYear;
    // Clears the current and history student tables so every test can reuse IDs 1, 2, … The
    // standard's tables are left alone and changed only under TFixtureChange.
    for (const char *table : {"Stu_Main", "STU_ObjectData", "STU_ResultData", "HIS_Main", "HIS_Year", "HIS_ObjectData", "HIS_ResultData"})
        FHome->Dm.Exec(QStringLiteral("Delete From %1").arg(QLatin1String(table)));
}

void TStuGradeTest::cleanupTestCase()
{
    // Drops the home and its database before QtTest exits, not at static destruction.
    FHome.reset();
}

void TStuGradeTest::groupAndTable_data()
{
    QTest::addColumn<int>("grade");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("boyTable");
    // Grade and expected group: 11–12 → 11, 13–14 → 13, 15–16 → 15, 21–23 → 21, 31–33 → 31, 41–44
    // → 41. The boy table is per grade except at university, where 42 shares Sys_G41_Boy and 44
    // shares Sys_G43_Boy.
    const QVector<std::tuple<int, int, const char *>> rows = {
        {11, 11, "Sys_G11_Boy"}, {12, 11, "Sys_G12_Boy"}, {13, 13, "Sys_G13_Boy"}, {14, 13, "Sys_G14_Boy"},
        {15, 15, "Sys_G15_Boy"}, {16, 15, "Sys_G16_Boy"}, {21, 21, "Sys_G21_Boy"}, {22, 21, "Sys_G22_Boy"},
        {23, 21, "Sys_G23_Boy"}, {31, 31, "Sys_G31_Boy"}, {32, 31, "Sys_G32_Boy"}, {33, 31, "Sys_G33_Boy"},
        {41, 41, "Sys_G41_Boy"}, {42, 41, "Sys_G41_Boy"}, {43, 41, "Sys_G43_Boy"}, {44, 41, "Sys_G43_Boy"}};
    // Each row is named by its grade, so a failure reports for example "14".
    for (const auto &[grade, group, table] : rows)
        QTest::addRow("%d", grade) << grade << group << QString::fromLatin1(table);
}

void TStuGradeTest::groupAndTable()
{
    QFETCH(int, grade);
    QFETCH(int, group);
    QFETCH(QString, boyTable);
    QCOMPARE(GroupCodeOf(grade), group);
    // Sex code "1" must give the _Boy table and "2" the same name with _Girl.
    QCOMPARE(ScoreTableOf(grade, QStringLiteral("1")), boyTable);
    QCOMPARE(ScoreTableOf(grade, QStringLiteral("2")), QString(boyTable).replace(QStringLiteral("_Boy"), QStringLiteral("_Girl")));
}

// score is the item score and code its level code. addValue is how far the value lies beyond the
// best threshold, negative for timed runs where less is better. addNum is the bonus points that
// distance earns. Rows for items without a bonus expect addValue 0 even when the value is past the
// best.
void TStuGradeTest::itemScore_data()
{
    QTest::addColumn<int>("grade");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<int>("item");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("score");
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("addValue");
    QTest::addColumn<double>("addNum");

    // 一年级 boy, 1分钟跳绳 (ascending, 2 extra skips per bonus point)
    QTest::newRow("rope on a threshold") << 11 << Boy << 18 << 87.0 << 80.0 << "02" << 0.0 << 0.0;
    // A value between two thresholds takes the lower one's score: 92 skips lies past 87 but short
    // of the next row, so it still scores 80.
    QTest::newRow("rope between thresholds") << 11 << Boy << 18 << 92.0 << 80.0 << "02" << 0.0 << 0.0;
    // Reaching the lowest threshold scores 10 and one skip less scores 0. Both carry level code
    // 04.
    QTest::newRow("rope on the lowest") << 11 << Boy << 18 << 2.0 << 10.0 << "04" << 0.0 << 0.0;
    QTest::newRow("rope below the lowest") << 11 << Boy << 18 << 1.0 << 0.0 << "04" << 0.0 << 0.0;
    QTest::newRow("rope on the best") << 11 << Boy << 18 << 109.0 << 100.0 << "01" << 0.0 << 0.0;
    // The bonus steps of 2 skips: 1 beyond earns 0, 2 beyond earns 1, 7 beyond earns 3. 60 beyond
    // expects 20, the largest bonus in these rows.
    QTest::newRow("rope 1 beyond the best") << 11 << Boy << 18 << 110.0 << 100.0 << "01" << 1.0 << 0.0;
    QTest::newRow("rope 2 beyond the best") << 11 << Boy << 18 << 111.0 << 100.0 << "01" << 2.0 << 1.0;
    QTest::newRow("rope 7 beyond the best") << 11 << Boy << 18 << 116.0 << 100.0 << "01" << 7.0 << 3.0;
    QTest::newRow("rope 60 beyond the best") << 11 << Boy << 18 << 169.0 << 100.0 << "01" << 60.0 << 20.0;
    // 一年级 boy, 肺活量: no bonus item
    QTest::newRow("vital capacity beyond the best") << 11 << Boy << 4 << 2500.0 << 100.0 << "01" << 0.0 << 0.0;
    QTest::newRow("vital capacity between") << 11 << Boy << 4 << 1250.0 << 78.0 << "03" << 0.0 << 0.0;
    // 一年级 boy, 50米跑 (descending, one decimal)
    QTest::newRow("50m on the best") << 11 << Boy << 5 << 10.2 << 100.0 << "01" << 0.0 << 0.0;
    QTest::newRow("50m between thresholds") << 11 << Boy << 5 << 10.9 << 76.0 << "03" << 0.0 << 0.0;
    // With one decimal, 10.35 must be read as 10.4 and score 90, not as 10.3.
    QTest::newRow("50m value rounded half up") << 11 << Boy << 5 << 10.35 << 90.0 << "01" << 0.0 << 0.0;
    QTest::newRow("50m on the slowest") << 11 << Boy << 5 << 13.6 << 10.0 << "04" << 0.0 << 0.0;
    QTest::newRow("50m slower than the slowest") << 11 << Boy << 5 << 13.7 << 0.0 << "04" << 0.0 << 0.0;
    QTest::newRow("50m faster than the best, no bonus") << 11 << Boy << 5 << 9.0 << 100.0 << "01" << 0.0 << 0.0;
    // 高一 boy, 坐位体前屈 (ascending through negative thresholds)
    QTest::newRow("reach on the lowest (negative)") << 31 << Boy << 7 << -4.0 << 10.0 << "04" << 0.0 << 0.0;
    QTest::newRow("reach below the lowest") << 31 << Boy << 7 << -4.1 << 0.0 << "04" << 0.0 << 0.0;
    QTest::newRow("reach between negative thresholds") << 31 << Boy << 7 << -0.5 << 40.0 << "04" << 0.0 << 0.0;
    QTest::newRow("reach on zero") << 31 << Boy << 7 << 0.0 << 50.0 << "04" << 0.0 << 0.0;
    // 初一 boy, 1000米跑 (3'55" = 235 s best; steps -4, -8, -12 ...)
    QTest::newRow("1000m on the best") << 21 << Boy << 11 << 235.0 << 100.0 << "01" << 0.0 << 0.0;
    QTest::newRow("1000m between") << 21 << Boy << 11 << 240.0 << 95.0 << "01" << 0.0 << 0.0;
    // 232 s is 3 s faster than 235. AddValue is -3, but the first step needs -4, so the bonus is
    // 0.
    QTest::newRow("1000m 3 s faster") << 21 << Boy << 11 << 232.0 << 100.0 << "01" << -3.0 << 0.0;
    QTest::newRow("1000m 4 s faster") << 21 << Boy << 11 << 231.0 << 100.0 << "01" << -4.0 << 1.0;
    // -10 lies between the -8 and -12 steps and keeps the -8 step's 2 points. Both -35 and -60
    // expect 10, so this item's steps stop at 10.
    QTest::newRow("1000m 10 s faster") << 21 << Boy << 11 << 225.0 << 100.0 << "01" << -10.0 << 2.0;
    QTest::newRow("1000m 35 s faster") << 21 << Boy << 11 << 200.0 << 100.0 << "01" << -35.0 << 10.0;
    QTest::newRow("1000m 60 s faster") << 21 << Boy << 11 << 175.0 << 100.0 << "01" << -60.0 << 10.0;
    QTest::newRow("1000m on the slowest") << 21 << Boy << 11 << 420.0 << 10.0 << "04" << 0.0 << 0.0;
    QTest::newRow("1000m slower than the slowest") << 21 << Boy << 11 << 421.0 << 0.0 << "04" << 0.0 << 0.0;
    // 初一 girl, 800米跑 (3'35" = 215 s; steps of 5 s) and 仰卧起坐 (50 best; 2, 4, 6, 7 ...)
    QTest::newRow("800m 10 s faster") << 21 << Girl << 10 << 205.0 << 100.0 << "01" << -10.0 << 2.0;
    // 800 m steps are 5 s, so 4 s faster earns nothing and 10 s earns 2.
    QTest::newRow("800m 4 s faster") << 21 << Girl << 10 << 211.0 << 100.0 << "01" << -4.0 << 0.0;
    QTest::newRow("800m between") << 21 << Girl << 10 << 240.0 << 80.0 << "02" << 0.0 << 0.0;
    QTest::newRow("sit-ups 1 beyond") << 21 << Girl << 12 << 51.0 << 100.0 << "01" << 1.0 << 0.0;
    // Sit-up steps 2, 4, 6, 7 …: 1 beyond earns 0 and 7 beyond earns 4.
    QTest::newRow("sit-ups 7 beyond") << 21 << Girl << 12 << 57.0 << 100.0 << "01" << 7.0 << 4.0;
    QTest::newRow("sit-ups 20 beyond") << 21 << Girl << 12 << 70.0 << 100.0 << "01" << 20.0 << 10.0;
    QTest::newRow("sit-ups on the lowest") << 21 << Girl << 12 << 10.0 << 10.0 << "04" << 0.0 << 0.0;
    // 初一 boy, 引体向上: cells empty in the standard carry the next higher row's count
    QTest::newRow("pull-ups 0") << 21 << Boy << 14 << 0.0 << 0.0 << "04" << 0.0 << 0.0;
    QTest::newRow("pull-ups 1 (lowest printed count)") << 21 << Boy << 14 << 1.0 << 30.0 << "04" << 0.0 << 0.0;
    QTest::newRow("pull-ups 8") << 21 << Boy << 14 << 8.0 << 76.0 << "03" << 0.0 << 0.0;
    // When rows share one count, a value reaching it must take the highest score of those rows: 9
    // pull-ups give 80, not 78.
    QTest::newRow("pull-ups 9 (shared by 78 and 80)") << 21 << Boy << 14 << 9.0 << 80.0 << "02" << 0.0 << 0.0;
    QTest::newRow("pull-ups on the best") << 21 << Boy << 14 << 13.0 << 100.0 << "01" << 0.0 << 0.0;
    QTest::newRow("pull-ups 1 beyond") << 21 << Boy << 14 << 14.0 << 100.0 << "01" << 1.0 << 1.0;
    QTest::newRow("pull-ups 12 beyond") << 21 << Boy << 14 << 25.0 << 100.0 << "01" << 12.0 << 10.0;
    // Zero pull-ups must score 0 at university too, not reach a row with an empty or zero cell.
    QTest::newRow("pull-ups 0 at university") << 41 << Boy << 14 << 0.0 << 0.0 << "04" << 0.0 << 0.0;
    // 五年级 boy, 50米×8往返跑 (1'36" = 96 s best, no bonus)
    QTest::newRow("50x8 on the best") << 15 << Boy << 9 << 96.0 << 100.0 << "01" << 0.0 << 0.0;
    QTest::newRow("50x8 between") << 15 << Boy << 9 << 97.0 << 95.0 << "01" << 0.0 << 0.0;
    // 50×8 shuttle has no bonus, so a time faster than 96 s scores 100 with AddValue 0.
    QTest::newRow("50x8 faster than the best") << 15 << Boy << 9 << 90.0 << 100.0 << "01" << 0.0 << 0.0;
    QTest::newRow("50x8 slower than the slowest") << 15 << Boy << 9 << 159.0 << 0.0 << "04" << 0.0 << 0.0;
    // 五年级 girl, rope with bonus
    QTest::newRow("grade 15 girl rope 40 beyond") << 15 << Girl << 18 << 198.0 << 100.0 << "01" << 40.0 << 20.0;
}

// Inserts one value and scores every item with Score(-1). Item 4 is checked under result 25 and
// every other item under its own code. ResultText must equal the text LevelTextOfCode gives for
// the expected code.
void TStuGradeTest::itemScore()
{
    QFETCH(int, grade);
    QFETCH(QString, sex);
    QFETCH(int, item);
    QFETCH(double, value);
    QFETCH(double, score);
    QFETCH(QString, code);
    QFETCH(double, addValue);
    QFETCH(double, addNum);

    AddStudent(FHome->Dm, 1, grade, sex, {{item, value}});
    // TStuInfo loads the student from the session and Engine() hands back a TStuGrade holding its
    // values and stored results.
    TStuGrade grade1 = TStuInfo(FHome->Dm, 1).Engine();
    const auto matrix = grade1.Score(-1);
    const TResultRec row = RowOf(matrix, item == 4 ? 25 : item);
    QCOMPARE(row.Result_ID, item == 4 ? 25 : item);
    QCOMPARE(row.ResultValue, score);
    QCOMPARE(row.ResultCode, code);
    QCOMPARE(row.ResultText, LevelTextOfCode(code));
    QCOMPARE(row.AddValue, addValue);
    QCOMPARE(row.AddNum, addNum);
}

// Each spelling of 3 minutes 55 seconds, and a bare second count, must give the same 235 s
// threshold.
void TStuGradeTest::minuteSecondThresholds_data()
{
    QTest::addColumn<QString>("threshold");
    QTest::newRow("prime and double prime") << QStringLiteral("3′55″");
    QTest::newRow("apostrophe and straight quote") << QStringLiteral("3'55\"");
    QTest::newRow("curly quotes") << QStringLiteral("3’55”");
    QTest::newRow("plain seconds") << QStringLiteral("235");
}

void TStuGradeTest::minuteSecondThresholds()
{
    QFETCH(QString, threshold);
    TFixtureChange change(FHome->Dm);
    // GradeNum 100 is the best row and Obj_11 the 1000 m column, so only the top threshold text
    // changes.
    FHome->Dm.Exec(QStringLiteral("Update Sys_G21_Boy Set Obj_11 = :Param0 Where GradeNum = 100"), QVariantList{threshold});
    AddStudent(FHome->Dm, 1, 21, Boy, {{11, 235}});
    AddStudent(FHome->Dm, 2, 21, Boy, {{11, 236}});
    QCOMPARE(RowOf(TStuInfo(FHome->Dm, 1).Engine().Score(-1), 11).ResultValue, 100.0);
    // 236 s is one second off the best and scores 95, the next row, as "1000m between" does.
    // Together with the 100 for 235 s, this pins the parsed value at exactly 235.
    QCOMPARE(RowOf(TStuInfo(FHome->Dm, 2).Engine().Score(-1), 11).ResultValue, 95.0);
}

void TStuGradeTest::emptyThresholdCellsAreSkipped()
{
    TFixtureChange change(FHome->Dm);
    // Cells left empty (null or blank) are passed over: a count reaching the row above gets it.
    FHome->Dm.Exec(QStringLiteral("Update Sys_G21_Boy Set Obj_14 = NULL Where GradeNum in (78, 10)"));
    // A blank cell only exists in a file database; a server's number column holds Null.
    FHome->Dm.Exec(FHome->OnServer() ? QStringLiteral("Update Sys_G21_Boy Set Obj_14 = NULL Where GradeNum = 20")
                                     : QStringLiteral("Update Sys_G21_Boy Set Obj_14 = '' Where GradeNum = 20"));
    // The same counts and scores as the pull-up rows of itemScore. Emptying rows 78, 20 and 10
    // must change no result. If an empty cell were read as 0, a count of 0 would reach such a row
    // and score above 0.
    const QVector<QPair<int, double>> cases = {{0, 0}, {1, 30}, {8, 76}, {9, 80}, {13, 100}};
    int id = 1;
    for (const auto &[count, expected] : cases) {
        // A fresh student ID per case, since each case inserts its own Stu_Main row.
        AddStudent(FHome->Dm, id, 21, Boy, {{14, count}});
        QCOMPARE(RowOf(TStuInfo(FHome->Dm, id).Engine().Score(-1), 14).ResultValue, expected);
        ++id;
    }
}

// bmi is the expected ObjectValue of result 24, the index to one decimal. code and text are band
// values: 低体重 is 02 and 超重 03 here, which differs from the total's level codes.
void TStuGradeTest::heightWeight_data()
{
    QTest::addColumn<int>("grade");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("weight");
    QTest::addColumn<double>("bmi");
    QTest::addColumn<double>("score");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");

    // A height of 1 m makes the index the weight itself.
    QTest::newRow("11 boy 13.4 低体重 upper bound") << 11 << Boy << 100.0 << 13.4 << 13.4 << 80.0 << "02" << "低体重";
    QTest::newRow("11 boy 13.5 正常 lower bound") << 11 << Boy << 100.0 << 13.5 << 13.5 << 100.0 << "01" << "正常";
    QTest::newRow("11 boy 18.1 正常 upper bound") << 11 << Boy << 100.0 << 18.1 << 18.1 << 100.0 << "01" << "正常";
    QTest::newRow("11 boy 18.2 超重") << 11 << Boy << 100.0 << 18.2 << 18.2 << 80.0 << "03" << "超重";
    QTest::newRow("11 boy 20.3 超重 upper bound") << 11 << Boy << 100.0 << 20.3 << 20.3 << 80.0 << "03" << "超重";
    QTest::newRow("11 boy 20.4 肥胖") << 11 << Boy << 100.0 << 20.4 << 20.4 << 60.0 << "04" << "肥胖";
    QTest::newRow("11 boy 45 肥胖 without upper bound") << 11 << Boy << 100.0 << 45.0 << 45.0 << 60.0 << "04" << "肥胖";
    QTest::newRow("11 boy 5 低体重 from 0") << 11 << Boy << 100.0 << 5.0 << 5.0 << 80.0 << "02" << "低体重";
    QTest::newRow("11 girl 17.4 超重") << 11 << Girl << 100.0 << 17.4 << 17.4 << 80.0 << "03" << "超重";
    // 45 / 1.50² = 20.0, which lies in grade 11's 超重 band of 18.2–20.3.
    QTest::newRow("11 boy 150 cm 45 kg") << 11 << Boy << 150.0 << 45.0 << 20.0 << 80.0 << "03" << "超重";
    QTest::newRow("21 boy 170 cm 60 kg") << 21 << Boy << 170.0 << 60.0 << 20.8 << 100.0 << "01" << "正常";
    // Each grade has its own bands: 18.3 is 正常 for 二年级 but 超重 for 一年级.
    QTest::newRow("12 boy 18.3 uses grade 12 bands") << 12 << Boy << 100.0 << 18.3 << 18.3 << 100.0 << "01" << "正常";
    QTest::newRow("11 boy 18.3") << 11 << Boy << 100.0 << 18.3 << 18.3 << 80.0 << "03" << "超重";
    QTest::newRow("14 boy 20.1 uses grade 14 bands") << 14 << Boy << 100.0 << 20.1 << 20.1 << 100.0 << "01" << "正常";
    QTest::newRow("42 boy uses grade 41 bands") << 42 << Boy << 100.0 << 24.0 << 24.0 << 80.0 << "03" << "超重";
    QTest::newRow("44 girl uses grade 43 bands") << 44 << Girl << 100.0 << 17.1 << 17.1 << 80.0 << "02" << "低体重";
}

void TStuGradeTest::heightWeight()
{
    QFETCH(int, grade);
    QFETCH(QString, sex);
    QFETCH(double, height);
    QFETCH(double, weight);
    QFETCH(double, bmi);
    QFETCH(double, score);
    QFETCH(QString, code);
    QFETCH(QString, text);

    // Only height and weight are given, so the BMI result 24 is the row that matters.
    AddStudent(FHome->Dm, 1, grade, sex, {{1, height}, {2, weight}});
    const TResultRec row = RowOf(TStuInfo(FHome->Dm, 1).Engine().Score(-1), 24);
    QCOMPARE(row.Result_ID, 24);
    QCOMPARE(row.ObjectValue.toDouble(), bmi);
    QCOMPARE(row.ResultValue, score);
    QCOMPARE(row.ResultCode, code);
    QCOMPARE(row.ResultText, text);
}

// Grade 14's own bands are deleted, and its BMI must still be graded, by the bands of group 13
// that GroupCodeOf gives.
void TStuGradeTest::heightWeightFallsBackToGroup()
{
    TFixtureChange change(FHome->Dm);
    // Without bands of its own a grade is graded by its group's (14 by 13's).
    FHome->Dm.Exec(QStringLiteral("Delete From Sys_HeftGrade Where ClassType = 14"));
    AddStudent(FHome->Dm, 1, 14, Boy, {{1, 100.0}, {2, 19.5}});
    const TResultRec row = RowOf(TStuInfo(FHome->Dm, 1).Engine().Score(-1), 24);
    QCOMPARE(row.ResultValue, 80.0);
    QCOMPARE(row.ResultText, QStringLiteral("超重"));
}

void TStuGradeTest::heightWeightLaterRowWins()
{
    TFixtureChange change(FHome->Dm);
    // The added band 15.0–16.0 overlaps grade 11's 正常 band of 13.5–18.1, and a BMI inside it must
    // take this later row's 77. GradeText holds the code '03', yet the expected text is 超重, so the
    // text is derived from that code.
    FHome->Dm.Exec(QStringLiteral("Insert Into Sys_HeftGrade(ClassType, Sex, MinValue, MaxValue, GradeNum, GradeText) Values(11, '1', 15.0, 16.0, 77, '03')"));
    AddStudent(FHome->Dm, 1, 11, Boy, {{1, 100.0}, {2, 15.5}});
    AddStudent(FHome->Dm, 2, 11, Boy, {{1, 100.0}, {2, 16.1}});
    const TResultRec inside = RowOf(TStuInfo(FHome->Dm, 1).Engine().Score(-1), 24);
    QCOMPARE(inside.ResultValue, 77.0);
    QCOMPARE(inside.ResultText, QStringLiteral("超重"));
    // 16.1 lies outside the added band, so the ordinary 正常 band still scores it 100.
    QCOMPARE(RowOf(TStuInfo(FHome->Dm, 2).Engine().Score(-1), 24).ResultValue, 100.0);
}

// Zero or missing height or weight, where no index can be formed.
void TStuGradeTest::heightWeightFailureResetsResult_data()
{
    QTest::addColumn<QVariant>("height");
    QTest::addColumn<QVariant>("weight");
    QTest::newRow("height 0") << QVariant(0.0) << QVariant(60.0);
    QTest::newRow("weight 0") << QVariant(170.0) << QVariant(0.0);
    QTest::newRow("weight empty") << QVariant(170.0) << QVariant();
    QTest::newRow("height empty") << QVariant() << QVariant(60.0);
}

void TStuGradeTest::heightWeightFailureResetsResult()
{
    QFETCH(QVariant, height);
    QFETCH(QVariant, weight);
    // All other items keep their best values, so only the BMI and the total should go unscored.
    AddStudent(FHome->Dm, 1, 21, Boy, With(With(Junior1BoyBest(), 1, height), 2, weight));
    // A score stored from earlier values must not survive.
    AddStoredResult(FHome->Dm, 1, 24, 100, QStringLiteral("01"));
    const auto matrix = TStuInfo(FHome->Dm, 1).Engine().Score(-1);
    // The stored 100 must be reset to -1 with an empty code and a null index, not left in place.
    const TResultRec bmi = RowOf(matrix, 24);
    QCOMPARE(bmi.ResultValue, -1.0);
    QVERIFY(bmi.ResultCode.isEmpty());
    QVERIFY(bmi.ObjectValue.isNull());
    // Without a BMI score the total is also -1 and has no level code.
    const TResultRec total = RowOf(matrix, 99);
    QCOMPARE(total.ResultValue, -1.0);
    QVERIFY(total.ResultCode.isEmpty());
    // The other items are scored all the same.
    QCOMPARE(RowOf(matrix, 5).ResultValue, 100.0);
}

// The weights .15, .15, .20, .10, .10, .10 and .20 sum to 1. The weighted scores sum to 85, and
// the pull-up bonus of 2 raises that to the expected 87.
void TStuGradeTest::fullStudentTotal()
{
    // 初一 boy: BMI 正常 100 (.15), 肺活量 2900 → 80 (.15), 50m 8.4 → 78 (.20), 立定跳远 225 → 100
    // (.10), 坐位体前屈 0.0 → 64 (.10), 引体向上 15 → 100 + 2 (.10), 1000m 4'30" → 80 (.20).
    AddStudent(FHome->Dm, 1, 21, Boy, With(With(With(With(With(Junior1BoyBest(), 4, 2900), 5, 8.4), 7, 0.0), 14, 15), 11, 270));
    TStuGrade grade = TStuInfo(FHome->Dm, 1).Engine();
    const auto matrix = grade.Score(-1);
    QVERIFY(!matrix.isEmpty());
    // Eight values give eight rows: height and weight share result 24, and the total adds one.
    QCOMPARE(matrix.size(), 8);   // 7 results (weight has none) and the total
    const TResultRec total = RowOf(matrix, 99);
    const double expected = 15 + 12 + 15.6 + 10 + 6.4 + 10 + 16 + 2;   // 87
    QCOMPARE(total.ResultValue, expected);
    QCOMPARE(total.ResultCode, QStringLiteral("02"));
    QCOMPARE(total.ResultText, QStringLiteral("良好"));
    // The total's AddNum is the sum of the item bonuses, here only pull-ups.
    QCOMPARE(total.AddNum, 2.0);
    QCOMPARE(total.ObjectType, 99);
    QCOMPARE(RowOf(matrix, 14).AddNum, 2.0);
    QCOMPARE(RowOf(matrix, 25).ResultValue, 80.0);
    QCOMPARE(RowOf(matrix, 25).ObjectValue.toDouble(), 2900.0);
}

void TStuGradeTest::bonusCappedAt20()
{
    // 24 pull-ups are 11 beyond 13 and reach the added step worth 12. 200 s in the run is 35 s
    // faster and worth 10, as in itemScore. 12 + 10 = 22, capped at 20, and 100 weighted plus 20
    // gives 120.
    TFixtureChange change(FHome->Dm);
    // An extra step lets pull-ups alone earn 12 points; with 10 from the run that is 22.
    FHome->Dm.Exec(QStringLiteral("Insert Into Sys_AddNum(Object_ID, Class_ID, Sex, AddValue, AddNum) Values(14, 21, 1, 11, 12)"));
    AddStudent(FHome->Dm, 1, 21, Boy, With(With(Junior1BoyBest(), 14, 24), 11, 200));
    const auto matrix = TStuInfo(FHome->Dm, 1).Engine().Score(-1);
    QCOMPARE(RowOf(matrix, 14).AddNum, 12.0);
    QCOMPARE(RowOf(matrix, 11).AddNum, 10.0);
    const TResultRec total = RowOf(matrix, 99);
    QCOMPARE(total.AddNum, 20.0);
    QCOMPARE(total.ResultValue, 120.0);
    QCOMPARE(total.ResultCode, QStringLiteral("01"));
}

void TStuGradeTest::totalCappedAt120()
{
    // The 50 m weight rises from .20 to .50, so all-100 scores weigh 130 before the cap.
    TFixtureChange change(FHome->Dm);
    // Weights summing to more than 1 push the weighted sum to 130.
    FHome->Dm.Exec(QStringLiteral("Update Obj_Info Set ObjectRatio = 0.5 Where Class_ID = 21 and Sex = '男' and Object_ID = 5"));
    // 18 pull-ups are 5 beyond the best and earn 5, which the total's AddNum keeps even though the
    // total is capped.
    AddStudent(FHome->Dm, 1, 21, Boy, With(Junior1BoyBest(), 14, 18));
    const TResultRec total = RowOf(TStuInfo(FHome->Dm, 1).Engine().Score(-1), 99);
    QCOMPARE(total.ResultValue, 120.0);
    QCOMPARE(total.AddNum, 5.0);
}

void TStuGradeTest::totalRoundedBeforeLevel_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("code");
    // 70 + 100 × .1996 = 89.96, which rounds to 90.0 and reaches level 01. Unrounded it would fall
    // under 90.
    QTest::newRow("89.96 rounds to 90.0") << 0.1996 << 90.0 << "01";
    // 89.95 sits exactly on the half and must round up to 90.0.
    QTest::newRow("89.95 rounds to 90.0") << 0.1995 << 90.0 << "01";
    QTest::newRow("89.94 rounds to 89.9") << 0.1994 << 89.9 << "02";
    // A negative weight brings the total to 70 - 10.04 = 59.96, which rounds to 60.0 and takes
    // code 03.
    QTest::newRow("59.96 rounds to 60.0") << -0.1004 << 60.0 << "03";
}

void TStuGradeTest::totalRoundedBeforeLevel()
{
    QFETCH(double, ratio);
    QFETCH(double, total);
    QFETCH(QString, code);
    TFixtureChange change(FHome->Dm);
    // Every item scores 100; the other weights sum to .70, so the total is 70 + 100 × ratio.
    FHome->Dm.Exec(QStringLiteral("Update Obj_Info Set ObjectRatio = :Param0 Where Class_ID = 11 and Sex = '男' and Object_ID = 7"),
            QVariantList{ratio});
    AddStudent(FHome->Dm, 1, 11, Boy, Primary1BoyBest());
    const TResultRec row = RowOf(TStuInfo(FHome->Dm, 1).Engine().Score(-1), 99);
    QCOMPARE(row.ResultValue, total);
    QCOMPARE(row.ResultCode, code);
    QCOMPARE(row.ResultText, LevelTextOfCode(code));
}

void TStuGradeTest::missingValueGivesNoTotal()
{
    // The 50 m value is null. 20 pull-ups are 7 beyond the best and earn 7.
    AddStudent(FHome->Dm, 1, 21, Boy, With(With(Junior1BoyBest(), 5, QVariant()), 14, 20));
    // A total stored earlier is withdrawn too.
    AddStoredResult(FHome->Dm, 1, 5, 100, QStringLiteral("01"));
    // A stored total with bonus 7 must be cleared entirely: no score, level or bonus.
    AddStoredResult(FHome->Dm, 1, 99, 100, QStringLiteral("01"), 7);
    const auto matrix = TStuInfo(FHome->Dm, 1).Engine().Score(-1);
    QCOMPARE(RowOf(matrix, 5).ResultValue, -1.0);
    const TResultRec total = RowOf(matrix, 99);
    QCOMPARE(total.ResultValue, -1.0);
    QVERIFY(total.ResultCode.isEmpty());
    QVERIFY(total.ResultText.isEmpty());
    QCOMPARE(total.AddNum, 0.0);
    QCOMPARE(total.AddValue, 0.0);
    // The pull-ups still earn their own bonus.
    QCOMPARE(RowOf(matrix, 14).AddNum, 7.0);
}

// Items 30 and 31 are stored like any other value, but the test expects them to stay unscored and
// out of the total, which still comes to 100 from the best values.
void TStuGradeTest::visionIsNeverScored()
{
    TValues values = Junior1BoyBest();
    values.append({30, 4.8});
    values.append({31, 5.0});
    AddStudent(FHome->Dm, 1, 21, Boy, values);
    const auto matrix = TStuInfo(FHome->Dm, 1).Engine().Score(-1);
    QCOMPARE(RowOf(matrix, 30).ResultValue, -1.0);
    QCOMPARE(RowOf(matrix, 31).ResultValue, -1.0);
    QCOMPARE(RowOf(matrix, 99).ResultValue, 100.0);
}

void TStuGradeTest::noValuesGivesNull()
{
    // An empty value list inserts only the Stu_Main row.
    AddStudent(FHome->Dm, 1, 21, Boy, {});
    TStuGrade grade = TStuInfo(FHome->Dm, 1).Engine();
    // With no values Score returns an empty set, yet Results still holds one row, the total with
    // ID 99.
    QVERIFY(grade.Score(-1).isEmpty());
    QCOMPARE(grade.Results.size(), 1);
    QCOMPARE(grade.Results.at(0).Result_ID, 99);
    // An unknown student has no values either.
    QVERIFY(TStuInfo(FHome->Dm, 12345).Engine().Score(-1).isEmpty());
}

// Each student gets the best values but stored scores of 60. A score of 100 after Score(n)
// therefore marks an item that was rescored, and 60 one that was kept.
void TStuGradeTest::singleItemScoring()
{
    // Stored results that differ from what the values would score show what was rescored.
    const auto setUp = [this](int id) {
        AddStudent(FHome->Dm, id, 21, Boy, Junior1BoyBest());
        AddStoredResult(FHome->Dm, id, 24, 60, QStringLiteral("04"));
        AddStoredResult(FHome->Dm, id, 25, 60, QStringLiteral("03"));
        for (int item : {5, 6, 7, 14, 11})
            AddStoredResult(FHome->Dm, id, item, 60, QStringLiteral("03"));
    };
    // Four separate students, so each Score call below starts from untouched stored results.
    setUp(1);
    setUp(2);
    setUp(3);
    setUp(4);

    const auto bmiOnly = TStuInfo(FHome->Dm, 1).Engine().Score(24);
    QCOMPARE(RowOf(bmiOnly, 24).ResultValue, 100.0);
    QCOMPARE(RowOf(bmiOnly, 5).ResultValue, 60.0);
    QCOMPARE(RowOf(bmiOnly, 25).ResultValue, 60.0);
    // Only BMI is rescored: .15 × 100 plus the other .85 of weight at 60 gives 66.
    QCOMPARE(RowOf(bmiOnly, 99).ResultValue, 66.0);   // 15 + .85 × 60

    // Item 1, height, selects nothing. Only 24 rescores the BMI, so every score and the total stay
    // at 60.
    const auto heightOnly = TStuInfo(FHome->Dm, 2).Engine().Score(1);
    for (int result : {24, 25, 5, 6, 7, 14, 11})
        QCOMPARE(RowOf(heightOnly, result).ResultValue, 60.0);
    QCOMPARE(RowOf(heightOnly, 99).ResultValue, 60.0);

    const auto runOnly = TStuInfo(FHome->Dm, 3).Engine().Score(11);
    QCOMPARE(RowOf(runOnly, 11).ResultValue, 100.0);
    QCOMPARE(RowOf(runOnly, 24).ResultValue, 60.0);
    // Only the 1000 m, weight .20, is rescored: 20 + .80 × 60 = 68.
    QCOMPARE(RowOf(runOnly, 99).ResultValue, 68.0);   // 20 + .8 × 60

    // 25 selects the vital capacity row, as 24 selects the weight row.
    const auto capacityOnly = TStuInfo(FHome->Dm, 4).Engine().Score(25);
    QCOMPARE(RowOf(capacityOnly, 25).ResultValue, 100.0);
    QCOMPARE(RowOf(capacityOnly, 5).ResultValue, 60.0);
}

void TStuGradeTest::storedEmptyScoreCountsAsZero()
{
    AddStudent(FHome->Dm, 1, 21, Boy, Junior1BoyBest());
    // Every result is stored as 100 except 50 m, whose score is null.
    for (int item : {24, 25, 5, 6, 7, 14, 11})
        AddStoredResult(FHome->Dm, 1, item, item == 5 ? QVariant() : QVariant(100), QStringLiteral("01"));
    // Rescoring only item 11 leaves the stored null in place.
    const auto matrix = TStuInfo(FHome->Dm, 1).Engine().Score(11);
    QCOMPARE(RowOf(matrix, 5).ResultValue, 0.0);
    // The null 50 m score counts as 0 rather than voiding the total: weights of .80 at 100 give
    // 80.
    QCOMPARE(RowOf(matrix, 99).ResultValue, 80.0);
}

void TStuGradeTest::rescoringDropsStaleBonus()
{
    // 100 skips lie below the best of 109 and score 90, with nothing beyond the best.
    AddStudent(FHome->Dm, 1, 11, Boy, With(Primary1BoyBest(), 18, 100));
    AddStoredResult(FHome->Dm, 1, 18, 100, QStringLiteral("01"), 5);
    const auto matrix = TStuInfo(FHome->Dm, 1).Engine().Score(18);
    QCOMPARE(RowOf(matrix, 18).ResultValue, 90.0);
    // The stored bonus of 5 must not survive rescoring a value that earns none.
    QCOMPARE(RowOf(matrix, 18).AddNum, 0.0);
    QCOMPARE(RowOf(matrix, 18).AddValue, 0.0);
}

void TStuGradeTest::resultsPairedByItemCode()
{
    // Without height and weight every item still lands in its own result.
    AddStudent(FHome->Dm, 1, 21, Boy, {{4, 2900}, {5, 8.4}, {14, 15}});
    const auto matrix = TStuInfo(FHome->Dm, 1).Engine().Score(-1);
    QCOMPARE(matrix.size(), 4);
    QCOMPARE(RowOf(matrix, 25).ResultValue, 80.0);
    QCOMPARE(RowOf(matrix, 5).ResultValue, 78.0);
    QCOMPARE(RowOf(matrix, 14).ResultValue, 100.0);
    QCOMPARE(RowOf(matrix, 14).AddNum, 2.0);
    // Weight without height cannot be scored; the others still are.
    AddStudent(FHome->Dm, 2, 21, Boy, {{2, 60.0}, {5, 8.4}});
    TStuGrade weightOnly = TStuInfo(FHome->Dm, 2).Engine();
    const auto second = weightOnly.Score(-1);
    QCOMPARE(second.size(), 2);
    QCOMPARE(RowOf(second, 5).ResultValue, 78.0);
}

void TStuGradeTest::historyYearLoading()
{
    const int year = FHome->Dm.CurYear - 1;
    // The same student in the current year (a higher grade, other values) must not be read.
    AddStudent(FHome->Dm, 7, 22, Boy, With(Junior1BoyBest(), 5, 11.2));
    FHome->Dm.Exec(QStringLiteral("Insert Into HIS_Main(Stu_ID, StuName, Sex, StuNo) Values(7, '学生7', '男', 'S7')"));
    // Two history years for the student. Only the row for `year` should supply Class_ID 21; the
    // grade-11 row five years back must be ignored.
    FHome->Dm.Exec(QStringLiteral("Insert Into HIS_Year(Stu_ID, StuYear, Class_ID, GroupName, GroupNo, AddNum, TotalNum, TotalText, TotalCode) "
                           "Values(7, :Param0, 21, '1班', '01', 0, -1, '', '')"), QVariantList{year});
    FHome->Dm.Exec(QStringLiteral("Insert Into HIS_Year(Stu_ID, StuYear, Class_ID, GroupName, GroupNo, AddNum, TotalNum, TotalText, TotalCode) "
                           "Values(7, :Param0, 11, '1班', '01', 0, -1, '', '')"), QVariantList{year - 5});
    for (const TValue &value : Junior1BoyBest())
        FHome->Dm.Exec(QStringLiteral("Insert Into HIS_ObjectData(Stu_ID, StuYear, Object_ID, ObjectValue, ObjectType) "
                               "Select 7, :Param0, Code, :Param1, ObjectType From Code03Dict Where Code = :Param2"),
                QVariantList{year, value.Item == 5 ? QVariant(8.4) : value.Value, value.Item});
    // A stored history score of 64 for standing long jump, item 6, must be loaded as is.
    FHome->Dm.Exec(QStringLiteral("Insert Into HIS_ResultData(Stu_ID, StuYear, Result_ID, ResultValue, ResultText, ResultCode, ObjectValue, ObjectType, AddValue, AddNum) "
                           "Values(7, :Param0, 6, 64, '及格', '03', 163, 13, 0, 0)"), QVariantList{year});

    // ViewYear selects which year's rows the engine loads.
    FHome->Dm.ViewYear = year;
    TStuGrade grade = TStuInfo(FHome->Dm, 7).Engine();
    // Class and group come from the chosen year's row, and sex from HIS_Main with its code "1".
    QCOMPARE(grade.Class_ID, 21);
    QCOMPARE(grade.GroupCode, 21);
    QCOMPARE(grade.Sex, Boy);
    QCOMPARE(grade.SexCode, QStringLiteral("1"));
    QCOMPARE(grade.Objects.size(), 8);
    // Height and weight come first among the eight loaded values.
    QCOMPARE(grade.Objects.at(0).Object_ID, 1);
    QCOMPARE(grade.Objects.at(1).Object_ID, 2);
    // Index of result 6 among the loaded results, or -1 if it was not loaded.
    const int stored = [&] {
        for (int i = 0; i < grade.Results.size(); ++i)
            if (grade.Results.at(i).Result_ID == 6)
                return i;
        return -1;
    }();
    QVERIFY(stored >= 0);
    QCOMPARE(grade.Results.at(stored).ResultValue, 64.0);
    QCOMPARE(grade.Results.at(stored).ResultCode, QStringLiteral("03"));
    QCOMPARE(grade.Results.at(stored).ResultText, QStringLiteral("及格"));

    const auto matrix = grade.Score(1);
    // Rescoring only height neither scores 50 m nor finds a stored score for it, so it stays -1.
    QCOMPARE(RowOf(matrix, 5).ResultValue, -1.0);    // not stored, not rescored
    const auto all = TStuInfo(FHome->Dm, 7).Engine().Score(-1);
    QCOMPARE(RowOf(all, 5).ResultValue, 78.0);
    // The full rescore replaces the stored 64 for item 6 with 100 as well. Only the 50 m loses
    // points: .20 × 22 = 4.4.
    QCOMPARE(RowOf(all, 99).ResultValue, 95.6);       // 100 - .2 × 22
}

void TStuGradeTest::missingThresholdColumnRaises_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("no such column") << QStringLiteral("Obj_77");
    // A column name that is not a plain name is refused before it reaches a statement.
    QTest::newRow("not a plain name") << QStringLiteral("Obj_5 From Sys_G21_Boy; --");
}

void TStuGradeTest::missingThresholdColumnRaises()
{
    QFETCH(QString, field);
    TFixtureChange change(FHome->Dm);
    // Code03Dict.Field names the threshold column that item 5 is read from.
    FHome->Dm.Exec(QStringLiteral("Update Code03Dict Set Field = :Param0 Where Code = 5"), QVariantList{field});
    AddStudent(FHome->Dm, 1, 21, Boy, {{5, 8.4}});
    TStuGrade grade = TStuInfo(FHome->Dm, 1).Engine();
    // Scoring must raise EDatabaseError both for a column absent from the table and for a name
    // that is not a plain identifier.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, grade.Score(-1));
}

void TStuGradeTest::cachesFollowTableChanges_data()
{
    QTest::addColumn<bool>("inPass");
    QTest::newRow("each student its own pass") << false;
    // A grading run holds one pass over all its students: what it kept ends with it.
    QTest::newRow("both students in one pass") << true;
}

void TStuGradeTest::cachesFollowTableChanges()
{
    QFETCH(bool, inPass);
    TFixtureChange change(FHome->Dm);
    AddStudent(FHome->Dm, 1, 21, Boy, Junior1BoyBest());
    AddStudent(FHome->Dm, 2, 21, Boy, With(Junior1BoyBest(), 14, 17));
    // With inPass, one TPass on the session's ScoreTables spans both students and ends before the
    // tables change. Without it each score runs on its own.
    std::optional<TScoreTables::TPass> pass;
    if (inPass)
        pass.emplace(*FHome->Dm.ScoreTables);
    QCOMPARE(RowOf(TStuInfo(FHome->Dm, 1).Engine().Score(-1), 5).ResultValue, 100.0);
    // 17 pull-ups are 4 beyond the best and earn 4 under the unchanged table.
    QCOMPARE(RowOf(TStuInfo(FHome->Dm, 2).Engine().Score(-1), 14).AddNum, 4.0);
    // Ends the pass, if any, before the edits below. A later score must read the new rows and
    // nothing kept by that pass.
    pass.reset();

    // Four kinds of table are changed: the 50 m best becomes 7.7, so 7.8 drops to 95, and the
    // pull-up step at 4 is made worth 9. The 正常 BMI band (01) now scores 99, and standing long
    // jump, item 6, gets weight 0.
    FHome->Dm.Exec(QStringLiteral("Update Sys_G21_Boy Set Obj_5 = 7.7 Where GradeNum = 100"));
    FHome->Dm.Exec(QStringLiteral("Update Sys_AddNum Set AddNum = 9 Where Object_ID = 14 and Class_ID = 21 and Sex = 1 and AddValue = 4"));
    FHome->Dm.Exec(QStringLiteral("Update Sys_HeftGrade Set GradeNum = 99 Where ClassType = 21 and Sex = '1' and GradeText = '01'"));
    FHome->Dm.Exec(QStringLiteral("Update Obj_Info Set ObjectRatio = 0 Where Class_ID = 21 and Sex = '男' and Object_ID = 6"));

    const auto first = TStuInfo(FHome->Dm, 1).Engine().Score(-1);
    // Each expected value checks one cache: thresholds give 95, the bands give 99, the weights
    // give the total and the bonus steps give 9.
    QCOMPARE(RowOf(first, 5).ResultValue, 95.0);
    QCOMPARE(RowOf(first, 24).ResultValue, 99.0);
    QCOMPARE(RowOf(first, 99).ResultValue, 88.9);   // 14.85 + 15 + 19 + 0 + 10 + 10 + 20 = 88.85
    QCOMPARE(RowOf(TStuInfo(FHome->Dm, 2).Engine().Score(-1), 14).AddNum, 9.0);
}

void TStuGradeTest::cachesFollowOtherConnections()
{
    AddStudent(FHome->Dm, 1, 21, Boy, Junior1BoyBest());
    // The first score runs before the outside change, so any kept tables hold 7.8 as the 50 m
    // best.
    QCOMPARE(RowOf(TStuInfo(FHome->Dm, 1).Engine().Score(-1), 5).ResultValue, 100.0);
    // The change below is made on another connection, outside any transaction of the session, so
    // TFixtureChange cannot undo it. This destructor writes 7.8 back through a fresh connection,
    // even if a later QCOMPARE returns early.
    struct TRestore {
        const TTestHome &Home;
        ~TRestore()
        {
            TDBConnection other;
            Home.Connect(other);
            TSQLDB(&other).Exec(QStringLiteral("Update Sys_G21_Boy Set Obj_5 = 7.8 Where GradeNum = 100"));
        }
    } restore{*FHome};
    {
        // Another installation changes the table through its own connection.
        TDBConnection other;
        // A separate TDBConnection, closed at the end of the block before the student is scored
        // again.
        FHome->Connect(other);
        TSQLDB(&other).Exec(QStringLiteral("Update Sys_G21_Boy Set Obj_5 = 7.7 Where GradeNum = 100"));
    }
    // 7.8 s now misses the 7.7 best. 95 shows that the engine read the other connection's change
    // rather than what it read before.
    QCOMPARE(RowOf(TStuInfo(FHome->Dm, 1).Engine().Score(-1), 5).ResultValue, 95.0);
}

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TStuGradeTest)
#include "tst_stugrade.moc"
