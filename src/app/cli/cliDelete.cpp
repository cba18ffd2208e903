// quellary-cli delete: the main window's "删除选中学生" and "删除选中年级、班级" over the same core,
// with the same function right ("utStuDel") and class rights.

#include "cliCommon.h"

#include "core/utDM.h"
#include "core/utPubFunction.h"
#include "core/utStandard.h"
#include "core/utUserDialogs.h"
#include "main/utBatchActions.h"

#include <QJsonObject>

// Every option check, the ID parsing and the grade check happen before login, so a usage mistake
// never opens the database.
int RunDelete(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("删除学生（本学年，权限内）"));
    AddCommonOptions(parser, true);
    parser.addOption({QStringLiteral("ids"), QStringLiteral("学生ID，以逗号分隔"), QStringLiteral("1,2")});
    parser.addOption({QStringLiteral("grade"), QStringLiteral("年级编码"), QStringLiteral("G")});
    parser.addOption({QStringLiteral("class"), QStringLiteral("班级名"), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("school"), QStringLiteral("删除学校（先自动备份数据）")});
    parser.addOption({QStringLiteral("yes"), QStringLiteral("确认删除")});
    parser.process(arguments);

    // Exactly one of --ids, --grade or --school must be set. Two of them, or none, is a usage
    // error.
    const int chosen = int(parser.isSet(QStringLiteral("ids"))) + int(parser.isSet(QStringLiteral("grade")))
                       + int(parser.isSet(QStringLiteral("school")));
    if (chosen != 1)
        throw TCliError{QStringLiteral("请选择 --ids、--grade 或 --school 之一。")};
    if (parser.isSet(QStringLiteral("class")) && !parser.isSet(QStringLiteral("grade")))
        throw TCliError{QStringLiteral("--class 需要与 --grade 一起使用。")};
    // Without --yes nothing is deleted, even when the selection is valid.
    if (!parser.isSet(QStringLiteral("yes")))
        throw TCliError{QStringLiteral("删除的学生信息无法找回，请加 --yes 确认删除。")};
    const QVector<int> ids = parser.isSet(QStringLiteral("ids")) ? ParseIds(parser.value(QStringLiteral("ids"))) : QVector<int>();
    const int grade = parser.isSet(QStringLiteral("grade")) ? RequireGradeOption(parser) : 0;

    return RunLoggedIn(parser, TOpenMode::ReadWrite, [&](TDM &dm) {
        RequireRight(dm, QStringLiteral("utStuDel"));

        TDeleteOutcome outcome;
        // An empty ids here means --ids was not given, because ParseIds throws on an empty list.
        if (!ids.isEmpty()) {
            outcome = TBatchActions::DeleteStudents(dm, ids);
        } else if (parser.isSet(QStringLiteral("school"))) {
            outcome = TBatchActions::DeleteUnderNode(dm, TTreeNode::School());
        } else if (parser.isSet(QStringLiteral("class"))) {
            outcome = TBatchActions::DeleteUnderNode(
                dm, TTreeNode::OfClass(grade, GradeNameOf(dm, grade), parser.value(QStringLiteral("class"))));
        } else {
            outcome = TBatchActions::DeleteUnderNode(dm, TTreeNode::OfGrade(grade, GradeNameOf(dm, grade)));
        }
        // A run that did not commit prints no JSON. Its exit code tells an environmental database
        // failure apart from other failures.
        if (!outcome.Committed)
            return outcome.Environmental ? ExitDatabase : ExitFailed;   // the reason went to stderr
        QJsonObject out{{QStringLiteral("deleted"), outcome.Deleted}};
        // The backup key appears only when the core reports a backup file.
        if (!outcome.BackupFile.isEmpty())
            out.insert(QStringLiteral("backup"), outcome.BackupFile);
        PrintJson(QJsonDocument(out));
        return ExitOK;
    });
}
