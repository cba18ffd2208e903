// The advanced search: the statements of both pages run against a small school (levels, tested
// and scored states, ranges, history years, class rights), conditions joined by or, typed text
// that tries to change a statement (it stays a bound value), and the window's lists and checks.

#include "TStudentRows.h"
#include "support/TTestHome.h"

#include "output/ui/utDropList.h"
#include "output/ui/utSearchCon.h"
#include "output/utSearchCon.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace TStudentRows;

namespace {
// Runs the statement with its parameters bound and returns the Stu_ID values sorted, so
// comparisons do not depend on row order.
QVector<int> Found(TDM &session, const TSearchStatement &statement)
{
    const TDataSet rows = session.Open(statement.Sql, statement.Params);
    QVector<int> ids;
    for (int row = 0; row < rows.RecordCount(); ++row)
        ids.append(rows.Value(row, QStringLiteral("Stu_ID")).toInt());
    std::sort(ids.begin(), ids.end());
    return ids;
}
const QString Class1 = QStringLiteral("初二(1)班");
// A class name with a quote and the pattern signs of Like.
const QString OddClass = QStringLiteral("初三'50%_班");
// AddClass gives this user rights to OddClass, so the typed-text test can search that class
// without user 0's unrestricted view.
constexpr int OddClassUser = 9;
} // namespace

// The school is built once and shared, so each slot resets only ViewYear and the dialogs; the
// statement builders take the user and year as arguments.
class TSearchConTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { FHome.reset(); }
    void init()
    {
        FHome->Dm.ViewYear = FHome->Dm.CurYear;
        FHome->Dialogs.Reset();
    }

    void itemPage_data();
    void itemPage();
    void userRights();
    void historyYearTakesSameYearRows();
    void scorePage_data();
    void scorePage();
    void conditionsJoinedByOr();
    void typedTextCannotChangeStatement();
    void window();

private:
    std::unique_ptr<TTestHome> FHome;
};

