// A write transaction held for the length of a run.
#include "utTransaction.h"

#include "utDBConnection.h"
#include "utErrors.h"

TTransaction::TTransaction(TDBConnection &connection) : FConnection(connection)
{
    // If BeginTrans throws, the constructor never completes, so no destructor runs and nothing is
    // rolled back.
    FConnection.BeginTrans();
    FActive = true;
}

TTransaction::~TTransaction()
{
    if (FActive)
        FConnection.RollbackTrans();
}

void TTransaction::Commit()
{
    if (!FActive)
        throw ELogicError(QStringLiteral("事务已结束"));
    FConnection.CommitTrans();
    FActive = false;
}

void TTransaction::Rollback()
{
    if (!FActive)
        return;
    // FActive is cleared first, so if RollbackTrans throws the destructor does not roll back a
    // second time.
    FActive = false;
    FConnection.RollbackTrans();
}

void RequireTransaction(const TDBConnection &connection)
{
    if (!connection.InTransaction())
        throw ELogicError(QStringLiteral("此操作须在事务中执行"));
}
