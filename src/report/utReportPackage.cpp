#include "utReportPackage.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"
#include "intake/utObjEnvirClass.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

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

TPackageFiles TPackageFiles::OfCode(const QString &folder, const QString &code)
{
    if (!IsSafeFileNamePart(code))
        throw EFileError(QStringLiteral("学校代码“%1”不能用作文件名，请修改学校代码。").arg(code));
    TPackageFiles files;
    files.Folder = QDir(folder).absolutePath() + QLatin1Char('/');
    files.Code = code;
    return files;
}

TPackageFiles TPackageFiles::OfSchool()
{
    return OfCode(QDir(ProgramFolder()).filePath(QStringLiteral("Up")), DM->SchoolName());
}

QString TPackageFiles::ClassesFile() const { return QStringLiteral("class_") + Code + QStringLiteral(".xls"); }
QString TPackageFiles::StudentsFile() const { return QStringLiteral("student_") + Code + QStringLiteral(".xls"); }
QString TPackageFiles::ResultsFile() const { return QStringLiteral("tc_") + Code + QStringLiteral(".xls"); }
QString TPackageFiles::EnvironmentFile() const { return QStringLiteral("environment_") + Code + QStringLiteral(".xls"); }
QString TPackageFiles::ChosenItemsFile() const { return QStringLiteral("selectedItem_") + Code + QStringLiteral(".xls"); }

QStringList TPackageFiles::Workbooks() const
{
    return {Folder + ClassesFile(), Folder + StudentsFile(), Folder + ResultsFile(), Folder + EnvironmentFile(),
            Folder + ChosenItemsFile()};
}

QString TPackageFiles::PackageName() const { return Code + QStringLiteral(".zip"); }
QString TPackageFiles::PackagePath() const { return Folder + PackageName(); }

// ---- Preconditions -------------------------------------------------------------------------

namespace {
void RemoveQuietly(const QString &path)
{
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

int CountOf(const QString &sql)
{
    const TDataSet rows = OpenQuery(sql);
    return rows.IsEmpty() ? 0 : rows.Value(0, 0).toInt();
}
} // namespace

TPackageCheck CheckPackagePreconditions()
{
    // The package is encrypted with the secret; without one it would travel readable.
    if (DM->PlatformSecret.isEmpty())
        return {TPackageCheck::Refused, QStringLiteral("未设置平台密钥（quellary.ini 中 [Platform] 的 PlatformSecret），不能生成上报数据！")};
    if (CountOf(QStringLiteral("Select Count(Stu_ID) as StuCount From Stu_main ")) == 0)
        return {TPackageCheck::Refused, QStringLiteral("没有学生信息，不能生成上报数据！")};
    if (CountOf(QStringLiteral("Select Count(Stu_ID) as StuCount From Stu_main Where TotalNum = -1")) > 0)
        return {TPackageCheck::Refused, QStringLiteral("有学生未评分，不能生成上报数据！")};
    if (CountOf(QStringLiteral("Select Count(Stu_ID) as StuCount From Stu_main Where TotalNum <> -1")) == 0)
        return {TPackageCheck::Refused, QStringLiteral("没有成绩完整且已评分的学生信息。不能生成上报数据！")};
    if (CountOf(QStringLiteral("Select Count(EnVirID) As tmpCount from Obj_Envir")) == 0)
        return {TPackageCheck::Refused, QStringLiteral("测试环境信息未填写。不能生成上报数据！")};
    const QString missing = MissingEnvirLines();
    if (!missing.isEmpty())
        return {TPackageCheck::EnvirMissing, missing};
    return {};
}

bool PackagePreconditionsMet()
{
    const TPackageCheck check = CheckPackagePreconditions();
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
    return false;
}

// ---- Build ---------------------------------------------------------------------------------

int PackageProgressTotal()
{
    const int classes = OpenQuery(QStringLiteral("Select Count(*) As tmpCount From Sys_GroupDefine Where StuYear = :StuYear"),
                                  TParams{{QStringLiteral("StuYear"), DM->CurYear}})
                            .AsInteger(QStringLiteral("tmpCount"));
    const int students = CountOf(QStringLiteral("Select Count(Stu_ID) As tmpCount From Stu_Main Where TotalNum <> -1 "));
    const int records = CountOf(QStringLiteral("Select Count(EnVirID) As tmpCount from Obj_Envir"));
    const int parts = classes + 2 * students + records;
    return parts + parts / 5;
}

namespace {
void StepBy(TProgress &progress, int parts)
{
    for (int i = 0; i < parts; ++i)
        progress.Step();
}
} // namespace

void WriteReportWorkbooks(const TPackageFiles &files, TProgress &progress)
{
    Q_UNUSED(files);
    Q_UNUSED(progress);
    // The workbooks are written by the spreadsheet writer (TExcelObj), which this build lacks.
    throw EFileError(QStringLiteral("本程序尚不能写出上报用的 Excel 表格。"));
}

void BuildReportPackage(const TPackageFiles &files, TProgress &progress)
{
    if (!QDir().mkpath(files.Folder))
        throw EFileError(QStringLiteral("无法创建文件夹 %1。").arg(QDir::toNativeSeparators(files.Folder)));
    const int total = PackageProgressTotal();
    progress.Start(total);
    WriteReportWorkbooks(files, progress);
    ArchivePackage(files.Workbooks(), files.PackagePath(), DM->PlatformSecret);
    StepBy(progress, total / 10);
    for (const QString &workbook : files.Workbooks())
        RemoveQuietly(workbook);
    progress.Finish();
}

// ---- Archive -------------------------------------------------------------------------------

namespace {
QString &ArchiverOverride()
{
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
    return QStandardPaths::findExecutable(QStringLiteral("7zz"));
}

void WritePackageArchive(const QStringList &files, const QString &packagePath, const QString &password)
{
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

    const QDir folder = QFileInfo(files.first()).absoluteDir();
    QStringList names;
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (info.absoluteDir() != folder)
            throw EFileError(QStringLiteral("上报文件必须在同一文件夹中：%1").arg(file));
        if (!info.isFile())
            throw EFileError(QStringLiteral("找不到文件：%1").arg(file));
        names.append(info.fileName());
    }

