// The frame most dialogs share.
#include "utEditBase.h"

#include "utGuardedRun.h"

#include "ui_utEditBase.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

TfmEditBase::TfmEditBase(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TfmEditBase>())
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    Panel1 = ui->Panel1;
    Picture = ui->Picture;
    Panel2 = ui->Panel2;
    Panel3 = ui->Panel3;
    btnOK = ui->btnOK;
    btnCancel = ui->btnCancel;
    SetDialogSize(500, 369);

    // The window's run: a failure is shown, never ends the program.
    ConnectGuarded(btnOK, this, [this] { btnOKClick(); });
    // btnCancel closes without a result (through a derived dialog's own reject).
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmEditBase::~TfmEditBase() = default;

void TfmEditBase::SetDialogSize(int width, int height)
{
    setFixedSize(width, height);
    PaintBand();
}

void TfmEditBase::AddToTopBand(QWidget *widget)
{
    // The picture runs from dark to light blue, so a hint text stands on a light plate in dark
    // letters, kept off the band's edges: readable over every part of the picture.
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        label->setStyleSheet(QStringLiteral("QLabel { color: #0B2540; background-color: rgba(255, 255, 255, 225);"
                                            " border-radius: 4px; padding: 3px 8px; }"));
        label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    }
    auto *holder = new QWidget(Panel1);
    holder->setObjectName(QStringLiteral("TopBandHolder"));
    auto *margins = new QHBoxLayout(holder);
    margins->setContentsMargins(12, 6, 12, 6);
    margins->addWidget(widget, 0, Qt::AlignLeft | Qt::AlignVCenter);
    margins->addStretch();
    ui->layoutTop->addWidget(holder, 0, 0);
    holder->raise();
}

QVBoxLayout *TfmEditBase::WorkLayout() const
{
    return ui->layoutWork;
}

void TfmEditBase::ApplyListStyle(QAbstractItemView *view) const
{
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, StyleBackground);
    palette.setColor(QPalette::AlternateBase, StyleReadOnly);
    palette.setColor(QPalette::Highlight, StyleSelection);
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    view->setPalette(palette);
}

void TfmEditBase::btnOKClick()
{
    accept();
}

void TfmEditBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FCentred)
        return;
    FCentred = true;
    // Centred on the screen the dialog opens on.
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect area = frameGeometry();
        area.moveCenter(screen->availableGeometry().center());
        move(area.topLeft());
    }
}

void TfmEditBase::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    PaintBand();
}

// The top band's picture: a soft blue gradient with a light arc, drawn for the dialog's width.
void TfmEditBase::PaintBand()
{
    const int w = qMax(1, width());
    const int h = 89;
    QPixmap picture(w, h);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0.0, QColor(0x2F, 0x6F, 0xB7));
    gradient.setColorAt(0.6, QColor(0x6F, 0xA8, 0xDC));
    gradient.setColorAt(1.0, QColor(0xE3, 0xEF, 0xFA));
    painter.fillRect(picture.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 90), 10));
    painter.drawEllipse(QPointF(w * 0.85, h * 1.6), w * 0.45, h * 1.3);
    painter.end();
    Picture->setPixmap(picture);
}
