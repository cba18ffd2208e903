#include "utStuGrade.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utStandard.h"
#include "core/utTableCache.h"
#include "utObjInfoClass.h"

#include <QRegularExpression>

#include <cmath>
#include <utility>

namespace {

double Round1(double x)
{
    return RoundByDataLen(1, x);
}

double Round2(double x)
{
    return RoundByDataLen(2, x);
}

// A number read from a column: null and blank text give 0.
double NumberOf(const QVariant &v)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().toDouble();
    return v.toDouble();
}

// ---- Caches of the standard's tables ------------------------------------------------------------
// The scoring tables, the height-weight table and the bonus table are read once per change.

// One row of a scoring table with a threshold. Thresholds are compared rounded to two decimals
// and kept so.
struct TGradeRow {
    double GradeNum = 0;
    QString GradeText;
    double Threshold = 0;
};

// A height-weight band with its bounds rounded to one decimal.
struct THeftRow {
    double MinValue = 0;
    double MaxValue = 0;
    double GradeNum = 0;
    QString GradeText;
};

struct TAddRow {
    double AddValue = 0;
    double AddNum = 0;
};

TTableCache<QVector<TGradeRow>> &GradeTableCache()
{
    static TTableCache<QVector<TGradeRow>> cache;
    return cache;
}

TTableCache<QVector<THeftRow>> &HeftCache()
{
    static TTableCache<QVector<THeftRow>> cache;
    return cache;
}

TTableCache<QVector<TAddRow>> &AddNumCache()
{
    static TTableCache<QVector<TAddRow>> cache;
    return cache;
}

// A threshold cell as a number; nothing for an empty cell. Minute-second texts become seconds.
std::optional<double> ThresholdOf(const QVariant &cell, bool minuteSecond, const QString &table)
{
    if (cell.isNull())
        return std::nullopt;
    QString text;
    if (cell.typeId() == QMetaType::QString) {
        text = cell.toString().trimmed();
        if (text.isEmpty())
            return std::nullopt;
    } else {
        if (!minuteSecond)
            return cell.toDouble();
        text = NumberText(cell.toDouble());
    }
    if (minuteSecond)
        text = MinuteSecondToSeconds(text, true);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("评分表 %1 中的“%2”不是有效的数值").arg(table, cell.toString()));
    return value;
}

QVector<TGradeRow> ReadGradeTable(const QString &table, const QString &field, bool minuteSecond)
{
    const TDataSet rows = OpenQuery(QStringLiteral("Select GradeNum, GradeText, ") + field + QStringLiteral(" From ")
                                    + table + QStringLiteral(" Order by GradeNum "));
    QVector<TGradeRow> result;
    result.reserve(rows.RecordCount());
    for (int r = 0; r < rows.RecordCount(); ++r) {
        const std::optional<double> threshold = ThresholdOf(rows.Value(r, 2), minuteSecond, table);
        if (!threshold)
            continue;
        TGradeRow row;
        row.GradeNum = NumberOf(rows.Value(r, 0));
        row.GradeText = rows.Value(r, 1).toString();
        row.Threshold = Round2(*threshold);
        result.append(row);
    }
    return result;
}

QVector<THeftRow> ReadHeftRows(int classType, const QString &sexCode)
{
    const TDataSet rows = OpenQuery(QStringLiteral("Select * From Sys_HeftGrade where ClassType = :ClassID and Sex = :Sex "),
                                    TParams{{QStringLiteral("ClassID"), classType}, {QStringLiteral("Sex"), sexCode}});
    QVector<THeftRow> result;
    result.reserve(rows.RecordCount());
    for (int r = 0; r < rows.RecordCount(); ++r) {
        THeftRow row;
        row.MinValue = Round1(NumberOf(rows.Value(r, QStringLiteral("MinValue"))));
        row.MaxValue = Round1(NumberOf(rows.Value(r, QStringLiteral("MaxValue"))));
        row.GradeNum = NumberOf(rows.Value(r, QStringLiteral("GradeNum")));
        row.GradeText = rows.Value(r, QStringLiteral("GradeText")).toString();
        result.append(row);
    }
    return result;
}

