#include "cliCommon.h"

#include "core/utDM.h"
#include "core/utSQLDB.h"
#include "core/utStandard.h"
#include "main/utBatchGrade.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
// A grade (and class) the school has this year: defined classes, or students in it. A selection
// that names none is a mistake, not a run over no students.
void CheckSelection(int grade, const QString &className, bool withClass)
{
    if (!GradeDefOf(grade))
        throw TCliError{QStringLiteral("没有编码为 %1 的年级。").arg(grade), ExitRefused};
    QString sql = QStringLiteral("Select Class_ID From Sys_GroupDefine Where Class_ID = :ClassID and StuYear = :StuYear ");
    QString students = QStringLiteral("Select Class_ID From Stu_Main Where Class_ID = :ClassID ");
    TParams params{{QStringLiteral("ClassID"), grade}, {QStringLiteral("StuYear"), DM->ViewYear}};
    TParams studentParams{{QStringLiteral("ClassID"), grade}};
    if (withClass) {
        sql += QStringLiteral(" and GroupName = :GroupName ");
        students += QStringLiteral(" and GroupName = :GroupName ");
        params.append({QStringLiteral("GroupName"), className});
        studentParams.append({QStringLiteral("GroupName"), className});
    }
    if (!OpenQuery(sql, params).IsEmpty() || !OpenQuery(students, studentParams).IsEmpty())
        return;
    if (withClass)
        throw TCliError{QStringLiteral("年级 %1 没有名为“%2”的班级。").arg(grade).arg(className), ExitRefused};
    throw TCliError{QStringLiteral("学校本学年没有编码为 %1 的年级。").arg(grade), ExitRefused};
}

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

    int grade = 0;
    if (parser.isSet(QStringLiteral("grade"))) {
        bool ok = false;
        grade = parser.value(QStringLiteral("grade")).toInt(&ok);
        if (!ok)
            throw TCliError{QStringLiteral("--grade 必须是年级编码。")};
    }
    const QVector<int> ids = parser.isSet(QStringLiteral("ids")) ? ParseIds(parser.value(QStringLiteral("ids"))) : QVector<int>();

    TDM dm;
    LoginFromOptions(parser, dm);
    RequireRight(QStringLiteral("utStuGrade"));

    TGradeRunOutcome outcome;
    if (parser.isSet(QStringLiteral("all"))) {
        outcome = TGradeRun::Run(dm, TGradeTarget::All);
    } else if (parser.isSet(QStringLiteral("not-scored"))) {
        outcome = TGradeRun::Run(dm, TGradeTarget::NotScored);
    } else if (parser.isSet(QStringLiteral("grade"))) {
        const QString className = parser.value(QStringLiteral("class"));
        const bool withClass = parser.isSet(QStringLiteral("class"));
        CheckSelection(grade, className, withClass);
        outcome = TGradeRun::Run(dm, TGradeTarget::List, StudentsOfNode(grade, className, withClass));
    } else {
        if (ids.isEmpty())
            throw TCliError{QStringLiteral("--ids 只能是以逗号分隔的学生ID。")};
        outcome = TGradeRun::Run(dm, TGradeTarget::List, ids);
    }

    QJsonArray errors;
    for (const QString &line : outcome.ErrorText.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
        errors.append(line);
    QJsonObject out{{QStringLiteral("outcome"), KindName(outcome.Kind)},
                    {QStringLiteral("students"), outcome.Students},
                    {QStringLiteral("errors"), errors}};
    if (outcome.Kind == TGradeRunOutcome::Failed) {
        if (!outcome.FailedStuNo.isEmpty())
            out.insert(QStringLiteral("stuNo"), outcome.FailedStuNo);
        out.insert(QStringLiteral("message"), outcome.FailureMessage);
    }
    PrintJson(QJsonDocument(out));
    switch (outcome.Kind) {
    case TGradeRunOutcome::Empty:
    case TGradeRunOutcome::Committed:
        return ExitOK;
    case TGradeRunOutcome::CheckFailed:
        return ExitRefused;
    case TGradeRunOutcome::Failed:
        break;
    }
    return outcome.Environmental ? ExitDatabase : ExitFailed;
}
