// The main window's entries "备份数据" (actback) and "数据恢复" (actHF).
#include "utBackupRun.h"

#include "core/utBackup.h"
#include "core/utClock.h"
#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"

#include <QDir>
#include <QFileDialog>

namespace {

// A function-local static that SetBackupFileDialogHook writes and AskFileName reads; it starts
// empty, so the real dialogs are used.
TBackupFileDialogHook &FileDialogHook()
{
    static TBackupFileDialogHook hook;
    return hook;
}

QString AskFileName(QWidget *parent, bool save, const QString &folder, const QString &proposed)
{
    // When a hook is set it replaces the dialog completely and gets the same four values.
    if (FileDialogHook())
        return FileDialogHook()(parent, save, folder, proposed);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts any name, while opening accepts only an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(BackupFilter);
    dialog.setDefaultSuffix(BackupSuffix);
    dialog.setDirectory(folder);
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    // A cancel or an empty selection returns an empty text, which both callers treat as "do
    // nothing".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

void SetBackupFileDialogHook(TBackupFileDialogHook hook)
{
    FileDialogHook() = std::move(hook);
}

// The steps are: question, backup folder, file name, copy. A failure of the folder or of the copy
// shows the same BackupFailedMessage and returns false.
bool RunBackup(TDM &session, QWidget *parent)
{
    if (!MsgQuestion(BackupQuestion))
        return false;
    QString folder;
    try {
        // A folder that cannot be made stops the run before any dialog appears.
        folder = EnsureBackupFolder();
    } catch (const EQuellaryError &) {
        MsgHint(BackupFailedMessage);
        return false;
    }
    const QString fileName = AskFileName(parent, true, folder, BackupFileName(BackupEntryLabel));
    if (fileName.isEmpty())
        return false;
    try {
        CopyDatabaseTo(session.ADOConn, fileName);
    } catch (const EQuellaryError &) {
        MsgHint(BackupFailedMessage);
        return false;
    }
    MsgHint(BackupSucceededMessage);
    return true;
}

bool RunRestore(TDM &session, QWidget *parent)
{
    if (!UserDialogs().InfoQuestion(RestoreQuestion))
        return false;
    // The open dialog starts in BackupFolder() with no proposed name; unlike the backup, it does
    // not go through EnsureBackupFolder.
    const QString fileName = AskFileName(parent, false, BackupFolder(), QString());
    if (fileName.isEmpty())
        return false;
    try {
        RestoreDatabase(session, fileName);
    } catch (const EQuellaryError &) {
        MsgHint(RestoreFailedMessage);
        // A failed restore shows its own message but returns true, just as a successful one does.
        return true;
    }
    MsgHint(RestoreSucceededMessage);
    return true;
}
