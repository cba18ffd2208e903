// quellary-cli backup and restore: copies of the program folder's database, as the main window's
// entries "备份数据" and "数据恢复" make them.

#include "cliCommon.h"

#include "core/utBackup.h"
#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

// The label is checked before logging in, so a label unusable in a file name fails without opening
// the database.
int RunBackup(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("备份数据到“备份数据”文件夹"));
    AddCommonOptions(parser, true);
    parser.addOption({QStringLiteral("label"), QStringLiteral("备份说明（文件名中时间之后的文字）"), QStringLiteral("TEXT"),
                      BackupEntryLabel});
    parser.process(arguments);
    const QString label = parser.value(QStringLiteral("label"));
    if (!IsValidBackupLabel(label))
        throw TCliError{QStringLiteral("备份说明不能用作文件名：%1").arg(label)};

    return RunLoggedIn(parser, TOpenMode::ReadWrite, [&](TDM &dm) {
        RequireRight(dm, QStringLiteral("utBack"));
        QString fileName;
        try {
            // The backup folder is ensured first; the copy is named by BackupFileName from the
            // label.
            fileName = QDir(EnsureBackupFolder()).filePath(BackupFileName(label));
            CopyDatabaseTo(dm.ADOConn, fileName);
        } catch (const EQuellaryError &e) {
            // Library errors become CLI errors whose exit code comes from FailureExit; the JSON
            // with the file name is printed only after a successful copy.
            throw TCliError{BackupFailedMessage + ErrorReason(e), FailureExit(e)};
        }
        PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("backup"), fileName}}));
        return 0;
    });
}

int RunRestore(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("用备份文件恢复数据库"));
    AddCommonOptions(parser, true);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("备份文件"));
    parser.process(arguments);
    if (parser.positionalArguments().size() != 1)
        throw TCliError{QStringLiteral("用法：restore FILE")};
    // Resolved against the current folder before logging in, so a relative path names the file the
    // user meant.
    const QString fileName = QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath();

    return RunLoggedIn(parser, TOpenMode::ReadWrite, [&](TDM &dm) {
        RequireRight(dm, QStringLiteral("utHF"));
        try {
            RestoreDatabase(dm, fileName);
        } catch (const EQuellaryError &e) {
            // Errors from the restore map to a CLI error with the FailureExit code; on success the
            // JSON names the backup file and the program folder's default database file.
            throw TCliError{QStringLiteral("数据恢复发生错误：") + ErrorReason(e), FailureExit(e)};
        }
        dm.ADOConn.Close();
        PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("restored"), fileName}, {QStringLiteral("database"), DefaultDatabaseFile()}}));
        return 0;
    });
}