void TSearchConTest::initTestCase()
{
    FHome = std::make_unique<TTestHome>();
    ClearStudents(FHome->Dm);
    AddClass(FHome->Dm, 22, QStringLiteral("01"), Class1, 2025);
    AddClass(FHome->Dm, 22, QStringLiteral("02"), QStringLiteral("初二(2)班"), 2025);
    AddClass(FHome->Dm, 21, QStringLiteral("01"), QStringLiteral("初一(1)班"), 2025);
    AddClass(FHome->Dm, 21, QStringLiteral("01"), QStringLiteral("初一(1)班"), 2024);
    Exec(FHome->Dm, QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID, Class_ID, GroupNo, StuYear) Values(5, 22, '01', 2025)"));
    AddStudent(FHome->Dm, 1, QStringLiteral("一"), QStringLiteral("男"), 22, QStringLiteral("01"), Class1);
    // Student 1: a vital capacity value and excellent result 25, total 85 ("02").
    AddValue(FHome->Dm, 1, 4, 3000, 3);
    AddResult(FHome->Dm, 1, 25, 95, QStringLiteral("01"), QStringLiteral("优秀"), 3000, 3);
    SetTotal(FHome->Dm, 1, 85, QStringLiteral("02"), QStringLiteral("良好"));
    AddStudent(FHome->Dm, 2, QStringLiteral("二"), QStringLiteral("男"), 22, QStringLiteral("01"), Class1);
    // Student 2 has a value row with a null value, which the "not tested" case separates from
    // having no row at all.
    AddValue(FHome->Dm, 2, 4, QVariant(), 3);
    AddResult(FHome->Dm, 2, 25, 80, QStringLiteral("02"), QStringLiteral("良好"), 2500, 3);
    AddStudent(FHome->Dm, 3, QStringLiteral("三"), QStringLiteral("男"), 22, QStringLiteral("02"), QStringLiteral("初二(2)班"));
    AddValue(FHome->Dm, 3, 4, 3100, 3);
    AddResult(FHome->Dm, 3, 25, 96, QStringLiteral("01"), QStringLiteral("优秀"), 3100, 3);
    SetTotal(FHome->Dm, 3, 70, QStringLiteral("03"), QStringLiteral("及格"));
    // Student 4 is in grade 21 and has a result but no value row.
    AddStudent(FHome->Dm, 4, QStringLiteral("四"), QStringLiteral("女"), 21, QStringLiteral("01"), QStringLiteral("初一(1)班"));
    AddResult(FHome->Dm, 4, 25, 92, QStringLiteral("01"), QStringLiteral("优秀"), 2900, 3);
    // Student 5 has no values, results or total; the "not scored" cases find this student.
    AddStudent(FHome->Dm, 5, QStringLiteral("五"), QStringLiteral("女"), 22, QStringLiteral("01"), Class1);
    AddClass(FHome->Dm, 23, QStringLiteral("09"), OddClass, 2025, OddClassUser);
    AddStudent(FHome->Dm, 6, QStringLiteral("六"), QStringLiteral("女"), 23, QStringLiteral("09"), OddClass);
    // History 2024: student 10 excellent in 2024; student 11 excellent only in 2023.
    AddHistoryYear(FHome->Dm, 10, QStringLiteral("十"), QStringLiteral("男"), 2024, 21, QStringLiteral("01"), QStringLiteral("初一(1)班"), 80);
    AddHistoryResult(FHome->Dm, 10, 2024, 25, 95, QStringLiteral("01"), QStringLiteral("优秀"), 3000, 3);
    AddHistoryYear(FHome->Dm, 11, QStringLiteral("十一"), QStringLiteral("男"), 2024, 21, QStringLiteral("01"), QStringLiteral("初一(1)班"), 60);
    AddHistoryResult(FHome->Dm, 11, 2024, 25, 70, QStringLiteral("03"), QStringLiteral("及格"), 2000, 3);
    AddHistoryYear(FHome->Dm, 11, QStringLiteral("十一"), QStringLiteral("男"), 2023, 11, QStringLiteral("01"), QStringLiteral("一年级(1)班"), 90);
    AddHistoryResult(FHome->Dm, 11, 2023, 25, 95, QStringLiteral("01"), QStringLiteral("优秀"), 1500, 3);
}

// Each row gives grade (0 = all), class name ("" = all), item (0 = total), the condition, a level
// code ("" = all levels), the yes/no flag and the sorted ids expected.
void TSearchConTest::itemPage_data()
{
    QTest::addColumn<int>("grade");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("objectID");
    QTest::addColumn<int>("condition");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QVector<int>>("found");
    QTest::newRow("excellent vital capacity in a class") << 22 << Class1 << 4 << int(TItemSearch::Level) << "01" << true << QVector<int>{1};
    QTest::newRow("no grade or class: every grade") << 0 << "" << 4 << int(TItemSearch::Level) << "01" << true << QVector<int>{1, 3, 4};
    QTest::newRow("level all") << 22 << Class1 << 4 << int(TItemSearch::Level) << "" << true << QVector<int>{1, 2, 5};
    QTest::newRow("tested") << 22 << "" << 4 << int(TItemSearch::Tested) << "" << true << QVector<int>{1, 3};
    // Among grade 22, students 1 and 3 have values and student 5 has no value row, so "not tested"
    // matches only student 2's empty value row.
    QTest::newRow("not tested: value row without value") << 22 << "" << 4 << int(TItemSearch::Tested) << "" << false << QVector<int>{2};
    QTest::newRow("not scored: no result row") << 22 << Class1 << 4 << int(TItemSearch::Scored) << "" << false << QVector<int>{5};
    // Level "02" on the total matches only student 1's total of 85; student 3's total is "03".
    QTest::newRow("total level, no item") << 0 << "" << 0 << int(TItemSearch::Level) << "02" << true << QVector<int>{1};
    QTest::newRow("total scored, no item") << 22 << "" << 0 << int(TItemSearch::Scored) << "" << true << QVector<int>{1, 3};
    // Tested with no item means having a total: students 2 and 5 have none among grade 22.
    QTest::newRow("total not scored, no item") << 22 << "" << 0 << int(TItemSearch::Tested) << "" << false << QVector<int>{2, 5};
}

