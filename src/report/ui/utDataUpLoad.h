#pragma once
// The report window ("数据上报"): builds the report package (first step), uploads it through
// the platform's upload library (second step) and shows the platform's answer, which the user
// can save as a text file.

#include "core/ui/utEditBase.h"

#include <functional>

class TDM;

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TfmDataUpLoad final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    TfmDataUpLoad(TDM &session, QWidget *parent = nullptr);

    QLabel *lblSteps = nullptr;
    QPushButton *btnExportFile = nullptr;
    QPushButton *btnUpLoad = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPlainTextEdit *Memo = nullptr;

protected Q_SLOTS:
    // "另存为": saves the result area to a text file.
    void btnOKClick() override;

private:
    void ExportFileClick();
    void UpLoadClick();

    bool FBuilt = false;   // a package was built in this window
};

// The main window's "数据上报": the management edition shows its refusal (before any right is
// checked); otherwise the function right "utUp" is checked and the window opened.
void ShowDataUpLoad(TDM &session, QWidget *parent);

// "登录网站": opens the platform's sign-in address with the website token in the desktop's
// browser. Missing settings (secret, key, server address) are named at once in an information
// box; so is a browser that cannot be started.
void OpenPlatformWebsite(TDM &session);
// Opens an address in the browser; tests replace it. An empty function restores the desktop's.
using TOpenUrlHook = std::function<bool(const QUrl &)>;
void SetOpenUrlHook(TOpenUrlHook hook);