QVector<TAddRow> ReadAddRows(int objectID, int groupCode, int sex)
{
    const TDataSet rows = OpenQuery(
        QStringLiteral("Select * from Sys_AddNum Where Object_ID = :Object_ID and Class_ID = :Class_ID and Sex = :Sex Order by AddValue "),
        TParams{{QStringLiteral("Object_ID"), objectID}, {QStringLiteral("Class_ID"), groupCode}, {QStringLiteral("Sex"), sex}});
    QVector<TAddRow> result;
    result.reserve(rows.RecordCount());
    for (int r = 0; r < rows.RecordCount(); ++r)
        result.append({NumberOf(rows.Value(r, QStringLiteral("AddValue"))), NumberOf(rows.Value(r, QStringLiteral("AddNum")))});
    return result;
}

QString HeftLevelText(const QString &code)
{
    if (code == QStringLiteral("01"))
        return QStringLiteral("正常");
    if (code == QStringLiteral("02"))
        return QStringLiteral("低体重");
    if (code == QStringLiteral("03"))
        return QStringLiteral("超重");
    return QStringLiteral("肥胖");
}

// The threshold column comes from the item dictionary and is written into the statement, so it
// must be a plain column name.
void CheckColumnName(const QString &field)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!name.match(field).hasMatch())
        throw EDatabaseError(QStringLiteral("项目的评分列名“%1”无效").arg(field));
}

} // namespace

// ---- Loading --------------------------------------------------------------------------------

TStuGrade::TStuGrade(int stuID) : Stu_ID(stuID)
{
    LoadStudent();
    LoadObjects();
    TResultRec total;
    total.Result_ID = rcTotal;
    Results.append(total);
    LoadResults();
}

void TStuGrade::LoadStudent()
{
    const TDataSet rows = DM->IsCurrentYear()
        ? OpenQuery(QStringLiteral("Select * From STU_Main where STU_ID = :StuID "), TParams{{QStringLiteral("StuID"), Stu_ID}})
        : OpenQuery(QStringLiteral("Select A.*, B.Class_ID From HIS_Main A, His_Year B Where A.Stu_ID = B.Stu_ID and A.Stu_ID = :StuID and B.StuYear = :StuYear "),
                    TParams{{QStringLiteral("StuID"), Stu_ID}, {QStringLiteral("StuYear"), DM->ViewYear}});
    if (!rows.IsEmpty()) {
        Class_ID = rows.AsInteger(QStringLiteral("Class_ID"));
        Sex = rows.AsString(QStringLiteral("Sex"));
    }
    GroupCode = GroupCodeOf(Class_ID);
    SexCode = SexCodeOf(Sex);
}

void TStuGrade::LoadObjects()
{
    const TDataSet rows = DM->IsCurrentYear()
        ? OpenQuery(QStringLiteral("Select A.*, B.Value, B.Field, B.DataLen From STU_ObjectData A, Code03Dict B where A.Object_ID = B.Code and A.STU_ID = :StuID ")
                        + QStringLiteral(" Order by A.ObjectType "),
                    TParams{{QStringLiteral("StuID"), Stu_ID}})
        : OpenQuery(QStringLiteral("Select A.*, B.Value, B.Field, B.DataLen From HIS_ObjectData A, Code03Dict B where A.Object_ID = B.Code and A.STU_ID = :StuID and A.StuYear = :StuYear ")
                        + QStringLiteral(" Order by A.ObjectType "),
                    TParams{{QStringLiteral("StuID"), Stu_ID}, {QStringLiteral("StuYear"), DM->ViewYear}});
    const int idColumn = rows.FieldIndex(QStringLiteral("Object_ID"));
    const int valueColumn = rows.FieldIndex(QStringLiteral("ObjectValue"));
    const int typeColumn = rows.FieldIndex(QStringLiteral("ObjectType"));
    const int fieldColumn = rows.FieldIndex(QStringLiteral("Field"));
    const int lenColumn = rows.FieldIndex(QStringLiteral("DataLen"));
    for (int r = 0; r < rows.RecordCount(); ++r) {
        const QVariant stored = rows.Value(r, valueColumn);
        TObjectRec object;
        object.Object_ID = static_cast<int>(NumberOf(rows.Value(r, idColumn)));
        object.ObjectType = static_cast<int>(NumberOf(rows.Value(r, typeColumn)));
        object.Field = rows.Value(r, fieldColumn).toString();
        if (!IsBlank(stored))
            object.ObjectValue = RoundByDataLen(static_cast<int>(NumberOf(rows.Value(r, lenColumn))), NumberOf(stored));
        Objects.append(object);

        if (object.Object_ID == 2)
            continue;
        TResultRec result;
        result.Result_ID = ResultIDOfObject(object.Object_ID);
        result.ObjectValue = IsBlank(stored) ? 0.0 : NumberOf(stored);
        result.ObjectType = object.ObjectType;
        Results.append(result);
    }
}

