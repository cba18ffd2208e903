// Test environment records (Obj_Envir).
#include "utObjEnvirClass.h"

#include "core/utClock.h"
#include "core/utDM.h"
#include "core/utTransaction.h"

#include <QSet>
#include <QUuid>

namespace {
// EnvirID is bound by name, so an ID holding quotes needs no escaping.
const QString SelectByID = QStringLiteral("Select * from Obj_Envir Where EnvirID = :EnvirID ");
} // namespace

// ---- TObjEnvir -----------------------------------------------------------------------------

TObjEnvir::TObjEnvir(TDM &session, const QString &id) : EnvirID(id)
{
    // Found tells whether the row exists. When it does not, every field except EnvirID keeps its
    // default.
    Load(session);
}

bool TObjEnvir::Load(TDM &session)
{
    const TDataSet rows = session.Open(SelectByID, TParams{{QStringLiteral("EnvirID"), EnvirID}});
    // When no row matches, the fields are left as they were and only Found changes.
    Found = !rows.IsEmpty();
    if (Found)
        CopyCurrentRow(rows);
    return Found;
}

// Reads the row at the data set's current position. Load uses the first row, and
// TObjEnvirList::Load calls this while it walks the rows.
void TObjEnvir::CopyCurrentRow(const TDataSet &rows)
{
    EnvirID = rows.AsString(QStringLiteral("EnvirID"));
    Class_ID = rows.AsInteger(QStringLiteral("Class_ID"));
    GroupNo = rows.AsString(QStringLiteral("GroupNo"));
    GroupName = rows.AsString(QStringLiteral("GroupName"));
    Object_ID = rows.AsInteger(QStringLiteral("Object_ID"));
    ObjectName = rows.AsString(QStringLiteral("ObjectName"));
    TestTeacher = rows.AsString(QStringLiteral("TestTeacher"));
    TestDate = rows.FieldByName(QStringLiteral("TestDate")).toDateTime();
    TestAddress = rows.AsString(QStringLiteral("TestAddress"));
    TestMachine = rows.AsString(QStringLiteral("TestMachine"));
    TestKind = rows.AsInteger(QStringLiteral("TestKind"));
    StuYear = rows.AsInteger(QStringLiteral("StuYear"));
}

TParams TObjEnvir::Params() const
{
    // An invalid TestDate is bound as an empty QVariant instead of an invalid date, so an unset
    // date reaches the statement as no value.
    return {{QStringLiteral("EnvirID"), EnvirID},
            {QStringLiteral("Class_ID"), Class_ID},
            {QStringLiteral("GroupNo"), GroupNo},
            {QStringLiteral("GroupName"), GroupName},
            {QStringLiteral("Object_ID"), Object_ID},
            {QStringLiteral("ObjectName"), ObjectName},
            {QStringLiteral("TestTeacher"), TestTeacher},
            {QStringLiteral("TestDate"), TestDate.isValid() ? QVariant(TestDate) : QVariant()},
            {QStringLiteral("TestAddress"), TestAddress},
            {QStringLiteral("TestMachine"), TestMachine},
            {QStringLiteral("TestKind"), TestKind},
            {QStringLiteral("StuYear"), StuYear}};
}

void TObjEnvir::Insert(TDM &session) const
{
    session.Exec(QStringLiteral("Insert Into Obj_Envir(EnvirID, Class_ID, GroupNo, GroupName, Object_ID, ObjectName, TestTeacher, TestDate, TestAddress, TestMachine, TestKind, StuYear) "
                           "Values(:EnvirID, :Class_ID, :GroupNo, :GroupName, :Object_ID, :ObjectName, :TestTeacher, :TestDate, :TestAddress, :TestMachine, :TestKind, :StuYear)"),
            Params());
}

void TObjEnvir::UpdateByID(TDM &session) const
{
    session.Exec(QStringLiteral("Update Obj_Envir Set Class_ID = :Class_ID, GroupNo = :GroupNo, GroupName = :GroupName, Object_ID = :Object_ID, "
                           "ObjectName = :ObjectName, TestTeacher = :TestTeacher, TestDate = :TestDate, TestAddress = :TestAddress, "
                           "TestMachine = :TestMachine, TestKind = :TestKind, StuYear = :StuYear Where EnvirID = :EnvirID"),
            Params());
}

