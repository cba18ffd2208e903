#pragma once
// The report package for the national platform: its folder and file names, the preconditions
// of a build, and the password-protected 7z archive of the workbooks.

#include <QString>
#include <QStringList>

class TDM;

// The folder and file names of a school's package.
struct TPackageFiles {
    QString Folder;   // the program's folder + "Up/"
    QString Code;     // the school code

    // Names for the school code of the open database (XName of Info). Throws EFileError when
    // the code cannot be part of a file name (empty, a path separator, "..", a character that
    // file systems refuse): the package must land in the folder and nowhere else.
    static TPackageFiles OfSchool(TDM &session);
    static TPackageFiles OfCode(const QString &folder, const QString &code);

    QString ClassesFile() const;
    QString StudentsFile() const;
    QString ResultsFile() const;
    QString EnvironmentFile() const;
    QString ChosenItemsFile() const;
    // The five workbooks in package order.
    QStringList Workbooks() const;
    // code + ".zip"
    QString PackageName() const;
    QString PackagePath() const;
};

// Whether a text can stand in a file name as it is.
bool IsSafeFileNamePart(const QString &text);

// The first precondition of a build that fails.
struct TPackageCheck {
    enum TKind { Ok, Refused, EnvirMissing };
    TKind Kind = Ok;
    QString Message;   // the refusal, or the missing environment lines
};

// The preconditions in order: the platform secret is set, there are students, none unscored,
// some scored, environment records exist and are complete.
TPackageCheck CheckPackagePreconditions(TDM &session);

// Shows the failing precondition as the package window does (information box, or the error
// list for missing environment records); true when the build may go on.
bool PackagePreconditionsMet(TDM &session);

class TProgress;

// The parts of the build's progress bar: N + the whole part of N × 0.2, N being the classes of
// the current year, twice the scored students and every environment record.
int PackageProgressTotal(TDM &session);

// Writes the five workbooks of the package into its folder (Excel 97-2003, sheet "Sheet1",
// headings in row 1, one record a row from row 2 in the order of its query, data cells as text,
// dates as yyyy/mm/dd), advancing the progress by one part per data row and the chosen-items
// file by a tenth of the total. Throws EFileError when a workbook cannot be written.
void WriteReportWorkbooks(TDM &session, const TPackageFiles &files, TProgress &progress);

// A timed run's seconds as the results workbook writes them: whole minutes, "'", the seconds
// as two digits, the ASCII double quote (205 gives 3'25").
QString PackageMinuteSecond(double seconds);

// The build once the preconditions are met: the folder made, the five workbooks written, the
// archive (password PlatformSecret), the workbooks deleted. Throws on failure; an earlier
// package then stays as it was.
void BuildReportPackage(TDM &session, const TPackageFiles &files, TProgress &progress);

// Writes the files (all in one folder) into a 7z archive at packagePath: each under its bare
// name, compression level 5, method Deflate64, encrypted with the password. The password goes
// to 7zz on its standard input, never on its command line. The archive is built under a
// temporary name beside the package and renamed over it only when complete, so a failure
// leaves the previous package (or none), never a broken one. Throws EFileError with the reason
// (never containing the password).
void WritePackageArchive(const QStringList &files, const QString &packagePath, const QString &password);

// WritePackageArchive; a failure shows "压缩上报文件时发生错误。\r提示: " + its reason and is
// passed on.
void ArchivePackage(const QStringList &files, const QString &packagePath, const QString &password);

// The archiver run by WritePackageArchive: "7zz" from the search path unless replaced (tests
// put a recording wrapper in its place). An empty text restores the default.
void SetArchiverProgram(const QString &program);
QString ArchiverProgram();
