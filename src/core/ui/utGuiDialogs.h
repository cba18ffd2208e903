#pragma once
// The message boxes and windows of TUserDialogs for the desktop program.

#include "core/utUserDialogs.h"

class TGuiDialogs : public TUserDialogs {
public:
    void Hint(const QString &text) override;
    int Warning(const QString &text) override;
    bool Question(const QString &text) override;
    void ShowErrorList(const QString &caption, const QString &hint, const QString &lines) override;
    int ChooseRecord(const TDataSet &rows) override;
    void ShowVersionHint(const QString &currentVersion, const QString &newestVersion,
                         const QString &downloadAddress) override;
};
