// The report package: file names, the preconditions of a build, and the encrypted 7z archive,
// read back with 7zz.

#include "support/TEnvirRecords.h"
#include "support/TTestHome.h"

#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "intake/utObjEnvirClass.h"
#include "report/utReportPackage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Runs 7zz with the password on its standard input (7zz asks for it there when an archive is
// encrypted); returns its exit code and output.
int Run7zz(const QStringList &arguments, const QString &password, QString *output = nullptr, const QString &folder = QString())
{
    QProcess process;
    // 7zz starts in folder when one is given, so relative paths in the arguments resolve there.
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("7zz"), arguments);
    if (!process.waitForStarted())
        return -1;
    // 7zz reads the password line from standard input. Closing the channel ends the input after
    // that one line.
    process.write(password.toUtf8() + '\n');
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitCode();
}

// If the file cannot be opened, QVERIFY marks the test failed and returns from this helper only.
// The write is then skipped.
void WriteFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}
} // namespace

// initTestCase builds one home with six students for all tests. init and cleanup run around each
// test with a fresh folder and the default archiver.
class TReportPackageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void names();
    void unsafeCodes_data();
    void unsafeCodes();
    void archiveHoldsTheFiles();
    void wrongPasswordOpensNothing();
    void passwordNeverOnTheCommandLine();
    void chineseNamesAndPassword();
    void rebuildReplacesThePackage();
    void failureKeepsTheLastPackage();
    void failedArchiverKeepsTheLastPackage();
    void refusedPasswords_data();
    void refusedPasswords();
    void archiveFailureShowsItsBox();
    void failedBuildLeavesNoWorkbooks();
    void preconditionsInOrder();

private:
    QStringList MakeWorkbooks(const TPackageFiles &files);
    QStringList ListNames(const QString &package, const QString &password, QString *listing = nullptr);

    std::unique_ptr<TTestHome> FHome;
    std::unique_ptr<QTemporaryDir> FDir;
    TPackageFiles FFiles;
};

void TReportPackageTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("7zz")).isEmpty(), "7zz (Debian package 7zip) is needed");
    FHome = std::make_unique<TTestHome>(6);
}

void TReportPackageTest::cleanupTestCase()
{
    FHome.reset();
}

void TReportPackageTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    // Every test builds its package names in its own temporary folder from this code.
    FFiles = TPackageFiles::OfCode(FDir->path(), QStringLiteral("4401234567"));
    // Clears the recorded dialogs, so each test sees only the hints and error lists it caused.
    FHome->Dialogs.Reset();
}

void TReportPackageTest::cleanup()
{
    // An empty program restores the default archiver after tests that replace it.
    SetArchiverProgram(QString());
    FDir.reset();
}

QStringList TReportPackageTest::MakeWorkbooks(const TPackageFiles &files)
{
    const QStringList workbooks = files.Workbooks();
    for (const QString &path : workbooks)
        WriteFile(path, QByteArray("workbook ") + QFileInfo(path).fileName().toUtf8() + QByteArray(2000, 'x'));
    return workbooks;
}

