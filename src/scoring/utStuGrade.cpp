// The scoring engine.
#include "utStuGrade.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utStandard.h"
#include "core/utScoreTables.h"

#include <cmath>
#include <utility>

namespace {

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

} // namespace

TResultRec ResultRecOfRow(const TDataSet &rows, int row, double emptyScore)
{
    TResultRec rec;
    rec.Result_ID = rows.Value(row, QStringLiteral("Result_ID")).toInt();
    const QVariant value = rows.Value(row, QStringLiteral("ResultValue"));
    rec.ResultValue = value.isNull() ? emptyScore : value.toDouble();
    rec.ResultCode = rows.Value(row, QStringLiteral("ResultCode")).toString();
    rec.ResultText = rows.Value(row, QStringLiteral("ResultText")).toString();
    rec.ObjectValue = rows.Value(row, QStringLiteral("ObjectValue"));
    rec.ObjectType = rows.Value(row, QStringLiteral("ObjectType")).toInt();
    rec.AddValue = rows.Value(row, QStringLiteral("AddValue")).toDouble();
    rec.AddNum = rows.Value(row, QStringLiteral("AddNum")).toDouble();
    return rec;
}

// ---- Building -------------------------------------------------------------------------------

TStuGrade::TStuGrade(TDM &session, int stuID, int classID, const QString &sex, const QVector<TObjectRec> &values,
                     const TResultSet &storedResults)
    : Stu_ID(stuID), GroupCode(GroupCodeOf(classID)), Class_ID(classID), SexCode(SexCodeOf(sex)), Sex(sex),
      Objects(values), FSession(session)
{
    // One result entry per value row (weight has none: it is scored with height into 24).
    for (const TObjectRec &object : values) {
        if (object.Object_ID == icWeight)
            continue;
        TResultRec result;
        result.Result_ID = ResultIDOfObject(object.Object_ID);
        result.ObjectValue = object.ObjectValue.isNull() ? 0.0 : object.ObjectValue.toDouble();
        result.ObjectType = object.ObjectType;
        Results.append(result);
    }
    TResultRec total;
    total.Result_ID = rcTotal;
    Results.append(total);
    // What was stored before stands until it is scored again.
    for (const TResultRec &stored : storedResults)
        for (TResultRec &result : Results)
            if (result.Result_ID == stored.Result_ID)
                result = stored;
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

TResultSet TStuGrade::Score(int code)
{
    // Result codes select the value row they are scored from: 24 the weight row (with the
    // height row), 25 the vital capacity row.
    const int filter = code == -1 ? -1 : ObjectIDOfResult(code);
    // The engine writes nothing while scoring: each table's stamp is read once.
    const TScoreTables::TPass pass(*FSession.ScoreTables);

    for (const TObjectRec &object : std::as_const(Objects)) {
        if (IsNeverScored(object.Object_ID))
            continue;
        if (filter != -1 && object.Object_ID != filter)
            continue;
        if (object.Object_ID == icHeight)
            continue;   // height is scored only together with weight
        if (object.Object_ID == icWeight) {
            const int index = ResultIndexOf(rcBMI);
            const TObjectRec *height = ObjectOf(icHeight);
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
        return {};
    return Results;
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
    const QVector<TGradeRow> rows =
        FSession.ScoreTables->GradeRows(FScoreTable, object.Field, IsMinuteSecondItem(object.Object_ID));

    bool matched = false;
    if (!rows.isEmpty()) {
        matched = true;
        const double first = rows.first().Threshold;
        const double last = rows.last().Threshold;
        const double v = RoundByDataLen(2, value);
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
        if ((ascending && object.Object_ID == icPullUps && v == 0) || reached < 0) {
            result.ResultValue = 0;
            result.ResultCode = QStringLiteral("04");
        } else {
            result.ResultValue = rows.at(reached).GradeNum;
            result.ResultCode = rows.at(reached).GradeText;
            if (EarnsBonus(object.Object_ID) && (ascending ? v > last : v < last)) {
                result.AddValue = RoundByDataLen(2, v - last);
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
    const double bmi = RoundByDataLen(1, w / ((h / 100) * (h / 100)));

    // The standard's bands differ from grade to grade (the university's second year of each
    // pair shares the first one's); a database that holds them per grade group only is read by
    // the group.
    const TGradeDef *grade = GradeDefOf(Class_ID);
    QVector<THeftRow> rows = FSession.ScoreTables->HeftRows(grade ? grade->ScoreTableGrade : Class_ID, SexCode);
    if (rows.isEmpty())
        rows = FSession.ScoreTables->HeftRows(GroupCode, SexCode);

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
    const QVector<TAddRow> rows = FSession.ScoreTables->AddRows(objectID, GroupCode, sex);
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
    FSession.RefreshObjInfoList();
    for (const TResultRec &result : std::as_const(Results)) {
        if (result.Result_ID == rcTotal || IsNeverScored(result.Result_ID))
            continue;
        weighted += FSession.CachedObjectRatio(result.Result_ID, SexCode, GroupCode) * result.ResultValue;
        bonus += result.AddNum;
    }
    if (bonus > 20)
        bonus = 20;
    double score = weighted + bonus;
    if (score > 120)
        score = 120;
    // The level is that of the total as stored, rounded to one decimal.
    score = RoundByDataLen(1, score);
    total.ResultValue = score;
    total.ResultCode = LevelCodeOf(score);
    total.ResultText = LevelTextOf(score);
    total.AddNum = bonus;
}
