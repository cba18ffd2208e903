// Instrument records.
#include "utStuMachineImport.h"

#include "utGBText.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utItemDict.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utStandard.h"
#include "core/utTransaction.h"
#include "core/utUserClass.h"
#include "core/utUserDialogs.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

// ---------------------------------------------------------------------------------------------
// The collection list

int TMachineCollection::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent is a child query and gets no rows, so views never see a tree.
    return parent.isValid() ? 0 : FRows.size();
}

int TMachineCollection::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TMachineCollection::data(const QModelIndex &index, int role) const
{
    // Returns an empty QVariant for an invalid index or a row past the end, so a view that lags
    // behind a Clear reads nothing.
    if (!index.isValid() || index.row() >= FRows.size())
        return QVariant();
    const TMachineRow &row = FRows.at(index.row());
    // The STU_ID is answered only on column cNo under StuIDRole. Any other role that is not
    // DisplayRole gets an empty value.
    if (role == StuIDRole && index.column() == cNo)
        return row.StuID;
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case cNo: return row.StuNo;
    case cObjectName: return row.ObjectName;
    case cValue: return row.ValueText;
    case cText: return row.Text;
    case cObjectID: return row.ObjectID;
    // A value that was never read is null and shows as an empty cell. A read one is shown in
    // NumberText's form, not in its raw double form.
    case cObjectValue: return row.ObjectValue.isNull() ? QVariant() : QVariant(NumberText(row.ObjectValue.toDouble()));
    case cResultStr: return row.ResultStr;
    case cIsFinish: return row.IsFinish;
    default: return QVariant();
    }
}

QVariant TMachineCollection::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case cNo: return QStringLiteral("学号");
    case cObjectName: return QStringLiteral("项目名称");
    case cValue: return QStringLiteral("成绩");
    case cText: return QStringLiteral("描述");
    case cObjectID: return QStringLiteral("项目ID");
    case cObjectValue: return QStringLiteral("实际成绩");
    // The record column has an empty caption, since it sits in the hidden band.
    case cResultStr: return QString();
    case cIsFinish: return QStringLiteral("是否成功");
    default: return QVariant();
    }
}

void TMachineCollection::Append(const TMachineRow &row)
{
    // Announcing first = last = the current size tells attached views that exactly one row is
    // added at the end, so they update without a reset.
    beginInsertRows(QModelIndex(), FRows.size(), FRows.size());
    FRows.append(row);
    endInsertRows();
}

void TMachineCollection::Clear()
{
    // Clearing goes through a model reset, so views drop every row and selection at once.
    beginResetModel();
    FRows.clear();
    endResetModel();
}

// ---------------------------------------------------------------------------------------------
// collect

