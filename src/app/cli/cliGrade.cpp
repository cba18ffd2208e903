#include "cliCommon.h"

#include "core/utDM.h"
#include "core/utSQLDB.h"
#include "main/utBatchGrade.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
// The students of a grade (and class) that the user may see, in student-number order, as the
// student list of a tree node shows them.
QVector<int> StudentsOfNode(int grade, const QString &className, bool withClass)
{
    QString sql = QStringLiteral("Select Stu_ID From Stu_MainRights Where User_ID = :User_ID and StuYear = :StuYear and Class_ID = :ClassID ");
    TParams params{{QStringLiteral("User_ID"), DM->UserID}, {QStringLiteral("StuYear"), DM->ViewYear},
                   {QStringLiteral("ClassID"), grade}};
    if (withClass) {
        sql += QStringLiteral(" and GroupName = :GroupName ");
        params.append({QStringLiteral("GroupName"), className});
    }
    sql += QStringLiteral(" Order by StuNo ");
    QVector<int> ids;
    const TDataSet rows = OpenQuery(sql, params);
    for (int row = 0; row < rows.RecordCount(); ++row)
        ids.append(rows.Value(row, 0).toInt());
    return ids;
}

QVector<int> ParseIds(const QString &text)
{
    QVector<int> ids;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok)
            throw TCliError{QStringLiteral("--ids 只能是以逗号分隔的学生ID。")};
        ids.append(id);
    }
    return ids;
}

QString KindName(TGradeRunOutcome::TKind kind)
{
    switch (kind) {
    case TGradeRunOutcome::Empty: return QStringLiteral("empty");
    case TGradeRunOutcome::Committed: return QStringLiteral("committed");
    case TGradeRunOutcome::CheckFailed: return QStringLiteral("check-failed");
    case TGradeRunOutcome::Failed: return QStringLiteral("failed");
    }
    return QString();
}
} // namespace

int RunGrade(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("对学生进行评分"));
    AddCommonOptions(parser, true);
    parser.addOption({QStringLiteral("all"), QStringLiteral("对所有学生进行评分")});
    parser.addOption({QStringLiteral("not-scored"), QStringLiteral("对未评分学生进行评分")});
    parser.addOption({QStringLiteral("grade"), QStringLiteral("年级编码"), QStringLiteral("G")});
    parser.addOption({QStringLiteral("class"), QStringLiteral("班级名"), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("ids"), QStringLiteral("学生ID，以逗号分隔"), QStringLiteral("1,2")});
    parser.process(arguments);

    const int chosen = int(parser.isSet(QStringLiteral("all"))) + int(parser.isSet(QStringLiteral("not-scored")))
                       + int(parser.isSet(QStringLiteral("grade"))) + int(parser.isSet(QStringLiteral("ids")));
    if (chosen != 1)
        throw TCliError{QStringLiteral("请选择 --all、--not-scored、--grade 或 --ids 之一。")};
    if (parser.isSet(QStringLiteral("class")) && !parser.isSet(QStringLiteral("grade")))
        throw TCliError{QStringLiteral("--class 需要与 --grade 一起使用。")};

    TDM dm;
    LoginFromOptions(parser, dm);
    RequireRight(QStringLiteral("utStuGrade"));

    TGradeRunOutcome outcome;
    if (parser.isSet(QStringLiteral("all"))) {
        outcome = TGradeRun::Run(TGradeTarget::All);
    } else if (parser.isSet(QStringLiteral("not-scored"))) {
        outcome = TGradeRun::Run(TGradeTarget::NotScored);
    } else if (parser.isSet(QStringLiteral("grade"))) {
        bool ok = false;
        const int grade = parser.value(QStringLiteral("grade")).toInt(&ok);
        if (!ok)
            throw TCliError{QStringLiteral("--grade 必须是年级编码。")};
        outcome = TGradeRun::Run(TGradeTarget::List,
                                 StudentsOfNode(grade, parser.value(QStringLiteral("class")), parser.isSet(QStringLiteral("class"))));
    } else {
        outcome = TGradeRun::Run(TGradeTarget::List, ParseIds(parser.value(QStringLiteral("ids"))));
    }

    QJsonArray errors;
    for (const QString &line : outcome.ErrorText.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
        errors.append(line);
    QJsonObject out{{QStringLiteral("outcome"), KindName(outcome.Kind)},
                    {QStringLiteral("students"), outcome.Students},
                    {QStringLiteral("errors"), errors}};
    if (outcome.Kind == TGradeRunOutcome::Failed) {
        out.insert(QStringLiteral("stuNo"), outcome.FailedStuNo);
        out.insert(QStringLiteral("message"), outcome.FailureMessage);
    }
    PrintJson(QJsonDocument(out));
    return outcome.Kind == TGradeRunOutcome::Committed || outcome.Kind == TGradeRunOutcome::Empty ? 0 : 1;
}
