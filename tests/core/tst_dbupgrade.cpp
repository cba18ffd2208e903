// Bringing an existing database up to the installed data: result 25 takes the name "肺活量", and an
// empty prescription table receives the installed texts.

#include "support/TTestHome.h"

#include "core/utDatabaseUpgrade.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"

#include <QtTest>

#include <memory>

namespace {
// A server database is built whole by this version (a new one, or one migrated from an upgraded
// file): the upgrade of an earlier installation's file never runs there.
const char *const FileUpgradeOnly = "the upgrade of an earlier installation's database exists for files only";
} // namespace

class TDatabaseUpgradeTest : public QObject {
    Q_OBJECT

private slots:
    // One database for every case; each case starts from the installed name, opened for writing.
    void initTestCase() { FHome = std::make_unique<TTestHome>(); }
    void cleanupTestCase() { FHome.reset(); }
    void init()
    {
        if (FHome->Dm.ADOConn.ReadOnly()) {
            FHome->Dm.ADOConn.Close();
            FHome->Connect(FHome->Dm.ADOConn);
        }
        SetName(25, QStringLiteral("肺活量"));
    }

    void newDatabaseHasTheName();
    void oldNameRenamedOnce();
    void otherRowsUntouched();
    void customNameKept();
    void readOnlyDatabaseLeftAlone();
    void failureRollsBack();
    void emptyPrescriptionsSeeded();
    void ownPrescriptionsKept();
    void studentNumbersMadeUnique();
    void duplicateStudentNumbersRefused();
    void backupCopyBeforeUpgrade();

private:
    // A database of an earlier installation: the index on the student number is not unique.
    void PlainNumberIndex()
    {
        FHome->Dm.ADOConn.ExecScript(QStringLiteral("Drop Index IX_Stu_Main_StuNo; Create Index IX_Stu_Main_StuNo On Stu_Main (StuNo);"));
    }
    bool NumberIndexUnique()
    {
        return !TSQLDB(&FHome->Dm.ADOConn)
                    .Open(QStringLiteral("Select name From pragma_index_list('Stu_Main') Where name = 'IX_Stu_Main_StuNo' and \"unique\" = 1"))
                    .IsEmpty();
    }
    void AddStudent(int id, const QString &number)
    {
        TSQLDB(&FHome->Dm.ADOConn).RunSQL(QStringLiteral("Insert Into Stu_Main(Stu_ID, StuName, Class_ID, GroupNo, StuNo, TotalNum) Values(:Param0, '张三', 21, '2501', :Param1, -1)"),
                                         {id, number});
    }

    QString NameOf(int code)
    {
        return FHome->Dm.Open(QStringLiteral("Select Value From Code03Dict Where Code = :Code"), TParams{{QStringLiteral("Code"), code}})
            .AsString(QStringLiteral("Value"));
    }
    void SetName(int code, const QString &name)
    {
        FHome->Dm.Exec(QStringLiteral("Update Code03Dict Set Value = :Value Where Code = :Code"),
                TParams{{QStringLiteral("Value"), name}, {QStringLiteral("Code"), code}});
    }

    std::unique_ptr<TTestHome> FHome;
};

void TDatabaseUpgradeTest::newDatabaseHasTheName()
{
    QCOMPARE(NameOf(25), QStringLiteral("肺活量"));
    QCOMPARE(NameOf(4), QStringLiteral("肺活量"));
}

void TDatabaseUpgradeTest::oldNameRenamedOnce()
{
    SetName(25, QStringLiteral("肺活量评分"));
    const TUpgradeOutcome outcome = UpgradeDatabase(FHome->Dm.ADOConn);
    if (FHome->OnServer()) {
        // The server's database is left as it is: nothing written, nothing copied.
        QVERIFY(!outcome.Upgraded);
        QVERIFY(outcome.BackupFile.isEmpty());
        QCOMPARE(NameOf(25), QStringLiteral("肺活量评分"));
        QVERIFY(!QFileInfo::exists(QDir(FHome->Path()).filePath(QStringLiteral("备份数据"))));
        return;
    }
    QCOMPARE(NameOf(25), QStringLiteral("肺活量"));
    QVERIFY(!FHome->Dm.ADOConn.InTransaction());
    // A second run finds nothing to do.
    UpgradeDatabase(FHome->Dm.ADOConn);
    QCOMPARE(NameOf(25), QStringLiteral("肺活量"));
    QCOMPARE(FHome->Dm.Open(QStringLiteral("Select Count(*) as N From Code03Dict Where Value = '肺活量'")).AsInteger(QStringLiteral("N")), 2);
}

