// Editing the prescription texts of Sys_CFDefine row by row, for the window "处方定义".
#include "utCFDefine.h"

#include "core/utDM.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"

QVector<TCFDefineRow> TCFDefine::Rows(TDM &session)
{
    // Loads the whole table through TCFDefineTable and hands back its rows as they stand.
    return TCFDefineTable::Load(session).Rows();
}

QVariant TCFDefine::Save(TDM &session, const TCFDefineRow &row)
{
    // The transaction opens before a new ID is drawn, so the ID and the row that uses it are
    // stored together; an exception from Exec skips Commit and leaves the transaction uncommitted.
    TTransaction transaction(session.ADOConn);
    TSQLDB db(&session.ADOConn);
    QVariant id = row.ID;
    if (id.isNull())
        id = GetNewID(session, QStringLiteral("ID"), QStringLiteral("Sys_CFDefine"));
    TParams params{{QStringLiteral("ID"), id},
                   {QStringLiteral("CFType"), row.CFType},
                   {QStringLiteral("CFKind"), row.CFKind},
                   {QStringLiteral("ResultCode"), row.ResultCode},
                   {QStringLiteral("CFLevel"), row.CFLevel},
                   {QStringLiteral("ClassList"), row.ClassList},
                   {QStringLiteral("Sex"), row.Sex},
                   {QStringLiteral("CFText"), row.CFText}};
    // This tests row.ID and not the local id, because id has already been filled in for a new row.
    if (row.ID.isNull())
        db.Exec(QStringLiteral("Insert Into Sys_CFDefine(ID, CFType, CFKind, ResultCode, CFLevel, ClassList, Sex, CFText) "
                               "Values(:ID, :CFType, :CFKind, :ResultCode, :CFLevel, :ClassList, :Sex, :CFText)"),
                params);
    else
        db.Exec(QStringLiteral("Update Sys_CFDefine Set CFType = :CFType, CFKind = :CFKind, ResultCode = :ResultCode, "
                               "CFLevel = :CFLevel, ClassList = :ClassList, Sex = :Sex, CFText = :CFText Where ID = :ID"),
                params);
    transaction.Commit();
    return id;
}

void TCFDefine::Delete(TDM &session, const QVariant &id)
{
    TTransaction transaction(session.ADOConn);
    // An ID that matches no row deletes nothing and raises no error in SQL.
    TSQLDB(&session.ADOConn).Exec(QStringLiteral("Delete From Sys_CFDefine Where ID = :ID"), TParams{{QStringLiteral("ID"), id}});
    transaction.Commit();
}
