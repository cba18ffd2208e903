#include "utEditBase.h"

#include "utGuardedRun.h"

#include "ui_utEditBase.h"

#include <QAbstractItemView>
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
    Image1 = ui->Image1;
    Panel2 = ui->Panel2;
    Panel3 = ui->Panel3;
    btnOK = ui->btnOK;
    btnCancel = ui->btnCancel;
    SetDialogSize(500, 369);

    // The window's run: a failure is shown, never ends the program.
    ConnectGuarded(btnOK, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &TfmEditBase::btnCancelClick);
}

TfmEditBase::~TfmEditBase() = default;

void TfmEditBase::SetDialogSize(int width, int height)
{
    setFixedSize(width, height);
    PaintBand();
}

void TfmEditBase::AddToTopBand(QWidget *widget)
{
    ui->layoutTop->addWidget(widget, 0, 0);
    widget->raise();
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

void TfmEditBase::btnCancelClick()
{
    reject();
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
    Image1->setPixmap(picture);
}
