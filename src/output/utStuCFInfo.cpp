// Exercise prescriptions (运动处方).
#include "utStuCFInfo.h"

#include "core/utDM.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utStandard.h"
#include "utStuPrintClass.h"

#include <QHash>

// The four lists are built once, on first call. An area outside 1 to 4 gets the empty list, so
// SectionOf finds no result for it and leaves the section at its defaults.
const QVector<int> &CFAreaResults(int area)
{
    static const QVector<int> areas[4] = {{rcBMI},
                                          {icRun1000, icRun800, icShuttleRun},
                                          {icSitAndReach, icSitUps, icPullUps},
                                          {icRun50, icRopeSkipping, icStandingJump}};
    static const QVector<int> none;
    return area >= 1 && area <= 4 ? areas[area - 1] : none;
}

int CFStageOf(int gradeCode)
{
    // Grade codes outside these four ranges give stage 0. Choose then matches only rows whose
    // CFLevel is 0.
    if (gradeCode >= 11 && gradeCode <= 16)
        return 1;
    if (gradeCode >= 21 && gradeCode <= 23)
        return 2;
    if (gradeCode >= 31 && gradeCode <= 33)
        return 3;
    if (gradeCode >= 41 && gradeCode <= 44)
        return 4;
    return 0;
}

int CFKindOf(int area, int resultID)
{
    // Area 3 is the only area split into two kinds. A result ID of 0 counts as kind 1 there too.
    if (area != cfFlexStrength || resultID == 0)
        return 1;
    return resultID == icSitAndReach || resultID == icSitUps ? 1 : 2;
}

bool CFEnduranceNotTested(int gradeCode)
{
    // Choose and FillPage both test these grades, so changing the range changes the stored text
    // and the printed page together.
    return gradeCode >= 11 && gradeCode <= 14;
}

QString PrepareCFText(const QString &text)
{
    // Works on a copy and returns it; the stored text is left unchanged.
    QString out = text;
    out.replace(QStringLiteral("，"), QStringLiteral(", "));
    out.replace(QStringLiteral(","), QStringLiteral(", "));
    // PageLayout compares only the first line of the text, up to the first '\n' made here, with
    // the praise text.
    out.replace(QLatin1Char('|'), QLatin1Char('\n'));
    return out;
}

TCFDefineTable TCFDefineTable::Load(TDM &session)
{
    // Rows are read in ID order because Choose returns the first match. A lower ID wins when two
    // rows fit the same student.
    const TDataSet rows = TSQLDB(&session.ADOConn).Open(QStringLiteral("Select * from Sys_CFDefine Order by ID"));
    QVector<TCFDefineRow> out;
    out.reserve(rows.RecordCount());
    for (int r = 0; r < rows.RecordCount(); ++r) {
        TCFDefineRow row;
        row.ID = rows.Value(r, QStringLiteral("ID"));
        row.CFType = rows.Value(r, QStringLiteral("CFType")).toInt();
        row.CFKind = rows.Value(r, QStringLiteral("CFKind")).toInt();
        row.ResultCode = rows.Value(r, QStringLiteral("ResultCode")).toString();
        row.CFLevel = rows.Value(r, QStringLiteral("CFLevel")).toInt();
        row.ClassList = rows.Value(r, QStringLiteral("ClassList")).toString();
        row.Sex = rows.Value(r, QStringLiteral("Sex")).toInt();
        row.CFText = rows.Value(r, QStringLiteral("CFText")).toString();
        out.append(row);
    }
    return TCFDefineTable(out);
}

QString TCFDefineTable::Choose(int area, int kind, const QString &resultCode, int gradeCode, int sexCode) const
{
    // A missing level is tested before the praise. So an empty code gives an empty text, never the
    // praise.
    if (resultCode.isEmpty())
        return QString();
    if (resultCode == QStringLiteral("01"))
        return CFPraiseText;
    // Stage and grade text are worked out once for the whole scan. For example, grade code 21
    // gives stage 2 and the text "21", which must appear somewhere in a row's ClassList. Sex 9 on
    // a row matches both sex codes.
    const int stage = CFStageOf(gradeCode);
    const QString grade = QString::number(gradeCode);
    for (const TCFDefineRow &row : FRows) {
        if (row.CFType == area && row.CFKind == kind && row.ResultCode.compare(resultCode, Qt::CaseInsensitive) == 0 &&
            row.CFLevel == stage && (row.Sex == sexCode || row.Sex == 9) && row.ClassList.contains(grade)) {
            // "无" only replaces the text of a matching row. For grades 11 to 14 with no matching
            // area-2 row, the result stays empty.
            return area == cfEndurance && CFEnduranceNotTested(gradeCode) ? CFNoneText : row.CFText;
        }
    }
    return QString();
}

