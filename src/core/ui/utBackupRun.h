#pragma once
// The main window's entries "备份数据" (actback) and "数据恢复" (actHF): the questions, the file
// dialogs in the backup folder, the copy and the messages. The caller has checked the function
// right ("utBack", "utHF").

#include <QString>

#include <functional>

class TDM;

class QWidget;

// Backs the database up to a file the user chooses in the backup folder. True when a copy was
// written ("备份成功！").
bool RunBackup(TDM &session, QWidget *parent = nullptr);

// Restores the database from a file the user chooses. True when the restore ran (successful or
// not): the program must then end, so that the next start begins with a login; false when the
// user answered No or cancelled the file dialog, and nothing happened.
bool RunRestore(TDM &session, QWidget *parent = nullptr);

// Replaces the save and open dialogs (tests): given the parent, whether a file is to be saved,
// the folder and the proposed name, returns the chosen file or an empty text. An empty function
// restores the dialogs.
using TBackupFileDialogHook = std::function<QString(QWidget *parent, bool save, const QString &folder, const QString &proposed)>;
void SetBackupFileDialogHook(TBackupFileDialogHook hook);
