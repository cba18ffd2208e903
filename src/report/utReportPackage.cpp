// The report package for the national platform.
#include "utReportPackage.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utLeftovers.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"
#include "intake/utObjEnvirClass.h"
#include "sheets/N16ExcelObj.h"
#include "students/utStuInfoClass.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cmath>
#include <filesystem>
#include <system_error>

// ---- Names ---------------------------------------------------------------------------------

bool IsSafeFileNamePart(const QString &text)
{
    if (text.isEmpty() || text != text.trimmed() || text == QStringLiteral(".") || text == QStringLiteral(".."))
        return false;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            return false;
    return true;
}

// The code is checked because it becomes part of five workbook names and the zip name. Folder is
// made absolute and ends in '/', so that names can be appended to it directly.
TPackageFiles TPackageFiles::OfCode(const QString &folder, const QString &code)
{
    if (!IsSafeFileNamePart(code))
        throw EFileError(QStringLiteral("学校代码“%1”不能用作文件名，请修改学校代码。").arg(code));
    TPackageFiles files;
    files.Folder = QDir(folder).absolutePath() + QLatin1Char('/');
    files.Code = code;
    return files;
}

TPackageFiles TPackageFiles::OfSchool(TDM &session)
{
    // The code is the school name, so an unusable school name throws EFileError before any file is
    // touched; the files go under ProgramFolder()/Up.
    return OfCode(QDir(ProgramFolder()).filePath(QStringLiteral("Up")), session.SchoolName());
}

// For code S1 this gives class_S1.xls; the other names follow the same pattern.
QString TPackageFiles::ClassesFile() const { return QStringLiteral("class_") + Code + QStringLiteral(".xls"); }
QString TPackageFiles::StudentsFile() const { return QStringLiteral("student_") + Code + QStringLiteral(".xls"); }
QString TPackageFiles::ResultsFile() const { return QStringLiteral("tc_") + Code + QStringLiteral(".xls"); }
QString TPackageFiles::EnvironmentFile() const { return QStringLiteral("environment_") + Code + QStringLiteral(".xls"); }
QString TPackageFiles::ChosenItemsFile() const { return QStringLiteral("selectedItem_") + Code + QStringLiteral(".xls"); }

// The order is classes, students, results, environment and chosen items. WriteReportWorkbooks
// writes them in this order, and they are passed to the archiver in the same order.
QStringList TPackageFiles::Workbooks() const
{
    return {Folder + ClassesFile(), Folder + StudentsFile(), Folder + ResultsFile(), Folder + EnvironmentFile(),
            Folder + ChosenItemsFile()};
}

QString TPackageFiles::PackageName() const { return Code + QStringLiteral(".zip"); }
QString TPackageFiles::PackagePath() const { return Folder + PackageName(); }

// ---- Preconditions -------------------------------------------------------------------------

