// Statistics of the viewed year by overall level.
#include "utStatis.h"

#include "core/utDM.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"

#include <cmath>

QString TStatisScope::Text() const
{
    // A class scope shows both the grade name and the class name. A Kind outside the switch gives
    // empty text.
    switch (Kind) {
    case School:
        return QStringLiteral("学校");
    case Grade:
        return QStringLiteral("年级：") + GradeName;
    case Class:
        return QStringLiteral("年级：") + GradeName + QStringLiteral("       班级：") + GroupName;
    }
    return QString();
}

const QStringList &StatisGroupNames()
{
    // Built once on the first call and returned by reference, so every caller shares the same
    // list.
    static const QStringList names = {QStringLiteral("优秀"), QStringLiteral("良好"), QStringLiteral("及格"),
                                      QStringLiteral("不及格"), QStringLiteral("未评分")};
    return names;
}

QString StatisCountText(double count)
{
    return NumberText(RoundByDataLen(2, count));
}

QString StatisShareText(double share)
{
    // The share is a fraction that is multiplied by 100 and printed with exactly two decimals, so
    // 0.125 shows as "12.50%".
    return QString::number(RoundByDataLen(2, share * 100), 'f', 2) + QLatin1Char('%');
}

TStatisResult TStatis::Count(TDM &session, const TStatisScope &scope)
{
    TSQLDB db(&session.ADOConn);
    const bool current = session.IsCurrentYear();
    QString condition;
    TParams params;
    // A school scope adds no filter, a grade scope filters by grade code, and a class scope also
    // filters by GroupNo. A class scope therefore needs GroupNo filled in, as ClassScope and
    // PrintScopes do.
    if (scope.Kind != TStatisScope::School) {
        condition += QStringLiteral(" and A.Class_ID = :Class_ID ");
        params.append({QStringLiteral("Class_ID"), scope.GradeCode});
    }
    if (scope.Kind == TStatisScope::Class) {
        condition += QStringLiteral(" and A.GroupNo = :GroupNo ");
        params.append({QStringLiteral("GroupNo"), scope.GroupNo});
    }
    // StuYear is bound only for past years, because only the history statement names it.
    if (!current)
        params.append({QStringLiteral("StuYear"), session.ViewYear});
    // An empty levelCode counts every student in scope, and a code counts only those with that
    // TotalCode. The code is placed in the text, but only the fixed codes "01" to "04" reach it.
    const auto count = [&](const QString &levelCode) {
        QString sql;
        if (current)
            sql = levelCode.isEmpty() ? QStringLiteral("Select Count(A.Stu_ID) From Stu_Main A Where 1 = 1 ")
                                      : QStringLiteral("Select Count(A.Stu_ID) From Stu_Main A Where A.TotalCode = '%1' ").arg(levelCode);
        else
            sql = levelCode.isEmpty()
                ? QStringLiteral("Select Count(A.Stu_ID) From His_MainView A Where StuYear = :StuYear ")
                : QStringLiteral("Select Count(A.Stu_ID) From His_MainView A Where A.TotalCode = '%1' and StuYear = :StuYear ").arg(levelCode);
        return db.Open(sql + condition, params).Value(0, 0).toDouble();
    };
    TStatisResult result;
    result.Total = count(QString());
    for (int level = 0; level < 4; ++level)
        result.Levels[level] = count(QStringLiteral("0%1").arg(level + 1));
    // Unscored students are the remainder. For example, 40 students with 10, 12, 8 and 5 per level
    // give NotScored 5, which also counts any TotalCode outside "01" to "04".
    result.NotScored = result.Total - result.Levels[0] - result.Levels[1] - result.Levels[2] - result.Levels[3];
    return result;
}

QVector<TStatisScope> TStatis::PrintScopes(TDM &session, TStatisScope::TKind kind)
{
    // The school needs no query, so a single default scope is returned.
    if (kind == TStatisScope::School)
        return {TStatisScope()};
    const bool current = session.IsCurrentYear();
    const bool classes = kind == TStatisScope::Class;
    // Distinct over the student view yields only the grades or classes that have students in the
    // viewed year, ordered by grade code and then class number.
    QString sql = classes ? QStringLiteral("Select Distinct Class_ID, ClassName, GroupNo, GroupName From ")
                          : QStringLiteral("Select Distinct Class_ID, ClassName From ");
    TParams params;
    if (current) {
        sql += QStringLiteral("Stu_MainView ");
    } else {
        sql += QStringLiteral("His_MainView Where StuYear = :StuYear ");
        params.append({QStringLiteral("StuYear"), session.ViewYear});
    }
    sql += classes ? QStringLiteral(" Order by Class_ID, GroupNo ") : QStringLiteral(" Order by Class_ID ");
    const TDataSet rows = TSQLDB(&session.ADOConn).Open(sql, params);
    QVector<TStatisScope> scopes;
    for (int row = 0; row < rows.RecordCount(); ++row) {
        TStatisScope scope;
        scope.Kind = kind;
        scope.GradeCode = rows.Value(row, QStringLiteral("Class_ID")).toInt();
        scope.GradeName = rows.Value(row, QStringLiteral("ClassName")).toString();
        if (classes) {
            scope.GroupNo = rows.Value(row, QStringLiteral("GroupNo")).toString();
            scope.GroupName = rows.Value(row, QStringLiteral("GroupName")).toString();
        }
        scopes.append(scope);
    }
    return scopes;
}

TStatisScope TStatis::GradeScope(TDM &session, int gradeCode)
{
    TStatisScope scope;
    scope.Kind = TStatisScope::Grade;
    scope.GradeCode = gradeCode;
    const TDataSet row = TSQLDB(&session.ADOConn)
                             .Open(QStringLiteral("Select Value From Code01Dict where Code = :Code "),
                                   TParams{{QStringLiteral("Code"), gradeCode}});
    // An unknown grade code leaves GradeName empty.
    scope.GradeName = row.IsEmpty() ? QString() : row.AsString(QStringLiteral("Value"));
    return scope;
}

TStatisScope TStatis::ClassScope(TDM &session, int gradeCode, const QString &groupName)
{
    // The grade scope supplies the grade name. The class number is then looked up by class name in
    // the viewed year, and no match leaves GroupNo empty.
    TStatisScope scope = GradeScope(session, gradeCode);
    scope.Kind = TStatisScope::Class;
    scope.GroupName = groupName;
    const TDataSet row = TSQLDB(&session.ADOConn)
                             .Open(QStringLiteral("Select GroupNo From Sys_GroupDefine where Class_ID = :Class_ID "
                                                  "and GroupName = :GroupName and StuYear = :StuYear "),
                                   TParams{{QStringLiteral("Class_ID"), gradeCode}, {QStringLiteral("GroupName"), groupName},
                                           {QStringLiteral("StuYear"), session.ViewYear}});
    scope.GroupNo = row.IsEmpty() ? QString() : row.AsString(QStringLiteral("GroupNo"));
    return scope;
}
