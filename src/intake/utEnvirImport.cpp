// The import of test environment records from a worksheet.
#include "utEnvirImport.h"

#include "utObjEnvirClass.h"

#include "core/utClock.h"
#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"
#include "core/utUserDialogs.h"

#include <QRegularExpression>

namespace {
// Column indices in sheet order, 0-based as Cell takes them; ColMachine is read only by the write
// pass, and the test pass never checks it.
enum TColumn { ColGrade = 0, ColGroupNo, ColGroupName, ColObjectName, ColTeacher, ColDate, ColAddress, ColMachine, ColKind };

// The whole number of a cell; ok false when the text is none.
int WholeNumber(const QString &text, bool *ok)
{
    // QString::toInt refuses fractions and letters, so "3" gives 3 with ok true, while "3.0" or ""
    // set ok false.
    return text.trimmed().toInt(ok);
}

// Locate compares this value with Class_ID. A cell "3" becomes the integer 3. A cell that is no
// whole number stays text, so its row finds no class and gets the undefined-class complaint.
QVariant GradeValue(const QString &text)
{
    bool ok = false;
    const int grade = WholeNumber(text, &ok);
    return ok ? QVariant(grade) : QVariant(text);
}
} // namespace

TEnvirImport::TEnvirImport(TSheetRows rows) : FRows(std::move(rows)) {}

// Rows may be ragged: a column past the end of its row reads as empty text, and the checks treat
// that as an empty cell.
QString TEnvirImport::Cell(int index, int column) const
{
    const QStringList &row = FRows.at(index);
    return column < row.size() ? row.at(column) : QString();
}

int TEnvirImport::DataRowCount() const
{
    int count = 0;
    // Index 0 is the heading row and is skipped. Counting stops at the first row with both grade
    // and class number blank, so filled rows below such a gap are neither checked nor imported.
    // Example: data in sheet rows 2–5 and row 6 blank gives 4.
    for (int index = 1; index < FRows.size(); ++index) {
        if (Cell(index, ColGrade).trimmed().isEmpty() && Cell(index, ColGroupNo).trimmed().isEmpty())
            break;
        ++count;
    }
    return count;
}