namespace {
// A failed removal is ignored.
void RemoveQuietly(const QString &path)
{
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

// Returns the first column of the first row as an integer, or 0 when the query returns no row.
int CountOf(TDM &session, const QString &sql)
{
    const TDataSet rows = session.Open(sql);
    return rows.IsEmpty() ? 0 : rows.Value(0, 0).toInt();
}
} // namespace

// The checks run in order and the first one that fails is returned. Refused carries a message for
// MsgHint, and EnvirMissing carries the lines of missing environment data.
TPackageCheck CheckPackagePreconditions(TDM &session)
{
    // The package is encrypted with the secret; without one it would travel readable.
    if (session.PlatformSecret.isEmpty())
        return {TPackageCheck::Refused, QStringLiteral("未设置平台密钥（quellary.ini 中 [Platform] 的 PlatformSecret），不能生成上报数据！")};
    // Counts every row of Stu_main, with no year filter.
    if (CountOf(session, QStringLiteral("Select Count(Stu_ID) as StuCount From Stu_main ")) == 0)
        return {TPackageCheck::Refused, QStringLiteral("没有学生信息，不能生成上报数据！")};
    // The text from UnscoredStudentsText is added to the refusal message as it is.
    const QString unscored = UnscoredStudentsText(session);
    if (!unscored.isEmpty())
        return {TPackageCheck::Refused, QStringLiteral("有学生未评分，不能生成上报数据！") + unscored + QStringLiteral("。")};
    // Rows with TotalNum -1 are also left out of the student and result workbooks; this check
    // makes sure at least one row remains.
    if (CountOf(session, QStringLiteral("Select Count(Stu_ID) as StuCount From Stu_main Where TotalNum <> -1")) == 0)
        return {TPackageCheck::Refused, QStringLiteral("没有成绩完整且已评分的学生信息。不能生成上报数据！")};
    if (CountOf(session, QStringLiteral("Select Count(EnVirID) As tmpCount from Obj_Envir")) == 0)
        return {TPackageCheck::Refused, QStringLiteral("测试环境信息未填写。不能生成上报数据！")};
    // The missing environment lines are shown through ShowErrorList instead of a single hint.
    const QString missing = MissingEnvirLines(session);
    if (!missing.isEmpty())
        return {TPackageCheck::EnvirMissing, missing};
    return {};
}

bool PackagePreconditionsMet(TDM &session)
{
    const TPackageCheck check = CheckPackagePreconditions(session);
    switch (check.Kind) {
    case TPackageCheck::Ok:
        return true;
    case TPackageCheck::Refused:
        MsgHint(check.Message);
        return false;
    case TPackageCheck::EnvirMissing:
        ShowErrorList(QStringLiteral("测试环境信息不完整"), QStringLiteral("测试环境信息不完整！不能生成上报数据。"), check.Message);
        return false;
    }
    // Reached only if Kind holds a value outside the three enumerators.
    return false;
}

// ---- Build ---------------------------------------------------------------------------------

int PackageProgressTotal(TDM &session)
{
    const int classes = session.Open(QStringLiteral("Select Count(*) As tmpCount From Sys_GroupDefine Where StuYear = :StuYear"),
                                  TParams{{QStringLiteral("StuYear"), session.CurYear}})
                            .AsInteger(QStringLiteral("tmpCount"));
    const int students = CountOf(session, QStringLiteral("Select Count(Stu_ID) As tmpCount From Stu_Main Where TotalNum <> -1 "));
    const int records = CountOf(session, QStringLiteral("Select Count(EnVirID) As tmpCount from Obj_Envir"));
    // One unit for each class of the current year, two for each counted student (the student and
    // result workbooks) and one for each environment record. A fifth is added on top for the two
    // closing steps. For example, 10 classes, 40 students and 5 records give 95 parts and a total
    // of 95 + 19 = 114.
    const int parts = classes + 2 * students + records;
    return parts + parts / 5;
}

namespace {
// Advances the progress by calling Step once for each part.
void StepBy(TProgress &progress, int parts)
{
    for (int i = 0; i < parts; ++i)
        progress.Step();
}

// The font of every workbook cell the package formats.
const QString SheetFont = QStringLiteral("宋体");
constexpr int SheetFontSize = 9;

// Row 1 of a workbook: 30 points high, the headings in 9-point 宋体, wrapped, centred both ways.
void WriteHeadings(TExcelObj &excel, const QStringList &headings, int formattedColumns)
{
    // Row 1 is set to 30 points and the headings go into columns 1 to headings.size(). Only the
    // first formattedColumns columns get the heading format; in the results workbook that is 9 of
    // its 21 headings.
    excel.SetRowHeight(1, 30);
    for (int col = 1; col <= headings.size(); ++col)
        excel.SetCellValue(1, col, headings.at(col - 1));
    excel.FormatRange(1, 1, 1, formattedColumns, xlCenter, xlCenter, true, false, SheetFont, SheetFontSize, false, false,
                      QStringLiteral("-1"));
}

// The data rows 2 to rows + 1: text format "@", 9-point 宋体, vertically centred, left-aligned;
// the date column (0 for none) with the date format.
void FormatData(TExcelObj &excel, int rows, int columns, int dateColumn)
{
    // With no rows there is nothing to format, and the range 2 to rows + 1 would be reversed.
    if (rows <= 0)
        return;
    // The data occupies sheet rows 2 to rows + 1; for 40 students that is rows 2 to 41.
    excel.FormatRange(2, 1, rows + 1, columns, xlLeft, xlCenter, false, false, SheetFont, SheetFontSize, false, false,
                      NumberFormatText);
    // The date column is formatted after the whole range, so its date format replaces the text
    // format set just before.
    if (dateColumn > 0)
        excel.FormatRange(2, dateColumn, rows + 1, dateColumn, -1, -1, false, false, QStringLiteral("-1"), 0, false, false,
                          NumberFormatDate);
}

// A stored date as "YYYY/MM/DD"; empty for none.
QString SlashDate(const QVariant &value)
{
    // Accepts a QDateTime, a QDate, or text whose first 10 characters are yyyy-MM-dd. For example
    // "2010-03-05 00:00:00" becomes 2010/03/05, while a null value or text that does not parse
    // gives an empty string.
    QDate date;
    if (value.typeId() == QMetaType::QDateTime)
        date = value.toDateTime().date();
    else if (value.typeId() == QMetaType::QDate)
        date = value.toDate();
    else if (!value.isNull())
        date = QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

void WriteRow(TExcelObj &excel, int row, const QVariantList &values)
{
    // Values fill columns 1 onward of the given row, in list order.
    for (int col = 1; col <= values.size(); ++col)
        excel.SetCellValue(row, col, values.at(col - 1));
}

void WriteClasses(TDM &session, const QString &path, TProgress &progress)
{
    TExcelObj excel(QStringLiteral("Sheet1"));
    WriteHeadings(excel, {QStringLiteral("年级编号"), QStringLiteral("班级编号"), QStringLiteral("班级名称")}, 3);
    // One row per class of the current year, in the select's column order (Class_ID, GroupNo,
    // GroupName). This workbook is formatted after its rows are written.
    const TDataSet classes = session.Open(QStringLiteral("Select Class_ID, GroupNo, GroupName From Sys_GroupDefine Where StuYear = :StuYear"),
                                       TParams{{QStringLiteral("StuYear"), session.CurYear}});
    for (int row = 0; row < classes.RecordCount(); ++row) {
        WriteRow(excel, row + 2, classes.Row(row));
        progress.Step();
    }
    FormatData(excel, classes.RecordCount(), 3, 0);
    excel.SaveAs(path, xlExcel8);
}

void WriteStudents(TDM &session, const QString &path, TProgress &progress)
{
    TExcelObj excel(QStringLiteral("Sheet1"));
    WriteHeadings(excel, {QStringLiteral("班级编号"), QStringLiteral("班级名称"), QStringLiteral("学籍号"), QStringLiteral("民族代码"),
                          QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("出生日期"), QStringLiteral("学生来源"),
                          QStringLiteral("身份证号"), QStringLiteral("家庭住址")},
                  10);
    // The same TotalNum filter as the precondition check and the results workbook.
    const TDataSet students = session.Open(QStringLiteral("Select * From Stu_Main Where TotalNum <> -1"));
    // Ten columns are formatted, and column 7 (出生日期) gets the date format.
    FormatData(excel, students.RecordCount(), 10, 7);
    for (int row = 0; row < students.RecordCount(); ++row) {
        auto field = [&](const char *name) { return students.Value(row, QString::fromLatin1(name)); };
        WriteRow(excel, row + 2,
                 {field("GroupNo"), field("GroupName"), field("StuNo"), field("Nation_ID"), field("StuName"),
                  SexCodeOf(field("Sex").toString()), SlashDate(field("Birthday")), field("AreaCode"), field("IDCardNo"),
                  field("Address")});
        progress.Step();
    }
    excel.SaveAs(path, xlExcel8);
}

// The result columns of the item codes, and whether the value is a timed run.
struct TResultColumn {
    // Column is the 1-based sheet column. When MinuteSecond is true, the value is written as
    // minutes and seconds by PackageMinuteSecond.
    int Column;
    bool MinuteSecond;
};

const QHash<int, TResultColumn> &ResultColumns()
{
    // Keys are Object_ID values and the targets are columns 10 to 21, matching the headings 身高 to
    // 800米跑. Columns 18, 20 and 21 (50米×8往返跑, 1000米跑, 800米跑) are the timed ones.
    static const QHash<int, TResultColumn> columns = {
        {1, {10, false}}, {2, {11, false}},  {4, {12, false}},  {5, {13, false}}, {7, {14, false}},  {18, {15, false}},
        {14, {16, false}}, {12, {17, false}}, {9, {18, true}},  {6, {19, false}}, {11, {20, true}}, {10, {21, true}}};
    return columns;
}

void WriteResults(TDM &session, const QString &path, TProgress &progress)
{
    TExcelObj excel(QStringLiteral("Sheet1"));
    WriteHeadings(excel, {QStringLiteral("年级编号"), QStringLiteral("班级编号"), QStringLiteral("班级名称"), QStringLiteral("学籍号"),
                          QStringLiteral("民族代码"), QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("出生日期"),
                          QStringLiteral("家庭住址"), QStringLiteral("身高"), QStringLiteral("体重"), QStringLiteral("肺活量"),
                          QStringLiteral("50米跑"), QStringLiteral("坐位体前屈"), QStringLiteral("一分钟跳绳"), QStringLiteral("引体向上"),
                          QStringLiteral("一分钟仰卧起坐"), QStringLiteral("50米×8往返跑"), QStringLiteral("立定跳远"),
                          QStringLiteral("1000米跑"), QStringLiteral("800米跑")},
                  9);
    // Only the ids are read here; TStuInfo loads each student's fields and values by Stu_ID.
    const TDataSet ids = session.Open(QStringLiteral("Select Stu_ID From Stu_Main Where TotalNum <> -1 "));
    // Column 8 (出生日期) gets the date format.
    FormatData(excel, ids.RecordCount(), 23, 8);
    for (int row = 0; row < ids.RecordCount(); ++row) {
        const TStuInfo student(session, ids.Value(row, 0).toInt());
        const int sheetRow = row + 2;
        // The first nine columns come from the student record; column 1 holds Class_ID.
        WriteRow(excel, sheetRow,
                 {student.Class_ID, student.GroupNo, student.GroupName, student.StuNo, student.Nation_ID, student.StuName,
                  student.SexCode, SlashDate(student.Birthday), student.Address});
        // Only Object_IDs present in ResultColumns with a non-null value are written, so any other
        // item leaves its cell empty.
        for (const TObjectRec &value : student.Values) {
            const auto column = ResultColumns().constFind(value.Object_ID);
            if (column == ResultColumns().constEnd() || value.ObjectValue.isNull())
                continue;
            const double x = value.ObjectValue.toDouble();
            // At a timed column, 215.0 is written as 3'35"; any other column gets NumberText of
            // the value.
            excel.SetCellValue(sheetRow, column->Column, column->MinuteSecond ? PackageMinuteSecond(x) : NumberText(x));
        }
        progress.Step();
    }
    excel.SaveAs(path, xlExcel8);
}

void WriteEnvironment(TDM &session, const QString &path, TProgress &progress)
{
    TExcelObj excel(QStringLiteral("Sheet1"));
    WriteHeadings(excel, {QStringLiteral("年级"), QStringLiteral("班级班号"), QStringLiteral("班级名称"), QStringLiteral("项目名称"),
                          QStringLiteral("测试老师"), QStringLiteral("测试时间"), QStringLiteral("测试地点"), QStringLiteral("测试器材"),
                          QStringLiteral("测试方式(手工/仪器)")},
                  9);
    // Only records of the current year, sorted by Class_ID, GroupNo and ObjectName.
    const TDataSet records = session.Open(QStringLiteral("Select * from Obj_Envir where StuYear = :StuYear Order by Class_ID, GroupNo, ObjectName "),
                                       TParams{{QStringLiteral("StuYear"), session.CurYear}});
    // Nine columns are formatted, and column 6 (测试时间) gets the date format.
    FormatData(excel, records.RecordCount(), 9, 6);
    for (int row = 0; row < records.RecordCount(); ++row) {
        auto field = [&](const char *name) { return records.Value(row, QString::fromLatin1(name)); };
        WriteRow(excel, row + 2,
                 {field("Class_ID"), field("GroupNo"), field("GroupName"), field("ObjectName"), field("TestTeacher"),
                  SlashDate(field("TestDate")), field("TestAddress"), field("TestMachine"), field("TestKind")});
        progress.Step();
    }
    excel.SaveAs(path, xlExcel8);
}

// Only the headings are written; the workbook goes into the package with no data rows.
void WriteChosenItems(const QString &path)
{
    TExcelObj excel(QStringLiteral("Sheet1"));
    WriteHeadings(excel, {QStringLiteral("年级"), QStringLiteral("男选测项目编码"), QStringLiteral("女选测项目编码")}, 3);
    excel.SaveAs(path, xlExcel8);
}
} // namespace

QString PackageMinuteSecond(double seconds)
{
    // Whole seconds first, so that 239.6 s is 4'00" and never 3'60".
    const qint64 whole = std::llround(seconds);
    // For example, 215.4 rounds to 215, which gives 3 and TwoDigits(35), so the result is 3'35".
    return QString::number(whole / 60) + QLatin1Char('\'') + TwoDigits(int(whole % 60)) + QLatin1Char('"');
}

void WriteReportWorkbooks(TDM &session, const TPackageFiles &files, TProgress &progress)
{
    // The order follows TPackageFiles::Workbooks().
    WriteClasses(session, files.Folder + files.ClassesFile(), progress);
    WriteStudents(session, files.Folder + files.StudentsFile(), progress);
    WriteResults(session, files.Folder + files.ResultsFile(), progress);
    WriteEnvironment(session, files.Folder + files.EnvironmentFile(), progress);
    WriteChosenItems(files.Folder + files.ChosenItemsFile());
    // PackageProgressTotal is queried again, and a tenth of it is stepped as the first closing
    // step.
    StepBy(progress, PackageProgressTotal(session) / 10);
}

void BuildReportPackage(TDM &session, const TPackageFiles &files, TProgress &progress)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(files.Folder))
        throw EFileError(QStringLiteral("无法创建文件夹 %1。").arg(QDir::toNativeSeparators(files.Folder)));
    // The total is worked out before any work starts, so Start receives the full count.
    const int total = PackageProgressTotal(session);
    progress.Start(total);
    // The workbooks hold the students' identity numbers and addresses unencrypted: they never
    // stay behind, whether the archive was made or not; those of a build that was killed go now.
    const auto removeWorkbooks = [&files] {
        for (const QString &workbook : files.Workbooks())
            RemoveQuietly(workbook);
    };
    removeWorkbooks();
    // Removes leftover temporaries in the folder that match *.zip.
    RemoveLeftoverTemporaries(files.Folder, QStringLiteral("*.zip"));
    try {
        WriteReportWorkbooks(session, files, progress);
        // The archive is encrypted with PlatformSecret; if it fails, the catch below removes the
        // workbooks.
        ArchivePackage(files.Workbooks(), files.PackagePath(), session.PlatformSecret);
    } catch (...) {
        removeWorkbooks();
        throw;
    }
    // The second closing tenth, stepped after the archive is made.
    StepBy(progress, total / 10);
    // On success the workbooks are removed as well, leaving only the zip.
    removeWorkbooks();
    progress.Finish();
}

