// The command line's classes and rollover: a school year prepared by script (classes listed,
// added, refused, deleted, students moved) and closed (refused while students are unscored, then
// run after grading).

#include "core/utDBConnection.h"
#include "core/utSQLDB.h"
#include "support/TCliHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Result of one command-line run, filled only by RunCli.
struct TCliRun {
    // Starts at -1 but is always overwritten by RunCli with the process's exit code.
    int ExitCode = -1;
    // Standard output parsed as a JSON object; if the output is not a JSON object, this stays
    // empty, so value() lookups give undefined and toInt() gives 0.
    QJsonObject Json;
    QString Err;
};

// Runs the command-line program against one installation and waits for it, collecting exit code,
// JSON output and error text; arguments must hold at least the command name.
TCliRun RunCli(const QString &home, const QStringList &arguments)
{
    QProcess process;
    // The command name stays first and "--home <home>" follows it, so that subcommands and options
    // such as "classes add --grade" come after the home option.
    process.start(QStringLiteral(QUELLARY_CLI_PATH), QStringList{arguments.first(), QStringLiteral("--home"), home} + arguments.mid(1));
    // Waits up to 300000 ms (five minutes) for slow commands such as rollover.
    process.waitForFinished(300000);
    TCliRun run;
    run.ExitCode = process.exitCode();
    run.Json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
} // namespace

