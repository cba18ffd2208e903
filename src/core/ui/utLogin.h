#pragma once
// The login window: user name, password and where the database is; the login itself is
// TLoginCore's.

#include "core/utLoginCore.h"

#include <QDialog>

#include <functional>
#include <memory>

class TDM;

namespace Ui {
class TfmLogin;
}

class TfmLogin final : public QDialog {
    Q_OBJECT

    TDM &FSession;

public:
    explicit TfmLogin(TDM &session, const TInstallSettings &settings, QWidget *parent = nullptr);
    ~TfmLogin() override;

    // Moves the kept settings into the controls / the controls' values into the settings.
    void LoadSettings();
    void SaveSettings();

    // How the last login ended; EndProgram means the program must end.
    TLoginResult Outcome() const { return FOutcome; }
    TLoginCore &Core() { return FCore; }

    // Replaces the file dialog of btnDBPath (tests): given the parent, caption, folder and
    // filter, returns the chosen file or an empty text.
    using TFileDialogHook = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
    static TFileDialogHook FileDialogHook;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rbDBAddrClick();
    void rbDBPathClick();
    void btnDBPathClick();
    void btnBeginClick();
    void btnCancelClick();
    TLoginInput Input() const;

    std::unique_ptr<Ui::TfmLogin> ui;
    TLoginCore FCore;
    TLoginResult FOutcome = TLoginResult::StayOpen;
};
