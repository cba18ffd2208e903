// The command-line program end to end: init builds a complete database, grade scores it in one
// run, show prints what was stored.

#include "core/utDBConnection.h"
#include "core/utSQLDB.h"
#include "support/TCliHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {
// What one process run of the command-line program left: exit code, standard output parsed as a
// JSON object (empty when it is not one) and standard error as text.
struct TCliRun {
    int ExitCode = -1;
    QJsonObject Json;
    QString Err;
};

TCliRun RunCli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUELLARY_CLI_PATH), arguments);
    // Waits up to 300000 ms, five minutes, which the builds and runs over 500 students must stay
    // within.
    process.waitForFinished(300000);
    TCliRun run;
    run.ExitCode = process.exitCode();
    run.Json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Maps a grade to the grade code under which Obj_Info keeps its weights: e.g. 12 gives 11, 14
// gives 13, 22 gives 21, 33 gives 31 and anything above 33 gives 41.
int GroupCodeOfGrade(int grade)
{
    if (grade <= 12) return 11;
    if (grade <= 14) return 13;
    if (grade <= 16) return 15;
    if (grade <= 23) return 21;
    if (grade <= 33) return 31;
    return 41;
}
} // namespace

// QtTest runs the slots in declaration order on the one shared home, so each test works on the
// database the earlier ones left: initTest builds 500 unscored students, the grade tests score
// them in steps and the show test reads the totals.
class TestCli : public QObject {
    Q_OBJECT

private slots:
    // Named initTest, not init, so QtTest runs it once as the first test instead of before every
    // test.
    void initTest()
    {
        QVERIFY(FHome.IsValid());
        // The year 2025 given here is the year the function-right row inserted later is written
        // for.
        const TCliRun run = RunCli(InitArguments(FHome.Path(), 500, 2025) + FHome.EngineArguments());
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Json.value(QStringLiteral("students")).toInt(), 500);
    }

    void initBuildsEveryScoringTable()
    {
        TDBConnection db;
        FHome.Open(db);
        TSQLDB sql(&db);
        // Fourteen grades, each with a boy and a girl table that must have exactly 20 rows.
        const QVector<int> tableGrades = {11, 12, 13, 14, 15, 16, 21, 22, 23, 31, 32, 33, 41, 43};
        for (int grade : tableGrades) {
            for (const QString &suffix : {QStringLiteral("Boy"), QStringLiteral("Girl")}) {
                const QString table = QStringLiteral("Sys_G%1_%2").arg(grade).arg(suffix);
                QCOMPARE(sql.Open(QStringLiteral("Select Count(*) From ") + table).Value(0, 0).toInt(), 20);
                // Every item the grade is tested in has a threshold in every row.
                const TDataSet items = sql.Open(
                    QStringLiteral("Select Distinct A.Object_ID From Obj_Info A Where A.Class_ID = :Grade and A.Sex = :Sex and A.Object_ID <> 24"),
                    TParams{{QStringLiteral("Grade"), grade}, {QStringLiteral("Sex"), suffix == QStringLiteral("Boy") ? QStringLiteral("男") : QStringLiteral("女")}});
                // The query leaves item 24 out; each grade and sex must still have at least four
                // items.
                QVERIFY2(items.RecordCount() >= 4, qPrintable(table));
                for (int row = 0; row < items.RecordCount(); ++row) {
                    const int item = items.Value(row, 0).toInt();
                    // Item 25's thresholds are read from column Obj_4; any other item from Obj_
                    // followed by its own code.
                    const QString column = QStringLiteral("Obj_%1").arg(item == 25 ? 4 : item);
                    // Count of a column counts only non-Null cells, so 20 means no row of the
                    // table lacks that item's threshold.
                    const int filled = sql.Open(QStringLiteral("Select Count(%1) From %2").arg(column, table)).Value(0, 0).toInt();
                    QVERIFY2(filled == 20, qPrintable(table + QLatin1Char('.') + column));
                }
            }
        }
    }

    void initStoresWeightsOfEveryGradeAndSex()
    {
        TDBConnection db;
        FHome.Open(db);
        const TDataSet sums = TSQLDB(&db).Open(
            QStringLiteral("Select Class_ID, Sex, Sum(ObjectRatio) as Total, Count(*) as Items From Obj_Info Group by Class_ID, Sex"));
        // Thirty-two groups of grade code and sex, each of whose weights must add up to 1 within
        // 1e-9.
        QCOMPARE(sums.RecordCount(), 32);
        for (int row = 0; row < sums.RecordCount(); ++row)
            QVERIFY(std::fabs(sums.Value(row, QStringLiteral("Total")).toDouble() - 1.0) < 1e-9);
    }

    void initGivesDemoStudentsValues()
    {
        TDBConnection db;
        FHome.Open(db);
        TSQLDB sql(&db);
        // All 500 fresh students have TotalNum -1, each has value rows, none of them Null, and the
        // MAXID parameter equals the student count.
        QCOMPARE(sql.Open(QStringLiteral("Select Count(*) From Stu_Main Where TotalNum = -1")).Value(0, 0).toInt(), 500);
        QCOMPARE(sql.Open(QStringLiteral("Select Count(*) From Stu_Main A Where Not Exists "
                                         "(Select * From STU_ObjectData B Where B.STU_ID = A.STU_ID)")).Value(0, 0).toInt(), 0);
        QCOMPARE(sql.Open(QStringLiteral("Select Count(*) From STU_ObjectData Where ObjectValue IS Null")).Value(0, 0).toInt(), 0);
        QCOMPARE(sql.Open(QStringLiteral("Select Val(ParamValue) From Sys_Param Where ParamName = 'MAXID'")).Value(0, 0).toInt(), 500);
    }

    void initRefusesToOverwrite()
    {
        // A second init on the same home, with another school and year, must fail and leave the
        // first database as it was.
        const TCliRun run = RunCli({QStringLiteral("init"), QStringLiteral("--home"), FHome.Path(), QStringLiteral("--school"),
                                    QStringLiteral("另一学校"), QStringLiteral("--type"), QStringLiteral("01"),
                                    QStringLiteral("--year"), QStringLiteral("2026")});
        QVERIFY(run.ExitCode != 0);
        // The home's database is the server's once init put it there: init refuses it too.
        QVERIFY2(run.Err.contains(FHome.IsOnServer() ? QStringLiteral("已有数据表") : QStringLiteral("已经存在")), qPrintable(run.Err));
        TDBConnection db;
        FHome.Open(db);
        // The school name is still the one the first init wrote.
        QCOMPARE(TSQLDB(&db).Open(QStringLiteral("Select XName From Info")).Value(0, 0).toString(), QStringLiteral("示例学校"));
    }

    void gradeRefusesWrongLogin()
    {
        const TCliRun run = RunCli({QStringLiteral("grade"), QStringLiteral("--home"), FHome.Path(), QStringLiteral("--all"),
                                    QStringLiteral("--password"), QStringLiteral("wrong")});
        // Exit code 3 is the refusal used for a wrong login, a missing right and a failed check;
        // an unknown student gives 1 instead.
        QCOMPARE(run.ExitCode, 3);
        QVERIFY(run.Err.contains(QStringLiteral("口令错误！")));
    }

    void gradeNeedsTheGradingRight()
    {
        {
            TDBConnection db;
            FHome.Open(db);
            TSQLDB(&db).Exec(QStringLiteral("Insert Into Sys_User(User_ID, UserName, UserPWD) Values(1, '张老师', 'abc')"));
        }
        const QStringList teacher{QStringLiteral("--home"), FHome.Path(), QStringLiteral("--user"), QStringLiteral("张老师"),
                                  QStringLiteral("--password"), QStringLiteral("ABC")};
        const TCliRun refused = RunCli(QStringList{QStringLiteral("grade"), QStringLiteral("--all")} + teacher);
        QCOMPARE(refused.ExitCode, 3);
        QVERIFY(refused.Err.contains(QStringLiteral("当前用户没有操作此功能的权限！")));

        TDBConnection db;
        FHome.Open(db);
        TSQLDB sql(&db);
        // The password typed in other letters was accepted and is now kept as a hash.
        QVERIFY(sql.Open(QStringLiteral("Select UserPWD From Sys_User Where User_ID = 1")).Value(0, 0).toString().startsWith(QStringLiteral("pbkdf2$")));
        // With the right, but with no class rights, the run finds nobody.
        sql.Exec(QStringLiteral("Insert Into Sys_UserFuncDefine(User_ID,FuncCode,FuncName,StuYear) Values(1,'UTSTUGRADE','学生评分',2025)"));
        const TCliRun allowed = RunCli(QStringList{QStringLiteral("grade"), QStringLiteral("--all")} + teacher);
        QCOMPARE(allowed.ExitCode, 0);
        QCOMPARE(allowed.Json.value(QStringLiteral("students")).toInt(), 0);
        QCOMPARE(sql.Open(QStringLiteral("Select Count(*) From Stu_Main Where TotalNum <> -1")).Value(0, 0).toInt(), 0);
    }

    void gradeWithFailingCheckStoresNothing()
    {
        TDBConnection db;
        FHome.Open(db);
        TSQLDB sql(&db);
        // One student with a height outside the plausible range.
        sql.Exec(QStringLiteral("Update STU_ObjectData Set ObjectValue = 999 Where STU_ID = 7 and Object_ID = 1"));
        const TCliRun run = RunCli({QStringLiteral("grade"), QStringLiteral("--home"), FHome.Path(), QStringLiteral("--all")});
        // One failing student refuses the whole run: exit 3, exactly one error line, no total
        // written and no result row stored for anyone.
        QCOMPARE(run.ExitCode, 3);
        QCOMPARE(run.Json.value(QStringLiteral("outcome")).toString(), QStringLiteral("check-failed"));
        QCOMPARE(run.Json.value(QStringLiteral("errors")).toArray().size(), 1);
        QVERIFY(run.Json.value(QStringLiteral("errors")).toArray().at(0).toString().contains(QStringLiteral("身高数据超出标准值范围")));
        QCOMPARE(sql.Open(QStringLiteral("Select Count(*) From Stu_Main Where TotalNum <> -1")).Value(0, 0).toInt(), 0);
        QCOMPARE(sql.Open(QStringLiteral("Select Count(*) From STU_ResultData")).Value(0, 0).toInt(), 0);
        // Puts back a plausible height so the later tests, which score every student, pass the
        // check.
        sql.Exec(QStringLiteral("Update STU_ObjectData Set ObjectValue = 150 Where STU_ID = 7 and Object_ID = 1"));
    }

    void gradeOneClassScoresOnlyItsStudents()
    {
        // Scores only class 1班 of grade 21; the counts below hold because no earlier test left a
        // student scored.
        const TCliRun run = RunCli({QStringLiteral("grade"), QStringLiteral("--home"), FHome.Path(), QStringLiteral("--grade"),
                                    QStringLiteral("21"), QStringLiteral("--class"), QStringLiteral("1班")});
        QCOMPARE(run.ExitCode, 0);
        TDBConnection db;
        FHome.Open(db);
        TSQLDB sql(&db);
        const int inClass = sql.Open(QStringLiteral("Select Count(*) From Stu_Main Where Class_ID = 21 and GroupName = '1班'")).Value(0, 0).toInt();
        QVERIFY(inClass > 0);
        QCOMPARE(run.Json.value(QStringLiteral("students")).toInt(), inClass);
        QCOMPARE(sql.Open(QStringLiteral("Select Count(*) From Stu_Main Where TotalNum <> -1")).Value(0, 0).toInt(), inClass);
        // Every grade has a "1班": only the one of 初一 is scored.
        QCOMPARE(sql.Open(QStringLiteral("Select Count(*) From Stu_Main Where TotalNum <> -1 and not (Class_ID = 21 and GroupName = '1班')")).Value(0, 0).toInt(), 0);
    }

    void gradeAllScoresEveryStudent()
    {
        // The 500 includes the class scored before, so --all also rescores students that already
        // have totals.
        const TCliRun run = RunCli({QStringLiteral("grade"), QStringLiteral("--home"), FHome.Path(), QStringLiteral("--all")});
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Json.value(QStringLiteral("outcome")).toString(), QStringLiteral("committed"));
        QCOMPARE(run.Json.value(QStringLiteral("students")).toInt(), 500);
        TDBConnection db;
        FHome.Open(db);
        QCOMPARE(TSQLDB(&db).Open(QStringLiteral("Select Count(*) From Stu_Main Where TotalNum = -1")).Value(0, 0).toInt(), 0);

        // Nothing is left for a run over the students not yet scored.
        const TCliRun again = RunCli({QStringLiteral("grade"), QStringLiteral("--home"), FHome.Path(), QStringLiteral("--not-scored")});
        QCOMPARE(again.ExitCode, 0);
        QCOMPARE(again.Json.value(QStringLiteral("students")).toInt(), 0);
    }

    void showTotalsAreWeightedSumsPlusCappedBonus()
    {
        TDBConnection db;
        FHome.Open(db);
        TSQLDB sql(&db);
        // STU_ID % 25 = 1 picks ids 1, 26, 51 and so on, twenty of the 500 students, one show run
        // each.
        const TDataSet students = sql.Open(QStringLiteral("Select STU_ID, StuNo, Class_ID, Sex From Stu_Main Where STU_ID % 25 = 1 Order by STU_ID"));
        QVERIFY(students.RecordCount() >= 20);
        for (int row = 0; row < students.RecordCount(); ++row) {
            const QString stuNo = students.Value(row, QStringLiteral("StuNo")).toString();
            const int grade = students.Value(row, QStringLiteral("Class_ID")).toInt();
            const QString sex = students.Value(row, QStringLiteral("Sex")).toString();
            const TCliRun run = RunCli({QStringLiteral("show"), QStringLiteral("--home"), FHome.Path(), QStringLiteral("--stuno"), stuNo});
            QCOMPARE(run.ExitCode, 0);
            double weighted = 0;
            double bonus = 0;
            for (const QJsonValue &value : run.Json.value(QStringLiteral("results")).toArray()) {
                const QJsonObject result = value.toObject();
                const TDataSet weight = sql.Open(
                    QStringLiteral("Select ObjectRatio From Obj_Info Where Class_ID = :Grade and Sex = :Sex and Object_ID = :Result"),
                    TParams{{QStringLiteral("Grade"), GroupCodeOfGrade(grade)}, {QStringLiteral("Sex"), sex},
                            {QStringLiteral("Result"), result.value(QStringLiteral("result")).toInt()}});
                QVERIFY(result.value(QStringLiteral("scored")).toBool());
                // The weight comes from Obj_Info under the grade code of GroupCodeOfGrade for the
                // result's item code; each result adds weight times score.
                weighted += weight.Value(0, 0).toDouble() * result.value(QStringLiteral("score")).toDouble();
                bonus += result.value(QStringLiteral("addNum")).toDouble();
            }
            // Expected total: weighted sum plus the bonus capped at 20, rounded to one decimal,
            // then capped at 120; e.g. weighted 85.34 with bonus 25 gives 105.34, rounded to
            // 105.3.
            const double expected = std::round((weighted + std::min(bonus, 20.0)) * 10) / 10;
            const QJsonObject total = run.Json.value(QStringLiteral("total")).toObject();
            QVERIFY2(std::fabs(total.value(QStringLiteral("score")).toDouble() - std::min(expected, 120.0)) < 1e-9, qPrintable(stuNo));
            // The reported bonus is the capped sum, not the raw one.
            QCOMPARE(total.value(QStringLiteral("bonus")).toDouble(), std::min(bonus, 20.0));
            QVERIFY(!total.value(QStringLiteral("levelText")).toString().isEmpty());
        }
    }

    void showUnknownStudentFails()
    {
        const TCliRun run = RunCli({QStringLiteral("show"), QStringLiteral("--home"), FHome.Path(), QStringLiteral("--stuno"), QStringLiteral("NOPE")});
        // An unknown student number exits with 1, apart from the refusals' 3.
        QCOMPARE(run.ExitCode, 1);
    }

private:
    // The one home all tests share; IsOnServer decides which message the second init must give.
    TCliHome FHome;
};

// A main without a GUI, since the tests only start processes and read the database.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
