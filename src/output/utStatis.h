#pragma once
// Statistics of the viewed year by overall level: counts and shares for the school, a grade or
// a class, and the scopes of the printed pages.

#include <QString>
#include <QVector>

class TDM;

struct TStatisScope {
    enum TKind { School, Grade, Class };
    TKind Kind = School;
    int GradeCode = 0;
    QString GradeName;
    QString GroupNo;     // class scope: the class number
    QString GroupName;
    // "学校", "年级：" + grade, or "年级：" + grade + "       班级：" + class.
    QString Text() const;
};

// Six counts: N, the four levels ("01" 优秀 to "04" 不及格) and not scored.
struct TStatisResult {
    double Total = 0;
    double Levels[4] = {0, 0, 0, 0};
    double NotScored = 0;
    // Count of group 0..4 (the four levels, then not scored) and its share of N (0 when N is 0).
    double Count(int group) const { return group < 4 ? Levels[group] : NotScored; }
    double Share(int group) const { return Total == 0 ? 0 : Count(group) / Total; }
};

// The captions of the five groups: "优秀", "良好", "及格", "不及格", "未评分".
const QStringList &StatisGroupNames();
// A count as shown ("0.##") and a share as shown (× 100, "0.00" and "%").
QString StatisCountText(double count);
QString StatisShareText(double share);

class TStatis {
public:
    // Counts every student of the scope in the viewed year, whatever the user's class rights.
    static TStatisResult Count(TDM &session, const TStatisScope &scope);
    // The scopes of the printed pages: the school, every grade or every class with students in
    // the viewed year.
    static QVector<TStatisScope> PrintScopes(TDM &session, TStatisScope::TKind kind);
    // A class scope by grade code and class name, its class number looked up for the viewed
    // year (empty GroupNo when the class is not defined).
    static TStatisScope ClassScope(TDM &session, int gradeCode, const QString &groupName);
    static TStatisScope GradeScope(TDM &session, int gradeCode);
};
