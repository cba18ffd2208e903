#pragma once
// The error boundary of the windows: every entry a user starts (a menu entry, a button, a tree or
// list handler) runs through GuardedRun, so that a failure (a database locked by another
// installation, a full disk, a dropped share, a fault of the program) rolls back the session's
// open transaction and is shown with its reason instead of ending the program.

#include <QString>

#include <functional>

class QAbstractButton;
class QObject;
class TDM;

// Runs work; on any exception rolls back the session's open transaction, shows the reason in
// the warning box and returns false. True when work ended normally.
bool GuardedRun(TDM &session, const std::function<void()> &work);

// The same for a window that holds no session: its runs roll back their own transactions
// (TTransaction), the failure is shown.
bool GuardedRun(const std::function<void()> &work);
// A window's run button: a click runs work through GuardedRun.
void ConnectGuarded(QAbstractButton *button, QObject *context, std::function<void()> work);

// The text shown for a failure that is not one of the program's own errors.
QString UnexpectedFailureText(const QString &detail);
