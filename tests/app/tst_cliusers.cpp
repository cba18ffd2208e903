// The command line's users, backup and restore commands on one installation, and the settings
// file init writes for a new installation.

#include "core/utDBConnection.h"
#include "core/utPassword.h"
#include "core/utSQLDB.h"
#include "core/utSettings.h"
#include "support/TCliHome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct TCliRun {
    int ExitCode = -1;
    QJsonObject Json;
    QString Err;
};

// Runs the command-line program at its build path and waits up to 120 seconds. Input is written to
// its standard input, which is then closed. Standard output is parsed as one JSON object; output
// that is not a JSON object leaves Json empty, so field checks on it fail.
TCliRun RunCli(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(QStringLiteral(QUELLARY_CLI_PATH), arguments);
    process.write(input);
    // Closing the write channel ends the program's standard input, so a command that reads a
    // password gets the given line or end of input instead of waiting until the timeout.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    TCliRun run;
    run.ExitCode = process.exitCode();
    run.Json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Sorts the array's strings so that comparisons with expected lists do not depend on the order the
// command prints them in. A value that is not an array gives an empty list.
QStringList Strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list.append(item.toString());
    list.sort();
    return list;
}

// The shipped settings file, beside the sources.
QString ShippedSettingsFolder()
{
    // The folder two levels above the fixtures folder holds the settings file that ships with the
    // sources.
    return QDir::cleanPath(QStringLiteral(QUELLARY_FIXTURES "/../.."));
}

} // namespace

// Slots run in the order they are declared, on the one home that initTestCase fills, and each
// builds on the last. addUser creates 张老师 as id 1. setRights leaves him class 13:1301, which
// rightsRefusals checks is untouched. backupAndRestore relies on the 20 demo students.
// backupNeedsTheRight reuses his password.
class TestCliUsers : public QObject {
    Q_OBJECT

    TCliHome FHome;

    // Appended to every run so that each command works on this test's home and not on one found
    // some other way.
    QStringList Home() const { return {QStringLiteral("--home"), FHome.Path()}; }
    // Opens the database read-only and counts the rows in Stu_Main. backupAndRestore uses it to
    // see the effect of the delete and of the restore.
    int Students() const
    {
        TDBConnection db;
        FHome.Open(db, TOpenMode::ReadOnly);
        return TSQLDB(&db).Open(QStringLiteral("Select Count(*) From Stu_Main")).Value(0, 0).toInt();
    }
    // Opens the database writable through the default mode and changes it directly, without going
    // through the command line.
    void Exec(const QString &sql) const
    {
        TDBConnection db;
        FHome.Open(db);
        TSQLDB(&db).Exec(sql);
    }

private slots:
    void initTestCase()
    {
        // init with --demo 20 fills the home with 20 students, which backupAndRestore later
        // expects to get back from a backup.
        QVERIFY(FHome.IsValid());
        const TCliRun run = RunCli(QStringList{QStringLiteral("init"), QStringLiteral("--school"), QStringLiteral("示例学校"),
                                               QStringLiteral("--type"), QStringLiteral("01"), QStringLiteral("--year"),
                                               QStringLiteral("2025"), QStringLiteral("--demo"), QStringLiteral("20")}
                                   + Home() + FHome.EngineArguments());
        QCOMPARE(run.ExitCode, 0);
    }