void TObjEnvir::UpdateByKey(TDM &session) const
{
    // The statement has no ID placeholder; every other value is bound by name.
    TParams params = Params();
    params.removeIf([](const QPair<QString, QVariant> &param) { return param.first == QStringLiteral("EnvirID"); });
    // The record is found by Class_ID, GroupNo, ObjectName and StuYear. These four appear only in
    // the Where clause, so this call never changes them, and every row that matches is updated.
    session.Exec(QStringLiteral("Update Obj_Envir Set GroupName = :GroupName, Object_ID = :Object_ID, TestTeacher = :TestTeacher, TestDate = :TestDate, "
                           "TestAddress = :TestAddress, TestMachine = :TestMachine, TestKind = :TestKind "
                           "Where Class_ID = :Class_ID and GroupNo = :GroupNo and ObjectName = :ObjectName and StuYear = :StuYear "),
            params);
}

void TObjEnvir::Delete(TDM &session) const
{
    // Only the ID is bound. A row that does not exist leaves the table unchanged.
    session.Exec(QStringLiteral("Delete From Obj_Envir Where EnvirID = :EnvirID"), TParams{{QStringLiteral("EnvirID"), EnvirID}});
}

QString NewEnvirID()
{
    const QUuid id = QUuid::createUuid();
    // A null UUID gives the literal "null". Otherwise the result is the 32 hex digits, without
    // braces or hyphens, in upper case.
    if (id.isNull())
        return QStringLiteral("null");
    return QString::fromLatin1(id.toByteArray(QUuid::Id128)).toUpper();
}

// ---- TObjEnvirList -------------------------------------------------------------------------

bool TObjEnvirList::Load(TDM &session)
{
    // "EnvirID = EnvirID" is a clause that always holds, so Filter can begin with " and ". Rows
    // are appended to Items, which this method does not empty first.
    TDataSet rows = session.Open(QStringLiteral("Select * from Obj_Envir Where EnvirID = EnvirID ") + Filter
                                  + QStringLiteral(" Order by Class_ID, GroupNo, ObjectName "),
                              FilterParams);
    // With no rows, Items is left as it was and false is returned.
    if (rows.IsEmpty())
        return false;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        auto envir = std::make_unique<TObjEnvir>();
        envir->CopyCurrentRow(rows);
        // Set by hand because CopyCurrentRow fills only the columns.
        envir->Found = true;
        Items.push_back(std::move(envir));
    }
    return true;
}

QVector<const TObjEnvir *> TObjEnvirList::Envirs() const
{
    QVector<const TObjEnvir *> result;
    // The pointers view items that the list still owns. They stay valid only while Items keeps
    // those entries.
    result.reserve(static_cast<int>(Items.size()));
    for (const auto &item : Items)
        result.append(static_cast<const TObjEnvir *>(item.get()));
    return result;
}

void TObjEnvirList::SetYearFilter(int year)
{
    // The year is written into the SQL text. The parameters are cleared so that an :EnvirID left
    // by SetRecordFilter is not passed to a statement that has no such placeholder.
    Filter = QStringLiteral(" and StuYear = ") + QString::number(year);
    FilterParams.clear();
}

void TObjEnvirList::SetRecordFilter(int year, const QString &id)
{
    Filter = QStringLiteral(" and StuYear = ") + QString::number(year) + QStringLiteral(" and EnvirID = :EnvirID ");
    // Both filters replace Filter as a whole, so only the filter set last applies.
    FilterParams = {{QStringLiteral("EnvirID"), id}};
}

// ---- Completeness --------------------------------------------------------------------------