namespace {
// The student-number length of a maker code: 18 for "02" and "03", 20 for "01" and "04" to
// "20", 0 (no fields) for any other code.
int StuNoLengthOf(const QString &makerCode)
{
    // Only exactly two digits count. "5" and "005" give 0, "05" gives 20, and "21" gives 0.
    static const QRegularExpression twoDigits(QStringLiteral("^\\d\\d$"));
    if (!twoDigits.match(makerCode).hasMatch())
        return 0;
    const int code = makerCode.toInt();
    if (code == 2 || code == 3)
        return 18;
    return code >= 1 && code <= 20 ? 20 : 0;
}

// Makers whose components send values with leading zeros; their values are rewritten in the
// shortest text of the number (0172.5 becomes 172.5), timed runs excepted.
bool RewritesValue(const QString &makerCode, const QString &itemCode)
{
    // Maker "13" with item "05" is rewritten, while maker "13" with item "09" keeps its text. Item
    // codes are compared as raw two-character text, so " 9" does not match "09".
    static const QStringList makers = {QStringLiteral("13"), QStringLiteral("19"), QStringLiteral("20")};
    static const QStringList timed = {QStringLiteral("09"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("13")};
    return makers.contains(makerCode) && !timed.contains(itemCode);
}

// A decimal number with optional blanks around it; inf and nan are no numbers.
std::optional<double> ReadNumber(const QString &text)
{
    bool ok = false;
    // Blanks are trimmed before conversion. A text that converts to infinity or NaN is refused by
    // the isfinite test.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A whole number of the item-code field.
std::optional<int> ReadWholeNumber(const QString &text)
{
    // The pattern is checked before toInt, so "7a" is refused while " +07 " gives 7.
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    return text.trimmed().toInt();
}

// The seconds of a minutes-and-seconds value ("3′25〞" is 205); nullopt when the text is no
// such value or its seconds exceed 59. The digits after the mark are the seconds as two decimal
// places of m.ss, so a single digit counts as tens, as MinuteSecondToSeconds reads it.
std::optional<double> ReadMinuteSecond(const QString &text)
{
    // Variant marks are normalized first, and the closing mark is dropped, so only the minute mark
    // remains to be matched.
    QString s = NormalizeMinuteSecondMarks(text);
    s.remove(QChar(0x301E));   // 〞
    if (!s.contains(QChar(0x2032)))
        return std::nullopt;
    static const QRegularExpression minuteSecond(QStringLiteral("^\\s*[+-]?(\\d*)\u2032(\\d*)\\s*$"));
    const QRegularExpressionMatch m = minuteSecond.match(s);
    // "′" alone, with no digits on either side, is refused.
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return std::nullopt;
    // The seconds digits are padded and cut to two. "3′5" gives "50" and passes, "3′65" gives 65
    // and is refused, and "3′" gives 0. The number itself comes from MinuteSecondToSeconds on the
    // trimmed text.
    const int seconds = (m.captured(2) + QStringLiteral("00")).left(2).toInt();
    if (seconds > 59)
        return std::nullopt;
    return MinuteSecondToSeconds(s.trimmed(), true).toDouble();
}

bool InRange(const TItemDef &item, double value)
{
    // A null bound leaves that side open, and both bounds are inclusive. With a minimum of 0 and a
    // maximum of 300, the value 300 passes.
    return (item.MinValue.isNull() || item.MinValue.toDouble() <= value)
           && (item.MaxValue.isNull() || value <= item.MaxValue.toDouble());
}

QString BoundText(const QVariant &bound)
{
    return bound.isNull() ? QString() : NumberText(bound.toDouble());
}

// Runs the tests of one record and fills the row; false when the record adds no row.
bool TestRecord(TDM &session, const QString &makerCode, const QString &record, TMachineRow &row)
{
    // A failure still returns true, so the failed row is added to the list. Only a zero timed
    // value returns false and adds nothing.
    auto fail = [&row](const QString &text) {
        row.Text = text;
        row.IsFinish = QStringLiteral("0");
        return true;
    };

    // The length is counted in bytes of the encoded record, not in characters.
    const QByteArray bytes = ToGBBytes(record);
    if (bytes.size() < MachineRecordLength)
        return fail(MachineText::TooShort);

    // For an unknown maker code every field is empty, so the look-up below searches an empty
    // student number.
    const TMachineFields fields = TStuMachineImport::Split(makerCode, bytes);
    row.StuNo = fields.StuNo.trimmed();
    row.ValueText = fields.Value.trimmed();
    if (RewritesValue(makerCode, fields.ItemCode)) {
        const std::optional<double> number = ReadNumber(fields.Value);
        if (!number)
            return fail(MachineText::BadValue);
        row.ValueText = NumberText(*number);
    }

    // The item code is parsed before the student look-up, so a row for an unknown student can
    // still show the item's name.
    const std::optional<int> itemCode = ReadWholeNumber(fields.ItemCode);
    const TDataSet student = session.Open(QStringLiteral("Select Stu_ID, Class_ID, Sex From Stu_Main Where StuNO = :Param0"),
                                       QVariantList{row.StuNo});
    if (student.IsEmpty()) {
        if (itemCode)
            if (const TItemDef *item = session.ItemDict.Find(*itemCode))
                row.ObjectName = item->Value;
        return fail(MachineText::StudentNotFound);
    }
    row.StuID = student.AsInteger(QStringLiteral("Stu_ID"));
    const QString sex = student.AsString(QStringLiteral("Sex"));
    const int gradeCode = student.AsInteger(QStringLiteral("Class_ID"));

    // Values reach only the students of the classes the user holds rights on, as every other
    // change of students does.
    TVisibleStudents visible = TUserClass::VisibleStudents(session, session.CurYear);
    visible.Params.append({QStringLiteral("Stu_ID"), row.StuID});
    const TDataSet right = session.Open(visible.Select(QStringLiteral("A.Stu_ID")) + QStringLiteral(" and A.Stu_ID = :Stu_ID"), visible.Params);
    if (right.IsEmpty())
        return fail(MachineText::NoClassRight);

    // The checks run in a fixed order, so an unknown student is reported as not found before any
    // bad item code is.
    if (!itemCode)
        return fail(MachineText::BadItemCode);
    row.ObjectID = *itemCode;

    // Height, weight and vital capacity skip the settings test. Every other item needs a setting
    // for the student's sex and the Class_ID read as the grade code.
    const bool needsSetting = *itemCode != icHeight && *itemCode != icWeight && *itemCode != icVitalCapacity;
    if (needsSetting && !session.HasObjectSetting(*itemCode, sex, gradeCode))
        return fail(MachineText::NoItemSetting);
    const TItemDef *item = session.ItemDict.Find(*itemCode);
    row.ObjectName = item ? item->Value : QString();

    double value = 0;
    // Timed items read the raw field, not the rewritten text. Other items read ValueText, which
    // may have been rewritten by RewritesValue above.
    if (IsMinuteSecondItem(*itemCode)) {
        const std::optional<double> seconds = ReadMinuteSecond(fields.Value);
        if (!seconds)
            return fail(MachineText::BadMinuteSecond);
        if (*seconds == 0)
            return false;
        value = *seconds;
    } else {
        const std::optional<double> number = ReadNumber(row.ValueText);
        if (!number)
            return fail(MachineText::BadValue);
        value = *number;
    }
    // The value is stored before the range test, so an out-of-range row still shows what was
    // measured.
    row.ObjectValue = value;

    // An item missing from the dictionary skips the range test. The message is OutOfRange, then
    // the two bounds, then the unit; a null bound is left blank.
    if (item && !InRange(*item, value))
        return fail(MachineText::OutOfRange + BoundText(item->MinValue) + QStringLiteral(" - ") + BoundText(item->MaxValue)
                    + QStringLiteral(" ") + item->Unit);
    row.Text = MachineText::Success;
    return true;
}
} // namespace

TMachineFields TStuMachineImport::Split(const QString &makerCode, const QByteArray &record)
{
    TMachineFields fields;
    const int stuNoLength = StuNoLengthOf(makerCode);
    if (stuNoLength == 0)
        return fields;
    // Only the student-number width depends on the maker. The item code always sits at bytes 20–21
    // and the value at bytes 22–26, so with an 18-byte number, bytes 18–19 are skipped.
    fields.StuNo = FromGBBytes(record.left(stuNoLength));
    fields.ItemCode = FromGBBytes(record.mid(20, 2));
    fields.Value = FromGBBytes(record.mid(22, 5));
    return fields;
}

bool TStuMachineImport::Collect(TDM &session, const QString &makerCode, const QString &record, TMachineCollection &list)
{
    // An empty record adds no row and touches no database.
    if (record.isEmpty())
        return false;
    TMachineRow row;
    // The whole record is kept before testing, so even a row that failed or threw carries it.
    row.ResultStr = record;
    try {
        if (!TestRecord(session, makerCode, record, row))
            return false;
    } catch (const EDatabaseError &e) {
        row.Text = e.Reason();
        row.IsFinish = QStringLiteral("0");
    } catch (const EQuellaryError &e) {
        row.Text = e.Message();
        row.IsFinish = QStringLiteral("0");
    }
    list.Append(row);
    return true;
}

// ---------------------------------------------------------------------------------------------
// save

namespace {
// The result a value is scored into: 24 for height, 25 for vital capacity, the item's own code
// otherwise.
int ResultCodeOfValue(int itemCode)
{
    // Height is scored under rcBMI and vital capacity under rcVitalCapacity; weight and every
    // other item use their own code.
    if (itemCode == icHeight)
        return rcBMI;
    if (itemCode == icVitalCapacity)
        return rcVitalCapacity;
    return itemCode;
}

void SaveRow(TDM &session, TSQLDB &sql, const TMachineRow &row)
{
    const int stuID = row.StuID;
    const int itemCode = row.ObjectID.toInt();
    const double value = row.ObjectValue.toDouble();
    const TItemDef *item = session.ItemDict.Find(itemCode);
    // An item missing from the dictionary is inserted with ObjectType 0.
    const int objectType = item ? item->ObjectType : 0;

    const TDataSet existing = sql.Open(QStringLiteral("Select Stu_ID From Stu_ObjectData Where Stu_ID = :StuID and Object_ID = :ObjectID"),
                                       TParams{{QStringLiteral("StuID"), stuID}, {QStringLiteral("ObjectID"), itemCode}});
    // A first value is inserted, and no result or total is touched.
    if (existing.IsEmpty()) {
        sql.RunSQL(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(:Param0,:Param1,:Param2,:Param3)"),
                   {stuID, itemCode, value, objectType});
        return;
    }
    sql.RunSQL(QStringLiteral("Update STU_ObjectData Set ObjectValue = :Param2 where Stu_ID = :Param0 and object_ID = :Param1"),
               {stuID, itemCode, value});
    // On a second value, the item's result and the student's total are blanked, which leaves them
    // to be scored again.
    sql.RunSQL(QStringLiteral("Update STU_ResultData Set ResultValue = Null, ResultCode = Null, ResultText = Null, ObjectValue = Null, "
                              "AddValue = Null, AddNum = Null where Stu_ID = :Param0 and Result_ID = :Param1"),
               {stuID, ResultCodeOfValue(itemCode)});
    sql.RunSQL(QStringLiteral("Update STU_Main Set TotalNum=-1, TotalText = '', TotalCode = '' where Stu_ID = :Param0"), {stuID});
}
} // namespace

bool TStuMachineImport::Save(TDM &session, const TMachineCollection &list, const std::function<void(int)> &showRow, QString *failure,
                             bool *databaseFault)
{
    try {
        TTransaction transaction(session.ADOConn);
        TSQLDB sql(&session.ADOConn);
        // showRow is called for every row, failed ones too, but only successful rows are written.
        for (int index = 0; index < list.Count(); ++index) {
            if (showRow)
                showRow(index);
            const TMachineRow &row = list.Row(index);
            if (row.Succeeded())
                SaveRow(session, sql, row);
        }
        // Commit is reached only when every row has been written without a throw.
        transaction.Commit();
    } catch (const std::exception &e) {
        const auto *databaseError = dynamic_cast<const EDatabaseError *>(&e);
        // databaseFault and failure are written only on failure; a caller reading them after
        // success gets whatever they held before.
        if (databaseFault)
            *databaseFault = databaseError && databaseError->IsEnvironmental();
        if (failure) {
            if (const auto *database = databaseError)
                *failure = database->Reason();
            else if (const auto *error = dynamic_cast<const EQuellaryError *>(&e))
                *failure = error->Message();
            else
                *failure = QString::fromLocal8Bit(e.what());
        }
        MsgHint(MachineText::SaveFailed);
        return false;
    }
    MsgHint(MachineText::Saved);
    return true;
}
