// quellary-cli grade: the grading run over chosen students.
#include "cliCommon.h"

#include "core/utDM.h"
#include "core/utSQLDB.h"
#include "core/utStandard.h"
#include "main/utBatchGrade.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
// Maps each grade-run outcome kind to the lowercase name written in the JSON "outcome" field. The
// empty string after the switch is reached only for a value outside the four listed kinds.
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

// Reads the options and checks that exactly one selection was given. It then logs in with write
// access, requires the grading right and runs the grade run over the chosen target. It prints the
// outcome as JSON and returns an exit code chosen by the outcome kind.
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

    // Each selection option counts as 0 or 1, so --all together with --ids gives 2 and is refused.
    // --class is left out of the count because it only narrows --grade.
    const int chosen = int(parser.isSet(QStringLiteral("all"))) + int(parser.isSet(QStringLiteral("not-scored")))
                       + int(parser.isSet(QStringLiteral("grade"))) + int(parser.isSet(QStringLiteral("ids")));
    if (chosen != 1)
        throw TCliError{QStringLiteral("请选择 --all、--not-scored、--grade 或 --ids 之一。")};
    if (parser.isSet(QStringLiteral("class")) && !parser.isSet(QStringLiteral("grade")))
        throw TCliError{QStringLiteral("--class 需要与 --grade 一起使用。")};

    // Computed whether or not --grade is set; only the --grade branch below uses it.
    const int grade = GradeFromOptions(parser);
    // Parsed before login and empty when --ids is absent. The --ids branch refuses an empty list,
    // so a value such as "," never reaches the grade run.
    const QVector<int> ids = parser.isSet(QStringLiteral("ids")) ? ParseIds(parser.value(QStringLiteral("ids"))) : QVector<int>();

    return RunLoggedIn(parser, TOpenMode::ReadWrite, [&](TDM &dm) {
        RequireRight(dm, QStringLiteral("utStuGrade"));

        TGradeRunOutcome outcome;
        if (parser.isSet(QStringLiteral("all"))) {
            outcome = TGradeRun::Run(dm, TGradeTarget::All);
        } else if (parser.isSet(QStringLiteral("not-scored"))) {
            outcome = TGradeRun::Run(dm, TGradeTarget::NotScored);
        } else if (parser.isSet(QStringLiteral("grade"))) {
            // className is empty when --class is absent; withClass tells CheckSelection and
            // StudentsOfNode whether to narrow to a class at all.
            const QString className = parser.value(QStringLiteral("class"));
            const bool withClass = parser.isSet(QStringLiteral("class"));
            CheckSelection(dm, grade, className, withClass);
            outcome = TGradeRun::Run(dm, TGradeTarget::List, StudentsOfNode(dm, grade, className, withClass));
        } else {
            if (ids.isEmpty())
                throw TCliError{QStringLiteral("--ids 只能是以逗号分隔的学生ID。")};
            outcome = TGradeRun::Run(dm, TGradeTarget::List, ids);
        }

        QJsonArray errors;
        // Any run of CR and LF characters separates error lines and empty pieces are dropped, so
        // "a\r\n\r\nb" becomes ["a","b"].
        for (const QString &line : outcome.ErrorText.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
            errors.append(line);
        QJsonObject out{{QStringLiteral("outcome"), KindName(outcome.Kind)},
                        {QStringLiteral("students"), outcome.Students},
                        {QStringLiteral("errors"), errors}};
        // stuNo and message appear only for Failed, and stuNo is omitted when the run names no
        // student.
        if (outcome.Kind == TGradeRunOutcome::Failed) {
            if (!outcome.FailedStuNo.isEmpty())
                out.insert(QStringLiteral("stuNo"), outcome.FailedStuNo);
            out.insert(QStringLiteral("message"), outcome.FailureMessage);
        }
        PrintJson(QJsonDocument(out));
        // Empty and Committed both succeed and CheckFailed is a refusal. Failed falls through to
        // the Environmental flag, which separates a database exit from a general failure.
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
    });
}