QString MissingEnvirLines(TDM &session)
{
    // Both queries below use the session's current year and never the records' own years.
    const int year = session.CurYear;
    // By grade, class and item, the same on every engine.
    const TDataSet needed = session.Open(
        QStringLiteral("Select Obj.*, G.GroupNo, G.GroupName, D.Value as GradeName From (SELECT A.Class_ID, B.Value as ObjectName From Obj_Info A, Code03Dict B "
                       "where A.Object_ID = B.Code group by A.Class_ID, B.Value ) obj, Sys_GroupDefine G Left Join Code01Dict D On D.Code = G.Class_ID "
                       "where obj.Class_ID = G.Class_ID and G.StuYear = :StuYear Order by obj.Class_ID, G.GroupNo, obj.ObjectName "),
        TParams{{QStringLiteral("StuYear"), year}});
    // Each missing item adds one line ending in a bare CR, and the result is empty when nothing is
    // missing. A BMI row with neither height nor weight recorded adds two lines.
    QString lines;
    for (int row = 0; row < needed.RecordCount(); ++row) {
        const int grade = needed.Value(row, QStringLiteral("Class_ID")).toInt();
        const QString groupNo = needed.Value(row, QStringLiteral("GroupNo")).toString();
        const QString itemName = needed.Value(row, QStringLiteral("ObjectName")).toString();
        // The body mass index is computed from height and weight, which are recorded instead.
        const QStringList names = itemName == QStringLiteral("体重指数(BMI)")
                                      ? QStringList{QStringLiteral("身高"), QStringLiteral("体重")}
                                      : QStringList{itemName};
        for (const QString &name : names) {
            // Runs one query for each name of each needed row, so the cost grows with grades times
            // classes times items.
            const TDataSet found = session.Open(
                QStringLiteral("Select EnvirID From Obj_Envir Where StuYear = :StuYear and Class_ID = :Class_ID and GroupNo = :GroupNo and ObjectName = :ObjectName "),
                TParams{{QStringLiteral("StuYear"), year}, {QStringLiteral("Class_ID"), grade},
                        {QStringLiteral("GroupNo"), groupNo}, {QStringLiteral("ObjectName"), name}});
            // Named as the teacher knows them: the grade's and the class's names.
            if (found.IsEmpty())
                lines += QStringLiteral("缺少环境测试信息：年级:") + needed.Value(row, QStringLiteral("GradeName")).toString()
                         + QStringLiteral(" 班级:") + needed.Value(row, QStringLiteral("GroupName")).toString()
                         + QStringLiteral(" 项目名称:") + name + QLatin1Char('\r');
        }
    }
    return lines;
}

// ---- Edit window rules ---------------------------------------------------------------------

QVector<QPair<int, QString>> EnvirGrades(TDM &session)
{
    // Returns (code, name) pairs in code order, for the grade choice.
    const TDataSet rows = session.Open(QStringLiteral("Select B.* From Code01Dict B Order by Code "));
    QVector<QPair<int, QString>> grades;
    for (int row = 0; row < rows.RecordCount(); ++row)
        grades.append({rows.Value(row, QStringLiteral("Code")).toInt(), rows.Value(row, QStringLiteral("Value")).toString()});
    return grades;
}

namespace {
// The item codes recorded for a grade: the items its students are tested in.
QSet<int> EnvirItemCodes(int grade)
{
    // These five codes hold for every grade. Grade 11 gets {1,2,4,5,7,18}, grade 15 gets
    // {1,2,4,5,7,18,12,9} and grade 21 gets {1,2,4,5,7,12,6,10,11,14}.
    QSet<int> codes{1, 2, 4, 5, 7};
    if (grade >= 11 && grade <= 16)
        codes.insert(18);
    if (grade != 11 && grade != 12)
        codes.insert(12);
    if (grade == 15 || grade == 16)
        codes.insert(9);
    if ((grade >= 21 && grade <= 23) || (grade >= 31 && grade <= 33) || (grade >= 41 && grade <= 44))
        codes.unite({6, 10, 11, 14});
    return codes;
}
} // namespace

QStringList EnvirItemNames(TDM &session, int gradeCode)
{
    const QSet<int> codes = EnvirItemCodes(gradeCode);
    // Names keep the dictionary's ObjectType order. A code with no dictionary row is simply left
    // out.
    const TDataSet rows = session.Open(QStringLiteral("Select * From Code03Dict order by ObjectType "));
    QStringList names;
    for (int row = 0; row < rows.RecordCount(); ++row)
        if (codes.contains(rows.Value(row, QStringLiteral("Code")).toInt()))
            names.append(rows.Value(row, QStringLiteral("Value")).toString());
    return names;
}