// Qt Test runs these slots in declaration order, and each one builds on the database state the
// previous ones left in the shared FHome installation.
class TestCliClasses : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(FHome.IsValid());
        // Creates the school for 2025 with 60 demonstration students; every count of 60 below
        // depends on this, and the engine arguments make the same tests run against whichever
        // engine FHome is configured for.
        const TCliRun run = RunCli(FHome.Path(), QStringList{QStringLiteral("init"), QStringLiteral("--school"), QStringLiteral("示例学校"),
                                                 QStringLiteral("--type"), QStringLiteral("01"), QStringLiteral("--year"),
                                                 QStringLiteral("2025"), QStringLiteral("--demo"), QStringLiteral("60")}
                                                    + FHome.EngineArguments());
        QCOMPARE(run.ExitCode, 0);
    }

    void listsClasses()
    {
        const TCliRun run = RunCli(FHome.Path(), {QStringLiteral("classes")});
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Json.value(QStringLiteral("year")).toInt(), 2025);
        const QJsonArray grades = run.Json.value(QStringLiteral("grades")).toArray();
        // The first grade listed is 11; in the demonstration data it has two classes, numbered
        // from 1101.
        QCOMPARE(grades.size(), 16);   // every grade of the dictionary
        const QJsonObject first = grades.at(0).toObject();
        QCOMPARE(first.value(QStringLiteral("grade")).toInt(), 11);
        QCOMPARE(first.value(QStringLiteral("classes")).toArray().size(), 2);
        QCOMPARE(first.value(QStringLiteral("classes")).toArray().at(0).toObject().value(QStringLiteral("no")).toString(), QStringLiteral("1101"));
        QVERIFY(first.value(QStringLiteral("classes")).toArray().at(0).toObject().value(QStringLiteral("students")).toInt() > 0);
    }

    void addAndDelete()
    {
        // Class number 1101 already exists, so adding it to grade 21 is refused with exit code 3
        // and the duplicate-number message, even though the grade differs.
        TCliRun run = RunCli(FHome.Path(), {QStringLiteral("classes"), QStringLiteral("add"), QStringLiteral("--grade"), QStringLiteral("21"),
                                           QStringLiteral("--no"), QStringLiteral("1101"), QStringLiteral("--name"), QStringLiteral("一班")});
        QCOMPARE(run.ExitCode, 3);
        QVERIFY(run.Err.contains(QStringLiteral("班级号不能重复！")));
        // "09x" is not an integer, which gives exit code 2, the code for invalid input, rather
        // than 3.
        run = RunCli(FHome.Path(), {QStringLiteral("classes"), QStringLiteral("add"), QStringLiteral("--grade"), QStringLiteral("21"),
                                   QStringLiteral("--no"), QStringLiteral("09x"), QStringLiteral("--name"), QStringLiteral("一班")});
        QCOMPARE(run.ExitCode, 2);
        QVERIFY(run.Err.contains(QStringLiteral("班级号的值不是有效的整数！")));
        // The padded " 2101 " is accepted and reported trimmed as "2101".
        run = RunCli(FHome.Path(), {QStringLiteral("classes"), QStringLiteral("add"), QStringLiteral("--grade"), QStringLiteral("21"),
                                   QStringLiteral("--no"), QStringLiteral(" 2101 "), QStringLiteral("--name"), QStringLiteral("一班")});
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Json.value(QStringLiteral("added")).toObject().value(QStringLiteral("no")).toString(), QStringLiteral("2101"));
        {
            TDBConnection db;
            FHome.Open(db);
            // Adding a class must also create its row for user 0 in Sys_UserGroupDefine for the
            // current year 2025.
            QCOMPARE(TSQLDB(&db).Open(QStringLiteral("Select Count(*) From Sys_UserGroupDefine Where User_ID = 0 and Class_ID = 21 and GroupNo = '2101' and StuYear = 2025"))
                         .Value(0, 0).toInt(), 1);
        }
        // Class 1101 still holds demonstration students, so deleting it is refused with exit code
        // 3.
        run = RunCli(FHome.Path(), {QStringLiteral("classes"), QStringLiteral("delete"), QStringLiteral("--grade"), QStringLiteral("11"),
                                   QStringLiteral("--no"), QStringLiteral("1101")});
        QCOMPARE(run.ExitCode, 3);
        QVERIFY(run.Err.contains(QStringLiteral("当班级下没有学生时，该班级才能删除！")));
        // The empty class 2101 can be deleted; a second delete finds nothing and is refused with
        // code 3, which also leaves grade 21 as initTestCase made it.
        run = RunCli(FHome.Path(), {QStringLiteral("classes"), QStringLiteral("delete"), QStringLiteral("--grade"), QStringLiteral("21"),
                                   QStringLiteral("--no"), QStringLiteral("2101")});
        QCOMPARE(run.ExitCode, 0);
        run = RunCli(FHome.Path(), {QStringLiteral("classes"), QStringLiteral("delete"), QStringLiteral("--grade"), QStringLiteral("21"),
                                   QStringLiteral("--no"), QStringLiteral("2101")});
        QCOMPARE(run.ExitCode, 3);
    }

    void moveStudents()
    {
        int id = 0;
        {
            TDBConnection db;
            FHome.Open(db);
            // Takes one student of class 1101; the move below relies on that class still holding
            // students after addAndDelete.
            id = TSQLDB(&db).Open(QStringLiteral("Select Stu_ID From Stu_Main Where Class_ID = 11 and GroupNo = '1101'")).Value(0, 0).toInt();
        }
        // The target class is looked up by name within grade 11; an unknown name is refused with
        // code 3.
        TCliRun run = RunCli(FHome.Path(), {QStringLiteral("classes"), QStringLiteral("move"), QStringLiteral("--ids"), QString::number(id),
                                           QStringLiteral("--grade"), QStringLiteral("11"), QStringLiteral("--name"), QStringLiteral("没有的班")});
        QCOMPARE(run.ExitCode, 3);
        const QString className = QStringLiteral("2班");
        run = RunCli(FHome.Path(), {QStringLiteral("classes"), QStringLiteral("move"), QStringLiteral("--ids"), QString::number(id),
                                   QStringLiteral("--grade"), QStringLiteral("11"), QStringLiteral("--name"), className});
        QCOMPARE(run.ExitCode, 0);
        // The class named "2班" in grade 11 is number 1102, and the student's GroupNo is checked in
        // the database as well as in the reply.
        QCOMPARE(run.Json.value(QStringLiteral("no")).toString(), QStringLiteral("1102"));
        TDBConnection db;
        FHome.Open(db);
        QCOMPARE(TSQLDB(&db).Open(QStringLiteral("Select GroupNo From Stu_Main Where Stu_ID = :Param0"), QVariantList{id}).Value(0, 0).toString(),
                 QStringLiteral("1102"));
    }

    void rolloverRefusedThenRun()
    {
        // Without --yes the rollover does not run and exits with code 2.
        TCliRun run = RunCli(FHome.Path(), {QStringLiteral("rollover")});
        QCOMPARE(run.ExitCode, 2);
        run = RunCli(FHome.Path(), {QStringLiteral("rollover"), QStringLiteral("--yes")});
        QCOMPARE(run.ExitCode, 3);
        QCOMPARE(run.Json.value(QStringLiteral("outcome")).toString(), QStringLiteral("refused"));
        // The refusal counts the unscored students and names the first ten, by grade and class.
        const QString refusal = run.Json.value(QStringLiteral("log")).toArray().last().toString();
        // With all 60 students still unscored the rollover is refused; the message names ten
        // students after its single leading full-width comma, so 1 + 9 commas means ten names
        // separated by nine commas.
        QVERIFY2(refusal.startsWith(QStringLiteral("有学生未评分，升级过程终止。有 60 名学生未评分：一年级 1班 ")), qPrintable(refusal));
        QVERIFY(refusal.endsWith(QStringLiteral("等。")));
        QCOMPARE(refusal.count(QStringLiteral("，")), 1 + 9);
        QVERIFY(run.Err.contains(refusal));
        // A backup is written before the check, so it exists even when the rollover is refused.
        QVERIFY(QFile::exists(run.Json.value(QStringLiteral("backup")).toString()));

        // Scores every student, which removes the reason for the refusal.
        QCOMPARE(RunCli(FHome.Path(), {QStringLiteral("grade"), QStringLiteral("--all")}).ExitCode, 0);
        run = RunCli(FHome.Path(), {QStringLiteral("rollover"), QStringLiteral("--yes")});
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Json.value(QStringLiteral("outcome")).toString(), QStringLiteral("committed"));
        QCOMPARE(run.Json.value(QStringLiteral("curYear")).toInt(), 2026);
        QCOMPARE(run.Json.value(QStringLiteral("students")).toInt(), 60);
        QCOMPARE(run.Json.value(QStringLiteral("log")).toArray().last().toString(), QStringLiteral("保存完成."));

        TDBConnection db;
        FHome.Open(db);
        TSQLDB sql(&db);
        // After the rollover the year is 2026, the 60 students of 2025 are kept in His_Year, grade
        // 11 is empty because its students moved up, and every TotalNum is reset to -1.
        QCOMPARE(sql.Open(QStringLiteral("Select CurYear From Info")).Value(0, 0).toInt(), 2026);
        QCOMPARE(sql.Open(QStringLiteral("Select Count(*) From His_Year Where StuYear = 2025")).Value(0, 0).toInt(), 60);
        QCOMPARE(sql.Open(QStringLiteral("Select Count(*) From Stu_Main Where Class_ID = 11")).Value(0, 0).toInt(), 0);
        QCOMPARE(sql.Open(QStringLiteral("Select Count(*) From Stu_Main Where TotalNum <> -1")).Value(0, 0).toInt(), 0);
        // The demonstration classes are named without their grade: moved up, none is called by
        // the grade it left.
        QCOMPARE(sql.Open(QStringLiteral("Select Count(*) From Sys_GroupDefine Where StuYear = 2026 and GroupName Like '%年级%'")).Value(0, 0).toInt(), 0);
        // The first class of grade 12 in 2026 keeps the plain name "1班" that the grade 11 class
        // had.
        QCOMPARE(sql.Open(QStringLiteral("Select GroupName From Sys_GroupDefine Where StuYear = 2026 and Class_ID = 12 Order by GroupNo")).Value(0, 0).toString(),
                 QStringLiteral("1班"));
        // The classes list shows the new year.
        QCOMPARE(RunCli(FHome.Path(), {QStringLiteral("classes")}).Json.value(QStringLiteral("year")).toInt(), 2026);
    }

private:
    // One temporary installation shared by every slot; initTestCase checks that it was created.
    TCliHome FHome;
};

// Creates the application object and runs the slots in order, each command as a separate process.
QTEST_MAIN(TestCliClasses)
#include "tst_cli_classes.moc"