    void initWritesTheDeliveredSettings()
    {
        // Checked first so that the comparisons below rest on a settings file that really exists
        // beside the sources.
        QVERIFY(QFileInfo::exists(SettingsFile(ShippedSettingsFolder())));
        const TInstallSettings shipped = TInstallSettings::Load(ShippedSettingsFolder());
        const TInstallSettings written = TInstallSettings::Load(FHome.Path());
        const TInstallSettings defaults;
        // Both the file init wrote and a default-constructed settings object must match the
        // shipped file in each of the seven compared fields.
        for (const TInstallSettings *s : {&written, &defaults}) {
            QCOMPARE(s->IsServer, shipped.IsServer);
            QCOMPARE(s->InstrumentBuild, shipped.InstrumentBuild);
            QCOMPARE(s->BuildCode, shipped.BuildCode);
            QCOMPARE(s->TitleKind, shipped.TitleKind);
            QCOMPARE(s->DatabasePassword, shipped.DatabasePassword);
            QCOMPARE(s->PlatformServer, shipped.PlatformServer);
            QCOMPARE(s->ShareRoot, shipped.ShareRoot);
        }
        // Written out, not left to the defaults of the reader.
        QSettings ini(SettingsFile(FHome.Path()), QSettings::IniFormat);
        // QSettings gives an invalid value for a key that is absent, and its string is empty, so
        // each comparison fails if init left that key out of the file.
        QCOMPARE(ini.value(QStringLiteral("Build/BuildCode")).toString(), QStringLiteral("00000"));
        QCOMPARE(ini.value(QStringLiteral("Build/TitleKind")).toString(), QStringLiteral("1"));
        QCOMPARE(ini.value(QStringLiteral("Database/Password")).toString(), QStringLiteral("v9b8n7m6"));
        QCOMPARE(ini.value(QStringLiteral("Edition/Edition")).toString(), QStringLiteral("management"));
    }

    // Right after init there is one user, the administrator, with id 0 and 12 class entries.
    void listUsers()
    {
        const TCliRun run = RunCli(QStringList{QStringLiteral("users")} + Home());
        QCOMPARE(run.ExitCode, 0);
        const QJsonArray users = run.Json.value(QStringLiteral("users")).toArray();
        QCOMPARE(users.size(), 1);
        QCOMPARE(users.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("管理员"));
        QCOMPARE(users.at(0).toObject().value(QStringLiteral("id")).toInt(), 0);
        QCOMPARE(users.at(0).toObject().value(QStringLiteral("classes")).toArray().size(), 12);
    }

    void addUser()
    {
        // The password comes through standard input, one line ending in a newline. The new user
        // gets id 1, the next after the administrator's 0, along with a fixed set of ten
        // functions.
        const TCliRun run = RunCli(QStringList{QStringLiteral("users"), QStringLiteral("add"), QStringLiteral("张老师")} + Home(),
                                   "Geheim1\n");
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Json.value(QStringLiteral("id")).toInt(), 1);
        QCOMPARE(Strings(run.Json.value(QStringLiteral("functions"))),
                 (QStringList{"UTCHUF", "UTEXPORT", "UTIMPORT", "UTMACHINE", "UTPASSWORD", "UTPRINT", "UTSTATIC", "UTSTUADD",
                              "UTSTUDEL", "UTSTUGRADE"}));
        // Stored hashed; the new user logs in with it (in any letter case) and lacks "utUser".
        TDBConnection db;
        FHome.Open(db, TOpenMode::ReadOnly);
        const QString stored = TSQLDB(&db).Open(QStringLiteral("Select UserPWD From Sys_User Where User_ID = 1")).Value(0, 0).toString();
        QVERIFY(IsPasswordHash(stored));
        const TCliRun asTeacher = RunCli(QStringList{QStringLiteral("users"), QStringLiteral("--user"), QStringLiteral("张老师"),
                                                     QStringLiteral("--password"), QStringLiteral("GEHEIM1")}
                                         + Home());
        // Exit code 3 with the message about rights shows that the login with the upper-case
        // password was accepted. The refusal comes from the missing right, not from the password.
        QCOMPARE(asTeacher.ExitCode, 3);
        QVERIFY(asTeacher.Err.contains(QStringLiteral("当前用户没有操作此功能的权限！")));