namespace {

struct TValueRow {
    int Object_ID = 0;
    QVariant Value;
    QString Name;
    int DataLen = 0;
    QString Unit;
};

QString ScoreText(const QVariant &v)
{
    // -1 is the marker for "not scored", as stored in TotalNum, so it prints as blank like a null.
    if (IsBlank(v) || v.toDouble() == -1)
        return QString();
    return CardNumberText(v.toDouble());
}

// Rounded to the item's decimals, "0.##", then the unit; runs as minutes and seconds.
QString PrintedValue(const TValueRow &row)
{
    if (IsBlank(row.Value))
        return QString();
    const double x = row.Value.toDouble();
    // Run items are shown as minutes and seconds from the raw value, with no rounding and no unit
    // appended.
    if (IsMinuteSecondItem(row.Object_ID))
        return SecondsToMinSec(x);
    // The value is rounded first to the item's own decimals and then to at most two. An item with
    // more decimals than two is therefore still shown with two at most.
    return NumberText(RoundByDataLen(2, RoundByDataLen(row.DataLen, x))) + row.Unit;
}

QString StoredValue(const TValueRow &row, bool withUnit)
{
    if (IsBlank(row.Value))
        return QString();
    // No rounding, unlike PrintedValue: the export keeps the stored number.
    return NumberText(row.Value.toDouble()) + (withUnit ? row.Unit : QString());
}

// The section of an area: of the area's results the student has, the one with the weakest
// level (scored ones first); its value row, and its text.
TCFSection SectionOf(const TStuCFInfo &info, int area, const QHash<int, TResultRec> &results,
                     const QHash<int, TValueRow> &values, const TCFDefineTable &texts)
{
    // An area with none of its results returns this default section, with Result_ID 0 and every
    // text empty.
    TCFSection section;
    const TResultRec *chosen = nullptr;
    for (const int id : CFAreaResults(area)) {
        const auto it = results.constFind(id);
        if (it == results.constEnd())
            continue;
        // Level codes compare as text, so "04" beats "01" and the weakest level wins. A scored
        // result replaces an unscored one, but an unscored one never replaces a scored one. With
        // strict ">", the first of equal results in CFAreaResults order stays chosen.
        if (!chosen || (chosen->ResultCode.isEmpty() && !it->ResultCode.isEmpty()) ||
            (!it->ResultCode.isEmpty() && it->ResultCode > chosen->ResultCode))
            chosen = &*it;
    }
    if (!chosen)
        return section;
    section.Result_ID = chosen->Result_ID;
    // -1 is the marker set in Load for a blank ResultValue.
    section.Score = chosen->ResultValue == -1 ? QString() : CardNumberText(chosen->ResultValue);
    section.Level = chosen->ResultText;
    section.ResultCode = chosen->ResultCode;
    // Area 1 takes its value row from the student's height and weight instead, so its item fields
    // stay empty.
    if (area != cfHeightWeight) {
        // A result with no value row gets a default TValueRow, whose blank Value gives empty value
        // texts.
        const TValueRow value = values.value(ObjectIDOfResult(chosen->Result_ID));
        section.ItemName = value.Name;
        section.ValueText = PrintedValue(value);
        section.StoredValue = StoredValue(value, true);
    }
    // The student's Class_ID is passed as the grade code for stage and ClassList matching.
    section.Text = texts.Choose(area, CFKindOf(area, chosen->Result_ID), chosen->ResultCode, info.Class_ID, info.SexCode);
    return section;
}

} // namespace