QDateTime TEnvirImport::ParseDate(const QString &text)
{
    // The time part is optional. Missing parts capture empty texts, which toInt turns into 0, so
    // "2023/9/1" parses as midnight; a day that does not exist, such as 2023-02-30, makes QDate
    // and so the result invalid.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return QDateTime();
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

QString TEnvirImport::TestPass(TDM &session) const
{
    // The classes of the current year are read once, and every row is matched against them with
    // Locate.
    TDataSet classes = session.Open(QStringLiteral("Select * from Sys_GroupDefine where StuYear = ") + QString::number(session.CurYear));
    const QDate today = TClock::Today();
    const QString thisYear = QString::number(today.year());
    QString lines;
    const int count = DataRowCount();
    for (int index = 1; index <= count; ++index) {
        // index + 1 is the sheet row number, since Rows[index] is sheet row index + 1, so the
        // first data row is reported as row 2.
        const QString prefix = QStringLiteral("第 ") + QString::number(index + 1);
        auto complain = [&](const char *suffix) { lines += prefix + QString::fromUtf8(suffix) + QLatin1Char('\r'); };
        auto empty = [&](int column) { return Cell(index, column).trimmed().isEmpty(); };

        if (empty(ColGrade))
            complain(" 行年级列有空值，数据不合法。");
        if (empty(ColGroupNo))
            complain(" 行班号列有空值，数据不合法。");
        if (empty(ColGroupName))
            complain(" 行班级名称列有空值，数据不合法。");
        if (empty(ColObjectName))
            complain(" 行项目名称列有空值，数据不合法。");
        if (empty(ColTeacher))
            complain(" 行测试老师列有空值，数据不合法。");
        const QString dateText = Cell(index, ColDate).trimmed();
        if (dateText.isEmpty()) {
            complain(" 行测试时间列有空值，数据不合法。");
        } else {
            const QDateTime date = ParseDate(dateText);
            if (!date.isValid())
                complain(" 行测试时间列不是有效日期数据。");
            else if (date.date() > today)
                complain(" 行测试时间不能超过当前日期。");
            // The year test compares the first four characters of the text with today's year,
            // whether or not the date parsed.
            if (dateText.left(4) != thisYear)
                complain(" 行测试时间必须属于当前年。");
        }
        if (empty(ColAddress))
            complain(" 行测试地点列有空值，数据不合法。");
        if (empty(ColKind)) {
            complain(" 行测试方法列有空值，数据不合法。");
        } else {
            // Only the two kinds exist; any other value would be stored as a kind no one knows.
            bool ok = false;
            const int kind = WholeNumber(Cell(index, ColKind), &ok);
            if (!ok || (kind != EnvirKindByHand && kind != EnvirKindByInstrument))
                complain(" 行测试方法列不是有效数据，只能是1(手工)或2(仪器)。");
        }
        if (!classes.Locate(QStringLiteral("Class_ID;GroupNo"), {GradeValue(Cell(index, ColGrade)), Cell(index, ColGroupNo).trimmed()}))
            complain(" 行年级和班号未定义，不是合法的年级、班号。");
    }
    return lines;
}

void TEnvirImport::WritePass(TDM &session) const
{
    // The existing records are read once: two rows of one key in the sheet both insert.
    TDataSet existing = session.Open(QStringLiteral("Select * from Obj_Envir where StuYear = ") + QString::number(session.CurYear));
    const int count = DataRowCount();
    // One transaction spans every row. Commit is reached only after the last row is written, so a
    // throw from any row skips it.
    TTransaction transaction(session.ADOConn);
    for (int index = 1; index <= count; ++index) {
        TObjEnvir envir;
        envir.EnvirID = NewEnvirID();
        bool ok = false;
        // These conversions repeat what the test pass checked, so they throw only when WritePass
        // runs without a passing TestPass.
        envir.Class_ID = WholeNumber(Cell(index, ColGrade), &ok);
        if (!ok)
            throw EConvertError(QStringLiteral("第 %1 行年级不是整数。").arg(index + 1));
        envir.GroupNo = Cell(index, ColGroupNo).trimmed();
        envir.GroupName = Cell(index, ColGroupName).trimmed();
        envir.Object_ID = 0;
        envir.ObjectName = Cell(index, ColObjectName).trimmed();
        envir.TestTeacher = Cell(index, ColTeacher);
        envir.TestDate = ParseDate(Cell(index, ColDate));
        envir.TestAddress = Cell(index, ColAddress);
        envir.TestMachine = Cell(index, ColMachine);
        envir.TestKind = WholeNumber(Cell(index, ColKind), &ok);
        if (!ok)
            throw EConvertError(QStringLiteral("第 %1 行测试方式不是整数。").arg(index + 1));
        envir.StuYear = session.CurYear;
        // A row updates when a record with the same grade, class number and item name existed
        // before the import began, and inserts otherwise.
        if (existing.Locate(QStringLiteral("Class_ID;GroupNo;ObjectName"), {envir.Class_ID, envir.GroupNo, envir.ObjectName}))
            envir.UpdateByKey(session);
        else
            envir.Insert(session);
    }
    transaction.Commit();
}

TEnvirImport::TOutcome TEnvirImport::Run(TDM &session)
{
    const QString lines = TestPass(session);
    if (!lines.isEmpty()) {
        ShowErrorList(QStringLiteral("导入过程未完成！"), QString(), lines);
        return Refused;
    }
    // The failure text is cleared first, so FailureText reports only this run. Only EQuellaryError
    // is caught here; any other exception passes to the caller.
    FFailure.clear();
    try {
        WritePass(session);
    } catch (const EQuellaryError &e) {
        FFailure = e.Message();
        MsgHint(QStringLiteral("导入异常!"));
        return Failed;
    }
    MsgHint(QStringLiteral("导入完成"));
    return Imported;
}
