// Backup and restore: names, the backup folder, copies taken while the program writes, the
// restore that refuses a file that is not a database of the program, and the two entries of the
// main window with scripted dialogs.

#include "support/TTestHome.h"

#include "core/ui/utBackupRun.h"
#include "core/utBackup.h"
#include "core/utClock.h"
#include "core/utDBConnection.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"
#include "core/utSettings.h"
#include "core/utTransaction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// SHA-256 of the whole file, used to show that a database file's bytes did not change; an
// unreadable file gives an empty array.
QByteArray Digest(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// WriteOnly on a QFile truncates, so an existing file is replaced by bytes; an empty array leaves
// a zero-length file, as the empty case of checkDatabaseFile needs.
void WriteFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The number of students in a server's dump, restored into a scratch database of its own.
int StudentsInDump(const QString &fileName)
{
    // Each call gets a scratch server database of its own, so counts from different dumps never
    // mix; --no-owner skips the dump's ownership and --exit-on-error stops at the first failed
    // statement.
    TTestServer scratch;
    QProcess restore;
    restore.start(QStringLiteral("pg_restore"), {QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"),
                                                 QStringLiteral("--dbname"), scratch.DatabaseName(), fileName});
    // waitForFinished(-1) waits without a time limit; a failed start, a crash or a nonzero exit
    // gives -1, a value no count can equal.
    if (!restore.waitForFinished(-1) || restore.exitStatus() != QProcess::NormalExit || restore.exitCode() != 0)
        return -1;
    TDBConnection connection;
    connection.OpenServer(scratch.Address(), TOpenMode::ReadOnly);
    return TSQLDB(&connection).Open(QStringLiteral("Select Count(*) From Stu_Main")).Value(0, 0).toInt();
}

// Opens a copy on its own and answers the number of students, after SQLite's integrity check; a
// server's dump is restored on the server and counted there.
int StudentsIn(const QString &fileName)
{
    // On a server run every name not ending in .mdb is taken as a dump, so .bak backups go through
    // pg_restore while a .mdb file is still opened as SQLite.
    if (TTestServer::Requested() && !fileName.endsWith(QLatin1String(".mdb")))
        return StudentsInDump(fileName);
    TDBConnection connection;
    connection.Open(fileName, TOpenMode::ReadOnly);
    TSQLDB db(&connection);
    // integrity_check answers the single row ok for a sound file; any other answer gives -1, so a
    // damaged copy cannot pass as a count.
    if (db.Open(QStringLiteral("PRAGMA integrity_check")).Value(0, 0).toString() != QStringLiteral("ok"))
        return -1;
    return db.Open(QStringLiteral("Select Count(*) From Stu_Main")).Value(0, 0).toInt();
}

int Students(TDM &session)
{
    // Counts through the program's own session, so it sees that session's uncommitted changes,
    // which copyHoldsTheCommittedState relies on.
    return session.Open(QStringLiteral("Select Count(*) From Stu_Main")).Value(0, 0).toInt();
}

// Files of a folder other than the database itself (temporary copies, journals) and the
// installation's settings.
QStringList Leftovers(const QString &folder, const QString &keep)
{
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.removeAll(keep);
    names.removeAll(QStringLiteral("quellary.ini"));
    return names;
}

// The views and indexes of a database file, as the statements that made them.
QString SchemaText(const QString &fileName)
{
    TDBConnection connection;
    connection.Open(fileName, TOpenMode::ReadOnly);
    // Only the sql column is kept, sorted by type and name so two files compare as plain text;
    // indexes SQLite makes by itself have no sql and are left out.
    const TDataSet rows = TSQLDB(&connection).Open(
        QStringLiteral("Select type, name, sql From sqlite_master Where type In ('view', 'index') and sql Is Not Null Order by type, name"));
    QString text;
    for (int r = 0; r < rows.RecordCount(); ++r)
        text += rows.Value(r, 2).toString() + QLatin1Char('\n');
    return text;
}

#ifdef Q_OS_UNIX
// Files the process writes cannot grow beyond the limit while it is held (a full disk).
class TFileSizeLimit {
public:
    // Only the soft limit is lowered, so the destructor can raise it again; SIGXFSZ is ignored so
    // an oversized write fails with an error instead of ending the test process.
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FSaved);
        FSignal = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FSaved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FSaved);
        signal(SIGXFSZ, FSignal);
    }