// ---- Archive -------------------------------------------------------------------------------

namespace {
QString &ArchiverOverride()
{
    // When empty, ArchiverProgram searches PATH for 7zz instead.
    static QString program;
    return program;
}
} // namespace

void SetArchiverProgram(const QString &program)
{
    ArchiverOverride() = program;
}

QString ArchiverProgram()
{
    if (!ArchiverOverride().isEmpty())
        return ArchiverOverride();
    // findExecutable searches PATH and returns an empty string when 7zz is not found.
    return QStandardPaths::findExecutable(QStringLiteral("7zz"));
}

void WritePackageArchive(const QStringList &files, const QString &packagePath, const QString &password)
{
    // Every check happens before any process starts or any file is touched.
    if (password.isEmpty())
        throw EFileError(QStringLiteral("未设置平台密钥，不能加密上报文件。"));
    // 7zz reads the password as one line of its standard input.
    if (password.contains(QLatin1Char('\n')) || password.contains(QLatin1Char('\r')))
        throw EFileError(QStringLiteral("平台密钥中不能有换行符。"));
    if (files.isEmpty())
        throw EFileError(QStringLiteral("没有要压缩的文件。"));
    const QString program = ArchiverProgram();
    if (program.isEmpty())
        throw EFileError(QStringLiteral("找不到压缩程序 7zz，请安装 7-Zip。"));

    // All files must be in the first file's folder, because the archiver runs there and receives
    // bare file names.
    const QDir folder = QFileInfo(files.first()).absoluteDir();
    QStringList names;
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (info.absoluteDir() != folder)
            throw EFileError(QStringLiteral("上报文件必须在同一文件夹中：%1").arg(file));
        if (!info.isFile())
            throw EFileError(QStringLiteral("找不到文件：%1").arg(file));
        // Bare names mean the archive stores no folder paths.
        names.append(info.fileName());
    }

    const QString target = QFileInfo(packagePath).absoluteFilePath();
    // The archive is written to a temporary name beside the target and renamed only on success, so
    // a failed run never leaves a partial package under the target name. A stale temporary is
    // removed first.
    const QString temporary = TemporaryNameBeside(target);
    RemoveQuietly(temporary);

    QProcess archiver;
    archiver.setProgram(program);
    // Running in the files' folder lets the bare names resolve.
    archiver.setWorkingDirectory(folder.absolutePath());
    // "-p" without a value makes 7zz read the password from standard input; -spd takes the
    // names literally (no wildcards); "--" ends the switches before the names.
    archiver.setArguments(QStringList{QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-mx=5"),
                                      QStringLiteral("-m0=Deflate64"), QStringLiteral("-p"), QStringLiteral("-y"),
                                      QStringLiteral("-bd"), QStringLiteral("-bso0"), QStringLiteral("-bsp0"),
                                      QStringLiteral("-spd"), QStringLiteral("-sccUTF-8"), temporary, QStringLiteral("--")}
                          + names);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Gives the child process a UTF-8 locale in addition to the -sccUTF-8 console charset switch.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    archiver.setProcessEnvironment(environment);
    // Standard output and error are merged so that readAll collects both for the error message.
    archiver.setProcessChannelMode(QProcess::MergedChannels);
    archiver.start();
    // waitForStarted fails when the program cannot be run; errorString gives the reason.
    if (!archiver.waitForStarted()) {
        const QString reason = archiver.errorString();
        throw EFileError(QStringLiteral("无法启动压缩程序 7zz：%1").arg(reason));
    }
    archiver.write(password.toUtf8() + '\n');
    // Closing the write channel ends the input after the password line.
    archiver.closeWriteChannel();
    // -1 waits with no time limit.
    archiver.waitForFinished(-1);
    const QString output = QString::fromUtf8(archiver.readAll()).trimmed();
    // A crash or a non-zero exit code removes the temporary and reports the merged output.
    if (archiver.exitStatus() != QProcess::NormalExit || archiver.exitCode() != 0) {
        RemoveQuietly(temporary);
        throw EFileError(QStringLiteral("压缩程序 7zz 出错（%1）：%2").arg(archiver.exitCode()).arg(output));
    }

    std::error_code error;
    // The paths go through toStdU16String so that non-ASCII names survive the rename, which
    // replaces an existing package at the target.
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()), std::filesystem::path(target.toStdU16String()), error);
    if (error) {
        RemoveQuietly(temporary);
        // The system's error message is decoded with the local 8-bit encoding.
        throw EFileError(QStringLiteral("无法写入上报文件 %1：%2").arg(target, QString::fromLocal8Bit(error.message().c_str())));
    }
}

void ArchivePackage(const QStringList &files, const QString &packagePath, const QString &password)
{
    try {
        WritePackageArchive(files, packagePath, password);
    } catch (const EQuellaryError &e) {
        // The hint is shown and the error rethrown, so BuildReportPackage still removes the
        // workbooks.
        MsgHint(QStringLiteral("压缩上报文件时发生错误。\r提示: ") + e.Message());
        throw;
    }
}
