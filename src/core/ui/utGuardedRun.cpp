// The error boundary of the windows.
#include "utGuardedRun.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"

#include <QAbstractButton>

#include <exception>
#include <new>

namespace {

// Being noexcept, an exception from the rollback would end the program through std::terminate
// rather than leave the catch handler that calls it.
void RollBackOpenTransaction(TDM &session) noexcept
{
    // Does nothing when no transaction is open.
    session.ADOConn.RollbackTrans();
}

} // namespace

QString UnexpectedFailureText(const QString &detail)
{
    // With detail "内存不足。" this gives the standard sentence, a "\r" line break, then "原因：内存不足。". An
    // empty detail leaves only the first sentence.
    QString text = QStringLiteral("操作未能完成，所做的修改已撤销。");
    if (!detail.isEmpty())
        text += QStringLiteral("\r原因：") + detail;
    return text;
}

namespace {

// Runs work; on a failure calls rollBack first, then shows the reason.
bool RunReporting(const std::function<void()> &work, const std::function<void()> &rollBack)
{
    // The handlers run from most to least specific: the program's own errors, running out of
    // memory, other standard exceptions, then anything else. Each one rolls back before showing
    // its box.
    try {
        work();
        return true;
    } catch (const EQuellaryError &error) {
        rollBack();
        MsgFailure(error);
    } catch (const std::bad_alloc &) {
        rollBack();
        MsgWarning(UnexpectedFailureText(QStringLiteral("内存不足。")));
    } catch (const std::exception &error) {
        rollBack();
        // The text of what() is read as local 8-bit text.
        MsgWarning(UnexpectedFailureText(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        rollBack();
        MsgWarning(UnexpectedFailureText(QString()));
    }
    return false;
}

} // namespace

bool GuardedRun(TDM &session, const std::function<void()> &work)
{
    return RunReporting(work, [&session] { RollBackOpenTransaction(session); });
}

bool GuardedRun(const std::function<void()> &work)
{
    return RunReporting(work, [] {});
}

void ConnectGuarded(QAbstractButton *button, QObject *context, std::function<void()> work)
{
    // The work is moved into the lambda and lives as long as the connection, which ends with
    // context. This overload has no session, so a failure on a click rolls nothing back here.
    QObject::connect(button, &QAbstractButton::clicked, context, [work = std::move(work)] { GuardedRun(work); });
}