void TDatabaseUpgradeTest::otherRowsUntouched()
{
    SetName(25, QStringLiteral("肺活量评分"));
    const TDataSet before = FHome->Dm.Open(QStringLiteral("Select * From Code03Dict Where Code <> 25 Order by Code"));
    UpgradeDatabase(FHome->Dm.ADOConn);
    const TDataSet after = FHome->Dm.Open(QStringLiteral("Select * From Code03Dict Where Code <> 25 Order by Code"));
    QCOMPARE(after.Rows(), before.Rows());
}

void TDatabaseUpgradeTest::customNameKept()
{
    // A school that named the result itself keeps its name.
    SetName(25, QStringLiteral("肺活量得分"));
    UpgradeDatabase(FHome->Dm.ADOConn);
    QCOMPARE(NameOf(25), QStringLiteral("肺活量得分"));
}

void TDatabaseUpgradeTest::readOnlyDatabaseLeftAlone()
{
    SetName(25, QStringLiteral("肺活量评分"));
    FHome->Dm.ADOConn.Close();
    FHome->Connect(FHome->Dm.ADOConn, TOpenMode::ReadOnly);
    UpgradeDatabase(FHome->Dm.ADOConn);
    QCOMPARE(NameOf(25), QStringLiteral("肺活量评分"));
}

void TDatabaseUpgradeTest::failureRollsBack()
{
    if (FHome->OnServer())
        QSKIP(FileUpgradeOnly);
    SetName(25, QStringLiteral("肺活量评分"));
    // A trigger makes the rename fail: the database stays as it was and no transaction is left.
    FHome->Dm.ADOConn.ExecScript(QStringLiteral("Create Trigger FailRename Before Update On Code03Dict Begin Select Raise(Abort, 'refused'); End;"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, UpgradeDatabase(FHome->Dm.ADOConn));
    QVERIFY(!FHome->Dm.ADOConn.InTransaction());
    FHome->Dm.ADOConn.ExecScript(QStringLiteral("Drop Trigger FailRename;"));
    QCOMPARE(NameOf(25), QStringLiteral("肺活量评分"));
}

void TDatabaseUpgradeTest::emptyPrescriptionsSeeded()
{
    if (FHome->OnServer())
        QSKIP(FileUpgradeOnly);
    const TDataSet installed = FHome->Dm.Open(QStringLiteral("Select CFType, CFKind, ResultCode, CFLevel, Sex, ClassList, CFText From Sys_CFDefine Order by ID"));
    QVERIFY(installed.RecordCount() > 0);
    FHome->Dm.Exec(QStringLiteral("Delete From Sys_CFDefine"));
    UpgradeDatabase(FHome->Dm.ADOConn);
    QVERIFY(!FHome->Dm.ADOConn.InTransaction());
    const TDataSet after = FHome->Dm.Open(QStringLiteral("Select CFType, CFKind, ResultCode, CFLevel, Sex, ClassList, CFText From Sys_CFDefine Order by ID"));
    QCOMPARE(after.Rows(), installed.Rows());
    // A second run adds nothing.
    UpgradeDatabase(FHome->Dm.ADOConn);
    QCOMPARE(FHome->Dm.Open(QStringLiteral("Select Count(*) as N From Sys_CFDefine")).AsInteger(QStringLiteral("N")), installed.RecordCount());
}

void TDatabaseUpgradeTest::ownPrescriptionsKept()
{
    // A school that keeps its own texts keeps them, and only them.
    FHome->Dm.Exec(QStringLiteral("Delete From Sys_CFDefine"));
    FHome->Dm.Exec(QStringLiteral("Insert Into Sys_CFDefine(CFType, CFKind, ResultCode, CFLevel, Sex, ClassList, CFText) "
                           "Values(1, 1, '03', 1, 9, '11', '本校处方')"));
    UpgradeDatabase(FHome->Dm.ADOConn);
    QCOMPARE(FHome->Dm.Open(QStringLiteral("Select Count(*) as N From Sys_CFDefine")).AsInteger(QStringLiteral("N")), 1);
    // Read-only: nothing is written even when the table is empty.
    FHome->Dm.Exec(QStringLiteral("Delete From Sys_CFDefine"));
    FHome->Dm.ADOConn.Close();
    FHome->Connect(FHome->Dm.ADOConn, TOpenMode::ReadOnly);
    UpgradeDatabase(FHome->Dm.ADOConn);
    QCOMPARE(FHome->Dm.Open(QStringLiteral("Select Count(*) as N From Sys_CFDefine")).AsInteger(QStringLiteral("N")), 0);
    FHome->Dm.ADOConn.Close();
    FHome->Connect(FHome->Dm.ADOConn);
    UpgradeDatabase(FHome->Dm.ADOConn);
}

void TDatabaseUpgradeTest::backupCopyBeforeUpgrade()
{
    // Up to date: no copy, nothing to tell.
    const TUpgradeOutcome nothing = UpgradeDatabase(FHome->Dm.ADOConn);
    QVERIFY(!nothing.Upgraded);
    QVERIFY(nothing.BackupFile.isEmpty());
    QVERIFY(nothing.Message().isEmpty());
    if (FHome->OnServer())
        QSKIP(FileUpgradeOnly);

    SetName(25, QStringLiteral("肺活量评分"));
    const TUpgradeOutcome outcome = UpgradeDatabase(FHome->Dm.ADOConn);
    QVERIFY(outcome.Upgraded);
    QCOMPARE(QFileInfo(outcome.BackupFile).absolutePath(), QDir(FHome->Path()).filePath(QStringLiteral("备份数据")));
    QVERIFY(outcome.BackupFile.endsWith(QStringLiteral(" 升级前备份.bak")));
    QVERIFY(outcome.Message().contains(QDir::toNativeSeparators(outcome.BackupFile)));
    // The copy holds the database as it was before the upgrade.
    TDBConnection copy;
    copy.Open(outcome.BackupFile, TOpenMode::ReadOnly);
    QCOMPARE(TSQLDB(&copy).Open(QStringLiteral("Select Value From Code03Dict Where Code = 25")).AsString(QStringLiteral("Value")),
             QStringLiteral("肺活量评分"));
    QCOMPARE(NameOf(25), QStringLiteral("肺活量"));
}

QTEST_GUILESS_MAIN(TDatabaseUpgradeTest)
#include "tst_dbupgrade.moc"

void TDatabaseUpgradeTest::studentNumbersMadeUnique()
{
    if (FHome->OnServer())
        QSKIP(FileUpgradeOnly);
    QVERIFY(NumberIndexUnique());   // a new database has it
    PlainNumberIndex();
    AddStudent(9001, QStringLiteral("G9001"));
    UpgradeDatabase(FHome->Dm.ADOConn);
    QVERIFY(NumberIndexUnique());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, AddStudent(9002, QStringLiteral("g9001")));
    TSQLDB(&FHome->Dm.ADOConn).Exec(QStringLiteral("Delete From Stu_Main Where Stu_ID = 9001"));
}

