// The student record.
#include "utStuInfoClass.h"

#include "core/utClock.h"
#include "core/utDM.h"
#include "core/utItemDict.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Turns a column into a date. A null gives an invalid date, a QDateTime gives its date part and a
// QDate is used as it is. Anything else is read as text, and its first ten characters are parsed
// as yyyy-MM-dd. For example, "2010-05-03 00:00:00" becomes 2010-05-03, while text such as
// "03/05/2010" gives an invalid date.
QDate DateOf(const QVariant &v)
{
    if (v.isNull())
        return QDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Loading

TStuInfo::TStuInfo(TDM &session, int stuID) : Stu_ID(stuID), FSession(session)
{
    // Loading runs at construction. When no row matches the id, the fields keep their initial
    // values, because only ReadRow sets FFound and the other fields.
    Load();
}


namespace {

// The columns of a student's row, in the order both statements of TStuInfo::Load list them.
enum TStudentColumn {
    // The enum values are column positions, so they must follow the select lists of
    // CurrentStudentColumns and HistoryStudentColumns exactly. A column added to the statements
    // must be added here at the same position, or ReadRow reads the wrong columns.
    scStuID, scStuName, scClassID, scGroupNo, scGroupName, scSex, scBirthday, scNationID, scStuNo, scAddress,
    scAreaCode, scIDCardNo, scAddNum, scTotalNum, scTotalText, scTotalCode, scClassName, scNation
};

// A column read as TDataSet's AsString, AsInteger and AsFloat read it (null: 0).
QString TextOf(const QVariant &v)
{
    // A double is printed with 15 significant digits, so 12.5 gives "12.5" and 3.0 gives "3".
    // Every other type goes through toString, so a null gives the empty string.
    return v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
}

int IntegerOf(const QVariant &v)
{
    // Text is trimmed before it is parsed, so " 12 " gives 12. Text that is no integer, and a
    // null, both give 0.
    return v.typeId() == QMetaType::QString ? v.toString().trimmed().toInt() : v.toInt();
}

double NumberOf(const QVariant &v)
{
    // A null gives 0. Text is trimmed and parsed, and text that is no number also gives 0 (for
    // example "abc").
    if (v.isNull())
        return 0;
    return v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble() : v.toDouble();
}

// The student row's columns (TStudentColumn) from the current or the history tables. Outer joins:
// a grade or ethnic group missing from its dictionary leaves its name empty but never loses the
// student. Each statement's text is made once, so that the statement cache finds it by address.
const QString CurrentStudentColumns = QStringLiteral(
    "Select a.Stu_ID, a.StuName, a.Class_ID, a.GroupNo, a.GroupName, a.Sex, a.Birthday, a.Nation_ID, a.StuNo, "
    "a.Address, a.AreaCode, a.IDCardNo, a.AddNum, a.TotalNum, a.TotalText, a.TotalCode, b.Value, c.Nation "
    "From STU_Main a left join Code01Dict b on a.Class_ID = b.Code "
    "left join Sys_Nation c on a.Nation_ID = c.Nation_ID ");
// The inner join to HIS_Year means a history student without a row for the viewed year is not
// found. Grade, class and totals come from that year's row; name, sex and the identity fields come
// from HIS_Main.
const QString HistoryStudentColumns = QStringLiteral(
    "Select a.Stu_ID, a.StuName, y.Class_ID, y.GroupNo, y.GroupName, a.Sex, a.Birthday, a.Nation_ID, a.StuNo, "
    "a.Address, a.AreaCode, a.IDCardNo, y.AddNum, y.TotalNum, y.TotalText, y.TotalCode, b.Value, c.Nation "
    "From HIS_Main a inner join HIS_Year y on a.Stu_ID = y.Stu_ID "
    "left join Code01Dict b on y.Class_ID = b.Code left join Sys_Nation c on a.Nation_ID = c.Nation_ID ");
// The students of a bound ID list (a JSON array read by json_each).
const QString InIDList = QStringLiteral(" in (Select value From json_each(:IDs)) ");

// Reads one student from the current or history tables, depending on the session's year. The
// statement texts are static, so each is built once and keeps its address for the statement cache.
TDataSet StudentRows(TDM &session, int stuID)
{
    static const QString current = CurrentStudentColumns + QStringLiteral("Where a.STU_ID = :STUID ");
    static const QString history = HistoryStudentColumns + QStringLiteral("Where a.STU_ID = :STUID and y.StuYear = :StuYear ");
    if (session.IsCurrentYear())
        return session.Open(current, TParams{{QStringLiteral("STUID"), stuID}});
    return session.Open(history, TParams{{QStringLiteral("STUID"), stuID}, {QStringLiteral("StuYear"), session.ViewYear}});
}

// Same as the single-student overload, but for the id list bound as one JSON array parameter. It
// returns one row per listed student that is found.
TDataSet StudentRows(TDM &session, const QString &idList)
{
    static const QString current = CurrentStudentColumns + QStringLiteral("Where a.STU_ID") + InIDList;
    static const QString history = HistoryStudentColumns + QStringLiteral("Where a.STU_ID") + InIDList + QStringLiteral("and y.StuYear = :StuYear ");
    if (session.IsCurrentYear())
        return session.Open(current, TParams{{QStringLiteral("IDs"), idList}});
    return session.Open(history, TParams{{QStringLiteral("IDs"), idList}, {QStringLiteral("StuYear"), session.ViewYear}});
}

// Value rows: STU_ID, Object_ID, ObjectValue, ObjectType.
TDataSet ValueRows(TDM &session, int stuID)
{
    // Reads the stored test values of one student, from STU_ObjectData for the current year or
    // from HIS_ObjectData of the viewed year.
    if (session.IsCurrentYear())
        return session.Open(QStringLiteral("Select STU_ID, Object_ID, ObjectValue, ObjectType From STU_ObjectData Where STU_ID = :StuID "),
                            TParams{{QStringLiteral("StuID"), stuID}});
    return session.Open(QStringLiteral("Select Stu_ID, Object_ID, ObjectValue, ObjectType From HIS_ObjectData Where STU_ID = :StuID and StuYear = :StuYear "),
                        TParams{{QStringLiteral("StuID"), stuID}, {QStringLiteral("StuYear"), session.ViewYear}});
}

// The id-list form of ValueRows. Its rows carry STU_ID in column 0, which LoadMany uses to hand
// each row to its student.
TDataSet ValueRows(TDM &session, const QString &idList)
{
    static const QString current = QStringLiteral("Select STU_ID, Object_ID, ObjectValue, ObjectType From STU_ObjectData Where STU_ID") + InIDList;
    static const QString history = QStringLiteral("Select Stu_ID, Object_ID, ObjectValue, ObjectType From HIS_ObjectData Where STU_ID") + InIDList
                                   + QStringLiteral("and StuYear = :StuYear ");
    if (session.IsCurrentYear())
        return session.Open(current, TParams{{QStringLiteral("IDs"), idList}});
    return session.Open(history, TParams{{QStringLiteral("IDs"), idList}, {QStringLiteral("StuYear"), session.ViewYear}});
}

// A stored value as a number: nothing for an empty one, NaN for one that is no number (text
// such as "abc" or "1,5", a blob, an infinity) put there by another program or an old file.
std::optional<double> StoredNumber(const QVariant &stored)
{
    // A blank value means no value at all. Text is trimmed before parsing, so " 1.5 " gives 1.5
    // and "1,5" gives NaN. Integers and doubles are converted directly. Any other type leaves ok
    // false and gives NaN, and an infinite result is turned into NaN as well.
    if (IsBlank(stored))
        return std::nullopt;
    bool ok = false;
    double x = 0;
    switch (stored.typeId()) {
    case QMetaType::QString:
        x = stored.toString().trimmed().toDouble(&ok);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        x = stored.toDouble(&ok);
        break;
    default:
        break;
    }
    return ok && std::isfinite(x) ? x : std::nan("");
}

// Appends a value row of ValueRows; values of items the dictionary does not know are not the
// student's test values. Integers come as long long: read as such, without a conversion.
void AppendValue(QVector<TObjectRec> &values, const TItemDefs &items, const QVariantList &row)
{
    // Column 1 is Object_ID. A row whose item is missing from the dictionary is dropped, not
    // appended.
    const auto it = items.constFind(int(row.at(1).toLongLong()));
    if (it == items.constEnd())
        return;
    const TItemDef *item = &it.value();
    TObjectRec rec;
    rec.Object_ID = item->Code;
    rec.ObjectType = int(row.at(3).toLongLong());
    rec.Field = item->Field;
    // An empty stored value leaves ObjectValue null and NotANumber false. A value that is no
    // number only sets NotANumber, and CheckForGrading reports it later. A number is rounded by
    // the item's DataLen.
    if (const std::optional<double> x = StoredNumber(row.at(2))) {
        if (std::isnan(*x))
            rec.NotANumber = true;
        else
            rec.ObjectValue = RoundByDataLen(item->DataLen, *x);
    }
    values.append(rec);
}

// In item-type order (the engine resets results by type in this order); a handful of rows are
// sorted here more cheaply than by the database's sorter.
void SortValues(QVector<TObjectRec> &values)
{
    // Sorts by ObjectType first and Object_ID within a type. The sort is stable, so rows that are
    // equal on both keys keep the order in which they were read.
    std::stable_sort(values.begin(), values.end(), [](const TObjectRec &a, const TObjectRec &b) {
        return a.ObjectType != b.ObjectType ? a.ObjectType < b.ObjectType : a.Object_ID < b.Object_ID;
    });
}

// The history rows sharing a student number, first history student first.
TNumberHistory NumberHistory(TDM &session, const QString &stuNo)
{
    // The left join gives one row per history year of each matching student. A history student
    // with no year row still gives one row, with a null Class_ID. Ordering by Stu_ID puts the
    // lowest id first, and CheckForGrading compares the name against that row.
    const TDataSet rows = session.Open(
        QStringLiteral("Select A.Stu_ID, A.StuName, B.Class_ID From His_Main A left join His_Year B on A.Stu_ID = B.Stu_ID "
                       "Where A.StuNo = :StuNO Order by A.Stu_ID"),
        TParams{{QStringLiteral("StuNO"), stuNo}});
    TNumberHistory history;
    history.reserve(rows.RecordCount());
    for (const QVariantList &row : rows.Rows())
        history.append({row.at(1), row.at(2)});
    return history;
}

// The same for the numbers of listed students, by student (Stu_ID, StuName, Class_ID). A
// student's number as loaded (an empty one for none) is matched as NumberHistory matches it.
TDataSet NumberHistoryRows(TDM &session, const QString &idList)
{
    // Coalesce makes a student whose number is null match history rows whose number is the empty
    // string. This is the same text that NumberHistory would bind for such a student, since TextOf
    // gives "" for a null.
    const auto text = [](const QString &students) {
        return QStringLiteral("Select S.Stu_ID, A.StuName, B.Class_ID From ") + students
               + QStringLiteral(" S inner join His_Main A on A.StuNo = Coalesce(S.StuNo, '') "
                                "left join His_Year B on A.Stu_ID = B.Stu_ID Where S.Stu_ID")
               + InIDList + QStringLiteral("Order by S.Stu_ID, A.Stu_ID");
    };
    static const QString current = text(QStringLiteral("STU_Main"));
    static const QString history = text(QStringLiteral("HIS_Main"));
    // The query reads the listed students' numbers from STU_Main or HIS_Main to match the viewing
    // year. Its rows come sorted by student, then by history id.
    return session.Open(session.IsCurrentYear() ? current : history, TParams{{QStringLiteral("IDs"), idList}});
}

} // namespace

void TStuInfo::Load()
{
    // Only the first row is read. When no row is found, the values are not loaded either.
    const TDataSet rows = StudentRows(FSession, Stu_ID);
    if (rows.IsEmpty())
        return;
    ReadRow(rows.Row(0));
    const TDataSet values = ValueRows(FSession, Stu_ID);
    Values.reserve(values.RecordCount());
    // The dictionary is taken once here rather than once per row. AppendValue looks each row's
    // item up in it.
    const TItemDefs items = FSession.ItemDict.All();
    for (const QVariantList &row : values.Rows())
        AppendValue(Values, items, row);
    SortValues(Values);
}

// Builds one unloaded placeholder per listed id, then fills all of them from three set queries:
// student rows, value rows and number history. The number of queries stays the same however many
// ids are given. The result keeps the order of ids.
std::vector<TStuInfo> TStuInfo::LoadMany(TDM &session, const QVector<int> &ids)
{
    std::vector<TStuInfo> students;
    students.reserve(ids.size());
    // An ID listed twice is one student loaded into each of its places.
    QMultiHash<int, int> placesOfID;
    for (int place = 0; place < ids.size(); ++place) {
        // Every place gets a record first, so an id that has no row still takes its place, with
        // FFound left unset.
        students.push_back(TStuInfo(session, ids.at(place), TNotLoaded()));
        placesOfID.insert(ids.at(place), place);
    }
    // An empty list returns before any query is opened.
    if (ids.isEmpty())
        return students;
    const auto forStudent = [&](const QVariant &id, const auto &fill) {
        // Every place that holds this id receives the row, so an id listed twice is filled twice.
        const auto [first, last] = placesOfID.equal_range(int(id.toLongLong()));
        for (auto place = first; place != last; ++place)
            fill(students[*place]);
    };
    // Turns the ids into the text that is bound as :IDs and read by json_each.
    const QString idList = IdListText(ids);
    const TDataSet studentRows = StudentRows(session, idList);
    const TDataSet valueRows = ValueRows(session, idList);
    const TDataSet historyRows = NumberHistoryRows(session, idList);
    for (const QVariantList &row : studentRows.Rows())
        forStudent(row.at(0), [&](TStuInfo &student) {
            student.ReadRow(row);
            // An empty history list is made for found students only. A found student with no
            // matching history rows keeps that empty list, and CheckForGrading then skips its own
            // query. A student that was not found keeps no list.
            student.FNumberHistory.emplace();
        });
    const TItemDefs items = session.ItemDict.All();
    for (const QVariantList &row : valueRows.Rows())
        forStudent(row.at(0), [&](TStuInfo &student) {
            // Value rows are applied only to students whose main row was found. This matches Load,
            // which reads no values for a missing student.
            if (student.FFound)
                AppendValue(student.Values, items, row);
        });
    for (const QVariantList &row : historyRows.Rows())
        forStudent(row.at(0), [&](TStuInfo &student) {
            // A history row is appended only when the student already has a list, which LoadMany
            // creates just for found students.
            if (student.FNumberHistory)
                student.FNumberHistory->append({row.at(1), row.at(2)});
        });
    // Each student's values are sorted after all rows are in, because value rows of different
    // students arrive interleaved.
    for (TStuInfo &student : students)
        SortValues(student.Values);
    return students;
}

// Reads a row laid out by TStudentColumn. SexCode is derived from the stored sex text rather than
// read from its own column.
void TStuInfo::ReadRow(const QVariantList &row)
{
    FFound = true;
    Class_ID = IntegerOf(row.at(scClassID));
    ClassName = TextOf(row.at(scClassName));
    StuNo = TextOf(row.at(scStuNo));
    StuName = TextOf(row.at(scStuName));
    Sex = TextOf(row.at(scSex));
    SexCode = SexCodeOf(Sex).toInt();
    Birthday = DateOf(row.at(scBirthday));
    GroupNo = TextOf(row.at(scGroupNo));
    GroupName = TextOf(row.at(scGroupName));
    Nation_ID = IntegerOf(row.at(scNationID));
    Nation = TextOf(row.at(scNation));
    Address = TextOf(row.at(scAddress));
    Areacode = TextOf(row.at(scAreaCode));
    AddNum = NumberOf(row.at(scAddNum));
    TotalNum = NumberOf(row.at(scTotalNum));
    TotalText = TextOf(row.at(scTotalText));
    IDCardNo = TextOf(row.at(scIDCardNo));
    TotalCode = TextOf(row.at(scTotalCode));
}

// The stored results are read once and cached. Later calls return the cache even if the tables
// change in the meantime. A student that was not found caches an empty set without opening a
// query.
const TResultSet &TStuInfo::StoredResults() const
{
    if (FStoredResults)
        return *FStoredResults;
    FStoredResults.emplace();
    if (!FFound)
        return *FStoredResults;
    TSQLDB db(&FSession.ADOConn);
    const TDataSet rows = FSession.IsCurrentYear()
        ? db.Open(QStringLiteral("Select * From STU_ResultData where STU_ID = :StuID "), TParams{{QStringLiteral("StuID"), Stu_ID}})
        : db.Open(QStringLiteral("Select * From HIS_ResultData Where Stu_ID = :StuID and StuYear = :StuYear "),
                  TParams{{QStringLiteral("StuID"), Stu_ID}, {QStringLiteral("StuYear"), FSession.ViewYear}});
    FStoredResults->reserve(rows.RecordCount());
    for (int row = 0; row < rows.RecordCount(); ++row)
        FStoredResults->append(ResultRecOfRow(rows, row, 0));
    return *FStoredResults;
}

// Returns true as soon as any value's item maps to a result that is never scored. Otherwise it
// returns true only for a height without a weight. For example, height alone gives true, while
// height and weight give false.
bool TStuInfo::FullScoringKeepsStoredResults() const
{
    bool height = false;
    bool weight = false;
    for (const TObjectRec &value : Values) {
        if (IsNeverScored(ResultIDOfObject(value.Object_ID)))
            return true;
        height = height || value.Object_ID == icHeight;
        weight = weight || value.Object_ID == icWeight;
    }
    return height && !weight;
}

// ---------------------------------------------------------------------------------------------
// The check before scoring

bool TStuInfo::CheckForGrading(QString &errorText) const
{
    // Every problem appends its own line to errorText and clears ok. The checks go on after a
    // failure, so the caller gets the complete list.
    bool ok = true;
    auto complain = [&](const QString &line) {
        errorText += line + ErrorLineBreak;
        ok = false;
    };
    const QString student = QStringLiteral("学籍号为 ") + StuNo + QStringLiteral(" 的学生");

    // History of this number: a year already at this grade or above, or another name.
    const TNumberHistory history = FNumberHistory ? *FNumberHistory : NumberHistory(FSession, StuNo);
    for (const THistoryRow &row : history) {
        // The first history row whose grade is at or above this student's grade raises the
        // conflict. For example, a current Class_ID of 13 with a history row of 13 is a conflict.
        // The break keeps it to one message, and rows with a null grade are ignored.
        if (!row.Class_ID.isNull() && row.Class_ID.toInt() >= Class_ID) {
            complain(student + QStringLiteral("的年级编号与其历史数据中的年级存在冲突。"));
            break;
        }
    }
    // The name is compared only with the first history row, which is the lowest history id. The
    // comparison is exact, so a difference in spaces counts as another name.
    if (!history.isEmpty() && history.first().StuName.toString() != StuName)
        complain(QStringLiteral("学籍号重复。") + student + QStringLiteral("的姓名与其历史数据中的姓名不同。"));

    // The tables are chosen by sex: anything but the two stored texts cannot be scored.
    if (Sex != SexMale && Sex != SexFemale)
        complain(student + QStringLiteral("的性别不是“男”或“女”，不能评分。"));

    // Values that are no number, and the plausible ranges of the items; a bound the dictionary
    // leaves empty is no bound.
    const TItemDefs items = FSession.ItemDict.All();
    // Items the dictionary does not know are skipped. A value that is no number is reported and
    // gets no range check. Empty values are skipped.
    for (const TObjectRec &value : Values) {
        const auto it = items.constFind(value.Object_ID);
        if (it == items.constEnd())
            continue;
        const TItemDef *item = &it.value();
        if (value.NotANumber) {
            complain(student + QStringLiteral("数据中,") + item->Value + QStringLiteral("数据不是有效的数值。"));
            continue;
        }
        if (value.ObjectValue.isNull())
            continue;
        const double x = value.ObjectValue.toDouble();
        // Each bound is checked only when the dictionary sets it. For example, with Min 0, no Max
        // and a value of 300, neither below nor above is true.
        const bool below = !item->MinValue.isNull() && x < item->MinValue.toDouble();
        const bool above = !item->MaxValue.isNull() && x > item->MaxValue.toDouble();
        if (below || above)
            complain(student + QStringLiteral("数据中,") + item->Value + QStringLiteral("数据超出标准值范围。") +
                     QStringLiteral("标准值范围：") + NumberText(item->MinValue.toDouble()) + QStringLiteral(" - ") +
                     NumberText(item->MaxValue.toDouble()) + QStringLiteral(" ") + item->Unit);
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Storing a result set

namespace {

// The values of a result row in the order of the insert statements' placeholders Param0 ...
// Param8 (bound by position).
QVariantList ResultRowValues(int stuID, const TResultRec &row)
{
    // The insert statements bind these values by position, so this order must follow their column
    // lists.
    return QVariantList{stuID, row.Result_ID, row.ResultValue, row.ResultCode, row.ResultText,
                        row.ObjectValue, row.ObjectType, row.AddValue, row.AddNum};
}

void InsertCurrentResults(TSQLDB &db, int stuID, const TResultSet &result, bool updateTotals)
{
    for (const TResultRec &row : result) {
        // The placeholders are named in mixed case, but the values are bound by position, so only
        // their order counts.
        db.Exec(QStringLiteral("Insert Into STU_ResultData(STU_ID, Result_ID, ResultValue, ResultCOde, ResultText, ObjectValue, ObjectType, AddValue, AddNum) Values(:Param0,:Param1,:Param2, :param3, :param4, :Param5, :param6, :param7, :param8)"),
                ResultRowValues(stuID, row));
        // Only the total row (rcTotal) is copied onto STU_Main, as TotalNum, TotalCode, TotalText
        // and AddNum.
        if (updateTotals && row.Result_ID == rcTotal)
            db.Exec(QStringLiteral("Update STU_Main Set TotalNum=:Param0,TotalCode=:Param1,Totaltext=:Param2,AddNum=:Param3 where STU_ID = :Param4"),
                    QVariantList{row.ResultValue, row.ResultCode, row.ResultText, row.AddNum, stuID});
    }
}

} // namespace

// Must run inside a transaction. It locks the student's main row, deletes the stored results and
// inserts the new set. For the current year it writes STU_ResultData and updates STU_Main's
// totals. For a history year it writes HIS_ResultData and HIS_Year of the viewed year.
void TStuInfo::SaveGradeResult(TDM &session, int stuID, const TResultSet &result)
{
    RequireTransaction(session.ADOConn);
    TSQLDB db(&session.ADOConn);
    if (session.IsCurrentYear()) {
        session.ADOConn.LockRow(QStringLiteral("STU_Main"), QStringLiteral("STU_ID"), stuID);
        db.Exec(QStringLiteral("Delete From STU_ResultData Where STU_ID=:Param0 "), QVariantList{stuID});
        InsertCurrentResults(db, stuID, result, true);
        return;
    }

    const int year = session.ViewYear;
    session.ADOConn.LockRow(QStringLiteral("HIS_Main"), QStringLiteral("STU_ID"), stuID);
    // This delete binds its parameters by name, while the statements around it bind by position.
    db.Exec(QStringLiteral("Delete From HIS_ResultData Where STU_ID=:Param0 and StuYear = :StuYear "),
            TParams{{QStringLiteral("Param0"), stuID}, {QStringLiteral("StuYear"), year}});
    for (const TResultRec &row : result) {
        QVariantList values = ResultRowValues(stuID, row);
        // The year becomes the tenth value and fills :Param9 in the insert.
        values.append(year);
        db.Exec(QStringLiteral("Insert Into HIS_ResultData(STU_ID, Result_ID, ResultValue, ResultCOde, ResultText, ObjectValue, ObjectType, AddValue, AddNum, StuYear) Values(:Param0,:Param1,:Param2, :param3, :param4, :Param5, :param6, :param7, :param8, :Param9)"),
                values);
        // The total row's values go into HIS_Year for this student and year, not into HIS_Main.
        if (row.Result_ID == rcTotal)
            db.Exec(QStringLiteral("Update HIS_Year Set TotalNum=:Param0,TotalCode=:Param1,Totaltext=:Param2,AddNum=:Param3 where STU_ID = :Param4 and StuYear = :Param5 "),
                    QVariantList{row.ResultValue, row.ResultCode, row.ResultText, row.AddNum, stuID, year});
    }
}

// Always writes the current-year tables, whatever year is being viewed. It never touches the
// totals on STU_Main.
void TStuInfo::SaveObjectGradeResult(TDM &session, int stuID, const TResultSet &result)
{
    RequireTransaction(session.ADOConn);
    TSQLDB db(&session.ADOConn);
    session.ADOConn.LockRow(QStringLiteral("STU_Main"), QStringLiteral("STU_ID"), stuID);
    db.Exec(QStringLiteral("Delete From STU_ResultData Where STU_ID=:Param0 "), QVariantList{stuID});
    InsertCurrentResults(db, stuID, result, false);
}

// ---------------------------------------------------------------------------------------------
// Saving a student from the editor

QVariant StoredObjectValue(TDM &session, int objectID, const QVariant &value)
{
    // Takes the dictionary from the session and converts one value. A caller converting many
    // values should pass the dictionary itself, as InsertValueRows does.
    return StoredObjectValue(session.ItemDict.All(), objectID, value);
}

QVariant StoredObjectValue(const TItemDefs &items, int objectID, const QVariant &value)
{
    // A blank value is stored as null. Text is trimmed before parsing, and text that is no number
    // throws EConvertError with the text in its message. An item missing from the dictionary is
    // rounded with DataLen 0.
    if (IsBlank(value))
        return QVariant();
    bool ok = false;
    const double x = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("“%1”不是有效的数值。").arg(value.toString()));
    const auto item = items.constFind(objectID);
    return RoundByDataLen(item == items.constEnd() ? 0 : item->DataLen, x);
}

namespace {

// The values of the student row shared by insert and update: name ... identity card.
struct TStudentRow {
    QString Name, GroupNo, GroupName, Sex, StuNo, Address, Areacode, IDCardNo;
    int Class_ID = 0;
    QDate Birthday;
    int Nation_ID = 0;

    // Every text field is trimmed except Sex, and the ethnicity name is turned into its id through
    // GetNationID.
    TStudentRow(TDM &session, const TStudentFields &f)
        : Name(f.StuName.trimmed()), GroupNo(f.GroupNo.trimmed()), GroupName(f.GroupName.trimmed()), Sex(f.Sex),
          StuNo(f.StuNo.trimmed()), Address(f.Address.trimmed()), Areacode(f.Areacode.trimmed()),
          IDCardNo(f.IDCardNo.trimmed()), Class_ID(f.Class_ID), Birthday(f.Birthday),
          Nation_ID(GetNationID(session, f.Nation))
    {
    }

    // An invalid birth date is stored as a null, not as a date.
    QVariant BirthdayValue() const { return Birthday.isValid() ? QVariant(Birthday) : QVariant(); }
};

// Each entry is converted before its insert. A conversion error throws partway through the loop,
// and the rows already inserted remain in the caller's transaction.
void InsertValueRows(TDM &session, int stuID, const QVector<TValueEntry> &values)
{
    const bool current = session.IsCurrentYear();
    const TItemDefs items = session.ItemDict.All();
    for (const TValueEntry &entry : values) {
        const QVariant stored = StoredObjectValue(items, entry.Object_ID, entry.Value);
        if (current)
            session.Exec(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(:Param0,:Param1,:Param2,:Param3)"),
                    QVariantList{stuID, entry.Object_ID, stored, entry.ObjectType});
        else
            session.Exec(QStringLiteral("Insert Into HIS_ObjectData(STU_ID, StuYear, Object_ID, ObjectValue, ObjectType) Values(:Param0,:Param1,:Param2,:Param3,:Param4)"),
                    QVariantList{stuID, session.ViewYear, entry.Object_ID, stored, entry.ObjectType});
    }
}

} // namespace

// Must run inside a transaction. A student taken over from history keeps its Stu_ID; any other new
// student gets a newly allocated one. Totals start as -1 with empty text and code.
int SaveNewStudent(TDM &session, const TStudentEdit &student)
{
    RequireTransaction(session.ADOConn);
    const int id = student.FromHistory ? student.Stu_ID : AllocStudentID(session, 1);
    const TStudentRow r(session, student.Fields);
    const QDateTime now = TClock::Now();
    if (session.IsCurrentYear()) {
        session.Exec(QStringLiteral("Insert Into STU_Main (Stu_ID,STUName,Class_ID,GroupNo,GroupName,Sex,Birthday,Nation_ID,StuNO,Address, AreaCode, IDCardNo, CreateDate,TotalNum,Totaltext,TotalCode) Values(:Param0,:Param1,:Param2,:Param3,:Param4,:Param5,:Param6,:Param7,:Param8,:Param9,:Param10,:param11,:Param12,-1, '', '')"),
                QVariantList{id, r.Name, r.Class_ID, r.GroupNo, r.GroupName, r.Sex, r.BirthdayValue(), r.Nation_ID, r.StuNo,
                             r.Address, r.Areacode, r.IDCardNo, now});
    } else {
        // For a history year, HIS_Main gets a row only when the id has none yet, for example a
        // student taken over from history. The HIS_Year row of the viewed year is always inserted.
        const bool known = !session.Open(QStringLiteral("Select Stu_ID From His_Main Where Stu_ID = :StuID"),
                                      TParams{{QStringLiteral("StuID"), id}})
                                .IsEmpty();
        if (!known)
            session.Exec(QStringLiteral("Insert Into HIS_Main (Stu_ID,STUName,Sex,Birthday,Nation_ID,StuNO,Address, AreaCode, IDCardNo, CreateDate) Values(:Param0,:Param1,:Param2,:Param3,:Param4,:Param5,:Param6,:Param7,:Param8,:Param9)"),
                    QVariantList{id, r.Name, r.Sex, r.BirthdayValue(), r.Nation_ID, r.StuNo, r.Address, r.Areacode,
                                 r.IDCardNo, now});
        session.Exec(QStringLiteral("Insert Into HIS_Year (Stu_ID,StuYear,Class_ID,GroupNo,GroupName,TotalNum,Totaltext,TotalCode) Values(:Param0,:Param1,:Param2,:Param3,:Param4,-1, '', '')"),
                QVariantList{id, session.ViewYear, r.Class_ID, r.GroupNo, r.GroupName});
    }
    // The value rows go to STU_ObjectData or HIS_ObjectData, following the viewing year. The new
    // id is returned.
    InsertValueRows(session, id, student.Values);
    return id;
}

// Must run inside a transaction. It overwrites the student row, resets the totals to -1 with empty
// text and code, and deletes both values and results before inserting the values again. The
// student therefore has no results until it is scored again.
int SaveExistingStudent(TDM &session, const TStudentEdit &student)
{
    RequireTransaction(session.ADOConn);
    const int id = student.Stu_ID;
    const TStudentRow r(session, student.Fields);
    if (session.IsCurrentYear()) {
        session.Exec(QStringLiteral("Update STU_Main Set STUName=:Param1,Class_ID=:param2,GroupNo=:Param3,GroupName=:param4,Sex=:Param5,Birthday=:Param6,Nation_ID=:param7,StuNO=:Param8,Address=:param9, AreaCode=:param10, IDCardNo=:Param11, TotalNum=-1,Totaltext='',TotalCode='' Where STU_ID = :Param0"),
                QVariantList{id, r.Name, r.Class_ID, r.GroupNo, r.GroupName, r.Sex, r.BirthdayValue(), r.Nation_ID, r.StuNo,
                             r.Address, r.Areacode, r.IDCardNo});
        session.Exec(QStringLiteral("Delete From STU_ObjectData where STU_ID = :Param0"), QVariantList{id});
        session.Exec(QStringLiteral("Delete From STU_ResultData where STU_ID = :Param0"), QVariantList{id});
    } else {
        // For a history year, the identity fields go to HIS_Main, and grade, class and totals go
        // to HIS_Year of the viewed year only.
        const int year = session.ViewYear;
        session.Exec(QStringLiteral("Update HIS_Main Set STUName=:Param1,Sex=:Param2,Birthday=:Param3,Nation_ID=:param4,StuNO=:Param5,Address=:param6, AreaCode=:param7, IDCardNo=:param8 Where STU_ID = :Param0"),
                QVariantList{id, r.Name, r.Sex, r.BirthdayValue(), r.Nation_ID, r.StuNo, r.Address, r.Areacode, r.IDCardNo});
        session.Exec(QStringLiteral("Update HIS_Year Set Class_ID=:param2,GroupNo=:Param3,GroupName=:param4,TotalNum=-1,Totaltext='',TotalCode='' Where STU_ID = :Param0 and StuYear = :Param1 "),
                QVariantList{id, year, r.Class_ID, r.GroupNo, r.GroupName});
        session.Exec(QStringLiteral("Delete From HIS_ObjectData where STU_ID = :Param0 and StuYear = :Param1 "), QVariantList{id, year});
        session.Exec(QStringLiteral("Delete From HIS_ResultData where STU_ID = :Param0 and StuYear = :Param1 "), QVariantList{id, year});
    }
    InsertValueRows(session, id, student.Values);
    return id;
}