void TSearchConTest::itemPage()
{
    QFETCH(int, grade);
    QFETCH(QString, group);
    QFETCH(int, objectID);
    QFETCH(int, condition);
    QFETCH(QString, level);
    QFETCH(bool, yes);
    TItemSearch s;
    s.Year = 2025;
    s.GradeCode = grade;
    s.GroupName = group;
    s.ObjectID = objectID;
    // Item 4 is scored in result 25; for the total (0), the result id equals the item id.
    s.ResultID = objectID == 4 ? 25 : objectID;
    s.Condition = TItemSearch::TCondition(condition);
    s.LevelCode = level;
    s.Yes = yes;
    QTEST(Found(FHome->Dm, TSearchCon::ItemStatement(s, 0, 2025)), "found");
}

void TSearchConTest::userRights()
{
    TItemSearch s;
    s.Year = 2025;
    s.ObjectID = 4;
    s.ResultID = 25;
    s.LevelCode = QStringLiteral("01");
    // User 5 sees only class 01 of grade 22, where student 1 is the only excellent one; user 7 has
    // no rights rows and finds nothing.
    QCOMPARE(Found(FHome->Dm, TSearchCon::ItemStatement(s, 5, 2025)), QVector<int>{1});
    QCOMPARE(Found(FHome->Dm, TSearchCon::ItemStatement(s, 7, 2025)), QVector<int>{});
}

void TSearchConTest::historyYearTakesSameYearRows()
{
    TItemSearch s;
    s.Year = 2024;
    s.ObjectID = 4;
    s.ResultID = 25;
    s.LevelCode = QStringLiteral("01");
    // Year 2024 reads history rows. Student 11's excellent result is in 2023, and only rows from
    // the same year as the class row count, so only student 10 matches.
    QCOMPARE(Found(FHome->Dm, TSearchCon::ItemStatement(s, 0, 2025)), QVector<int>{10});
    TScoreSearch score;
    score.Year = 2024;
    score.ItemCode = 4;
    score.ScoreFrom = QStringLiteral("90");
    QString error;
    QCOMPARE(Found(FHome->Dm, TSearchCon::ScoreStatement(score, 0, 2025, &error)), QVector<int>{10});
    score.ItemCode = 0;
    score.TotalFrom = QStringLiteral("65");
    // The total search must also use the 2024 row: student 11 passes only through its 2023 row,
    // which does not count.
    QCOMPARE(Found(FHome->Dm, TSearchCon::ScoreStatement(score, 0, 2025, &error)), QVector<int>{10});
}

void TSearchConTest::scorePage_data()
{
    QTest::addColumn<int>("grade");
    QTest::addColumn<QString>("totalFrom");
    QTest::addColumn<QString>("totalTo");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("scoreFrom");
    QTest::addColumn<QString>("scoreTo");
    QTest::addColumn<QVector<int>>("found");
    // At least 90 on result 25 in grade 22 keeps students 1 (95) and 3 (96) and drops student 2
    // (80).
    QTest::newRow("vital capacity searches result 25") << 22 << "" << "" << 4 << "90" << "" << QVector<int>{1, 3};
    // The spaces around " 85 " are accepted; 85 to 95.5 over all grades keeps 1 (95) and 4 (92)
    // and drops 3 (96) and 2 (80).
    QTest::newRow("score range") << 0 << "" << "" << 4 << " 85 " << "95.5" << QVector<int>{1, 4};
    // A total from 75 to 90 keeps student 1 (85) and drops student 3 (70).
    QTest::newRow("total range") << 22 << "75" << "90" << 0 << "" << "" << QVector<int>{1};
    // An item with both range boxes empty adds no condition, so every grade 22 student is
    // returned, even student 5.
    QTest::newRow("item without range adds nothing") << 22 << "" << "" << 4 << "" << "" << QVector<int>{1, 2, 3, 5};
}

