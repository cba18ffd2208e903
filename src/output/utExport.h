#pragma once
// The Excel export of students with their raw values, scores and levels in one of three
// templates (小学, 中学, 大学), gathered through the class-rights views: one statement for the
// students, one for their values and one for their results per run.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class TDM;
class TProgress;

enum TExportTemplate { etPrimary = 1, etMiddle = 2, etUniversity = 3 };

// What is exported: the whole school (the tree's root), a grade, a class, or listed students.
class TExcelObj;
// The page of the exported workbooks: portrait with grid lines, the margins and a centred
// page-number footer.
void ApplyExportPageSetup(TExcelObj &excel);

struct TExportSelection {
    enum TKind { All, Grade, Class, List };
    TKind Kind = All;
    int GradeCode = 0;
    QString GroupName;
    QVector<int> Ids;
};

class TExport {
public:
    // The header texts of row 1 (34 or 35 columns).
    static QStringList Headers(int templateKind);
    // One row per student (Class_ID, GroupName, StuNo order), 36 cells (37 for the university
    // template), text or empty; the progress steps once per student.
    static QVector<QVariantList> Gather(TDM &session, int templateKind, const TExportSelection &selection,
                                        TProgress *progress = nullptr);
    // Writes the rows under the header into an Excel 97-2003 workbook at path; the progress
    // steps once per row. Throws EFileError when the file cannot be written.
    static void Write(const QVector<QVariantList> &rows, int templateKind, const QString &path, TProgress *progress = nullptr);
    // Gathers and writes; the progress runs over twice the number of students. Returns the
    // number of students.
    static int Run(TDM &session, int templateKind, const TExportSelection &selection, const QString &path,
                   TProgress *progress = nullptr);
    // The file name as saved: the chosen name with ".xls" appended unless it ends so.
    static QString FileNameOf(const QString &chosen);
};
