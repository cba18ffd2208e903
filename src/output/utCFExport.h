#pragma once
// The exercise prescription workbook "学生体质健康标准运动处方": per student the base
// information, then the four areas with their item, value, score, level and prescription text,
// on one sheet of 16 narrow columns, written through TExcelObj.

#include "utStuCFInfo.h"

#include <QString>
#include <QVector>

class TDM;
class TProgress;

class TCFExport {
public:
    // Rows per student: three of base information and three for each area.
    static constexpr int RowsPerStudent = 15;

    // Writes the students' prescriptions into an Excel 97-2003 workbook at path; the progress
    // steps once per student. Throws EFileError when the file cannot be written.
    static void Write(const QVector<TStuCFInfo> &students, const QString &path, TProgress *progress = nullptr);
    // Gathers the students (those with a row in the year being viewed, in the order given) and
    // writes them; returns their number.
    static int Run(TDM &session, const QVector<int> &stuIDs, const QString &path, TProgress *progress = nullptr);
};
