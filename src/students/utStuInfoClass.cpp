#include "utStuInfoClass.h"

#include "core/utClock.h"
#include "core/utDM.h"
#include "core/utItemDict.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"

namespace {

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

double NumberOf(const TDataSet &rows, const QString &name)
{
    return rows.FieldByName(name).isNull() ? 0 : rows.AsFloat(name);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Loading

TStuInfo::TStuInfo(int stuID) : Stu_ID(stuID)
{
    Load();
}

void TStuInfo::Load()
{
    const bool current = DM->IsCurrentYear();
    TDataSet row;
    if (current) {
        row = OpenQuery(QStringLiteral("Select a.*,b.Value,c.Nation from STU_Main a, code01Dict b, Sys_nation c where a.Class_ID = b.Code and a.Nation_ID=c.nation_ID and a.STU_ID = :STUID "),
                        TParams{{QStringLiteral("STUID"), Stu_ID}});
    } else {
        row = OpenQuery(QStringLiteral("Select a.*,y.Class_ID,y.StuYear, y.GroupName,y.GroupNo,y.AddNum,y.TotalNum,y.TotalText,y.TotalCode,b.Value,c.Nation from HIS_Main a, HIS_Year y, code01Dict b, Sys_nation c where a.Stu_ID = y.Stu_ID and y.Class_ID = b.Code and a.Nation_ID=c.nation_ID and a.STU_ID = :STUID and y.StuYear = :StuYear "),
                        TParams{{QStringLiteral("STUID"), Stu_ID}, {QStringLiteral("StuYear"), DM->ViewYear}});
    }
    if (!row.IsEmpty()) {
        Class_ID = row.AsInteger(QStringLiteral("Class_ID"));
        ClassName = row.AsString(QStringLiteral("Value"));
        StuNo = row.AsString(QStringLiteral("STUNO"));
        StuName = row.AsString(QStringLiteral("STUNAME"));
        Sex = row.AsString(QStringLiteral("Sex"));
        SexCode = SexCodeOf(Sex).toInt();
        Birthday = DateOf(row.FieldByName(QStringLiteral("Birthday")));
        GroupNo = row.AsString(QStringLiteral("GroupNo"));
        GroupName = row.AsString(QStringLiteral("GroupName"));
        Nation_ID = row.AsInteger(QStringLiteral("Nation_ID"));
        Nation = row.AsString(QStringLiteral("Nation"));
        Address = row.AsString(QStringLiteral("Address"));
        Areacode = row.AsString(QStringLiteral("Areacode"));
        AddNum = NumberOf(row, QStringLiteral("AddNum"));
        TotalNum = NumberOf(row, QStringLiteral("TotalNum"));
        TotalText = row.AsString(QStringLiteral("TotalText"));
        IDCardNo = row.AsString(QStringLiteral("IDCardNo"));
        TotalCode = row.AsString(QStringLiteral("TotalCode"));
    }

    TDataSet values;
    if (current) {
        values = OpenQuery(QStringLiteral("Select A.*, B.Value, B.Field, B.DataLen From STU_ObjectData A, Code03Dict B where A.Object_ID = B.Code and A.STU_ID = :StuID ") +
                               QStringLiteral(" Order by A.ObjectType "),
                           TParams{{QStringLiteral("StuID"), Stu_ID}});
    } else {
        values = OpenQuery(QStringLiteral("Select A.*, B.Value, B.Field, B.DataLen From HIS_ObjectData A, Code03Dict B where A.Object_ID = B.Code and A.STU_ID = :StuID and A.StuYear = :StuYear ") +
                               QStringLiteral(" Order by A.ObjectType "),
                           TParams{{QStringLiteral("StuID"), Stu_ID}, {QStringLiteral("StuYear"), DM->ViewYear}});
    }
    for (values.First(); !values.Eof(); values.Next()) {
        TObjectRec rec;
        rec.Object_ID = values.AsInteger(QStringLiteral("Object_ID"));
        const QVariant value = values.FieldByName(QStringLiteral("ObjectValue"));
        if (!IsBlank(value))
            rec.ObjectValue = RoundByDataLen(values.AsInteger(QStringLiteral("DataLen")),
                                             values.AsFloat(QStringLiteral("ObjectValue")));
        rec.ObjectType = values.AsInteger(QStringLiteral("ObjectType"));
        rec.Field = values.AsString(QStringLiteral("Field"));
        Values.append(rec);
    }
}

// ---------------------------------------------------------------------------------------------
// The check before scoring

bool TStuInfo::CheckForGrading(QString &errorText) const
{
    bool ok = true;
    auto complain = [&](const QString &line) {
        errorText += line + ErrorLineBreak;
        ok = false;
    };

    // A history year of this number already at this grade or above.
    const TDataSet years = OpenQuery(QStringLiteral("Select A.Stu_ID, B.Class_ID From His_Main A, His_Year B Where A.Stu_ID = B.Stu_ID and A.StuNo = :StuNO"),
                                     TParams{{QStringLiteral("StuNO"), StuNo}});
    for (int row = 0; row < years.RecordCount(); ++row)
        if (years.Value(row, QStringLiteral("Class_ID")).toInt() >= Class_ID) {
            complain(QStringLiteral("学籍号为 ") + StuNo + QStringLiteral(" 的学生的年级编号与其历史数据中的年级存在冲突。"));
            break;
        }

    // The history student of this number carries another name.
    const TDataSet names = OpenQuery(QStringLiteral("Select A.Stu_ID, A.StuName From His_Main A Where A.StuNo = :StuNO"),
                                     TParams{{QStringLiteral("StuNO"), StuNo}});
    if (!names.IsEmpty() && names.Value(0, QStringLiteral("StuName")).toString() != StuName)
        complain(QStringLiteral("学籍号重复。学籍号为 ") + StuNo + QStringLiteral(" 的学生的姓名与其历史数据中的姓名不同。"));

    // Plausible ranges of the items; a bound the dictionary leaves empty is no bound.
    for (const TObjectRec &value : Values) {
        if (value.ObjectValue.isNull())
            continue;
        const TItemDef *item = FindItemDef(value.Object_ID);
        if (!item)
            continue;
        const double x = value.ObjectValue.toDouble();
        const bool below = !item->MinValue.isNull() && x < item->MinValue.toDouble();
        const bool above = !item->MaxValue.isNull() && x > item->MaxValue.toDouble();
        if (below || above)
            complain(QStringLiteral("学籍号为 ") + StuNo + QStringLiteral(" 的学生数据中,") + item->Value +
                     QStringLiteral("数据超出标准值范围。") + QStringLiteral("标准值范围：") +
                     NumberText(item->MinValue.toDouble()) + QStringLiteral(" - ") + NumberText(item->MaxValue.toDouble()) +
                     QStringLiteral(" ") + item->Unit);
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Storing a result set

namespace {

QVariantList ResultRowParams(int stuID, const QVariantList &row)
{
    QVariantList params{stuID};
    for (int column = rcResultID; column <= rcAddNum; ++column)
        params.append(row.value(column));
    return params;
}

void InsertCurrentResults(int stuID, const TResultMatrix &result, bool updateTotals)
{
    for (const QVariantList &row : result) {
        ExecSQL(QStringLiteral("Insert Into STU_ResultData(STU_ID, Result_ID, ResultValue, ResultCOde, ResultText, ObjectValue, ObjectType, AddValue, AddNum) Values(:Param0,:Param1,:Param2, :param3, :param4, :Param5, :param6, :param7, :param8)"),
                ResultRowParams(stuID, row));
        if (updateTotals && row.value(rcResultID).toInt() == 99)
            ExecSQL(QStringLiteral("Update STU_Main Set TotalNum=:param1,TotalCode=:param2,Totaltext=:param3,AddNum=:param4 where STU_ID = :Param0"),
                    QVariantList{stuID, row.value(rcResultValue), row.value(rcResultCode), row.value(rcResultText),
                                 row.value(rcAddNum)});
    }
}

} // namespace

void TStuInfo::SaveGradeResult(int stuID, const std::optional<TResultMatrix> &result)
{
    if (DM->IsCurrentYear()) {
        ExecSQL(QStringLiteral("Delete From STU_ResultData Where STU_ID=:Param0 "), QVariantList{stuID});
        if (result)
            InsertCurrentResults(stuID, *result, true);
        return;
    }

    const int year = DM->ViewYear;
    ExecSQL(QStringLiteral("Delete From HIS_ResultData Where STU_ID=:Param0 and StuYear = :StuYear "),
            TParams{{QStringLiteral("Param0"), stuID}, {QStringLiteral("StuYear"), year}});
    if (!result)
        return;
    for (const QVariantList &row : *result) {
        TParams params = TSQLDB::PositionalParams(ResultRowParams(stuID, row));
        params.append({QStringLiteral("StuYear"), year});
        ExecSQL(QStringLiteral("Insert Into HIS_ResultData(STU_ID, Result_ID, ResultValue, ResultCOde, ResultText, StuYear, ObjectValue, ObjectType, AddValue, AddNum) Values(:Param0,:Param1,:Param2, :param3, :param4, :StuYear, :Param5, :param6, :param7, :param8)"),
                params);
        if (row.value(rcResultID).toInt() == 99) {
            TParams totals = TSQLDB::PositionalParams(QVariantList{stuID, row.value(rcResultValue), row.value(rcResultCode),
                                                                   row.value(rcResultText), row.value(rcAddNum)});
            totals.append({QStringLiteral("StuYear"), year});
            ExecSQL(QStringLiteral("Update HIS_Year Set TotalNum=:param1,TotalCode=:param2,Totaltext=:param3,AddNum=:param4 where STU_ID = :Param0 and StuYear = :StuYear "),
                    totals);
        }
    }
}

void TStuInfo::SaveObjectGradeResult(int stuID, const std::optional<TResultMatrix> &result)
{
    ExecSQL(QStringLiteral("Delete From STU_ResultData Where STU_ID=:Param0 "), QVariantList{stuID});
    if (result)
        InsertCurrentResults(stuID, *result, false);
}

// ---------------------------------------------------------------------------------------------
// Saving a student from the editor

QVariant StoredObjectValue(int objectID, const QVariant &value)
{
    if (IsBlank(value))
        return QVariant();
    bool ok = false;
    const double x = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("“%1”不是有效的数值。").arg(value.toString()));
    return RoundForItem(objectID, x);
}

namespace {

// The values of the student row shared by insert and update: name ... identity card.
struct TStudentRow {
    QString Name, GroupNo, GroupName, Sex, StuNo, Address, Areacode, IDCardNo;
    int Class_ID = 0;
    QDate Birthday;
    int Nation_ID = 0;

    explicit TStudentRow(const TStudentFields &f)
        : Name(f.StuName.trimmed()), GroupNo(f.GroupNo.trimmed()), GroupName(f.GroupName.trimmed()), Sex(f.Sex),
          StuNo(f.StuNo.trimmed()), Address(f.Address.trimmed()), Areacode(f.Areacode.trimmed()),
          IDCardNo(f.IDCardNo.trimmed()), Class_ID(f.Class_ID), Birthday(f.Birthday),
          Nation_ID(GetNationID(f.Nation))
    {
    }

    QVariant BirthdayValue() const { return Birthday.isValid() ? QVariant(Birthday) : QVariant(); }
};

void InsertValueRows(int stuID, const QVector<TValueEntry> &values)
{
    const bool current = DM->IsCurrentYear();
    for (const TValueEntry &entry : values) {
        const QVariant stored = StoredObjectValue(entry.Object_ID, entry.Value);
        if (current)
            ExecSQL(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(:Param0,:Param1,:Param2,:Param3)"),
                    QVariantList{stuID, entry.Object_ID, stored, entry.ObjectType});
        else
            ExecSQL(QStringLiteral("Insert Into HIS_ObjectData(STU_ID, StuYear, Object_ID, ObjectValue, ObjectType) Values(:Param0,:Param1,:Param2,:Param3,:Param4)"),
                    QVariantList{stuID, DM->ViewYear, entry.Object_ID, stored, entry.ObjectType});
    }
}

} // namespace

int SaveNewStudent(const TStudentEdit &student)
{
    const int id = student.FromHistory ? student.Stu_ID : AllocStudentID(1);
    const TStudentRow r(student.Fields);
    const QDateTime now = TClock::Now();
    if (DM->IsCurrentYear()) {
        ExecSQL(QStringLiteral("Insert Into STU_Main (Stu_ID,STUName,Class_ID,GroupNo,GroupName,Sex,Birthday,Nation_ID,StuNO,Address, AreaCode, IDCardNo, CreateDate,TotalNum,Totaltext,TotalCode) Values(:Param0,:Param1,:Param2,:Param3,:Param4,:Param5,:Param6,:Param7,:Param8,:Param9,:Param10,:param11,:Param12,-1, '', '')"),
                QVariantList{id, r.Name, r.Class_ID, r.GroupNo, r.GroupName, r.Sex, r.BirthdayValue(), r.Nation_ID, r.StuNo,
                             r.Address, r.Areacode, r.IDCardNo, now});
    } else {
        const bool known = !OpenQuery(QStringLiteral("Select Stu_ID From His_Main Where Stu_ID = :StuID"),
                                      TParams{{QStringLiteral("StuID"), id}})
                                .IsEmpty();
        if (!known)
            ExecSQL(QStringLiteral("Insert Into HIS_Main (Stu_ID,STUName,Sex,Birthday,Nation_ID,StuNO,Address, AreaCode, IDCardNo, CreateDate) Values(:Param0,:Param1,:Param2,:Param3,:Param4,:Param5,:Param6,:Param7,:Param8,:Param9)"),
                    QVariantList{id, r.Name, r.Sex, r.BirthdayValue(), r.Nation_ID, r.StuNo, r.Address, r.Areacode,
                                 r.IDCardNo, now});
        ExecSQL(QStringLiteral("Insert Into HIS_Year (Stu_ID,StuYear,Class_ID,GroupNo,GroupName,TotalNum,Totaltext,TotalCode) Values(:Param0,:Param1,:Param2,:Param3,:Param4,-1, '', '')"),
                QVariantList{id, DM->ViewYear, r.Class_ID, r.GroupNo, r.GroupName});
    }
    InsertValueRows(id, student.Values);
    return id;
}

int SaveExistingStudent(const TStudentEdit &student)
{
    const int id = student.Stu_ID;
    const TStudentRow r(student.Fields);
    if (DM->IsCurrentYear()) {
        ExecSQL(QStringLiteral("Update STU_Main Set STUName=:Param1,Class_ID=:param2,GroupNo=:Param3,GroupName=:param4,Sex=:Param5,Birthday=:Param6,Nation_ID=:param7,StuNO=:Param8,Address=:param9, AreaCode=:param10, IDCardNo=:Param11, TotalNum=-1,Totaltext='',TotalCode='' Where STU_ID = :Param0"),
                QVariantList{id, r.Name, r.Class_ID, r.GroupNo, r.GroupName, r.Sex, r.BirthdayValue(), r.Nation_ID, r.StuNo,
                             r.Address, r.Areacode, r.IDCardNo});
        ExecSQL(QStringLiteral("Delete From STU_ObjectData where STU_ID = :Param0"), QVariantList{id});
        ExecSQL(QStringLiteral("Delete From STU_ResultData where STU_ID = :Param0"), QVariantList{id});
    } else {
        const int year = DM->ViewYear;
        ExecSQL(QStringLiteral("Update HIS_Main Set STUName=:Param1,Sex=:Param2,Birthday=:Param3,Nation_ID=:param4,StuNO=:Param5,Address=:param6, AreaCode=:param7, IDCardNo=:param8 Where STU_ID = :Param0"),
                QVariantList{id, r.Name, r.Sex, r.BirthdayValue(), r.Nation_ID, r.StuNo, r.Address, r.Areacode, r.IDCardNo});
        ExecSQL(QStringLiteral("Update HIS_Year Set Class_ID=:param2,GroupNo=:Param3,GroupName=:param4,TotalNum=-1,Totaltext='',TotalCode='' Where STU_ID = :Param0 and StuYear = :Param1 "),
                QVariantList{id, year, r.Class_ID, r.GroupNo, r.GroupName});
        ExecSQL(QStringLiteral("Delete From HIS_ObjectData where STU_ID = :Param0 and StuYear = :Param1 "), QVariantList{id, year});
        ExecSQL(QStringLiteral("Delete From HIS_ResultData where STU_ID = :Param0 and StuYear = :Param1 "), QVariantList{id, year});
    }
    InsertValueRows(id, student.Values);
    return id;
}
