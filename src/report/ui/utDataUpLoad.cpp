// The report window ("数据上报").
#include "utDataUpLoad.h"

#include "core/ui/utGuardedRun.h"
#include "core/ui/utBarProgress.h"

#include "core/ui/utHintInfo.h"
#include "core/ui/utWaitCursor.h"
#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utUserClass.h"
#include "core/utUserDialogs.h"
#include "report/utReportPackage.h"
#include "report/utUpLoad.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A function-local static created on first use. While it is empty, OpenPlatformWebsite falls back
// to QDesktopServices.
TOpenUrlHook &OpenUrlHook()
{
    static TOpenUrlHook hook;
    return hook;
}
} // namespace

// The base class provides Panel2, WorkLayout(), btnOK and btnCancel, and every widget here is
// parented to Panel2.
TfmDataUpLoad::TfmDataUpLoad(TDM &session, QWidget *parent)
    : TfmEditBase(parent), FSession(session)
{
    setObjectName(QStringLiteral("fmDataUpLoad"));
    setWindowTitle(QStringLiteral("数据上报"));
    SetDialogSize(560, 480);

    lblSteps = new QLabel(QStringLiteral("1. 点击生成上报文件，提示生成成功后，点击上传文件。\n"
                                       "2. 如果上传结果返回为失败，请按照提示修改对应的问题，\n"
                                       "   再重新生成和上传文件。\n"
                                       "3. 生成上报文件前，请确认已关闭所有Office Excel，否则可能导致出现异常。"),
                        Panel2);
    lblSteps->setObjectName(QStringLiteral("lblSteps"));
    btnExportFile = new QPushButton(QStringLiteral("生成上报文件"), Panel2);
    btnExportFile->setObjectName(QStringLiteral("btnExportFile"));
    btnUpLoad = new QPushButton(QStringLiteral("上传文件"), Panel2);
    btnUpLoad->setObjectName(QStringLiteral("btnUpLoad"));
    // Turning off auto-default means a focused button is not pressed by Enter in the dialog.
    for (QPushButton *button : {btnExportFile, btnUpLoad})
        button->setAutoDefault(false);
    // Only a package built here and now is uploaded: not one left from before the last changes.
    btnUpLoad->setEnabled(false);
    ProgressBar = new QProgressBar(Panel2);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setValue(0);
    Memo = new QPlainTextEdit(Panel2);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("第一步："), Panel2), 0, 0);
    grid->addWidget(btnExportFile, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("第二步："), Panel2), 1, 0);
    grid->addWidget(btnUpLoad, 1, 1, Qt::AlignLeft);
    grid->addWidget(ProgressBar, 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("结果："), Panel2), 3, 0, Qt::AlignTop);
    grid->addWidget(Memo, 3, 1);
    grid->setColumnStretch(1, 1);
    WorkLayout()->addWidget(lblSteps);
    WorkLayout()->addLayout(grid);

    // The base class's OK button is reused to save the result area (btnOKClick), and Cancel closes
    // the window.
    btnOK->setText(QStringLiteral("另存为"));
    btnCancel->setText(QStringLiteral("关闭"));
    ConnectGuarded(btnExportFile, this, [this] { ExportFileClick(); });
    ConnectGuarded(btnUpLoad, this, [this] { UpLoadClick(); });
}

void TfmDataUpLoad::ExportFileClick()
{
    // PackagePreconditionsMet has already told the user why, so the window is left unchanged.
    if (!PackagePreconditionsMet(FSession))
        return;
    // Both buttons stay off while building, so a second click cannot start another build or upload
    // a half-written package.
    btnExportFile->setEnabled(false);
    btnUpLoad->setEnabled(false);
    ProgressBar->setValue(0);
    try {
        // TBarProgress drives ProgressBar only inside this try block.
        TBarProgress progress(ProgressBar);
        BuildReportPackage(FSession, TPackageFiles::OfSchool(FSession), progress);
    } catch (const EQuellaryError &e) {
        MsgHint(QStringLiteral("生成上报文件时发生错误。\r提示: ") + e.Message());
        btnExportFile->setEnabled(true);
        // Upload is allowed again only if an earlier build in this window succeeded.
        btnUpLoad->setEnabled(FBuilt);
        return;
    }
    // A built package is uploaded next; building again needs the window opened anew.
    FBuilt = true;
    btnUpLoad->setEnabled(true);
    MsgHint(QStringLiteral("生成上报文件成功。请上传文件！"));
}

