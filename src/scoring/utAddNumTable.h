#pragma once
// The bonus table (Sys_AddNum) replaced from the standard's bonus workbook: three sheets of
// blocks with the grade groups in a header row, the bonus points in column 1 and the distances
// beyond the full score in the cells.

#include <QString>

class TDM;

// Replaces the whole table in one transaction and returns the number of rows written. Throws
// EFileError for an unreadable workbook and EConvertError (naming sheet, row and column) for a
// cell that holds no number; the table is then left as it was.
int ImportAddNumTable(TDM &session, const QString &fileName);