QStringList EnvirClassNames(TDM &session, int gradeCode, int year)
{
    const TDataSet rows = session.Open(QStringLiteral("Select A.* from Sys_GroupDefine A where A.Class_ID = :Class_ID and A.StuYear = :StuYear "),
                                    TParams{{QStringLiteral("Class_ID"), gradeCode}, {QStringLiteral("StuYear"), year}});
    QStringList names;
    for (int row = 0; row < rows.RecordCount(); ++row)
        names.append(rows.Value(row, QStringLiteral("GroupName")).toString().trimmed());
    return names;
}

QString EnvirClassNo(TDM &session, int gradeCode, const QString &className, int year)
{
    const TDataSet rows = session.Open(QStringLiteral("Select GroupNo From Sys_GroupDefine Where Class_ID = :Class_ID and GroupName = :GroupName and StuYear = :StuYear "),
                                    TParams{{QStringLiteral("Class_ID"), gradeCode}, {QStringLiteral("GroupName"), className},
                                            {QStringLiteral("StuYear"), year}});
    // Empty when no class of that name exists in the grade and year. When several match, the first
    // row's number is used.
    return rows.IsEmpty() ? QString() : rows.AsString(QStringLiteral("GroupNo"));
}

// The checks run in this order and stop at the first failure, returning the field to focus and its
// message. A default TEnvirCheck means every check passed.
TEnvirCheck CheckEnvirRecord(TDM &session, const TObjEnvir &record, bool isNew)
{
    if (record.Class_ID == 0)
        return {TEnvirField::Grade, QStringLiteral("年级必须填写！")};
    if (record.GroupName.isEmpty())
        return {TEnvirField::GroupName, QStringLiteral("班级名必须填写！")};
    if (record.ObjectName.isEmpty())
        return {TEnvirField::ObjectName, QStringLiteral("项目名称必须填写！")};
    if (record.TestTeacher.trimmed().isEmpty())
        return {TEnvirField::TestTeacher, QStringLiteral("测试老师必须填写！")};
    const QDate today = TClock::Today();
    const QDate day = record.TestDate.date();
    // An invalid date has year 0, so a missing test date fails here.
    if (day.year() != today.year())
        return {TEnvirField::TestDate, QStringLiteral("测试时间必须属于当前年！")};
    // Reached only in the current year, so the date must fall between 1 January and today.
    if (day > today)
        return {TEnvirField::TestDate, QStringLiteral("测试时间不能超过当前日期！")};
    if (record.TestAddress.trimmed().isEmpty())
        return {TEnvirField::TestAddress, QStringLiteral("测试地址必须填写！")};
    if (isNew) {
        // The duplicate check runs only for new records. It uses the session's current year, not
        // record.StuYear, and matches grade, class number and item together.
        TDataSet existing = session.Open(QStringLiteral("Select * from Obj_Envir where StuYear = ") + QString::number(session.CurYear));
        if (existing.Locate(QStringLiteral("Class_ID;GroupNo;ObjectName"), {record.Class_ID, record.GroupNo, record.ObjectName}))
            return {TEnvirField::ObjectName, QStringLiteral("已经存在相同的年级、班号和项目名称的测试环境信息，不能重复！")};
    }
    return {};
}

void SaveEnvirRecord(TDM &session, TObjEnvir &record, bool isNew)
{
    // The time is dropped to midnight, so records of the same day compare equal.
    record.TestDate = QDateTime(record.TestDate.date(), QTime(0, 0));
    // Any kind other than by hand, including zero or unknown values, is stored as by instrument.
    record.TestKind = record.TestKind == EnvirKindByHand ? EnvirKindByHand : EnvirKindByInstrument;
    // StuYear is always overwritten with the session's year, whatever the record held.
    record.StuYear = session.CurYear;
    TTransaction transaction(session.ADOConn);
    if (isNew)
        record.Insert(session);
    else
        record.UpdateByID(session);
    // Commit is reached only when the Insert or Update did not throw.
    transaction.Commit();
}
