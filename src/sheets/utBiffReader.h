#pragma once
// Reading the worksheets of an Excel 97-2003 workbook stream (BIFF8, and BIFF5 of Excel 5/95):
// the globals (code page, date system, number formats, cell formats, sheet list, shared string
// table with its CONTINUE records), then only the worksheets asked for, each from its own
// offset. Every record length, string length, index and offset is checked against the stream;
// faults raise EWorkbookFault (utWorkbookParts.h).

#include "utExcelReader.h"

#include <QByteArray>
#include <QVector>

class TBiffReader {
public:
    // The stream of a compound file's "Workbook" (BIFF8) or "Book" (BIFF5) entry. storedCells
    // counts the cells stored by every sheet of the read against TExcelReader::MaxStoredCells.
    static QVector<TSheetData> Read(const QByteArray &stream, int sheetCount, qint64 &storedCells);
};
