#pragma once
// The print parameters of Sys_Param: blank paper or pre-printed form, what a form receives, the
// graduation result.

#include <QString>

class TDM;

struct TPrintParams {
    bool FormMode = false;    // "PrintType": "0" blank paper (空白纸), anything else the form (格式卡)
    bool BaseInfo = true;     // "PrintBaseInfo" "1": the form receives the base information
    bool Data = true;         // "PrintData" "1": the form receives results and scores
    QString Code;             // "PrintCode": stored only
    bool Over = false;        // "PrintOver": "0" leaves the graduation result out

    // Reads "Select * from Sys_Param" (a missing row keeps its default).
    static TPrintParams Load(TDM &session);
    // Writes the five rows in one transaction, in the order PrintType, PrintBaseInfo, PrintData,
    // PrintCode, PrintOver. Throws on failure (rolled back).
    void Save(TDM &session) const;
};

// One parameter's text; empty when the row is missing.
QString PrintParamValue(TDM &session, const QString &name);