void TStuGrade::LoadResults()
{
    const TDataSet rows = DM->IsCurrentYear()
        ? OpenQuery(QStringLiteral("Select * From STU_ResultData where STU_ID = :StuID "), TParams{{QStringLiteral("StuID"), Stu_ID}})
        : OpenQuery(QStringLiteral("Select A.* From HIS_ResultData A Where A.Stu_ID = :StuID and A.StuYear = :StuYear "),
                    TParams{{QStringLiteral("StuID"), Stu_ID}, {QStringLiteral("StuYear"), DM->ViewYear}});
    for (int r = 0; r < rows.RecordCount(); ++r) {
        const int resultID = static_cast<int>(NumberOf(rows.Value(r, QStringLiteral("Result_ID"))));
        for (TResultRec &result : Results) {
            if (result.Result_ID != resultID)
                continue;
            result.ResultValue = NumberOf(rows.Value(r, QStringLiteral("ResultValue")));
            result.ResultCode = rows.Value(r, QStringLiteral("ResultCode")).toString();
            result.ResultText = rows.Value(r, QStringLiteral("ResultText")).toString();
            result.ObjectValue = NumberOf(rows.Value(r, QStringLiteral("ObjectValue")));
            result.ObjectType = static_cast<int>(NumberOf(rows.Value(r, QStringLiteral("ObjectType"))));
            result.AddValue = NumberOf(rows.Value(r, QStringLiteral("AddValue")));
            result.AddNum = NumberOf(rows.Value(r, QStringLiteral("AddNum")));
        }
    }
}

// ---- Scoring --------------------------------------------------------------------------------

int TStuGrade::ResultIndexOf(int resultID) const
{
    for (int i = 0; i < Results.size(); ++i)
        if (Results.at(i).Result_ID == resultID)
            return i;
    return -1;
}

const TObjectRec *TStuGrade::ObjectOf(int objectID) const
{
    for (const TObjectRec &object : Objects)
        if (object.Object_ID == objectID)
            return &object;
    return nullptr;
}

qint64 TStuGrade::StampOf(const QString &table)
{
    const auto it = FStamps.constFind(table);
    if (it != FStamps.constEnd())
        return it.value();
    const qint64 stamp = DM->ADOConn.TableStamp(table);
    FStamps.insert(table, stamp);
    return stamp;
}

std::optional<TResultMatrix> TStuGrade::Score(int code)
{
    FStamps.clear();
    // Result codes select the value row they are scored from: 24 the weight row (with the
    // height row), 25 the vital capacity row.
    int filter = code;
    if (code == 24)
        filter = 2;
    else if (code == 25)
        filter = 4;

    for (const TObjectRec &object : std::as_const(Objects)) {
        if (IsNeverScored(object.Object_ID))
            continue;
        if (filter != -1 && object.Object_ID != filter)
            continue;
        if (object.Object_ID == 1)
            continue;   // height is scored only together with weight
        if (object.Object_ID == 2) {
            const int index = ResultIndexOf(24);
            const TObjectRec *height = ObjectOf(1);
            const bool scored = index >= 0 && height && ScoreHeightWeight(height->ObjectValue, object.ObjectValue, Results[index]);
            if (!scored) {
                if (index >= 0)
                    ResetResult(Results[index]);
                ResetByType(object.ObjectType);
            }
            continue;
        }
        const int index = ResultIndexOf(ResultIDOfObject(object.Object_ID));
        if (index < 0)
            continue;
        if (!ScoreItem(object, Results[index])) {
            ResetResult(Results[index]);
            ResetByType(object.ObjectType);
        }
    }

    ComputeTotal();

    if (Results.size() <= 1)
        return std::nullopt;
    TResultMatrix matrix;
    matrix.reserve(Results.size());
    for (const TResultRec &result : std::as_const(Results))
        matrix.append(QVariantList{result.Result_ID, result.ResultValue, result.ResultCode, result.ResultText,
                                   result.ObjectValue, result.ObjectType, result.AddValue, result.AddNum});
    return matrix;
}

