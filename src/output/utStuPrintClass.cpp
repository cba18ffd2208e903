// What one column of a registration card shows.
#include "utStuPrintClass.h"

#include "core/utDM.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utStandard.h"
#include "utPrintParams.h"

#include <cmath>

namespace {
QVariant DateOf(const QVariant &v)
{
    // A null value gives an invalid QVariant, whose toDate() is a null date.
    if (v.isNull())
        return QVariant();
    const QString text = v.toString();
    // Only the first ten characters are parsed. For example, "2010-05-03 00:00:00" gives 3 May
    // 2010.
    return QDate::fromString(text.left(10), Qt::ISODate);
}
} // namespace

TStuPrintInfo::TStuPrintInfo(TDM &session, int stuID, int gradeCode) : Stu_ID(stuID), GradeCode(gradeCode)
{
    // The constructor queries the database immediately, so the object is filled or left at its
    // defaults as soon as it is built.
    Load(session);
}

void TStuPrintInfo::Load(TDM &session)
{
    TSQLDB db(&session.ADOConn);
    const QString curYear = QString::number(session.CurYear);

    // On a pre-printed form only the column of the grade the student is in during the viewed
    // year is filled.
    if (PrintParamValue(session, QStringLiteral("PrintType")) == QStringLiteral("1")) {
        const TDataSet grade = session.IsCurrentYear()
            ? db.Open(QStringLiteral("Select Stu_ID, Class_ID From Stu_Main Where Stu_ID = :Stu_ID "),
                      TParams{{QStringLiteral("Stu_ID"), Stu_ID}})
            : db.Open(QStringLiteral("Select Stu_ID, Class_ID From HIS_Year Where Stu_ID = :Stu_ID and StuYear = :StuYear "),
                      TParams{{QStringLiteral("Stu_ID"), Stu_ID}, {QStringLiteral("StuYear"), session.ViewYear}});
        // Leaving here keeps every field at its default and Results empty, so the column prints
        // blank.
        if (grade.IsEmpty() || grade.AsInteger(QStringLiteral("Class_ID")) != GradeCode)
            return;
    }

    // Each half of the union gets its own name for the student and the grade.
    const TParams ids{{QStringLiteral("STUID1"), Stu_ID}, {QStringLiteral("ClassID1"), GradeCode},
                      {QStringLiteral("STUID2"), Stu_ID}, {QStringLiteral("ClassID2"), GradeCode}};
    // The latest year of the grade: a repeated grade shows its last year.
    const TDataSet years = db.Open(QStringLiteral("Select ") + curYear +
                                       QStringLiteral(" as StuYear From Stu_Main Where STU_ID = :STUID1 and Class_ID = :ClassID1 "
                                                      " Union Select StuYear From HIS_Year Where STU_ID = :STUID2 and Class_ID = :ClassID2 "),
                                   ids);
    // This keeps the highest year found. When the student was never in the grade, no rows come
    // back and maxYear stays 0.
    int maxYear = 0;
    for (int row = 0; row < years.RecordCount(); ++row)
        maxYear = qMax(maxYear, years.Value(row, 0).toInt());
    TParams params = ids;
    params.append({QStringLiteral("MaxYear"), maxYear});

    const TDataSet base = db.Open(
        QStringLiteral("Select * from ( Select A.Class_ID, A.StuName, A.Sex, A.GroupNo, A.GroupName, A.StuNo, A.Birthday, "
                       "A.Nation_ID, B.Nation, ") + curYear +
            QStringLiteral(" as StuYear from STU_Main A, Sys_Nation B "
                           "Where A.Nation_ID=B.Nation_ID AND A.STU_ID = :STUID1 AND A.Class_ID = :ClassID1 "
                           " Union Select C.Class_ID, A.StuName, A.Sex, C.GroupNo, C.GroupName, A.StuNo, A.Birthday, A.Nation_ID, "
                           "B.Nation, C.StuYear from HIS_Main A, HIS_Year C, Sys_Nation B "
                           "Where A.Stu_ID = C.Stu_ID AND A.Nation_ID=B.Nation_ID AND A.STU_ID = :STUID2 AND C.Class_ID = :ClassID2 "
                           ") R Where StuYear = :MaxYear "),
        params);
    // With no row for that year, the name and base fields keep their defaults.
    if (!base.IsEmpty()) {
        FoundGradeCode = base.AsInteger(QStringLiteral("Class_ID"));
        StuName = base.AsString(QStringLiteral("STUNAME"));
        Nation_ID = base.AsInteger(QStringLiteral("Nation_ID"));
        Nation = base.AsString(QStringLiteral("Nation"));
        StuNo = base.AsString(QStringLiteral("STUNO"));
        GroupNo = base.AsString(QStringLiteral("GroupNo"));
        GroupName = base.AsString(QStringLiteral("GroupName"));
        Sex = base.AsString(QStringLiteral("Sex"));
        SexCode = Sex == SexMale ? 1 : 2;
        // Birthday is parsed from its text form through DateOf, whatever type the driver returns.
        Birthday = DateOf(base.FieldByName(QStringLiteral("Birthday"))).toDate();
    }

    // Only a scored year has results; the total (99) comes after the item rows.
    const TDataSet results = db.Open(
        QStringLiteral("Select * From ( Select A.Stu_ID, A.Result_ID, A.ResultValue, A.ResultText, A.ResultCode, A.ObjectValue, "
                       "A.ObjectType, A.AddValue, A.AddNum, ") + curYear +
            QStringLiteral(" as StuYear from STU_ResultData A, STU_Main B where A.Stu_ID = B.Stu_ID and A.STU_ID = :STUID1 "
                           "and B.Class_ID = :ClassID1  and B.TotalNum > -1 "
                           " Union Select A.Stu_ID, A.Result_ID, A.ResultValue, A.ResultText, A.ResultCode, A.ObjectValue, "
                           "A.ObjectType, A.AddValue, A.AddNum, A.StuYear from HIS_ResultData A, HIS_Year B "
                           "where A.Stu_ID = B.Stu_ID and A.StuYear = B.StuYear and A.STU_ID = :STUID2 and B.Class_ID = :ClassID2 "
                           " and B.TotalNum > -1 ) R Where StuYear = :MaxYear Order by Result_ID "),
        params);
    // Rows arrive in Result_ID order and are appended in that order.
    for (int row = 0; row < results.RecordCount(); ++row)
        Results.append(ResultRecOfRow(results, row, -1));
}