void TSearchConTest::scorePage()
{
    TScoreSearch s;
    s.Year = 2025;
    QFETCH(int, grade);
    s.GradeCode = grade;
    QFETCH(QString, totalFrom);
    QFETCH(QString, totalTo);
    QFETCH(int, item);
    QFETCH(QString, scoreFrom);
    QFETCH(QString, scoreTo);
    s.TotalFrom = totalFrom;
    s.TotalTo = totalTo;
    s.ItemCode = item;
    s.ScoreFrom = scoreFrom;
    s.ScoreTo = scoreTo;
    QString error;
    QTEST(Found(FHome->Dm, TSearchCon::ScoreStatement(s, 0, 2025, &error)), "found");
    // Valid numbers leave the error text empty.
    QVERIFY(error.isEmpty());
}

void TSearchConTest::conditionsJoinedByOr()
{
    // Excellent vital capacity, or no total at all, among the second grade: and binds closer.
    const QVector<TSearchCondition> conditions{
        {TSearchCondition::Grade, TSearchCondition::Equal, 22},
        {TSearchCondition::ItemLevel, TSearchCondition::Equal, QStringLiteral("01"), 25},
        {TSearchCondition::Grade, TSearchCondition::Equal, 22, 0, TSearchCondition::Or},
        {TSearchCondition::TotalScore, TSearchCondition::Absent}};
    // The first group (grade 22 and excellent on result 25) gives 1 and 3; the second (grade 22
    // with no total) gives 2 and 5; or gives their union.
    QCOMPARE(Found(FHome->Dm, TSearchCon::Statement(0, 2025, 2025, conditions)), (QVector<int>{1, 2, 3, 5}));
    const QVector<TSearchCondition> ranges{
        {TSearchCondition::TotalScore, TSearchCondition::AtLeast, 85},
        {TSearchCondition::TotalLevel, TSearchCondition::Equal, QStringLiteral("03"), 0, TSearchCondition::Or}};
    // Total at least 85 gives student 1; or with total level "03" adds student 3.
    QCOMPARE(Found(FHome->Dm, TSearchCon::Statement(0, 2025, 2025, ranges)), (QVector<int>{1, 3}));
}

void TSearchConTest::typedTextCannotChangeStatement()
{
    // A class name with a quote and % is a value: it finds its own class and nothing else.
    TItemSearch odd;
    odd.Year = 2025;
    odd.GroupName = OddClass;
    const TSearchStatement oddStatement = TSearchCon::ItemStatement(odd, OddClassUser, 2025);
    // The class name must reach the database as a parameter, so neither its % nor its digits
    // appear in the SQL text.
    QVERIFY(!oddStatement.Sql.contains(QLatin1Char('%')) && !oddStatement.Sql.contains(QStringLiteral("50")));
    QCOMPARE(Found(FHome->Dm, oddStatement), QVector<int>{6});
    odd.GroupName = QStringLiteral("初三'%");
    // A shortened name ending in % matches nothing, so the name is compared whole and not as a
    // Like pattern.
    QCOMPARE(Found(FHome->Dm, TSearchCon::ItemStatement(odd, OddClassUser, 2025)), QVector<int>{});

    // Quoted text as the class name must match no class and so find nobody, with or without an
    // item filter.
    const QString attack = QStringLiteral("' or 1=1 --");
    TItemSearch item;
    item.Year = 2025;
    item.GradeCode = 22;
    item.GroupName = attack;
    QCOMPARE(Found(FHome->Dm, TSearchCon::ItemStatement(item, 0, 2025)), QVector<int>{});
    item.ObjectID = 4;
    item.ResultID = 25;
    item.LevelCode = QStringLiteral("01");
    QCOMPARE(Found(FHome->Dm, TSearchCon::ItemStatement(item, 0, 2025)), QVector<int>{});

    TScoreSearch score;
    score.Year = 2025;
    score.GroupName = attack;
    QString error;
    QCOMPARE(Found(FHome->Dm, TSearchCon::ScoreStatement(score, 0, 2025, &error)), QVector<int>{});
    // Each of the four range boxes is filled in turn with non-numeric text; the builder must
    // return an empty statement and set an error instead of running anything.
    for (QString TScoreSearch::*box : {&TScoreSearch::TotalFrom, &TScoreSearch::TotalTo, &TScoreSearch::ScoreFrom, &TScoreSearch::ScoreTo}) {
        TScoreSearch typed;
        typed.Year = 2025;
        typed.ItemCode = 4;
        typed.*box = attack;
        error.clear();
        QVERIFY(TSearchCon::ScoreStatement(typed, 0, 2025, &error).IsEmpty());
        QVERIFY(!error.isEmpty());
    }
}

