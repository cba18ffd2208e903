#include "utGuardedRun.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"

#include <exception>
#include <new>

namespace {

void RollBackOpenTransaction(TDM &session) noexcept
{
    // Does nothing when no transaction is open.
    session.ADOConn.RollbackTrans();
}

} // namespace

QString UnexpectedFailureText(const QString &detail)
{
    QString text = QStringLiteral("操作未能完成，所做的修改已撤销。");
    if (!detail.isEmpty())
        text += QStringLiteral("\r原因：") + detail;
    return text;
}

bool GuardedRun(TDM &session, const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const EQuellaryError &error) {
        RollBackOpenTransaction(session);
        MsgFailure(error);
    } catch (const std::bad_alloc &) {
        RollBackOpenTransaction(session);
        MsgWarning(UnexpectedFailureText(QStringLiteral("内存不足。")));
    } catch (const std::exception &error) {
        RollBackOpenTransaction(session);
        MsgWarning(UnexpectedFailureText(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        RollBackOpenTransaction(session);
        MsgWarning(UnexpectedFailureText(QString()));
    }
    return false;
}
