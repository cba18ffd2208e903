#pragma once
// The program's answers to what the core asks of the user: real message boxes and windows.

#include "core/utUserDialogs.h"

class QWidget;

class TGuiDialogs final : public TUserDialogs {
public:
    void Hint(const QString &text) override;
    int Warning(const QString &text) override;
    bool Question(const QString &text) override;
    bool InfoQuestion(const QString &text) override;
    void ShowErrorList(const QString &caption, const QString &hint, const QString &lines) override;
    int ChooseRecord(const TDataSet &rows) override;
    void ShowVersionHint(const QString &currentVersion, const QString &newestVersion,
                         const QString &downloadAddress) override;
    int ExistingStudent(const QString &stuNo) override;

private:
    // The window the boxes are modal over: the active window, else none (application modal).
    static QWidget *Owner();
};
