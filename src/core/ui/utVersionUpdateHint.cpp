// The version hint window.
#include "utVersionUpdateHint.h"

#include "core/utVersionHint.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// The address is trimmed once and kept in FAddress. The link, its text and OpenAddress all use
// this trimmed value.
TfmVersionUpdateHint::TfmVersionUpdateHint(const QString &current, const QString &newest, const QString &address,
                                           QWidget *parent)
    : QDialog(parent), FAddress(address.trimmed())
{
    setObjectName(QStringLiteral("TfmVersionUpdateHint"));
    setWindowTitle(QStringLiteral("版本更新提示"));

    auto *lbHint = new QLabel(QStringLiteral("发现新版本。\n1.请点击下载地址，下载最新程序；\n2.解压缩后覆盖当前程序；\n3.重新启动程序。"), this);
    lbHint->setObjectName(QStringLiteral("lbHint"));
    // The version text is plain text, so any markup characters in it are shown as they are.
    lbCurVerNo = new QLabel(QStringLiteral("当前程序版本：") + current, this);
    lbCurVerNo->setObjectName(QStringLiteral("lbCurVerNo"));
    lbCurVerNo->setTextFormat(Qt::PlainText);
    lbNewVerNo = new QLabel(QStringLiteral("最新程序版本：") + newest, this);
    lbNewVerNo->setObjectName(QStringLiteral("lbNewVerNo"));
    lbNewVerNo->setTextFormat(Qt::PlainText);
    auto *lbURL = new QLabel(QStringLiteral("程序下载地址："), this);
    lbURL->setObjectName(QStringLiteral("lbURL"));

    // The address comes from the update page: it is a link only when it is an http or https
    // address, and it is shown as text, never interpreted as markup.
    lbNewURL = new QLabel(this);
    lbNewURL->setObjectName(QStringLiteral("lbNewURL"));
    // The label does not open links itself. Activation goes through linkActivated to OpenAddress,
    // which checks the address again.
    lbNewURL->setOpenExternalLinks(false);
    lbNewURL->setWordWrap(true);
    if (IsOpenableDownloadAddress(FAddress)) {
        // The href is the strictly parsed URL in encoded form, escaped for HTML. The link text is
        // the trimmed address, escaped the same way.
        const QUrl url(FAddress, QUrl::StrictMode);
        lbNewURL->setTextFormat(Qt::RichText);
        lbNewURL->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                              .arg(QString::fromLatin1(url.toEncoded()).toHtmlEscaped(), FAddress.toHtmlEscaped()));
        lbNewURL->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        lbNewURL->setCursor(Qt::PointingHandCursor);
        connect(lbNewURL, &QLabel::linkActivated, this, &TfmVersionUpdateHint::OpenAddress);
    } else {
        // An address that is not openable stays selectable plain text, so the user can copy it by
        // hand.
        lbNewURL->setTextFormat(Qt::PlainText);
        lbNewURL->setText(FAddress);
        lbNewURL->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // The default button, so Enter closes the window.
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout;
    grid->addWidget(lbCurVerNo, 0, 0, 1, 2);
    grid->addWidget(lbNewVerNo, 1, 0, 1, 2);
    grid->addWidget(lbURL, 2, 0);
    grid->addWidget(lbNewURL, 2, 1);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbHint);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(460, 240);
}

void TfmVersionUpdateHint::OpenAddress(const QString &link)
{
    // Opens what the window was given, after the same check, whatever the label reports.
    Q_UNUSED(link);
    // Parses with StrictMode as the link did. An address that fails the check opens nothing.
    if (IsOpenableDownloadAddress(FAddress))
        QDesktopServices::openUrl(QUrl(FAddress, QUrl::StrictMode));
}

void TfmVersionUpdateHint::Execute(const QString &current, const QString &newest, const QString &address)
{
    // Parented to whichever window is active at the call, and shown modally until it is closed.
    TfmVersionUpdateHint window(current, newest, address, QApplication::activeWindow());
    window.exec();
}