void TfmDataUpLoad::UpLoadClick()
{
    // btnCancel is in the list so the window cannot be closed while the upload runs.
    const QList<QPushButton *> buttons = {btnExportFile, btnUpLoad, btnCancel};
    // Refuses to run until a package has been built in this window, even if the button gets
    // clicked.
    if (!FBuilt)
        return;
    for (QPushButton *button : buttons)
        button->setEnabled(false);
    // The buttons come back whatever happens.
    const auto restore = qScopeGuard([&buttons] {
        for (QPushButton *button : buttons)
            button->setEnabled(true);
    });
    Memo->clear();
    // The wait cursor covers only RunUpLoad, so it is back to normal before the result lines are
    // shown.
    TUpLoadOutcome outcome;
    {
        TWaitCursor wait;
        outcome = RunUpLoad(FSession);
    }
    // The outcome's lines are added to the memo in their order.
    for (const QString &line : outcome.Lines)
        Memo->appendPlainText(line);
}

void TfmDataUpLoad::btnOKClick()
{
    const QString fileName = TfmHintInfo::AskTextFileName(this);
    // An empty name means the user cancelled the file dialog.
    if (fileName.isEmpty())
        return;
    QString error;
    // On failure the memo is left as it was and the file name is reported together with the error
    // text.
    if (!SaveTextLines(fileName, Memo->toPlainText(), &error))
        MsgHint(QStringLiteral("保存文件失败：%1\n%2").arg(fileName, error));
}

void ShowDataUpLoad(TDM &session, QWidget *parent)
{
    // The server check comes first, so a client program is refused before any right is checked.
    if (!session.IsServer) {
        MsgHint(QStringLiteral("当前程序是客户端，不能使用数据上报功能，请登录服务器端程序。"));
        return;
    }
    if (!TUserClass::CheckRight(session, QStringLiteral("utUp")))
        return;
    // The window is modal and lives on the stack until exec returns.
    TfmDataUpLoad window(session, parent);
    window.exec();
}

void SetOpenUrlHook(TOpenUrlHook hook)
{
    // An empty function makes OpenUrlHook() test false, which brings back QDesktopServices.
    OpenUrlHook() = std::move(hook);
}

void OpenPlatformWebsite(TDM &session)
{
    // All missing settings are gathered into one message, before any address is built.
    const QString missing =
        MissingPlatformSettingsText(MissingPlatformSettings(session.PlatformServer, session.PlatformSecret, session.TokenKey));
    if (!missing.isEmpty()) {
        MsgHint(missing);
        return;
    }
    QUrl url;
    // An EQuellaryError from WebsiteLoginUrl is shown as a hint and nothing is opened.
    try {
        url = WebsiteLoginUrl(session);
    } catch (const EQuellaryError &e) {
        MsgHint(e.Message());
        return;
    }
    if (url.isEmpty()) {
        MsgHint(QStringLiteral("未设置国家平台的服务器地址（quellary.ini 中 [Platform] 的 Server）。"));
        return;
    }
    // A hook that has been set replaces the desktop's browser; either path reports success as a
    // bool.
    const bool opened = OpenUrlHook() ? OpenUrlHook()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        MsgHint(QStringLiteral("无法启动浏览器打开国家平台网站。请安装浏览器并设为默认浏览器后再试。"));
}
