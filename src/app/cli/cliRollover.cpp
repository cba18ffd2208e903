// quellary-cli rollover: the school-year rollover as the window "学年度升级" runs it; the log
// lines go to stderr as they are written and into the JSON at the end.

#include "cliCommon.h"

#include "core/utDM.h"
#include "core/utUserDialogs.h"
#include "students/utStuToHISCore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

// Refuses to start without --yes, then logs in and requires the rollover right. It runs the
// rollover with each log line streamed to stderr and prints the outcome with the full log as JSON.
int RunRollover(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("学年度升级：本学年转入历史，学生升入下一年级（不可逆，先自动备份）"));
    AddCommonOptions(parser, true);
    parser.addOption({QStringLiteral("yes"), QStringLiteral("确认对全部学生执行升级")});
    parser.process(arguments);
    // Checked before login, so without --yes the database is never opened.
    if (!parser.isSet(QStringLiteral("yes")))
        throw TCliError{RolloverQuestion + QStringLiteral("（学年度升级不可逆，请加 --yes 确认）")};

    return RunLoggedIn(parser, TOpenMode::ReadWrite, [&](TDM &dm) {
        RequireRight(dm, QStringLiteral("utStuToHis"));
        // Captured before the run so that the JSON can show the year before ("year") next to
        // dm.CurYear afterwards ("curYear").
        const int year = dm.CurYear;
        QTextStream err(stderr);
        TNullProgress progress;
        // Each line reaches stderr as it is written, and outcome.Log also keeps the lines for the
        // JSON.
        const TRolloverOutcome outcome = TStuToHIS::Run(dm, progress, [&err](const QString &line) { err << line << Qt::endl; });

        QJsonArray log;
        for (const QString &line : outcome.Log)
            log.append(line);
        // Indexed directly by outcome.Kind, so the entries must stay in the order of the kind's
        // values.
        static const char *const Kinds[] = {"committed", "refused", "failed"};
        QJsonObject out{{QStringLiteral("outcome"), QString::fromLatin1(Kinds[outcome.Kind])},
                        {QStringLiteral("year"), year},
                        {QStringLiteral("curYear"), dm.CurYear},
                        {QStringLiteral("students"), outcome.Students},
                        {QStringLiteral("backup"), outcome.BackupFile},
                        {QStringLiteral("log"), log}};
        // The failure message goes into the JSON and, after RolloverFailedMessage, to stderr.
        if (outcome.Kind == TRolloverOutcome::Failed) {
            out.insert(QStringLiteral("message"), outcome.FailureMessage);
            err << RolloverFailedMessage << outcome.FailureMessage << Qt::endl;
        }
        PrintJson(QJsonDocument(out));
        switch (outcome.Kind) {
        case TRolloverOutcome::Committed: return ExitOK;
        case TRolloverOutcome::Refused: return ExitRefused;
        case TRolloverOutcome::Failed: break;
        }
        // Only Failed reaches here, and Environmental chooses between the database exit and the
        // general failure.
        return outcome.Environmental ? ExitDatabase : ExitFailed;
    });
}