    const QString target = QFileInfo(packagePath).absoluteFilePath();
    const QString temporary = target + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
    RemoveQuietly(temporary);

    QProcess archiver;
    archiver.setProgram(program);
    archiver.setWorkingDirectory(folder.absolutePath());
    // "-p" without a value makes 7zz read the password from standard input; -spd takes the
    // names literally (no wildcards); "--" ends the switches before the names.
    archiver.setArguments(QStringList{QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-mx=5"),
                                      QStringLiteral("-m0=Deflate64"), QStringLiteral("-p"), QStringLiteral("-y"),
                                      QStringLiteral("-bd"), QStringLiteral("-bso0"), QStringLiteral("-bsp0"),
                                      QStringLiteral("-spd"), QStringLiteral("-sccUTF-8"), temporary, QStringLiteral("--")}
                          + names);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    archiver.setProcessEnvironment(environment);
    archiver.setProcessChannelMode(QProcess::MergedChannels);
    archiver.start();
    if (!archiver.waitForStarted()) {
        const QString reason = archiver.errorString();
        throw EFileError(QStringLiteral("无法启动压缩程序 7zz：%1").arg(reason));
    }
    archiver.write(password.toUtf8() + '\n');
    archiver.closeWriteChannel();
    archiver.waitForFinished(-1);
    const QString output = QString::fromUtf8(archiver.readAll()).trimmed();
    if (archiver.exitStatus() != QProcess::NormalExit || archiver.exitCode() != 0) {
        RemoveQuietly(temporary);
        throw EFileError(QStringLiteral("压缩程序 7zz 出错（%1）：%2").arg(archiver.exitCode()).arg(output));
    }

    std::error_code error;
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()), std::filesystem::path(target.toStdU16String()), error);
    if (error) {
        RemoveQuietly(temporary);
        throw EFileError(QStringLiteral("无法写入上报文件 %1：%2").arg(target, QString::fromLocal8Bit(error.message().c_str())));
    }
}

void ArchivePackage(const QStringList &files, const QString &packagePath, const QString &password)
{
    try {
        WritePackageArchive(files, packagePath, password);
    } catch (const EQuellaryError &e) {
        MsgHint(QStringLiteral("压缩上报文件时发生错误。\r提示: ") + e.Message());
        throw;
    }
}