bool TStuGrade::ScoreItem(const TObjectRec &object, TResultRec &result)
{
    if (object.ObjectValue.isNull() || !object.ObjectValue.isValid())
        return false;
    const double value = object.ObjectValue.toDouble();
    result.ObjectValue = object.ObjectValue;

    if (FScoreTable.isEmpty()) {
        FScoreTable = ScoreTableOf(Class_ID, SexCode);
        if (FScoreTable.isEmpty())
            throw EDatabaseError(QStringLiteral("年级 %1 没有评分表").arg(Class_ID));
    }
    const bool minuteSecond = IsMinuteSecondItem(object.Object_ID);
    const QString key = FScoreTable + QLatin1Char('|') + object.Field + (minuteSecond ? QStringLiteral("|ms") : QString());
    const qint64 stamp = StampOf(FScoreTable);
    QVector<TGradeRow> rows;
    if (!GradeTableCache().Find(key, DM->ADOConn.Serial(), stamp, rows)) {
        CheckColumnName(object.Field);
        rows = ReadGradeTable(FScoreTable, object.Field, minuteSecond);
        GradeTableCache().Store(key, DM->ADOConn.Serial(), stamp, rows);
    }

    bool matched = false;
    if (!rows.isEmpty()) {
        matched = true;
        const double first = rows.first().Threshold;
        const double last = rows.last().Threshold;
        const double v = Round2(value);
        // Ascending tables score a higher value higher, descending ones (timed runs) a lower one.
        const bool ascending = first <= last;
        // Rows come by score, lowest first: the last row whose threshold the value reaches is the
        // highest score reached, and of rows with equal thresholds the higher score wins.
        int reached = -1;
        for (int i = 0; i < rows.size(); ++i) {
            const double threshold = rows.at(i).Threshold;
            if (ascending ? v >= threshold : v <= threshold)
                reached = i;
        }
        // A rescored item earns only the bonus of its new value.
        result.AddValue = 0;
        result.AddNum = 0;
        if ((ascending && object.Object_ID == 14 && v == 0) || reached < 0) {
            result.ResultValue = 0;
            result.ResultCode = QStringLiteral("04");
        } else {
            result.ResultValue = rows.at(reached).GradeNum;
            result.ResultCode = rows.at(reached).GradeText;
            if (EarnsBonus(object.Object_ID) && (ascending ? v > last : v < last)) {
                result.AddValue = Round2(v - last);
                result.AddNum = BonusOf(object.Object_ID, result.AddValue);
            }
        }
    }
    result.ResultText = LevelTextOfCode(result.ResultCode);
    return matched;
}