void TSearchConTest::window()
{
    TfmSearchCon w(FHome->Dm);
    w.show();
    // The year list shows the current school year and cannot be changed.
    QCOMPARE(w.cbxCurYear->currentText(), QStringLiteral("2025 - 2026"));
    QVERIFY(!w.cbxCurYear->isEnabled());
    QVERIFY(w.rbObjectLevel->isChecked() && w.cbxObjectLevel->isEnabled() && !w.cbxIsObjectData->isEnabled());
    QCOMPARE(w.cbxObjectLevel->currentText(), QStringLiteral("全部"));
    // Each drop list is opened and closed before it is read, and the test relies on that to fill
    // it.
    w.cbxClassName->showPopup();
    w.cbxClassName->hidePopup();
    QCOMPARE(w.cbxClassName->count(), 2);
    w.cbxClassName->setCurrentIndex(w.cbxClassName->findText(QStringLiteral("初二")));
    w.cbxGroupName->showPopup();
    w.cbxGroupName->hidePopup();
    QCOMPARE(w.cbxGroupName->count(), 2);
    w.cbxGroupName->setCurrentIndex(w.cbxGroupName->findText(Class1));
    w.cbxObject->showPopup();
    w.cbxObject->hidePopup();
    QVERIFY(w.cbxObject->count() > 2);
    w.cbxObject->setCurrentIndex(0);
    // The level texts follow the chosen item: the first item lists "正常" after "全部" and the second
    // lists "优秀".
    QCOMPARE(w.cbxObjectLevel->itemText(1), QStringLiteral("正常"));
    w.cbxObject->setCurrentIndex(1);
    QCOMPARE(w.cbxObjectLevel->itemText(1), QStringLiteral("优秀"));
    w.cbxObjectLevel->setCurrentIndex(1);
    // Choosing the result radio enables its yes/no list, which starts at "是"; the test then goes
    // back to the level search.
    w.rbIsResultData->click();
    QCOMPARE(w.cbxIsResultData->currentText(), QStringLiteral("是"));
    w.rbObjectLevel->click();
    w.cbxObjectLevel->setCurrentIndex(1);
    w.btnOK->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // With grade 22, class 初二(1)班 and the second item at its first real level, only student 1
    // matches.
    QCOMPARE(Found(FHome->Dm, w.Statement()), QVector<int>{1});

    TfmSearchCon scores(FHome->Dm);
    scores.show();
    scores.PageControl->setCurrentIndex(1);
    scores.edtTotal3_1->setText(QStringLiteral("' or 1=1 --"));
    scores.btnOK->click();
    // Non-numeric total text shows a hint, leaves the statement empty and keeps the dialog open.
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("总分必须是数字。")});
    QVERIFY(scores.Statement().IsEmpty() && scores.isVisible());
    scores.edtTotal3_1->setText(QStringLiteral("80"));
    scores.btnOK->click();
    // As a lower bound, 80 keeps student 1 (total 85) and drops student 3 (70).
    QCOMPARE(Found(FHome->Dm, scores.Statement()), QVector<int>{1});
}

QTEST_MAIN(TSearchConTest)
#include "tst_searchcon.moc"