QVector<TStuCFInfo> TStuCFInfo::Load(TDM &session, const QVector<int> &stuIDs)
{
    if (stuIDs.isEmpty())
        return {};
    TSQLDB db(&session.ADOConn);
    const bool current = session.IsCurrentYear();
    // The year parameter is built even for the current year, because the current-year student
    // query still selects it as StuYear.
    const TParams withYear{{QStringLiteral("IDs"), IdListText(stuIDs)}, {QStringLiteral("StuYear"), session.ViewYear}};
    // The current year's values and results carry no year.
    const TParams params = current ? TParams{withYear.first()} : withYear;
    // Every query restricts rows with this same clause, so one bound ID list serves all three.
    const QString inList = QStringLiteral(" A.Stu_ID in (Select value From json_each(:IDs)) ");
    const TDataSet students =
        current ? db.Open(QStringLiteral("Select A.*, :StuYear as StuYear From Stu_MainView A Where") + inList, withYear)
                : db.Open(QStringLiteral("Select A.* from His_MainView A Where") + inList + QStringLiteral(" AND A.StuYear = :StuYear "),
                          withYear);
    const TDataSet values =
        db.Open((current ? QStringLiteral("Select A.Stu_ID, A.Object_ID, A.ObjectValue, B.Value, B.DataLen, B.Unit "
                                          "From Stu_ObjectData A, Code03Dict B Where A.Object_ID = B.Code and")
                         : QStringLiteral("Select A.Stu_ID, A.Object_ID, A.ObjectValue, B.Value, B.DataLen, B.Unit "
                                          "from His_ObjectData A, Code03Dict B where A.Object_ID = B.Code and A.StuYear = :StuYear and")) +
                    inList,
                params);
    const TDataSet results = db.Open(
        (current ? QStringLiteral("Select A.* From Stu_ResultData A Where")
                 : QStringLiteral("Select A.* from His_ResultData A where A.StuYear = :StuYear and")) + inList,
        params);
    const TCFDefineTable texts = TCFDefineTable::Load(session);

    QHash<int, QHash<int, TValueRow>> valuesOf;
    // Columns are read by position, in the order of the value query's select list (Stu_ID,
    // Object_ID, ObjectValue, Value, DataLen, Unit). Reordering that list breaks this loop.
    for (int r = 0; r < values.RecordCount(); ++r) {
        TValueRow row;
        row.Object_ID = values.Value(r, 1).toInt();
        row.Value = values.Value(r, 2);
        row.Name = values.Value(r, 3).toString();
        row.DataLen = values.Value(r, 4).toInt();
        row.Unit = values.Value(r, 5).toString();
        // Values are grouped per student and then per item. A second row for the same student and
        // item replaces the first.
        valuesOf[values.Value(r, 0).toInt()].insert(row.Object_ID, row);
    }
    QHash<int, QHash<int, TResultRec>> resultsOf;
    for (int r = 0; r < results.RecordCount(); ++r) {
        TResultRec rec;
        rec.Result_ID = results.Value(r, QStringLiteral("Result_ID")).toInt();
        const QVariant score = results.Value(r, QStringLiteral("ResultValue"));
        // Blank scores become -1 so SectionOf can leave the section's Score empty.
        rec.ResultValue = IsBlank(score) ? -1 : score.toDouble();
        // Trimmed so that padded codes still compare equal to "01" and order correctly in
        // SectionOf and Choose.
        rec.ResultCode = results.Value(r, QStringLiteral("ResultCode")).toString().trimmed();
        rec.ResultText = results.Value(r, QStringLiteral("ResultText")).toString();
        resultsOf[results.Value(r, QStringLiteral("Stu_ID")).toInt()].insert(rec.Result_ID, rec);
    }

    QHash<int, TStuCFInfo> byID;
    for (int r = 0; r < students.RecordCount(); ++r) {
        const auto field = [&students, r](const char *name) { return students.Value(r, QString::fromLatin1(name)); };
        TStuCFInfo info;
        info.Stu_ID = field("Stu_ID").toInt();
        info.Class_ID = field("Class_ID").toInt();
        info.StuName = field("StuName").toString();
        info.Sex = field("Sex").toString();
        // Any sex text other than SexMale counts as code 2.
        info.SexCode = info.Sex == SexMale ? 1 : 2;
        const QVariant birthday = field("Birthday");
        // A birthday read back as text is cut to its date part before parsing. Other types are
        // converted directly.
        info.Birthday = birthday.typeId() == QMetaType::QString ? QDate::fromString(birthday.toString().left(10), Qt::ISODate)
                                                                : birthday.toDate();
        info.ClassName = field("ClassName").toString();
        info.GroupNo = field("GroupNo").toString();
        info.GroupName = field("GroupName").toString();
        info.TotalNum = ScoreText(field("TotalNum"));
        info.TotalText = field("TotalText").toString();
        const QHash<int, TValueRow> studentValues = valuesOf.value(info.Stu_ID);
        info.Height = PrintedValue(studentValues.value(icHeight));
        info.Heft = PrintedValue(studentValues.value(icWeight));
        info.StoredHeight = StoredValue(studentValues.value(icHeight), false);
        info.StoredHeft = StoredValue(studentValues.value(icWeight), false);
        const QHash<int, TResultRec> studentResults = resultsOf.value(info.Stu_ID);
        // The sections are built in area order from the student's own results and values. A
        // student with neither still gets four default sections.
        for (int area = cfHeightWeight; area <= cfSpeedAgility; ++area)
            info.Sections[area - 1] = SectionOf(info, area, studentResults, studentValues, texts);
        byID.insert(info.Stu_ID, info);
    }
    QVector<TStuCFInfo> out;
    // The caller's order is restored, and IDs with no row in the viewed year are dropped. An ID
    // listed twice gives two entries.
    for (const int id : stuIDs)
        if (byID.contains(id))
            out.append(byID.value(id));
    return out;
}
