#pragma once
// The import of test environment records from a worksheet: a test pass over every row that
// collects all complaints (numbered by sheet row), then, only when there is none, a write pass
// in one transaction that updates the records whose grade, class number and item name exist in
// the current year and inserts the others.
//
// The worksheet comes as rows of cell texts (as a spreadsheet reader gives them: numbers in
// their shortest form, dates as yyyy-mm-dd): Rows[0] is sheet row 1 (the headings), Rows[i] is
// sheet row i + 1. Columns: grade code, class number, class name, item name, teacher, test date,
// place, equipment, test kind (1 "手工" or 2 "仪器").

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class TDM;

using TSheetRows = QVector<QStringList>;

class TEnvirImport {
public:
    enum TOutcome {
        Refused,    // the test pass found complaints (shown in the error list); nothing written
        Imported,   // every row stored
        Failed      // the write pass failed and was rolled back ("导入异常!")
    };

    explicit TEnvirImport(TSheetRows rows);

    // The whole import as the list window runs it: test pass, error list or write pass, and
    // the closing box. Database failures while reading before the write pass propagate.
    TOutcome Run(TDM &session);

    // Every complaint of the test pass, one line each ending in "\r"; empty when all rows pass.
    QString TestPass(TDM &session) const;
    // Stores the rows in one transaction; throws (rolled back) on failure.
    void WritePass(TDM &session) const;

    // The number of data rows: from sheet row 2 up to the first row whose first two columns
    // are both empty.
    int DataRowCount() const;
    // The reason of the last failed write pass.
    QString FailureText() const { return FFailure; }

    // A date text of the sheet as a date and time; invalid when it is no date.
    static QDateTime ParseDate(const QString &text);

private:
    QString Cell(int index, int column) const;

    TSheetRows FRows;
    mutable QString FFailure;
};
