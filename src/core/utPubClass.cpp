#include "utPubClass.h"

#include "utDM.h"
#include "utSQLDB.h"
#include "utUserDialogs.h"

#include <QDateTime>

bool TStuPub::IsScored(int stuID)
{
    TDataSet rows;
    if (DM->ViewYear == DM->CurYear) {
        rows = OpenQuery(QStringLiteral("Select STU_ID,TotalNum From Stu_Main Where Stu_ID = :Stu_ID "),
                         TParams{{QStringLiteral("Stu_ID"), stuID}});
    } else {
        rows = OpenQuery(QStringLiteral("Select B.STU_ID,B.TotalNum,A.StuNo From HIS_Main A, HIS_Year B "
                                        "Where A.Stu_ID = B.Stu_ID and A.Stu_ID = :Stu_ID and B.StuYear = :StuYear "),
                         TParams{{QStringLiteral("Stu_ID"), stuID}, {QStringLiteral("StuYear"), DM->ViewYear}});
    }
    if (rows.IsEmpty())
        return true;
    const QVariant total = rows.FieldByName(QStringLiteral("TotalNum"));
    return total.isNull() || total.toDouble() != -1;
}

int TStuPub::YearInGrade(int stuID, int grade)
{
    const TDataSet rows = OpenQuery(
        QStringLiteral("Select ") + QString::number(DM->CurYear) + QStringLiteral(" as StuYear from Stu_Main Where Stu_ID = :Param0 and Class_ID = :Param1 ")
            + QStringLiteral(" Union ")
            + QStringLiteral("Select StuYear From HIS_Year Where Stu_ID = :Param2 and Class_ID = :Param3 "),
        QVariantList{stuID, grade, stuID, grade});
    // The statement has no Order by; the first row is taken as the earliest year, so that a
    // student who repeated the grade gets the same answer whatever order the engine returns.
    int year = -1;
    for (int row = 0; row < rows.RecordCount(); ++row) {
        const QVariant value = rows.Value(row, 0);
        if (value.isNull())
            continue;
        if (year == -1 || value.toInt() < year)
            year = value.toInt();
    }
    return year;
}

bool TStuPub::InHistoryByID(int stuID)
{
    return !OpenQuery(QStringLiteral("Select Stu_ID From His_Main Where Stu_ID = :StuID"),
                      TParams{{QStringLiteral("StuID"), stuID}})
                .IsEmpty();
}

bool TStuPub::InHistoryByNo(const QString &stuNo)
{
    return !OpenQuery(QStringLiteral("Select Stu_ID From His_Main Where StuNO = :StuNO"),
                      TParams{{QStringLiteral("StuNO"), stuNo}})
                .IsEmpty();
}

QString TStuPub::HistoryRecordSQL(int curYear)
{
    return QStringLiteral("Select A.Stu_ID, A.StuName, A.StuNo, A.Sex, A.Birthday, B.StuYear, C.Value, B.Class_ID,B.Groupname,B.GroupNo, A.AddRess, A.AreaCode,D.Nation "
                          "From HIS_Main A, HIS_Year B, Code01Dict C, Sys_Nation D "
                          "where A.Stu_ID = B.Stu_ID and B.Class_ID = C.Code and A.Nation_ID = D.Nation_ID   "
                          "and A.StuNo = :StuNo1   and B.StuYear <= :StuYear  "
                          "Union Select A.Stu_ID, A.StuName, A.StuNo, A.Sex, A.Birthday, ")
           + QString::number(curYear)
           + QStringLiteral(", C.Value, A.Class_ID,A.Groupname,A.GroupNo, A.AddRess, A.AreaCode,D.Nation ")
           + QStringLiteral("From Stu_Main A, Code01Dict C, Sys_Nation D ")
           + QStringLiteral("where A.Class_ID = C.Code and A.Nation_ID = D.Nation_ID ")
           + QStringLiteral("  and A.StuNo = :StuNo2 ") + QStringLiteral("Order by B.StuYear ");
}

std::optional<QVariantList> TStuPub::ChooseHistoryRecord(const QString &stuNo)
{
    // Student numbers are text ('0901...' keeps its zeros), bound as QString.
    const TDataSet rows = OpenQuery(HistoryRecordSQL(DM->CurYear),
                                    TParams{{QStringLiteral("StuNo1"), stuNo},
                                            {QStringLiteral("StuYear"), DM->ViewYear - 1},
                                            {QStringLiteral("StuNo2"), stuNo}});
    if (rows.IsEmpty()) {
        MsgHint(QStringLiteral("历史年度与当前年度中均无与该学籍号关联的数据。"));
        return std::nullopt;
    }
    const int chosen = UserDialogs().ChooseRecord(rows);
    if (chosen < 0 || chosen >= rows.RecordCount())
        return std::nullopt;

    const auto value = [&](const char *field) { return rows.Value(chosen, QString::fromLatin1(field)); };
    const QVariant birthday = value("Birthday");
    QVariant birthDate;
    if (birthday.typeId() == QMetaType::QDateTime)
        birthDate = birthday.toDateTime().date();
    else if (birthday.typeId() == QMetaType::QDate)
        birthDate = birthday;
    else if (!birthday.isNull())
        birthDate = QDate::fromString(birthday.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    return QVariantList{value("Stu_ID"),    value("StuName"),  value("StuNo"), value("Class_ID"),
                        value("Nation"),    value("Groupname"), value("GroupNo"), value("Sex"),
                        birthDate,          value("AddRess"),  value("AreaCode"), value("Nation")};
}