QPair<QString, QString> GraduationResult(TDM &session, int stuID)
{
    // The graduation result is computed only when the PrintOver parameter is "1"; otherwise an
    // empty pair is returned.
    if (PrintParamValue(session, QStringLiteral("PrintOver")) != QStringLiteral("1"))
        return {};
    TSQLDB db(&session.ADOConn);
    const TParams student{{QStringLiteral("StuID"), stuID}};
    int finalYear = 0;
    double finalTotal = 0;
    if (session.IsCurrentYear()) {
        const TDataSet row = db.Open(QStringLiteral("Select A.Class_ID, B.ResultValue,") + QString::number(session.CurYear) +
                                         QStringLiteral(" as OverYear From Stu_Main A, Stu_ResultData B "
                                                        "Where A.Stu_ID = B.Stu_ID and B.Result_ID = 99 and A.Stu_ID = :StuID "),
                                     student);
        if (row.IsEmpty())
            return {};
        finalYear = row.AsInteger(QStringLiteral("OverYear"));
        finalTotal = row.AsFloat(QStringLiteral("ResultValue"));
    } else {
        // Outside the current year, the total of the student's latest history year is taken, not
        // the viewed year.
        const TDataSet row = db.Open(QStringLiteral("Select B.StuYear, B.ResultValue From HIS_ResultData B "
                                                    "Where B.Stu_ID = :StuID and B.Result_ID = 99 and B.StuYear = "
                                                    "(Select Max(StuYear) From HIS_Year Where Stu_ID = :StuID) "),
                                     student);
        if (row.IsEmpty())
            return {};
        finalYear = row.AsInteger(QStringLiteral("StuYear"));
        finalTotal = row.AsFloat(QStringLiteral("ResultValue"));
    }
    // Every total before the final year counts, whichever grade it was in.
    const TDataSet earlier = db.Open(QStringLiteral("Select ResultValue From HIS_ResultData Where Stu_ID = :StuID "
                                                    "and Result_ID = 99 and StuYear < :StuYear"),
                                     TParams{{QStringLiteral("StuID"), stuID}, {QStringLiteral("StuYear"), finalYear}});
    double score = finalTotal;
    if (!earlier.IsEmpty()) {
        double sum = 0;
        for (int row = 0; row < earlier.RecordCount(); ++row)
            sum += earlier.Value(row, 0).toDouble();
        const double mean = std::trunc(sum / earlier.RecordCount());
        // The score is half the final total plus half the truncated mean of earlier totals. For
        // example, final 80 and earlier 70 and 75 give mean trunc(72.5) = 72, so the score is 76.
        // With no earlier years, the final total stands alone.
        score = finalTotal * 0.5 + mean * 0.5;
    }
    const double shown = RoundByKind(1, score);
    // The shown score keeps one decimal, while the level uses the truncated score.
    return {NumberText(shown), LevelTextOfScore(std::trunc(score))};
}

QString LevelTextOfScore(double score)
{
    // A whole level: 89.9 points are still 良好.
    return LevelTextOf(std::trunc(score));
}

double RoundByKind(int kind, double x)
{
    // Kind 0 truncates, kinds 1 and 2 round to that many decimals, and any other kind returns x
    // unchanged.
    switch (kind) {
    case 0:
        return std::trunc(x);
    case 1:
        return RoundByDataLen(1, x);
    case 2:
        return RoundByDataLen(2, x);
    default:
        return x;
    }
}

QString CardNumberText(double x)
{
    return NumberText(RoundByDataLen(1, x));
}

QString CardValueText(int itemCode, const QVariant &value)
{
    if (IsBlank(value))
        return QString();
    const double x = value.toDouble();
    if (IsMinuteSecondItem(itemCode)) {
        // Minutes are the truncated whole part and seconds are rounded and padded to two digits.
        // For example, 245 gives 4'05".
        const qint64 minutes = static_cast<qint64>(std::trunc(x / 60));
        const double seconds = x - double(minutes) * 60;
        return QStringLiteral("%1'%2\"").arg(minutes).arg(qRound64(seconds), 2, 10, QLatin1Char('0'));
    }
    // Other items show one decimal at most.
    return CardNumberText(x);
}