QStringList TReportPackageTest::ListNames(const QString &package, const QString &password, QString *listing)
{
    QString output;
    // -slt prints each property as its own "Key = value" line, and -sccUTF-8 makes the output
    // UTF-8, so Chinese names survive fromUtf8. If 7zz fails, for example on a wrong password, the
    // list is empty.
    if (Run7zz({QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-sccUTF-8"), package}, password, &output) != 0)
        return {};
    QStringList names;
    // The first "Path = " names the archive itself.
    const QStringList lines = output.split(QLatin1Char('\n'));
    bool inFiles = false;
    for (const QString &line : lines) {
        // The line of dashes separates the archive's own properties from the entries that follow.
        if (line.startsWith(QStringLiteral("----------")))
            inFiles = true;
        if (inFiles && line.startsWith(QStringLiteral("Path = ")))
            names.append(line.mid(7).trimmed());
    }
    if (listing)
        *listing = output;
    return names;
}

void TReportPackageTest::names()
{
    const TPackageFiles files = TPackageFiles::OfCode(QStringLiteral("/home/school/Up"), QStringLiteral("4401234567"));
    // The folder gets a trailing slash, and every path below is built from it.
    QCOMPARE(files.Folder, QStringLiteral("/home/school/Up/"));
    QCOMPARE(files.Workbooks(), (QStringList{QStringLiteral("/home/school/Up/class_4401234567.xls"),
                                             QStringLiteral("/home/school/Up/student_4401234567.xls"),
                                             QStringLiteral("/home/school/Up/tc_4401234567.xls"),
                                             QStringLiteral("/home/school/Up/environment_4401234567.xls"),
                                             QStringLiteral("/home/school/Up/selectedItem_4401234567.xls")}));
    // The package is named ".zip" even though the listing shows a 7z archive.
    QCOMPARE(files.PackagePath(), QStringLiteral("/home/school/Up/4401234567.zip"));
    // The school's package lives in the program folder's "Up".
    const TPackageFiles school = TPackageFiles::OfSchool(FHome->Dm);
    // The school's code is taken from the database; here it is the demonstration school's Chinese
    // name.
    QCOMPARE(school.Code, QStringLiteral("示例学校"));
    QCOMPARE(school.PackagePath(), QDir(FHome->Path()).filePath(QStringLiteral("Up/示例学校.zip")));
}

void TReportPackageTest::unsafeCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("empty") << "";
    QTest::newRow("parent") << "..";
    QTest::newRow("path") << "../../etc/x";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("colon") << "C:x";
    QTest::newRow("star") << "*";
    QTest::newRow("line break") << "a\nb";
    QTest::newRow("blank edge") << " 4401";
}

void TReportPackageTest::unsafeCodes()
{
    QFETCH(QString, code);
    // Each code must fail the name check, and OfCode must throw EFileError instead of building a
    // path from it.
    QVERIFY(!IsSafeFileNamePart(code));
    QVERIFY_THROWS_EXCEPTION(EFileError, TPackageFiles::OfCode(FDir->path(), code));
}

void TReportPackageTest::archiveHoldsTheFiles()
{
    const QStringList workbooks = MakeWorkbooks(FFiles);
    WritePackageArchive(workbooks, FFiles.PackagePath(), QStringLiteral("Secret 01"));
    QVERIFY(QFileInfo::exists(FFiles.PackagePath()));
    // Only the package and the workbooks: no temporary file is left.
    QCOMPARE(QDir(FDir->path()).entryList(QDir::Files).size(), 6);

    QString listing;
    const QStringList names = ListNames(FFiles.PackagePath(), QStringLiteral("Secret 01"), &listing);
    QStringList bare;
    for (const QString &path : workbooks)
        bare.append(QFileInfo(path).fileName());
    // 7-Zip keeps the files of an archive sorted by name.
    bare.sort();
    QCOMPARE(names, bare);
    QVERIFY(listing.contains(QStringLiteral("Type = 7z")));
    QCOMPARE(listing.count(QStringLiteral("Encrypted = +")), 5);
    // Every one of the five entries is encrypted, and compressed with Deflate64 under 7zAES.
    QCOMPARE(listing.count(QStringLiteral("Method = Deflate64 7zAES:")), 5);

    QTemporaryDir out;
    QCOMPARE(Run7zz({QStringLiteral("x"), QStringLiteral("-o") + out.path(), FFiles.PackagePath()},
                    QStringLiteral("Secret 01")),
             0);
    // The bytes extracted with the password must match each original workbook exactly.
    for (const QString &path : workbooks) {
        QFile original(path), extracted(QDir(out.path()).filePath(QFileInfo(path).fileName()));
        QVERIFY(original.open(QIODevice::ReadOnly) && extracted.open(QIODevice::ReadOnly));
        QCOMPARE(extracted.readAll(), original.readAll());
    }
}

void TReportPackageTest::wrongPasswordOpensNothing()
{
    WritePackageArchive(MakeWorkbooks(FFiles), FFiles.PackagePath(), QStringLiteral("right"));
    QTemporaryDir out;
    // "t" tests the archive. It must fail with the wrong password and succeed with the right one.
    QVERIFY(Run7zz({QStringLiteral("t"), FFiles.PackagePath()}, QStringLiteral("wrong")) != 0);
    QVERIFY(Run7zz({QStringLiteral("t"), FFiles.PackagePath()}, QStringLiteral("right")) == 0);
}

void TReportPackageTest::passwordNeverOnTheCommandLine()
{
    // A wrapper in place of 7zz records the arguments it was given and runs the real 7zz.
    const QString argsFile = QDir(FDir->path()).filePath(QStringLiteral("args.txt"));
    const QString wrapper = QDir(FDir->path()).filePath(QStringLiteral("7zz-wrapper.sh"));
    // The wrapper writes $0 and each argument on its own line to args.txt, then runs the real 7zz
    // with the same arguments. The archive is therefore still built normally.
    WriteFile(wrapper, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '%1'\nexec 7zz \"$@\"\n").arg(argsFile).toUtf8());
    // Only the owner gets execute permission, and that is enough for the archiver to run the
    // script.
    QFile::setPermissions(wrapper, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SetArchiverProgram(wrapper);

    const QString password = QStringLiteral("Pw-4f9c2e");
    const QStringList workbooks = MakeWorkbooks(FFiles);
    WritePackageArchive(workbooks, FFiles.PackagePath(), password);
    QFile args(argsFile);
    QVERIFY(args.open(QIODevice::ReadOnly));
    const QString recorded = QString::fromUtf8(args.readAll());
    // The bare "-p" argument makes 7zz ask for the password, which must then be supplied by other
    // means. The compression options arrive as separate arguments.
    QVERIFY(recorded.contains(QStringLiteral("-p\n")));
    QVERIFY(recorded.contains(QStringLiteral("-mx=5\n")));
    QVERIFY(recorded.contains(QStringLiteral("-m0=Deflate64\n")));
    // The password must not appear in any recorded argument.
    QVERIFY(!recorded.contains(password));
    // The archive built through the wrapper still lists five entries and opens with the password.
    QCOMPARE(ListNames(FFiles.PackagePath(), password).size(), 5);
    QCOMPARE(Run7zz({QStringLiteral("t"), FFiles.PackagePath()}, password), 0);
}

void TReportPackageTest::chineseNamesAndPassword()
{
    const TPackageFiles files = TPackageFiles::OfCode(FDir->path(), QStringLiteral("示例学校"));
    const QStringList workbooks = MakeWorkbooks(files);
    WritePackageArchive(workbooks, files.PackagePath(), QStringLiteral("体测密钥2025"));
    // The names come back sorted and intact in UTF-8, and a Chinese password works.
    QCOMPARE(ListNames(files.PackagePath(), QStringLiteral("体测密钥2025")),
             (QStringList{QStringLiteral("class_示例学校.xls"), QStringLiteral("environment_示例学校.xls"),
                          QStringLiteral("selectedItem_示例学校.xls"), QStringLiteral("student_示例学校.xls"), QStringLiteral("tc_示例学校.xls")}));
    QCOMPARE(Run7zz({QStringLiteral("t"), files.PackagePath()}, QStringLiteral("体测密钥2025")), 0);
    // A prefix of the Chinese password must not open the archive.
    QVERIFY(Run7zz({QStringLiteral("t"), files.PackagePath()}, QStringLiteral("体测密钥")) != 0);
}

void TReportPackageTest::rebuildReplacesThePackage()
{
    const QStringList workbooks = MakeWorkbooks(FFiles);
    WritePackageArchive(workbooks, FFiles.PackagePath(), QStringLiteral("first"));
    WritePackageArchive(workbooks, FFiles.PackagePath(), QStringLiteral("second"));
    // The second build overwrote the first, so only the second password works.
    QVERIFY(Run7zz({QStringLiteral("t"), FFiles.PackagePath()}, QStringLiteral("first")) != 0);
    QCOMPARE(Run7zz({QStringLiteral("t"), FFiles.PackagePath()}, QStringLiteral("second")), 0);
}

void TReportPackageTest::failureKeepsTheLastPackage()
{
    QStringList workbooks = MakeWorkbooks(FFiles);
    WritePackageArchive(workbooks, FFiles.PackagePath(), QStringLiteral("good"));
    QFile package(FFiles.PackagePath());
    QVERIFY(package.open(QIODevice::ReadOnly));
    const QByteArray good = package.readAll();
    package.close();

    // The third workbook is removed, so the next archive has a missing input and must fail.
    QFile::remove(workbooks.at(2));
    QVERIFY_THROWS_EXCEPTION(EFileError, WritePackageArchive(workbooks, FFiles.PackagePath(), QStringLiteral("other")));
    QVERIFY(package.open(QIODevice::ReadOnly));
    // After the failure, the previous package is still there byte for byte.
    QCOMPARE(package.readAll(), good);
    // The package plus the four remaining workbooks make five files, so no temporary file is left
    // behind.
    QCOMPARE(QDir(FDir->path()).entryList(QDir::Files).size(), 5);
}

void TReportPackageTest::failedArchiverKeepsTheLastPackage()
{
    const QStringList workbooks = MakeWorkbooks(FFiles);
    WritePackageArchive(workbooks, FFiles.PackagePath(), QStringLiteral("good"));
    // An archiver that writes half an archive and fails.
    const QString wrapper = QDir(FDir->path()).filePath(QStringLiteral("broken.sh"));
    // The script writes "partial" into any argument ending in ".tmp", prints a message on standard
    // error and exits with 2.
    WriteFile(wrapper, QByteArray("#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in *.tmp) printf 'partial' > \"$a\";; esac; done\n"
                                  "echo 'disk full' >&2\nexit 2\n"));
    QFile::setPermissions(wrapper, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SetArchiverProgram(wrapper);
    try {
        WritePackageArchive(workbooks, FFiles.PackagePath(), QStringLiteral("hidden-password"));
        QFAIL("the failed archiver was not reported");
    } catch (const EFileError &e) {
        // The error message carries the archiver's standard error output but never the password.
        QVERIFY(e.Message().contains(QStringLiteral("disk full")));
        QVERIFY(!e.Message().contains(QStringLiteral("hidden-password")));
    }
    SetArchiverProgram(QString());
    // The earlier package still opens with its own password, and the half-written .tmp file is
    // gone.
    QCOMPARE(Run7zz({QStringLiteral("t"), FFiles.PackagePath()}, QStringLiteral("good")), 0);
    QCOMPARE(QDir(FDir->path()).entryList({QStringLiteral("*.tmp")}, QDir::Files).size(), 0);
}

void TReportPackageTest::refusedPasswords_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("empty") << "";
    // Empty passwords and passwords holding a line feed or carriage return are refused.
    QTest::newRow("line break") << "abc\ndef";
    QTest::newRow("carriage return") << "abc\r";
}

void TReportPackageTest::refusedPasswords()
{
    QFETCH(QString, password);
    QVERIFY_THROWS_EXCEPTION(EFileError, WritePackageArchive(MakeWorkbooks(FFiles), FFiles.PackagePath(), password));
    // A refused password leaves no package behind.
    QVERIFY(!QFileInfo::exists(FFiles.PackagePath()));
}

void TReportPackageTest::archiveFailureShowsItsBox()
{
    // Pointing the archiver at a program that does not exist makes the archiving step fail.
    SetArchiverProgram(QDir(FDir->path()).filePath(QStringLiteral("no-such-7zz")));
    QVERIFY_THROWS_EXCEPTION(EFileError, ArchivePackage(MakeWorkbooks(FFiles), FFiles.PackagePath(), QStringLiteral("pw-xyz")));
    QCOMPARE(FHome->Dialogs.Hints.size(), 1);
    // ArchivePackage shows exactly one hint with this fixed opening. The password appears nowhere
    // in it.
    QVERIFY(FHome->Dialogs.Hints.first().startsWith(QStringLiteral("压缩上报文件时发生错误。\r提示: ")));
    QVERIFY(!FHome->Dialogs.Hints.first().contains(QStringLiteral("pw-xyz")));
}

void TReportPackageTest::failedBuildLeavesNoWorkbooks()
{
    // The workbooks hold identity numbers and addresses in the clear: a build whose archive
    // fails must not leave them in Up/.
    SetArchiverProgram(QDir(FDir->path()).filePath(QStringLiteral("no-such-7zz")));
    FHome->Dm.PlatformSecret = QStringLiteral("pw-xyz");
    TNullProgress progress;
    // The build must throw. Afterwards none of the five workbooks, and no package, may remain.
    QVERIFY_THROWS_EXCEPTION(EFileError, BuildReportPackage(FHome->Dm, FFiles, progress));
    for (const QString &workbook : FFiles.Workbooks())
        QVERIFY2(!QFileInfo::exists(workbook), qPrintable(workbook));
    QVERIFY(!QFileInfo::exists(FFiles.PackagePath()));
}

void TReportPackageTest::preconditionsInOrder()
{
    // Checks that the preconditions refuse the build with exactly this message.
    auto expectRefusal = [this](const QString &message) {
        const TPackageCheck check = CheckPackagePreconditions(FHome->Dm);
        QCOMPARE(int(check.Kind), int(TPackageCheck::Refused));
        QCOMPARE(check.Message, message);
    };
    // The environment records are cleared and the secret is removed. The secret check, which comes
    // first, must refuse before any other.
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Envir"));
    FHome->Dm.PlatformSecret.clear();
    expectRefusal(QStringLiteral("未设置平台密钥（quellary.ini 中 [Platform] 的 PlatformSecret），不能生成上报数据！"));
    FHome->Dm.PlatformSecret = QStringLiteral("secret");

    // The six demonstration students are not scored yet; the refusal counts and names them, by
    // grade and class (two classes a grade, one student in each).
    const auto nameOf = [this](int id) {
        return FHome->Dm.Open(QStringLiteral("Select StuName From Stu_Main Where Stu_ID = :Param0"), QVariantList{id}).Value(0, 0).toString();
    };
    // All six students are unscored. They are listed in ID order, which here is also
    // grade-then-class order.
    expectRefusal(QStringLiteral("有学生未评分，不能生成上报数据！有 6 名学生未评分：一年级 1班 %1，一年级 2班 %2，二年级 1班 %3，"
                                 "二年级 2班 %4，三年级 1班 %5，三年级 2班 %6。")
                      .arg(nameOf(1), nameOf(2), nameOf(3), nameOf(4), nameOf(5), nameOf(6)));
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 85"));
    // One unscored student blocks the build although all others are scored.
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = -1 Where Stu_ID = (Select Max(Stu_ID) From Stu_Main)"));
    expectRefusal(QStringLiteral("有学生未评分，不能生成上报数据！有 1 名学生未评分：三年级 2班 ") + nameOf(6) + QStringLiteral("。"));
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 85"));
    // With every student scored, the next refusal is for the environment records emptied above.
    expectRefusal(QStringLiteral("测试环境信息未填写。不能生成上报数据！"));

    const TDataSet classes = FHome->Dm.Open(QStringLiteral("Select * From Sys_GroupDefine Where StuYear = :Param0"), QVariantList{FHome->Dm.CurYear});
    QVERIFY(!classes.IsEmpty());
    RecordEveryEnvirItem(FHome->Dm, FHome->Dm.CurYear);
    // The first class misses its height record.
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Envir Where Class_ID = :Param0 and GroupNo = :Param1 and ObjectName = '身高'"),
            QVariantList{classes.Value(0, QStringLiteral("Class_ID")), classes.Value(0, QStringLiteral("GroupNo"))});
    // A missing record is reported as EnvirMissing rather than Refused. The message is one line
    // per missing record, each ending in "\r".
    const TPackageCheck missing = CheckPackagePreconditions(FHome->Dm);
    QCOMPARE(int(missing.Kind), int(TPackageCheck::EnvirMissing));
    // The grade and the class by their names.
    const QString expectedLine = QStringLiteral("缺少环境测试信息：年级:%1 班级:%2 项目名称:身高\r")
                                     .arg(GradeNameOf(FHome->Dm, classes.Value(0, QStringLiteral("Class_ID")).toInt()),
                                          classes.Value(0, QStringLiteral("GroupName")).toString());
    QCOMPARE(missing.Message, expectedLine);
    // PackagePreconditionsMet shows exactly one error list: a title, a message, then the
    // missing-record lines.
    QVERIFY(!PackagePreconditionsMet(FHome->Dm));
    QCOMPARE(FHome->Dialogs.ErrorLists.size(), 1);
    QCOMPARE(FHome->Dialogs.ErrorLists.first(), (QStringList{QStringLiteral("测试环境信息不完整"),
                                                             QStringLiteral("测试环境信息不完整！不能生成上报数据。"), expectedLine}));

    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Envir"));
    RecordEveryEnvirItem(FHome->Dm, FHome->Dm.CurYear);
    // With every environment record present again, the checks pass and PackagePreconditionsMet
    // returns true.
    QCOMPARE(int(CheckPackagePreconditions(FHome->Dm).Kind), int(TPackageCheck::Ok));
    QVERIFY(PackagePreconditionsMet(FHome->Dm));

    // Students without any total (Null) are neither unscored nor scored.
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = Null"));
    // A null total is neither -1 nor a score, so no student counts as both complete and scored.
    expectRefusal(QStringLiteral("没有成绩完整且已评分的学生信息。不能生成上报数据！"));
    FHome->Dm.Exec(QStringLiteral("Delete From STU_ResultData"));
    FHome->Dm.Exec(QStringLiteral("Delete From STU_ObjectData"));
    // Results and item data are removed before the students themselves.
    FHome->Dm.Exec(QStringLiteral("Delete From Stu_Main"));
    expectRefusal(QStringLiteral("没有学生信息，不能生成上报数据！"));
    // The dialogs are cleared, so the next refusal is the only hint recorded.
    FHome->Dialogs.Reset();
    QVERIFY(!PackagePreconditionsMet(FHome->Dm));
    // A simple refusal appears as a single hint holding its message.
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("没有学生信息，不能生成上报数据！")});
}

QTEST_GUILESS_MAIN(TReportPackageTest)
#include "tst_reportpackage.moc"