        // No input is given; the name that already exists is enough to fail with exit code 1.
        const TCliRun again = RunCli(QStringList{QStringLiteral("users"), QStringLiteral("add"), QStringLiteral("张老师")} + Home());
        QCOMPARE(again.ExitCode, 1);
        QVERIFY(again.Err.contains(QStringLiteral("用户名已经存在。")));
        const TCliRun tooLong = RunCli(QStringList{QStringLiteral("users"), QStringLiteral("add"), QStringLiteral("李老师")} + Home(),
                                       "12345678901\n");
        // A password of eleven characters is refused with exit code 2.
        QCOMPARE(tooLong.ExitCode, 2);
    }

    void setRights()
    {
        // Function names may be repeated with --func or joined by commas, and are written in any
        // letter case; they come back in upper case. Each class is given as a pair of two numbers
        // joined by a colon.
        const TCliRun run = RunCli(QStringList{QStringLiteral("users"), QStringLiteral("rights"), QStringLiteral("张老师"),
                                               QStringLiteral("--func"), QStringLiteral("utUser,utBack"), QStringLiteral("--func"),
                                               QStringLiteral("UTHF"), QStringLiteral("--class"), QStringLiteral("11:1101"),
                                               QStringLiteral("--class"), QStringLiteral("12:1202")}
                                   + Home());
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(Strings(run.Json.value(QStringLiteral("functions"))), (QStringList{"UTBACK", "UTHF", "UTUSER"}));
        QCOMPARE(Strings(run.Json.value(QStringLiteral("classes"))), (QStringList{"11:1101", "12:1202"}));

        // Only the classes: the functions stay.
        const TCliRun classes = RunCli(QStringList{QStringLiteral("users"), QStringLiteral("rights"), QStringLiteral("张老师"),
                                                   QStringLiteral("--class"), QStringLiteral("13:1301")}
                                       + Home());
        // Giving only --class replaces the whole class list: 11:1101 and 12:1202 are gone and only
        // 13:1301 is left.
        QCOMPARE(classes.ExitCode, 0);
        QCOMPARE(Strings(classes.Json.value(QStringLiteral("functions"))), (QStringList{"UTBACK", "UTHF", "UTUSER"}));
        QCOMPARE(Strings(classes.Json.value(QStringLiteral("classes"))), QStringList{"13:1301"});
    }

    void rightsRefusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        // The expected exit codes are 2 for unknown names or wrong use, 1 for a user that does not
        // exist, and 3 for trying to change the administrator's functions.
        QTest::newRow("unknown function") << QStringList{"rights", "张老师", "--func", "utNothing"} << 2 << "没有此功能：utNothing";
        QTest::newRow("unknown class") << QStringList{"rights", "张老师", "--class", "11:1199"} << 2 << "没有此班级：11:1199";
        QTest::newRow("class without number") << QStringList{"rights", "张老师", "--class", "11"} << 2 << "没有此班级：11";
        QTest::newRow("unknown user") << QStringList{"rights", "无名", "--func", "utUser"} << 1 << "没有此用户：无名";
        QTest::newRow("administrator's functions") << QStringList{"rights", "管理员", "--func", "utUser"} << 3
                                                   << "管理员用户的功能权限不允许修改和保存！";
        QTest::newRow("options without rights") << QStringList{"--func", "utUser"} << 2 << "--func 和 --class 只用于 users rights。";
        QTest::newRow("unknown action") << QStringList{"remove", "张老师"} << 2 << "用法：";
    }
    void rightsRefusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        const TCliRun run = RunCli(QStringList{QStringLiteral("users")} + arguments + Home());
        QCOMPARE(run.ExitCode, exitCode);
        // The whole error text is printed when the check fails, so the real reason is visible.
        QVERIFY2(run.Err.contains(reason), qPrintable(run.Err));
        // Nothing changed.
        const TCliRun list = RunCli(QStringList{QStringLiteral("users")} + Home());
        // Index 1 takes 张老师, the second user in the list. Each refused row must leave his classes
        // as setRights left them.
        QCOMPARE(Strings(list.Json.value(QStringLiteral("users")).toArray().at(1).toObject().value(QStringLiteral("classes"))),
                 QStringList{"13:1301"});
    }

    void teacherCannotAddUsers()
    {
        // At this point 张老师 holds UTUSER from setRights, yet adding a user as him is still refused
        // with exit code 3.
        const TCliRun run = RunCli(QStringList{QStringLiteral("users"), QStringLiteral("add"), QStringLiteral("王老师"),
                                               QStringLiteral("--user"), QStringLiteral("张老师"), QStringLiteral("--password"),
                                               QStringLiteral("Geheim1")}
                                   + Home());
        QCOMPARE(run.ExitCode, 3);
        QVERIFY(run.Err.contains(QStringLiteral("当前用户没有操作此功能的权限！")));
    }

    void backupAndRestore()
    {
        const TCliRun backup = RunCli(QStringList{QStringLiteral("backup"), QStringLiteral("--label"), QStringLiteral("脚本备份")} + Home());
        QCOMPARE(backup.ExitCode, 0);
        const QString file = backup.Json.value(QStringLiteral("backup")).toString();
        // A labelled backup goes into the home's 备份数据 folder. Its name starts with a time stamp of
        // a four-digit group, four two-digit groups and a three-digit group, all joined by
        // hyphens, followed by a space and the label.
        QCOMPARE(QFileInfo(file).absolutePath(), QDir(FHome.Path()).absoluteFilePath(QStringLiteral("备份数据")));
        QVERIFY(QFileInfo(file).fileName().endsWith(QStringLiteral(" 脚本备份.bak")));
        QVERIFY(QFileInfo(file).fileName().contains(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d{3} "))));

        const TCliRun plain = RunCli(QStringList{QStringLiteral("backup")} + Home());
        QCOMPARE(plain.ExitCode, 0);
        // Without --label, the backup name ends in the folder name 备份数据.
        QVERIFY(plain.Json.value(QStringLiteral("backup")).toString().endsWith(QStringLiteral(" 备份数据.bak")));

        const TCliRun badLabel = RunCli(QStringList{QStringLiteral("backup"), QStringLiteral("--label"), QStringLiteral("../x")} + Home());
        QCOMPARE(badLabel.ExitCode, 2);
        // A label that climbs out of the folder with ../ is refused with exit code 2, and no x.bak
        // appears in the home.
        QVERIFY(!QFileInfo::exists(FHome.FilePath(QStringLiteral("x.bak"))));

        Exec(QStringLiteral("Delete From Stu_Main"));
        // Emptying Stu_Main makes the restore visible: the count goes from 0 back to 20.
        QCOMPARE(Students(), 0);

        // A text file is refused and the database stays as it is.
        const QString text = FHome.FilePath(QStringLiteral("notes.bak"));
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a database");
        notes.close();
        const TCliRun refused = RunCli(QStringList{QStringLiteral("restore"), text} + Home());
        QCOMPARE(refused.ExitCode, 1);
        // The server takes only its own backups (dumps).
        const QString reason = FHome.IsOnServer() ? QStringLiteral("只能用服务器数据库的备份文件恢复") : QStringLiteral("文件不是数据库");
        QVERIFY2(refused.Err.contains(reason), qPrintable(refused.Err));
        QCOMPARE(Students(), 0);

        // The labelled backup was taken before the delete, so restoring it brings back all 20 demo
        // students.
        const TCliRun restored = RunCli(QStringList{QStringLiteral("restore"), file} + Home());
        QCOMPARE(restored.ExitCode, 0);
        QCOMPARE(Students(), 20);
    }

    void backupNeedsTheRight()
    {
        // Without his functions 张老师 may neither back up nor restore.
        const TCliRun strip = RunCli(QStringList{QStringLiteral("users"), QStringLiteral("rights"), QStringLiteral("张老师"),
                                                 QStringLiteral("--func"), QStringLiteral("")}
                                     + Home());
        QCOMPARE(strip.ExitCode, 0);
        QVERIFY(Strings(strip.Json.value(QStringLiteral("functions"))).isEmpty());
        const QStringList teacher{QStringLiteral("--user"), QStringLiteral("张老师"), QStringLiteral("--password"), QStringLiteral("Geheim1")};
        const TCliRun backup = RunCli(QStringList{QStringLiteral("backup")} + teacher + Home());
        QCOMPARE(backup.ExitCode, 3);
        // Here the file is the home's own database, and the refusal for missing rights comes with
        // exit code 3.
        const TCliRun restore = RunCli(QStringList{QStringLiteral("restore"), FHome.DatabaseFile()} + teacher + Home());
        QCOMPARE(restore.ExitCode, 3);
        QVERIFY(restore.Err.contains(QStringLiteral("当前用户没有操作此功能的权限！")));
    }
};

QTEST_MAIN(TestCliUsers)
#include "tst_cliusers.moc"