void TDatabaseUpgradeTest::duplicateStudentNumbersRefused()
{
    if (FHome->OnServer())
        QSKIP(FileUpgradeOnly);
    PlainNumberIndex();
    AddStudent(9001, QStringLiteral("G9001"));
    AddStudent(9002, QStringLiteral("g9001"));   // numbers compare without regard to case
    AddStudent(9003, QStringLiteral("G9003"));
    AddStudent(9004, QStringLiteral("G9003"));
    AddStudent(9005, QStringLiteral("G9005"));
    try {
        UpgradeDatabase(FHome->Dm.ADOConn);
        QFAIL("the upgrade went on over duplicate student numbers");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Reason().contains(QStringLiteral("多名学生使用同一学籍号")), qPrintable(e.Reason()));
        QVERIFY(e.Reason().contains(QStringLiteral("G9001（2 名学生）")));
        QVERIFY(e.Reason().contains(QStringLiteral("G9003（2 名学生）")));
        QVERIFY(!e.Reason().contains(QStringLiteral("G9005")));
    }
    QVERIFY(!FHome->Dm.ADOConn.InTransaction());
    QVERIFY(!NumberIndexUnique());
    // Nothing removed.
    QCOMPARE(TSQLDB(&FHome->Dm.ADOConn).Open(QStringLiteral("Select Count(*) From Stu_Main Where Stu_ID Between 9001 and 9005")).Value(0, 0).toInt(), 5);
    TSQLDB(&FHome->Dm.ADOConn).Exec(QStringLiteral("Delete From Stu_Main Where Stu_ID Between 9001 and 9005"));
    UpgradeDatabase(FHome->Dm.ADOConn);
    QVERIFY(NumberIndexUnique());
}
