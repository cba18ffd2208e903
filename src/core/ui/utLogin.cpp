// The login window.
#include "utLogin.h"

#include "core/utDM.h"
#include "ui_utLogin.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

// The static hook starts empty, so the real file dialog is used until a test sets it.
TfmLogin::TFileDialogHook TfmLogin::FileDialogHook;

// Members are built in declaration order: FSession, ui, then FCore. The window gets a fixed
// 600x400 size with minimize and close buttons but no maximize button. One of two background
// pictures is shown, chosen by UseOtherBackground. The buttons are wired, the kept settings are
// loaded, and the window is centred.
TfmLogin::TfmLogin(TDM &session, const TInstallSettings &settings, QWidget *parent)
    : QDialog(parent), FSession(session), ui(std::make_unique<Ui::TfmLogin>()), FCore(session, settings)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(600, 400);

    const bool other = UseOtherBackground(FSession);
    ui->Picture->setVisible(!other);
    ui->PictureOther->setVisible(other);

    connect(ui->rbDBAddr, &QRadioButton::clicked, this, &TfmLogin::rbDBAddrClick);
    connect(ui->rbDBPath, &QRadioButton::clicked, this, &TfmLogin::rbDBPathClick);
    connect(ui->btnDBPath, &QPushButton::clicked, this, &TfmLogin::btnDBPathClick);
    connect(ui->btnBegin, &QPushButton::clicked, this, &TfmLogin::btnBeginClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfmLogin::btnCancelClick);

    rbDBAddrClick();
    LoadSettings();

    // Subtracting the window's own centre from the screen's centre places the window's middle at
    // the middle of the primary screen's free area; the frame is not counted.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfmLogin::~TfmLogin() = default;

void TfmLogin::LoadSettings()
{
    // setChecked does not emit clicked, so the matching click handler is called by hand to enable
    // the right set of controls.
    const TLoginSettings settings = TLoginSettings::Load();
    ui->edtDBAddr->setText(settings.DBAddr);
    ui->edtDBPath->setText(settings.DBPath);
    ui->edtName->setText(settings.UserName);
    if (settings.AddressMode) {
        ui->rbDBAddr->setChecked(true);
        rbDBAddrClick();
    } else {
        ui->rbDBPath->setChecked(true);
        rbDBPathClick();
    }
    // An empty kept user name falls back to "管理员".
    if (ui->edtName->text().isEmpty())
        ui->edtName->setText(QStringLiteral("管理员"));
}

void TfmLogin::SaveSettings()
{
    // Saves the controls' current values, collected through the same Input that the login uses.
    LoginSettingsOf(Input()).Save();
}

// Visibility is reapplied on every show, before the base showEvent. When FSession.IsServer is
// true, the seven connection controls are hidden. The server password row appears only while
// FCore.ConnectsToServer() is true.
void TfmLogin::showEvent(QShowEvent *event)
{
    // The reporting edition uses the database of its own folder: no connection controls.
    const bool chooseDatabase = !FSession.IsServer;
    for (QWidget *widget : {static_cast<QWidget *>(ui->rbDBAddr), static_cast<QWidget *>(ui->lbDBAddr),
                            static_cast<QWidget *>(ui->edtDBAddr), static_cast<QWidget *>(ui->rbDBPath),
                            static_cast<QWidget *>(ui->lbDBPath), static_cast<QWidget *>(ui->edtDBPath),
                            static_cast<QWidget *>(ui->btnDBPath)})
        widget->setVisible(chooseDatabase);
    // A server's password may be typed here; it is used for this login only, never kept.
    ui->lbDBPWD->setVisible(FCore.ConnectsToServer());
    ui->edtDBPWD->setVisible(FCore.ConnectsToServer());
    ui->lbCorpCode->setText(CorpCodeText(FSession));
    QDialog::showEvent(event);
}

// Address mode: only the address box and its label are enabled; the path box and its browse button
// are not.
void TfmLogin::rbDBAddrClick()
{
    ui->lbDBAddr->setEnabled(true);
    ui->edtDBAddr->setEnabled(true);
    ui->lbDBPath->setEnabled(false);
    ui->edtDBPath->setEnabled(false);
    ui->btnDBPath->setEnabled(false);
}

// Path mode: the opposite of rbDBAddrClick; the path box, its label and the browse button are
// enabled.
void TfmLogin::rbDBPathClick()
{
    ui->lbDBAddr->setEnabled(false);
    ui->edtDBAddr->setEnabled(false);
    ui->lbDBPath->setEnabled(true);
    ui->edtDBPath->setEnabled(true);
    ui->btnDBPath->setEnabled(true);
}

// Browses for the database file. It starts in the folder of the current path, or in the dialog's
// default folder when the box is empty. The filter matches only files named Mydb.mdb, and the file
// must exist. An empty result leaves the box unchanged. A chosen C:/data/Mydb.mdb is shown with
// native separators, as C:\data\Mydb.mdb on Windows.
void TfmLogin::btnDBPathClick()
{
    const QString caption = QStringLiteral("选择数据库文件");
    const QString filter = QStringLiteral("数据库文件 (Mydb.mdb)");
    const QString folder = ui->edtDBPath->text().isEmpty() ? QString() : QFileInfo(ui->edtDBPath->text()).absolutePath();
    QString file;
    if (FileDialogHook) {
        file = FileDialogHook(this, caption, folder, filter);
    } else {
        QFileDialog dialog(this, caption, folder, filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setDefaultSuffix(QStringLiteral("mdb"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            file = dialog.selectedFiles().constFirst();
    }
    if (!file.isEmpty())
        ui->edtDBPath->setText(QDir::toNativeSeparators(file));
}

TLoginInput TfmLogin::Input() const
{
    TLoginInput input;
    // Address mode is true only when the address radio button is checked; otherwise path mode is
    // assumed.
    input.AddressMode = ui->rbDBAddr->isChecked();
    input.DBAddr = ui->edtDBAddr->text();
    input.DBPath = ui->edtDBPath->text();
    input.UserName = ui->edtName->text();
    input.Password = ui->edtPWD->text();
    input.DBPassword = ui->edtDBPWD->text();
    return input;
}

void TfmLogin::btnBeginClick()
{
    // The outcome is kept for Outcome(). Success accepts the window. EndProgram rejects it, so a
    // caller has to check Outcome to tell it from a cancel. StayOpen leaves the window open for
    // another try.
    FOutcome = FCore.Login(Input());
    switch (FOutcome) {
    case TLoginResult::Success:
        accept();
        break;
    case TLoginResult::EndProgram:
        reject();
        break;
    case TLoginResult::StayOpen:
        break;
    }
}

void TfmLogin::btnCancelClick()
{
    // Cancel also rejects but records StayOpen, so it is distinguished from EndProgram even though
    // exec returns Rejected in both cases.
    FOutcome = TLoginResult::StayOpen;
    reject();
}
