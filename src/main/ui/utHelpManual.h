#pragma once
// The help manual shipped with the program (docs/help/, HTML): where it is and the window that
// shows it.

#include <QString>
#include <QStringList>

class QWidget;

// The folders searched for the manual, in order: help/ beside the executable (the build and a
// Windows installation), share/quellary/help/ of an installation prefix, help/ in the program folder.
QStringList HelpManualFolders();
// The manual's start page (index.html of the first folder that holds one); empty when none.
QString HelpManualFile();
// Shows the manual in the program's help window (modeless, one per program); false when the
// page cannot be read.
bool OpenHelpManual(QWidget *parent, const QString &startPage);
