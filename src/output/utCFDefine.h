#pragma once
// Editing the prescription texts of Sys_CFDefine row by row, for the window "处方定义".

#include "utStuCFInfo.h"

#include <QVariant>
#include <QVector>

class TDM;

class TCFDefine {
public:
    // Every row, in ID order.
    static QVector<TCFDefineRow> Rows(TDM &session);
    // Stores a row: inserted with a new ID when its ID is null, updated otherwise. Returns the
    // ID. Throws EDatabaseError (rolled back).
    static QVariant Save(TDM &session, const TCFDefineRow &row);
    // Deletes the row with the ID.
    static void Delete(TDM &session, const QVariant &id);
};