private:
    rlimit FSaved{};
    void (*FSignal)(int) = nullptr;
};
#endif

// Makes TClock::SetNow answer one fixed time while the object lives and passes an empty function
// when it goes; tests put it in braces to end the fixed time before the next step.
class TFixedClock {
public:
    explicit TFixedClock(const QDateTime &now)
    {
        TClock::SetNow([now]() { return now; });
    }
    ~TFixedClock() { TClock::SetNow({}); }
};

// Answers the backup entries' file dialogs and notes what they were asked.
struct TFileDialogScript {
    // Returned as the dialog's choice; restoreAnswers and backupEntry leave it empty for their
    // cancelled rows.
    QString Answer;
    bool Asked = false;
    // The tests expect true from the backup entry and false from the restore entry.
    bool Save = false;
    QString Folder;
    QString Proposed;

    // The lambda captures this, so the object must outlive every dialog the entries open; the
    // destructor clears the hook.
    TFileDialogScript()
    {
        SetBackupFileDialogHook([this](QWidget *, bool save, const QString &folder, const QString &proposed) {
            Asked = true;
            Save = save;
            Folder = folder;
            Proposed = proposed;
            return Answer;
        });
    }
    ~TFileDialogScript() { SetBackupFileDialogHook({}); }
};

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    // The text is year-month-day-hour-minute and then three digits of milliseconds, with no
    // seconds: 08:05:07.042 gives 08-05-042.
    void backupTimeText_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("morning") << QDateTime(QDate(2025, 9, 1), QTime(8, 5, 7, 42)) << "2025-09-01-08-05-042";
        QTest::newRow("afternoon, no seconds") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999)) << "2025-12-31-23-59-999";
        QTest::newRow("midnight") << QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0, 0)) << "2026-01-02-00-00-000";
    }
    void backupTimeText()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(BackupTimeText(time), text);
        // BackupFileName takes its time from TClock, so with the clock fixed the name is the time
        // text, a blank, the label and .bak.
        TFixedClock clock(time);
        QCOMPARE(BackupFileName(QStringLiteral("删除学校前备份")), text + QStringLiteral(" 删除学校前备份.bak"));
    }

    void backupLabels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("valid");
        // Labels with blanks pass; empty or blank-only labels, a parent folder, separators of
        // either kind, a drive colon, a wildcard or a line break are refused.
        QTest::newRow("named backup") << "学生升级前备份" << true;
        QTest::newRow("with blanks") << "期末 备份" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "  " << false;
        QTest::newRow("parent folder") << ".." << false;
        QTest::newRow("path") << "../../etc/x" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("drive") << "C:x" << false;
        QTest::newRow("wildcard") << "a*" << false;
        QTest::newRow("line break") << "a\nb" << false;
    }
    void backupLabels()
    {
        QFETCH(QString, label);
        QFETCH(bool, valid);
        QCOMPARE(IsValidBackupLabel(label), valid);
    }

    void namedBackup()
    {
        TTestHome home(20);
        // A fresh home has no backup folder yet.
        QVERIFY(!QFileInfo::exists(BackupFolder()));
        QString first;
        {
            // The braces end this fixed time before the second backup fixes its own.
            TFixedClock clock(QDateTime(QDate(2025, 9, 1), QTime(8, 5, 7, 42)));
            first = BackupDatabase(home.Dm.ADOConn, QStringLiteral("删除学校前备份"));
        }
        // The first backup makes the folder.
        QCOMPARE(first, QDir(home.Path()).filePath(QStringLiteral("备份数据/2025-09-01-08-05-042 删除学校前备份.bak")));
        QCOMPARE(StudentsIn(first), 20);
        // A second one in the same minute gets its own name.
        QString second;
        {
            // One millisecond later, so the name ends in 043 instead of 042.
            TFixedClock clock(QDateTime(QDate(2025, 9, 1), QTime(8, 5, 7, 43)));
            second = BackupDatabase(home.Dm.ADOConn, QStringLiteral("删除学校前备份"));
        }
        QVERIFY(second != first);
        QVERIFY(QFileInfo::exists(first) && QFileInfo::exists(second));
        // Exactly the two backups are there: no temporary file or journal stays in the folder.
        QCOMPARE(Leftovers(BackupFolder(), QString()).size(), 2);
        // A label that is no file name, or a copy that fails, gives nothing and shows nothing.
        QCOMPARE(BackupDatabase(home.Dm.ADOConn, QStringLiteral("../x")), QString());
        // The refused label shows no hint either.
        QVERIFY(home.Dialogs.Hints.isEmpty());
    }

    void namedBackupFailsQuietly()
    {
        TTestHome home;
        // A file where the folder should be.
        WriteFile(BackupFolder(), "x");
        // The result is empty and neither a hint nor a warning is shown when the folder cannot be
        // made.
        QCOMPARE(BackupDatabase(home.Dm.ADOConn, QStringLiteral("学生升级前备份")), QString());
        QVERIFY(home.Dialogs.Hints.isEmpty() && home.Dialogs.Warnings.isEmpty());
    }

    void copyHoldsTheCommittedState()
    {
        TTestHome home(20);
        // Another installation commits a change.
        {
            // The braces close the second connection before the program's transaction starts.
            TDBConnection other;
            home.Connect(other);
            // With 20 students, the ids up to 5 go, so 15 remain committed.
            TSQLDB(&other).Exec(QStringLiteral("Delete From Stu_Main Where Stu_ID <= 5"));
        }
        // The program is in the middle of a run that is not committed.
        TTransaction run(home.Dm.ADOConn);
        home.Dm.Exec(QStringLiteral("Delete From Stu_Main Where Stu_ID > 10"));
        // Inside the run the session sees its own delete of the ids above 10, so 15 - 10 = 5.
        QCOMPARE(Students(home.Dm), 5);
        const QString copy = QDir(home.Path()).filePath(QStringLiteral("copy.bak"));
        CopyDatabaseTo(home.Dm.ADOConn, copy);
        // The copy holds the committed 15, not the 5 that the open run shows.
        QCOMPARE(StudentsIn(copy), 15);
        run.Rollback();
        // Rolling back returns the session to the committed 15, so taking the copy neither ended
        // nor committed the run.
        QCOMPARE(Students(home.Dm), 15);
        // Nothing is left beside the copy.
        QCOMPARE(Leftovers(home.Path(), QStringLiteral("copy.bak")), QStringList());
    }

    void copyReplacesAnyFile()
    {
        TTestHome home(20);
        const QString target = QDir(home.Path()).filePath(QStringLiteral("old.bak"));
        // A target that is no database at all does not stop the copy from replacing it.
        WriteFile(target, "not a database at all");
        CopyDatabaseTo(home.Dm.ADOConn, target);
        QCOMPARE(StudentsIn(target), 20);
    }

    void failedCopyLeavesTheTarget()
    {
        TTestHome home(20);
        const QString target = QDir(home.Path()).filePath(QStringLiteral("kept.bak"));
        WriteFile(target, "earlier contents");
        const QString text = QDir(home.Path()).filePath(QStringLiteral("text.txt"));
        WriteFile(text, "hello");
        // A text file as the source raises EDatabaseError and a target under a missing folder
        // raises EFileError; neither touches kept.bak.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, CopyDatabaseFile(text, target));
        QVERIFY_THROWS_EXCEPTION(EFileError, CopyDatabaseTo(home.Dm.ADOConn, QDir(home.Path()).filePath(QStringLiteral("missing/x.bak"))));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("earlier contents"));
        // Only the planted text.txt stays beside the target, so neither failure left a temporary
        // copy.
        QCOMPARE(Leftovers(home.Path(), QStringLiteral("kept.bak")), QStringList{QStringLiteral("text.txt")});
    }

    void backupCopiesTheProgramFoldersFile()
    {
        TTestHome home(20);
        if (home.OnServer())
            QSKIP("a server database is no file of a program folder");
        // A second home with no students; its file is the one the connection is pointed at.
        TTestHome other(0);
        // The login connected to another installation's file; the backup copies this folder's.
        SetProgramFolder(home.Path());
        home.Dm.ADOConn.Open(other.DatabaseFile());
        const QString copy = QDir(home.Path()).filePath(QStringLiteral("copy.bak"));
        CopyDatabaseTo(home.Dm.ADOConn, copy);
        // The count is 20, not 0, so the copy came from the program folder's file and not from the
        // connected one.
        QCOMPARE(StudentsIn(copy), 20);
    }

    void checkDatabaseFile_data()
    {
        // kind chooses the file that the switch below makes; kind 4 makes none, so the file is
        // missing. Only the start of the reason is compared.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text file") << 0 << "文件不是数据库：";
        QTest::newRow("other program's database") << 1 << "文件不是本系统的数据库：";
        QTest::newRow("empty file") << 2 << "文件不是数据库：";
        QTest::newRow("damaged database") << 3 << "数据库文件已损坏。";
        QTest::newRow("missing file") << 4 << "找不到数据库文件：";
    }
    void checkDatabaseFile()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        TTestHome home(20);
        const QString file = QDir(home.Path()).filePath(QStringLiteral("chosen.bak"));
        switch (kind) {
        case 0: WriteFile(file, "学生名单\n张三\n"); break;
        case 1: {
            TDBConnection other;
            // A sound SQLite file with a table of its own, which the check refuses as not this
            // program's database.
            other.Open(file, TOpenMode::Create);
            other.ExecScript(QStringLiteral("Create Table Notes(Text TEXT); Insert Into Notes Values('x');"));
            break;
        }
        case 2: WriteFile(file, QByteArray()); break;
        case 3: {
            if (home.OnServer())
                QSKIP("a server's backup is its dump, not a database file");
            // A backup whose second half is lost.
            CopyDatabaseTo(home.Dm.ADOConn, file);
            QFile damaged(file);
            QVERIFY(damaged.open(QIODevice::ReadWrite));
            const qint64 size = damaged.size();
            // The second half is overwritten with filler of the same length, so the size stays:
            // 8193 bytes gives a seek to 4096 and 4097 bytes written.
            damaged.seek(size / 2);
            damaged.write(QByteArray(int(size - size / 2), '\xA5'));
            break;
        }
        default: break;
        }
        try {
            CheckDatabaseFile(file);
            QFAIL("the file was accepted");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Reason().startsWith(reason), qPrintable(e.Reason()));
        }
    }

    void restoreOfATextFileIsRefused()
    {
        TTestHome home(20);
        const QByteArray before = Digest(home.DatabaseFile());
        const QString text = QDir(home.Path()).filePath(QStringLiteral("名单.bak"));
        WriteFile(text, "这不是数据库");
        TFileDialogScript files;
        files.Answer = text;
        // RunRestore answers true here although the file was refused; only declining or cancelling
        // gives false, as restoreAnswers shows.
        QVERIFY(RunRestore(home.Dm));
        QCOMPARE(home.Dialogs.Questions, QStringList{QStringLiteral("恢复数据会删除现有数据，是否确认进行数据恢复？")});
        QCOMPARE(home.Dialogs.Hints, QStringList{QStringLiteral("数据恢复发生错误,点确定退出重新进入程序!")});
        // An open dialog, not a save dialog, starting in the backup folder.
        QVERIFY(!files.Save);
        QCOMPARE(files.Folder, BackupFolder());
        // The database is as it was, and still connected.
        QCOMPARE(Digest(home.DatabaseFile()), before);
        // No temporary copy stays beside Mydb.mdb.
        QCOMPARE(Leftovers(QFileInfo(home.DatabaseFile()).path(), QStringLiteral("Mydb.mdb")), QStringList());
        QVERIFY(home.Dm.ADOConn.Connected());
        QCOMPARE(Students(home.Dm), 20);
    }

    void restoreOfABackup()
    {
        TTestHome home(20);
        const QString backup = BackupDatabase(home.Dm.ADOConn, QStringLiteral("测试"));
        QVERIFY(!backup.isEmpty());
        // 20 minus the ids up to 8 leaves 12; the restore must bring back the backup's 20.
        home.Dm.Exec(QStringLiteral("Delete From Stu_Main Where Stu_ID <= 8"));
        QCOMPARE(Students(home.Dm), 12);
        TFileDialogScript files;
        files.Answer = backup;
        QVERIFY(RunRestore(home.Dm));
        QCOMPARE(home.Dialogs.Hints, QStringList{QStringLiteral("数据恢复完成,点确定退出重新进入程序!")});
        QVERIFY(home.Dm.ADOConn.Connected());
        QCOMPARE(Students(home.Dm), 20);
        if (home.OnServer()) {
            // On a server the session stays connected to the server.
            QVERIFY(home.Dm.ADOConn.Server());
        } else {
            // On a file the session is connected to the default database file again, and that file
            // now holds the backup's 20.
            QCOMPARE(home.Dm.ADOConn.FileName(), DefaultDatabaseFile());
            QCOMPARE(StudentsIn(home.DatabaseFile()), 20);
        }
        QCOMPARE(Leftovers(QFileInfo(home.DatabaseFile()).path(), QStringLiteral("Mydb.mdb")), QStringList());
        // The backup itself is untouched.
        QCOMPARE(StudentsIn(backup), 20);
    }

    void restorePutsAsideAStaleJournal()
    {
        TTestHome home(20);
        if (home.OnServer())
            QSKIP("a server database has no journal file");
        // The backup is taken before the delete, so a restore that worked shows 20 again.
        const QString backup = BackupDatabase(home.Dm.ADOConn, QStringLiteral("测试"));
        home.Dm.Exec(QStringLiteral("Delete From Stu_Main"));
        // A journal left by a program that stopped in the middle of a write.
        WriteFile(home.DatabaseFile() + QStringLiteral("-journal"), QByteArray(4096, '\x01'));
        RestoreDatabase(home.Dm, backup);
        // The stale journal is gone and the count is the backup's 20.
        QVERIFY(!QFileInfo::exists(home.DatabaseFile() + QStringLiteral("-journal")));
        QCOMPARE(Students(home.Dm), 20);
    }

    void failedRestoreKeepsTheDatabase()
    {
#ifdef Q_OS_UNIX
        TTestHome home(20);
        const QString backup = BackupDatabase(home.Dm.ADOConn, QStringLiteral("测试"));
        home.Dm.Exec(QStringLiteral("Delete From Stu_Main Where Stu_ID <= 8"));
        // The digest is taken after the delete, so it is the state with 12 students that the
        // failed restore must leave.
        const QByteArray before = Digest(home.DatabaseFile());
        TFileDialogScript files;
        files.Answer = backup;
        {
            // The disk fills up while the copy is written.
            TFileSizeLimit limit(16 * 1024);
            // The copy is expected to fail partway under 16 KiB; RunRestore still answers true and
            // reports the error as a hint.
            QVERIFY(RunRestore(home.Dm));
        }
        QCOMPARE(home.Dialogs.Hints, QStringList{QStringLiteral("数据恢复发生错误,点确定退出重新进入程序!")});
        QCOMPARE(Digest(home.DatabaseFile()), before);
        QCOMPARE(Leftovers(QFileInfo(home.DatabaseFile()).path(), QStringLiteral("Mydb.mdb")), QStringList());
        // The home.Dm goes on with the database it had until the program ends.
        QVERIFY(home.Dm.ADOConn.Connected());
        QCOMPARE(Students(home.Dm), 12);
#else
        QSKIP("needs a file size limit");
#endif
    }


    // A file with the program's eight tables but a schema of its own is refused before anything
    // changes: its triggers would run in the program, its tables and columns are not the program's.
    void restoreOfAnotherSchemaIsRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        // The reason keeps the trigger name's case, while table names appear in lower case.
        QTest::newRow("trigger") << "Create Trigger Reset After Update On Sys_User Begin Update Sys_User Set UserPWD = ''; End"
                                 << "文件中有触发器 Reset";
        QTest::newRow("extra table") << "Create Table Notes(Text TEXT)" << "本系统没有的数据表 notes";
        QTest::newRow("missing table") << "Drop Table HIS_Main" << "文件中没有数据表 his_main";
        QTest::newRow("extra column") << "Alter Table Sys_User Add Column Note TEXT" << "数据表 sys_user 的列";
        QTest::newRow("missing column") << "Alter Table Code03Dict Drop Column Unit" << "数据表 code03dict 的列";
    }
    void restoreOfAnotherSchemaIsRefused()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        TTestHome home(20);
        if (home.OnServer())
            QSKIP("a server restores its own dumps only (a file is refused: restoreOfATextFileIsRefused)");
        const QString file = QDir(home.Path()).filePath(QStringLiteral("other.bak"));
        // The file starts as an exact copy, so the one change below is the only difference.
        CopyDatabaseTo(home.Dm.ADOConn, file);
        {
            TDBConnection other;
            other.Open(file);
            other.ExecScript(change);
        }
        // Deleting after the copy makes the file (20) and the database (12) differ, so an
        // unchanged 12 shows that nothing was restored.
        home.Dm.Exec(QStringLiteral("Delete From Stu_Main Where Stu_ID <= 8"));
        const QByteArray before = Digest(home.DatabaseFile());
        try {
            RestoreDatabase(home.Dm, file);
            QFAIL("restored");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Reason().startsWith(QStringLiteral("文件的数据库结构与本系统的不同，不能恢复：")), qPrintable(e.Reason()));
            // The reason has a fixed start and then names the difference that was found.
            QVERIFY2(e.Reason().contains(reason), qPrintable(e.Reason()));
        }
        QCOMPARE(Digest(home.DatabaseFile()), before);
        QVERIFY(!QFileInfo::exists(BackupFolder()));   // refused before the replaced file was kept
        QVERIFY(home.Dm.ADOConn.Connected());
        QCOMPARE(Students(home.Dm), 12);
    }

    // Views and indexes are the installed ones after a restore, whatever the file held.
    void restoreRebuildsViewsAndIndexes()
    {
        TTestHome home(20);
        if (home.OnServer())
            QSKIP("a server's dump holds the server's own views and indexes");
        // Text of the installed views and indexes, taken before the file's schema is altered.
        const QString installed = SchemaText(home.DatabaseFile());
        const QString file = QDir(home.Path()).filePath(QStringLiteral("wide.bak"));
        CopyDatabaseTo(home.Dm.ADOConn, file);
        {
            TDBConnection other;
            other.Open(file);
            // A rights view that shows every student to every user, an index missing, one added.
            other.ExecScript(QStringLiteral("Drop View Stu_MainRights; Create View Stu_MainRights As Select A.*, B.User_ID, 2025 As StuYear "
                                            "From Stu_Main A, Sys_User B; Drop Index IX_Stu_Main_StuNo; Create Index Extra On Stu_Main(StuName);"));
        }
        RestoreDatabase(home.Dm, file);
        // The restored file has the installed views and indexes again, while its students come
        // from the file.
        QCOMPARE(SchemaText(home.DatabaseFile()), installed);
        QCOMPARE(Students(home.Dm), 20);
    }

    // The database being replaced is kept in the backup folder first; a database file that is a
    // symbolic link stays one; a file in WAL mode leaves no -wal or -shm behind.
    void restoreKeepsTheReplacedFileAndTheLink()
    {
#ifdef Q_OS_UNIX
        TTestHome home(20);
        if (home.OnServer())
            QSKIP("a server database has no file, link or journal mode");
        const QString backup = QDir(home.Path()).filePath(QStringLiteral("wal.bak"));
        CopyDatabaseTo(home.Dm.ADOConn, backup);
        {
            TDBConnection other;
            other.Open(backup);
            // The create and drop make a write after the switch, so the file is in WAL mode when
            // it is restored.
            other.ExecScript(QStringLiteral("PRAGMA journal_mode=WAL; Create Table Probe(X); Drop Table Probe;"));
        }
        // The database lives elsewhere; DataBase/Mydb.mdb links to it.
        const QString real = QDir(home.Path()).filePath(QStringLiteral("elsewhere/real.mdb"));
        QVERIFY(QDir(home.Path()).mkpath(QStringLiteral("elsewhere")));
        // The connection is closed before the file is moved, and reopened through the link.
        home.Dm.ADOConn.Close();
        QVERIFY(QFile::rename(home.DatabaseFile(), real));
        QVERIFY(QFile::link(real, home.DatabaseFile()));
        home.Dm.ADOConn.Open(home.DatabaseFile());
        home.Dm.Exec(QStringLiteral("Delete From Stu_Main Where Stu_ID <= 8"));

        RestoreDatabase(home.Dm, backup);
        // The link itself survives the restore and still points at real, whose contents were
        // replaced.
        QVERIFY(QFileInfo(home.DatabaseFile()).isSymLink());
        QCOMPARE(QFileInfo(home.DatabaseFile()).symLinkTarget(), real);
        QCOMPARE(StudentsIn(real), 20);
        QCOMPARE(Students(home.Dm), 20);
        for (const QString &folder : {QFileInfo(real).path(), QFileInfo(home.DatabaseFile()).path()})
            for (const QString &name : QDir(folder).entryList(QDir::Files))
                QVERIFY2(!name.endsWith(QLatin1String("-wal")) && !name.endsWith(QLatin1String("-shm")) && !name.endsWith(QLatin1String(".tmp")),
                         qPrintable(name));
        // After the restore the session's connection is in the delete journal mode, not WAL.
        QCOMPARE(TSQLDB(&home.Dm.ADOConn).Open(QStringLiteral("PRAGMA journal_mode")).Value(0, 0).toString(), QStringLiteral("delete"));
        // The replaced database was kept under a name ending in 数据恢复前备份.bak, and its 12 students
        // are the state before the restore.
        const QStringList kept = QDir(BackupFolder()).entryList({QStringLiteral("* 数据恢复前备份.bak")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(StudentsIn(QDir(BackupFolder()).filePath(kept.first())), 12);
#else
        QSKIP("symbolic links");
#endif
    }

    // Temporary copies of a killed run are removed by the next copy into their folder; those of
    // a process that still runs are left to it.
    void leftoversOfKilledRunsRemoved()
    {
        TTestHome home(5);
        // Temporary names end in a dot, a process id and .tmp; live uses this process's own id.
        const QString dead = QStringLiteral(".2147483000.tmp");
        const QString live = QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
        const QString dataFolder = QFileInfo(home.DatabaseFile()).path();
        QVERIFY(QDir().mkpath(BackupFolder()));
        QStringList planted{QDir(BackupFolder()).filePath(QStringLiteral("2025-09-01-08-05-042 备份数据.bak") + dead),
                            QDir(BackupFolder()).filePath(QStringLiteral("other.bak") + live)};
        // The restore of a file writes its copy into the data folder; a server's writes none there.
        if (!home.OnServer())
            planted += {home.DatabaseFile() + dead, home.DatabaseFile() + dead + QStringLiteral("-journal")};
        // Every planted file gets the same bytes; only the names matter.
        for (const QString &name : planted)
            WriteFile(name, "学生身份证号");
        QVERIFY(!BackupDatabase(home.Dm.ADOConn, QStringLiteral("测试")).isEmpty());
        // After one backup, the file with this process's id is the only .tmp file left in the
        // backup folder.
        QCOMPARE(QDir(BackupFolder()).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList{QStringLiteral("other.bak") + live});
        // The restore writes its copy into the data folder, and afterwards nothing but Mydb.mdb
        // and the settings file is there.
        RestoreDatabase(home.Dm, BackupDatabase(home.Dm.ADOConn, QStringLiteral("再测")));
        QCOMPARE(Leftovers(dataFolder, QStringLiteral("Mydb.mdb")), QStringList());
    }

    void restoreAnswers_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("chooseFile");
        // no declines the question, so the file dialog never opens; the cancelled row confirms and
        // then gets an empty answer.
        QTest::newRow("no") << false << true;
        QTest::newRow("cancelled file dialog") << true << false;
    }
    void restoreAnswers()
    {
        QFETCH(bool, yes);
        QFETCH(bool, chooseFile);
        TTestHome home(20);
        const QString backup = BackupDatabase(home.Dm.ADOConn, QStringLiteral("测试"));
        home.Dm.Exec(QStringLiteral("Delete From Stu_Main"));
        TFileDialogScript files;
        files.Answer = chooseFile ? backup : QString();
        home.Dialogs.Answers.enqueue(yes);
        // Both rows answer false, show no hint and leave the emptied table at 0.
        QVERIFY(!RunRestore(home.Dm));
        QCOMPARE(files.Asked, yes);
        QVERIFY(home.Dialogs.Hints.isEmpty());
        QCOMPARE(Students(home.Dm), 0);
    }

    void backupEntry_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("answer");   // "<folder>/" stands for the backup folder
        QTest::addColumn<QStringList>("hints");
        QTest::addColumn<bool>("written");
        QTest::newRow("no") << false << "" << QStringList() << false;
        QTest::newRow("cancelled") << true << "" << QStringList() << false;
        // The chosen file is written and reported; a path under a missing folder fails with its
        // own hint and writes nothing.
        QTest::newRow("chosen file") << true << "<folder>/我的备份.bak" << QStringList{"备份成功！"} << true;
        QTest::newRow("folder missing") << true << "<folder>/missing/x.bak" << QStringList{"备份失败！"} << false;
    }
    void backupEntry()
    {
        QFETCH(bool, yes);
        QFETCH(QString, answer);
        QFETCH(QStringList, hints);
        QFETCH(bool, written);
        TTestHome home(20);
        // The fixed 14:30:12.007 gives the proposed name 2025-09-01-14-30-007 with the label 备份数据.
        TFixedClock clock(QDateTime(QDate(2025, 9, 1), QTime(14, 30, 12, 7)));
        TFileDialogScript files;
        // replace changes answer in place and returns it, so the placeholder is swapped for the
        // real backup folder.
        files.Answer = answer.replace(QStringLiteral("<folder>"), BackupFolder());
        home.Dialogs.Answers.enqueue(yes);
        QCOMPARE(RunBackup(home.Dm), written);
        QCOMPARE(home.Dialogs.Questions, QStringList{QStringLiteral("是否确定要备份数据？")});
        QCOMPARE(home.Dialogs.Hints, hints);
        QCOMPARE(files.Asked, yes);
        if (yes) {
            QVERIFY(files.Save);
            QCOMPARE(files.Folder, BackupFolder());
            QCOMPARE(files.Proposed, QStringLiteral("2025-09-01-14-30-007 备份数据.bak"));
            // The folder is made before the dialog opens in it.
            QVERIFY(QFileInfo(BackupFolder()).isDir());
        }
        if (written)
            QCOMPARE(StudentsIn(files.Answer), 20);
    }
};

// QTEST_MAIN supplies main and runs each private slot in order, feeding each test the rows of its
// _data slot.
QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