bool TStuGrade::ScoreHeightWeight(const QVariant &height, const QVariant &weight, TResultRec &result)
{
    if (height.isNull() || weight.isNull() || !height.isValid() || !weight.isValid())
        return false;
    const double h = height.toDouble();
    const double w = weight.toDouble();
    if (h == 0 || w == 0)
        return false;
    const double bmi = Round1(w / ((h / 100) * (h / 100)));

    // The standard's bands differ from grade to grade; a database that holds them per grade
    // group only is read by the group.
    const qint64 stamp = StampOf(QStringLiteral("Sys_HeftGrade"));
    const auto rowsOf = [&](int classType) {
        const QString key = QString::number(classType) + QLatin1Char('|') + SexCode;
        QVector<THeftRow> rows;
        if (!HeftCache().Find(key, DM->ADOConn.Serial(), stamp, rows)) {
            rows = ReadHeftRows(classType, SexCode);
            HeftCache().Store(key, DM->ADOConn.Serial(), stamp, rows);
        }
        return rows;
    };
    QVector<THeftRow> rows = rowsOf(GradeDefOf(Class_ID) ? GradeDefOf(Class_ID)->ScoreTableGrade : Class_ID);
    if (rows.isEmpty())
        rows = rowsOf(GroupCode);

    bool matched = false;
    for (const THeftRow &row : std::as_const(rows)) {
        const double low = row.MinValue;
        double high = row.MaxValue;
        if (high == 0)
            high = 999;   // no upper bound
        if (low <= bmi && bmi <= high) {
            result.ObjectValue = bmi;
            result.ResultValue = row.GradeNum;
            result.ResultCode = row.GradeText;
            result.ResultText = HeftLevelText(row.GradeText);
            matched = true;
        }
    }
    return matched;
}

double TStuGrade::BonusOf(int objectID, double distance)
{
    const int sex = SexCode == QStringLiteral("1") ? 1 : 2;
    const QString key = QString::number(objectID) + QLatin1Char('|') + QString::number(GroupCode) + QLatin1Char('|') + QString::number(sex);
    const qint64 stamp = StampOf(QStringLiteral("Sys_AddNum"));
    QVector<TAddRow> rows;
    if (!AddNumCache().Find(key, DM->ADOConn.Serial(), stamp, rows)) {
        rows = ReadAddRows(objectID, GroupCode, sex);
        AddNumCache().Store(key, DM->ADOConn.Serial(), stamp, rows);
    }
    // The points of the largest step the distance reaches: steps are positive for counts and
    // negative (seconds faster) for timed runs; a distance short of every step earns nothing.
    bool found = false;
    double bestStep = 0;
    double points = 0;
    for (const TAddRow &row : std::as_const(rows)) {
        const double step = std::trunc(row.AddValue);
        const bool reaches = distance > 0 ? (step > 0 && step <= distance) : (step < 0 && step >= distance);
        if (reaches && (!found || std::fabs(step) >= std::fabs(bestStep))) {
            found = true;
            bestStep = step;
            points = std::trunc(row.AddNum);
        }
    }
    return found ? points : 0;
}

void TStuGrade::ResetResult(TResultRec &result)
{
    result.ResultValue = -1;
    result.ResultCode.clear();
    result.ResultText.clear();
    result.ObjectValue = QVariant();
    result.AddValue = 0;
    result.AddNum = 0;
}

void TStuGrade::ResetByType(int objectType)
{
    for (TResultRec &result : Results)
        if (result.Result_ID != rcTotal && result.ObjectType == objectType)
            ResetResult(result);
}

void TStuGrade::ComputeTotal()
{
    const int totalIndex = ResultIndexOf(rcTotal);
    TResultRec &total = Results[totalIndex];

    bool fullyScored = Results.size() > 1;
    for (const TResultRec &result : std::as_const(Results)) {
        if (result.Result_ID == rcTotal || IsNeverScored(result.Result_ID))
            continue;
        if (result.ResultValue == -1) {
            fullyScored = false;
            break;
        }
    }

    total.ObjectType = rcTotal;
    if (!fullyScored) {
        total.ResultValue = -1;
        total.ResultCode.clear();
        total.ResultText.clear();
        total.AddValue = 0;
        total.AddNum = 0;
        return;
    }

    double weighted = 0;
    double bonus = 0;
    for (const TResultRec &result : std::as_const(Results)) {
        if (result.Result_ID == rcTotal || IsNeverScored(result.Result_ID))
            continue;
        weighted += DM->GetObjectRatio(result.Result_ID, SexCode, GroupCode) * result.ResultValue;
        bonus += result.AddNum;
    }
    if (bonus > 20)
        bonus = 20;
    double score = weighted + bonus;
    if (score > 120)
        score = 120;
    // The level is that of the total as stored, rounded to one decimal.
    score = Round1(score);
    total.ResultValue = score;
    total.ResultCode = LevelCodeOf(score);
    total.ResultText = LevelTextOf(score);
    total.AddNum = bonus;
}
