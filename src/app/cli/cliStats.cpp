// quellary-cli stats: the statistics of the viewed year by overall level.
#include "cliCommon.h"

#include "core/utDM.h"
#include "output/utStatis.h"

#include <QJsonObject>

int RunStats(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("按学校、年级或班级统计各评分等级的人数与比例"));
    AddCommonOptions(parser, true);
    parser.addOption({QStringLiteral("grade"), QStringLiteral("年级编码"), QStringLiteral("G")});
    parser.addOption({QStringLiteral("class"), QStringLiteral("班级名"), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("year"), QStringLiteral("学年（默认当前学年）"), QStringLiteral("Y")});
    parser.process(arguments);
    // The --class and --grade pairing is checked before the login, so a bad combination never
    // opens the database.
    if (parser.isSet(QStringLiteral("class")) && !parser.isSet(QStringLiteral("grade")))
        throw TCliError{QStringLiteral("--class 需要与 --grade 一起使用。")};
    const int grade = GradeFromOptions(parser);

    return RunLoggedIn(parser, TOpenMode::ReadOnly, [&](TDM &dm) {
        RequireRight(dm, QStringLiteral("utStatic"));
        ApplyYearOption(parser, dm);

        // When neither --class nor --grade is given, the scope stays default-constructed and goes
        // to TStatis::Count as it is.
        TStatisScope scope;
        if (parser.isSet(QStringLiteral("class"))) {
            scope = TStatis::ClassScope(dm, grade, parser.value(QStringLiteral("class")));
            // An empty GroupNo means that ClassScope found no class of that name in the grade; the
            // message uses the GroupName that ClassScope filled in, and it exits with ExitRefused.
            if (scope.GroupNo.isEmpty())
                throw TCliError{QStringLiteral("年级 %1 没有名为“%2”的班级。").arg(grade).arg(scope.GroupName), ExitRefused};
        } else if (parser.isSet(QStringLiteral("grade"))) {
            scope = TStatis::GradeScope(dm, grade);
            // An empty GradeName means that the grade code matched no grade.
            if (scope.GradeName.isEmpty())
                throw TCliError{QStringLiteral("没有编码为 %1 的年级。").arg(grade), ExitRefused};
        }
        const TStatisResult result = TStatis::Count(dm, scope);
        QJsonObject counts, shares;
        // Groups 0 to 4 are each keyed by the same StatisGroupNames entry in both objects, so
        // "counts" and "shares" always have matching keys; each share goes through
        // StatisShareText.
        for (int group = 0; group < 5; ++group) {
            counts.insert(StatisGroupNames().at(group), result.Count(group));
            shares.insert(StatisGroupNames().at(group), StatisShareText(result.Share(group)));
        }
        // The JSON holds the view year, which may have been changed by --year in ApplyYearOption,
        // together with the scope text, the total and the two per-group objects.
        PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("year"), dm.ViewYear},
                                            {QStringLiteral("scope"), scope.Text()},
                                            {QStringLiteral("total"), result.Total},
                                            {QStringLiteral("counts"), counts},
                                            {QStringLiteral("shares"), shares}}));
        return ExitOK;
    });
}
