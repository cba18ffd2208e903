// The advanced search.
#include "utSearchCon.h"

#include "core/utPubClass.h"
#include "core/utUserClass.h"

#include <cmath>

namespace {

// Placeholders with names of their own (V0, V1, ...) for the values of one statement.
class TBinder {
public:
    // Holds a reference to the statement's parameter list, so the binder must not outlive it. Each
    // call appends one value and returns its placeholder.
    explicit TBinder(TParams &params) : FParams(params) {}
    QString operator()(const QVariant &value)
    {
        // The count starts at 0 for each binder. For example, the third value bound gets the name
        // V2 and the text ":V2".
        const QString name = QStringLiteral("V%1").arg(FCount++);
        FParams.append({name, value});
        return QLatin1Char(':') + name;
    }

private:
    TParams &FParams;
    int FCount = 0;
};

// Present and Absent fall to the default and give " = ", the same as Equal. The callers that use
// those two operators handle them before they get here.
QString ComparisonOf(TSearchCondition::TOperator op)
{
    switch (op) {
    case TSearchCondition::AtLeast:
        return QStringLiteral(" >= ");
    case TSearchCondition::AtMost:
        return QStringLiteral(" <= ");
    default:
        return QStringLiteral(" = ");
    }
}

// The condition on the row A of the rights view; the item fields look into the year's value or
// result rows.
QString SqlOf(const TSearchCondition &c, bool current, int year, TBinder &bind)
{
    const bool present = c.Operator == TSearchCondition::Present;
    const bool absent = c.Operator == TSearchCondition::Absent;
    switch (c.Field) {
    case TSearchCondition::Grade:
        return QStringLiteral("A.Class_ID") + ComparisonOf(c.Operator) + bind(c.Value);
    case TSearchCondition::ClassName:
        return QStringLiteral("A.GroupName") + ComparisonOf(c.Operator) + bind(c.Value);
    case TSearchCondition::TotalLevel:
        return QStringLiteral("A.TotalCode") + ComparisonOf(c.Operator) + bind(c.Value);
    // TotalScore with Present becomes "A.TotalNum <> :Vn" and with Absent "A.TotalNum = :Vn",
    // where -1 is bound in both cases.
    case TSearchCondition::TotalScore:
        // A student without a total holds -1.
        if (present || absent)
            return QStringLiteral("A.TotalNum") + (present ? QStringLiteral(" <> ") : QStringLiteral(" = ")) + bind(-1);
        return QStringLiteral("A.TotalNum") + ComparisonOf(c.Operator) + bind(c.Value);
    case TSearchCondition::ItemLevel:
    case TSearchCondition::ItemScore:
    case TSearchCondition::ItemValue:
        // The item fields leave the switch and build an In or Not In subquery below.
        break;
    }
    const bool values = c.Field == TSearchCondition::ItemValue;
    // Values come from the object tables, and levels and scores from the result tables. The
    // current year reads the Stu_ tables; any other year reads the His_ tables, filtered by
    // StuYear.
    QString rows = values ? (current ? QStringLiteral("Stu_ObjectData") : QStringLiteral("His_ObjectData"))
                          : (current ? QStringLiteral("Stu_ResultData") : QStringLiteral("His_ResultData"));
    QString sql = QStringLiteral("Select Y.Stu_ID From ") + rows + QStringLiteral(" Y Where ");
    if (!current)
        sql += QStringLiteral("Y.StuYear = ") + bind(year) + QStringLiteral(" and ");
    sql += (values ? QStringLiteral("Y.Object_ID = ") : QStringLiteral("Y.Result_ID = ")) + bind(c.Item);
    const QString column = values ? QStringLiteral("Y.ObjectValue")
                                  : (c.Field == TSearchCondition::ItemLevel ? QStringLiteral("Y.ResultCode") : QStringLiteral("Y.ResultValue"));
    bool notIn = false;
    // An absent value means a row that exists with a null ObjectValue, so a student with no row at
    // all is not matched. Absent levels and scores instead take the Not In branch, which matches
    // both a missing row and a row without a score.
    if (values && absent) {
        sql += QStringLiteral(" and ") + column + QStringLiteral(" Is Null");
    } else if (present || absent) {
        // Not scored: no result row, or one without a score.
        sql += QStringLiteral(" and ") + column + QStringLiteral(" Is Not Null");
        notIn = absent;
    } else {
        sql += QStringLiteral(" and ") + column + ComparisonOf(c.Operator) + bind(c.Value);
    }
    // For example, ItemScore Absent on result 24 as the first condition in the current year gives
    // "A.Stu_ID Not In (Select Y.Stu_ID From Stu_ResultData Y Where Y.Result_ID = :V0 and
    // Y.ResultValue Is Not Null)".
    return (notIn ? QStringLiteral("A.Stu_ID Not In (") : QStringLiteral("A.Stu_ID In (")) + sql + QLatin1Char(')');
}

// A typed range bound: empty (no bound), or a finite number.
bool NumberOf(const QString &text, QVariant *out)
{
    // Blanks around the text are ignored. Empty text gives an invalid QVariant (no bound) and
    // succeeds. Text that is not a number, or that parses to infinity or NaN, fails.
    const QString trimmed = text.trimmed();
    *out = QVariant();
    if (trimmed.isEmpty())
        return true;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

void AddScope(QVector<TSearchCondition> &conditions, int grade, const QString &groupName)
{
    // A grade of 0 and an empty class name add no condition, so the search covers every grade or
    // class.
    if (grade != 0)
        conditions.append({TSearchCondition::Grade, TSearchCondition::Equal, grade});
    if (!groupName.isEmpty())
        conditions.append({TSearchCondition::ClassName, TSearchCondition::Equal, groupName});
}

} // namespace

int TSearchCon::ResultOfItem(int itemCode)
{
    // Any other code maps to itself: 1 gives 24, 4 gives 25 and 2 gives 2.
    return itemCode == 1 ? 24 : (itemCode == 4 ? 25 : itemCode);
}

TSearchStatement TSearchCon::Statement(int userID, int year, int curYear, const QVector<TSearchCondition> &conditions)
{
    const TVisibleStudents visible = TUserClass::VisibleStudents(userID, year, year == curYear);
    TSearchStatement statement;
    statement.Params = visible.Params;
    statement.Sql = TStuPub::StudentListSelect(visible);
    // With no conditions, the statement is just the list of students the user may see.
    if (conditions.isEmpty())
        return statement;
    // The binder appends to the same parameter list as the visibility query, after that query's
    // values.
    TBinder bind(statement.Params);
    QString where;
    for (const TSearchCondition &condition : conditions) {
        // Joins are written flat, without parentheses, so SQL precedence applies: "a and b or c"
        // groups as "(a and b) or c".
        if (!where.isEmpty())
            where += condition.Join == TSearchCondition::Or ? QStringLiteral(" or ") : QStringLiteral(" and ");
        where += SqlOf(condition, year == curYear, year, bind);
    }
    // The whole condition group is wrapped in parentheses so that an "or" cannot escape the
    // visibility filter ahead of it.
    statement.Sql += QStringLiteral(" and (") + where + QLatin1Char(')');
    return statement;
}

QVector<TSearchCondition> TSearchCon::ItemConditions(const TItemSearch &s)
{
    QVector<TSearchCondition> conditions;
    AddScope(conditions, s.GradeCode, s.GroupName);
    const TSearchCondition::TOperator state = s.Yes ? TSearchCondition::Present : TSearchCondition::Absent;
    // Without an item, the search uses the total. Tested and Scored both check whether the total
    // is scored (not -1). Level compares the total's level unless the level is empty (全部), which
    // adds nothing.
    if (s.ObjectID == 0) {
        if (s.Condition != TItemSearch::Level)
            conditions.append({TSearchCondition::TotalScore, state});
        else if (!s.LevelCode.isEmpty())
            conditions.append({TSearchCondition::TotalLevel, TSearchCondition::Equal, s.LevelCode});
        return conditions;
    }
    switch (s.Condition) {
    // Level matches on ResultID and Tested matches on ObjectID, so a page must fill whichever ID
    // its condition uses.
    case TItemSearch::Level:
        if (!s.LevelCode.isEmpty())
            conditions.append({TSearchCondition::ItemLevel, TSearchCondition::Equal, s.LevelCode, s.ResultID});
        break;
    case TItemSearch::Tested:
        conditions.append({TSearchCondition::ItemValue, state, {}, s.ObjectID});
        break;
    case TItemSearch::Scored:
        conditions.append({TSearchCondition::ItemScore, state, {}, s.ResultID});
        break;
    }
    return conditions;
}

std::optional<QVector<TSearchCondition>> TSearchCon::ScoreConditions(const TScoreSearch &s, QString *error)
{
    QVariant totalFrom, totalTo, scoreFrom, scoreTo;
    // Both total texts are checked before the item texts, so a bad total reports the total's
    // message even when a score text is bad too.
    if (!NumberOf(s.TotalFrom, &totalFrom) || !NumberOf(s.TotalTo, &totalTo)) {
        if (error)
            *error = QStringLiteral("总分必须是数字。");
        return std::nullopt;
    }
    if (!NumberOf(s.ScoreFrom, &scoreFrom) || !NumberOf(s.ScoreTo, &scoreTo)) {
        if (error)
            *error = QStringLiteral("项目分数必须是数字。");
        return std::nullopt;
    }
    QVector<TSearchCondition> conditions;
    AddScope(conditions, s.GradeCode, s.GroupName);
    // Both bounds are inclusive. For example, TotalFrom "60" with an empty TotalTo gives only
    // "A.TotalNum >= 60".
    if (totalFrom.isValid())
        conditions.append({TSearchCondition::TotalScore, TSearchCondition::AtLeast, totalFrom});
    if (totalTo.isValid())
        conditions.append({TSearchCondition::TotalScore, TSearchCondition::AtMost, totalTo});
    // Score bounds apply only when an item is chosen; without one, typed score texts are still
    // checked but then ignored.
    if (s.ItemCode != 0) {
        const int result = ResultOfItem(s.ItemCode);
        if (scoreFrom.isValid())
            conditions.append({TSearchCondition::ItemScore, TSearchCondition::AtLeast, scoreFrom, result});
        if (scoreTo.isValid())
            conditions.append({TSearchCondition::ItemScore, TSearchCondition::AtMost, scoreTo, result});
    }
    return conditions;
}

TSearchStatement TSearchCon::ItemStatement(const TItemSearch &search, int userID, int curYear)
{
    return Statement(userID, search.Year, curYear, ItemConditions(search));
}

TSearchStatement TSearchCon::ScoreStatement(const TScoreSearch &search, int userID, int curYear, QString *error)
{
    const std::optional<QVector<TSearchCondition>> conditions = ScoreConditions(search, error);
    // On a bad range, the returned statement is empty (IsEmpty is true) and *error holds the
    // message.
    return conditions ? Statement(userID, search.Year, curYear, *conditions) : TSearchStatement();
}
