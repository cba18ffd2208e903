#pragma once
// The Excel 97-2003 file writer: the sheet model of TExcelObj as a BIFF8 workbook stream
// (globals with fonts, number formats, cell formats and the shared string table; one worksheet
// with its page set-up, columns, rows, cells and merged ranges, for each worksheet) inside a
// compound file.

#include <QByteArray>
#include <QString>
#include <QVector>

class TExcelObj;

class TBiff8Writer {
public:
    // The whole .xls file with its worksheets in order; the first one is selected.
    static QByteArray Workbook(const QVector<const TExcelObj *> &sheets);
    // The BIFF8 workbook stream alone.
    static QByteArray WorkbookStream(const TExcelObj &sheet);
    static QByteArray WorkbookStream(const QVector<const TExcelObj *> &sheets);
    // A compound file (version 3, 512-byte sectors) holding one stream under the root.
    static QByteArray CompoundFile(const QByteArray &stream, const QString &streamName);
};
