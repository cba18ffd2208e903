// The print parameters of Sys_Param.
#include "utPrintParams.h"

#include "core/utDM.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"

namespace {
// Booleans are stored as the texts "1" and "0". Load reads PrintType and PrintOver back as true
// for anything but "0", and PrintBaseInfo and PrintData as true only for "1".
QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

QString PrintParamValue(TDM &session, const QString &name)
{
    const TDataSet row = TSQLDB(&session.ADOConn)
                             .Open(QStringLiteral("Select ParamValue From Sys_Param Where ParamName = :ParamName"),
                                   TParams{{QStringLiteral("ParamName"), name}});
    return row.IsEmpty() ? QString() : row.AsString(QStringLiteral("ParamValue"));
}

TPrintParams TPrintParams::Load(TDM &session)
{
    TPrintParams params;
    // All parameters are read in one statement, and each name is then found with Locate. A name
    // with no row leaves the struct's default in place instead of failing.
    TDataSet rows = TSQLDB(&session.ADOConn).Open(QStringLiteral("Select * from Sys_Param"));
    const auto value = [&rows](const QString &name, QString &out) {
        // out is left untouched when the row is missing, so text may still hold the previous
        // parameter's value. Each caller checks the return before using it.
        if (!rows.Locate(QStringLiteral("ParamName"), {name}))
            return false;
        out = rows.AsString(QStringLiteral("ParamValue"));
        return true;
    };
    QString text;
    if (value(QStringLiteral("PrintType"), text))
        params.FormMode = text != QStringLiteral("0");
    if (value(QStringLiteral("PrintBaseInfo"), text))
        params.BaseInfo = text == QStringLiteral("1");
    if (value(QStringLiteral("PrintData"), text))
        params.Data = text == QStringLiteral("1");
    if (value(QStringLiteral("PrintCode"), text))
        params.Code = text;
    if (value(QStringLiteral("PrintOver"), text))
        params.Over = text != QStringLiteral("0");
    return params;
}

void TPrintParams::Save(TDM &session) const
{
    TTransaction transaction(session.ADOConn);
    TSQLDB db(&session.ADOConn);
    // Code is cut to its first 20 characters before it is written.
    const QPair<QString, QString> rows[] = {{QStringLiteral("PrintType"), Flag(FormMode)},
                                            {QStringLiteral("PrintBaseInfo"), Flag(BaseInfo)},
                                            {QStringLiteral("PrintData"), Flag(Data)},
                                            {QStringLiteral("PrintCode"), Code.left(20)},
                                            {QStringLiteral("PrintOver"), Flag(Over)}};
    // Rows are only updated, never inserted, so a name with no row in Sys_Param stays absent and
    // Load keeps its default. The name comes from this fixed list and is placed in the text, while
    // the value is bound.
    for (const auto &row : rows)
        db.Exec(QStringLiteral("Update Sys_Param set ParamValue = :Value Where ParamName = '%1'").arg(row.first),
                TParams{{QStringLiteral("Value"), row.second}});
    // Nothing is committed until all five updates have run, so an exception from Exec leaves the
    // transaction uncommitted.
    transaction.Commit();
}
