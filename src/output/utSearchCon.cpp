#include "utSearchCon.h"

#include "core/utPubFunction.h"

#include <cmath>

namespace {

QString StartOf(bool current, int userID, int year)
{
    if (current)
        return QStringLiteral("Select A.*, B.Value as ClassName from STU_Main A, code01dict B, Sys_UserGroupDefine F "
                              "where A.Class_ID = B.Code and A.Class_ID  = F.Class_ID and A.GroupNo = F.GroupNo   "
                              "and F.User_ID = %1 and F.StuYear  = %2 ")
            .arg(userID)
            .arg(year);
    return QStringLiteral("Select A.*, C.Class_ID, C.GroupName, C.GroupNo, C.TotalNum, C.TotalText, C.TotalCode, B.Value as ClassName "
                          "from His_Main A, His_Year C, code01dict B, Sys_UserGroupDefine F where C.Class_ID = B.Code "
                          "and A.Stu_ID = C.Stu_ID and C.StuYear = %2   and C.Class_ID  = F.Class_ID and C.GroupNo = F.GroupNo "
                          "and C.StuYear = F.StuYear   and F.User_ID = %1 ")
        .arg(userID)
        .arg(year);
}

// The grade and class conditions of the main row (alias A for the current year, C for history).
QString ScopeOf(bool current, int grade, const QString &groupName)
{
    const QString alias = current ? QStringLiteral("A") : QStringLiteral("C");
    QString sql;
    if (grade != 0)
        sql += QStringLiteral(" AND %1.Class_ID = %2 ").arg(alias).arg(grade);
    if (!groupName.isEmpty())
        sql += QStringLiteral(" and %1.GroupName = %2 ").arg(alias, TSearchCon::Quoted(groupName));
    return sql;
}

// A typed range bound: a finite number written back in its shortest form, or empty.
bool NumberOf(const QString &text, QString *out)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        out->clear();
        return true;
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    *out = NumberText(value);
    return true;
}

} // namespace

QString TSearchCon::Quoted(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

int TSearchCon::ResultOfItem(int itemCode)
{
    return itemCode == 1 ? 24 : (itemCode == 4 ? 25 : itemCode);
}

QString TSearchCon::ItemStatement(const TItemSearch &s, int userID, int curYear)
{
    const bool current = s.Year == curYear;
    const QString main = current ? QStringLiteral("A") : QStringLiteral("C");
    QString sql = StartOf(current, userID, s.Year) + ScopeOf(current, s.GradeCode, s.GroupName);
    if (s.ObjectID == 0) {
        switch (s.Condition) {
        case TItemSearch::Level:
            if (!s.LevelCode.isEmpty())
                sql += QStringLiteral(" and %1.TotalCode = %2 ").arg(main, Quoted(s.LevelCode));
            break;
        case TItemSearch::Tested:
        case TItemSearch::Scored:
            sql += s.Yes ? QStringLiteral(" and %1.TotalNum <> -1 ").arg(main) : QStringLiteral(" and %1.TotalNum = -1 ").arg(main);
            break;
        }
        return sql;
    }

    // The sub-selects: the same grade and class (when chosen), the same year's rows in history.
    QString where = QStringLiteral("Where X.Stu_ID=Y.Stu_ID ");
    if (!current)
        where += QStringLiteral("and X.StuYear = %1 and Y.StuYear = X.StuYear ").arg(s.Year);
    if (s.GradeCode != 0)
        where += QStringLiteral("and X.Class_ID = %1 ").arg(s.GradeCode);
    if (!s.GroupName.isEmpty())
        where += QStringLiteral("and X.GroupName = %1 ").arg(Quoted(s.GroupName));
    const QString results = current ? QStringLiteral("Select X.Stu_ID From Stu_Main X, Stu_ResultData Y ")
                                    : QStringLiteral("Select X.Stu_ID From His_Year X, His_ResultData Y ");
    const QString values = current ? QStringLiteral("Select X.Stu_ID From Stu_Main X, Stu_ObjectData Y ")
                                   : QStringLiteral("Select X.Stu_ID From His_Year X, His_ObjectData Y ");
    switch (s.Condition) {
    case TItemSearch::Level:
        if (!s.LevelCode.isEmpty())
            sql += QStringLiteral(" and A.Stu_ID In (") + results + where +
                   QStringLiteral("  and Y.Result_ID = %1 and Y.ResultCode = %2 )").arg(s.ResultID).arg(Quoted(s.LevelCode));
        break;
    case TItemSearch::Tested:
        sql += QStringLiteral(" and A.Stu_ID In (") + values + where +
               (s.Yes ? QStringLiteral("  and Y.Object_ID = %1 and Y.ObjectValue IS NOT Null) ")
                      : QStringLiteral("  and Y.Object_ID = %1 and Y.ObjectValue IS Null) "))
                   .arg(s.ObjectID);
        break;
    case TItemSearch::Scored:
        sql += (s.Yes ? QStringLiteral(" and A.Stu_ID In (") : QStringLiteral(" and A.Stu_ID NOT In (")) + results + where +
               QStringLiteral("  and Y.Result_ID = %1 and Y.ResultValue IS NOT Null) ").arg(s.ResultID);
        break;
    }
    return sql;
}

QString TSearchCon::ScoreStatement(const TScoreSearch &s, int userID, int curYear, QString *error)
{
    QString totalFrom, totalTo, scoreFrom, scoreTo;
    if (!NumberOf(s.TotalFrom, &totalFrom) || !NumberOf(s.TotalTo, &totalTo)) {
        if (error)
            *error = QStringLiteral("总分必须是数字。");
        return QString();
    }
    if (!NumberOf(s.ScoreFrom, &scoreFrom) || !NumberOf(s.ScoreTo, &scoreTo)) {
        if (error)
            *error = QStringLiteral("项目分数必须是数字。");
        return QString();
    }
    const bool current = s.Year == curYear;
    const QString main = current ? QStringLiteral("A") : QStringLiteral("C");
    QString sql = StartOf(current, userID, s.Year) + ScopeOf(current, s.GradeCode, s.GroupName);
    if (!totalFrom.isEmpty())
        sql += QStringLiteral(" and %1.TotalNum >= %2").arg(main, totalFrom);
    if (!totalTo.isEmpty())
        sql += QStringLiteral(" and %1.TotalNum <= %2").arg(main, totalTo);
    if (s.ItemCode != 0) {
        QString condition;
        if (!scoreFrom.isEmpty())
            condition += QStringLiteral(" and Y.ResultValue >= ") + scoreFrom;
        if (!scoreTo.isEmpty())
            condition += QStringLiteral(" and Y.ResultValue <= ") + scoreTo;
        if (!condition.isEmpty()) {
            const int result = ResultOfItem(s.ItemCode);
            sql += current ? QStringLiteral(" and A.Stu_ID In (Select X.Stu_ID From Stu_Main X, Stu_ResultData Y Where X.Stu_ID=Y.Stu_ID "
                                            "  and Y.Result_ID = %1%2) ")
                                 .arg(result)
                                 .arg(condition)
                           : QStringLiteral(" and A.Stu_ID In (Select X.Stu_ID From His_Year X, His_ResultData Y Where X.Stu_ID=Y.Stu_ID "
                                            "and X.StuYear = %3 and Y.StuYear = X.StuYear   and Y.Result_ID = %1%2)")
                                 .arg(result)
                                 .arg(condition)
                                 .arg(s.Year);
        }
    }
    return sql;
}
