// The transfer settings of an instrument component.
#include "utInstrumentSettings.h"

#include "core/utErrors.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Parent owns the box through Qt's parent-child ownership, and each combo of the dialog gets its
// object name here.
QComboBox *NewCombo(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    return box;
}

// Selects the entry whose data equals the value; an editable box takes the value as its text.
void SelectData(QComboBox *box, const QVariant &value)
{
    // findData compares item data and returns -1 when no item matches. For example, a stored port
    // "COM7" that is not listed becomes the typed text of the editable port box. A non-editable
    // box, such as one given a baud rate of 300, keeps whatever entry is current.
    const int index = box->findData(value);
    if (index >= 0)
        box->setCurrentIndex(index);
    else if (box->isEditable())
        box->setCurrentText(value.toString());
}
} // namespace

// Builds the product label, the link-kind combo and a stacked widget with one page each for
// serial, TCP and replay, then loads the stored settings for FProductID and shows them. Pages are
// added in the same order as the combo's items: Serial at 0, TCP at 1 and Replay at 2. The combo's
// index drives the page index directly, so reordering one list without the other shows the wrong
// page.
TfmInstrumentSettings::TfmInstrumentSettings(const QString &productID, QWidget *parent)
    : TfmEditBase(parent), FProductID(productID)
{
    setWindowTitle(QStringLiteral("传输设置"));
    auto *form = new QFormLayout;
    auto *product = new QLabel(productID, Panel2);
    product->setObjectName(QStringLiteral("lbProductID"));
    product->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("产品标识："), product);

    cbxLink = NewCombo(QStringLiteral("cbxLink"), Panel2);
    // Each item's data holds the TLinkKind as an int, so Show and Settings map by value rather
    // than by position.
    cbxLink->addItem(QStringLiteral("串口"), int(TLinkKind::Serial));
    cbxLink->addItem(QStringLiteral("网络（TCP）"), int(TLinkKind::Tcp));
    cbxLink->addItem(QStringLiteral("记录文件回放"), int(TLinkKind::Replay));
    form->addRow(QStringLiteral("连接方式："), cbxLink);

    pgLink = new QStackedWidget(Panel2);
    pgLink->setObjectName(QStringLiteral("pgLink"));

    // Created without a parent; QStackedWidget::addWidget later takes the page over.
    auto *serial = new QWidget;
    auto *serialForm = new QFormLayout(serial);
    cbxPort = NewCombo(QStringLiteral("cbxPort"), serial);
    // Editable so a port that is not enumerated at the moment can still be typed.
    cbxPort->setEditable(true);
    // Ports are enumerated once, when the dialog is built. The text is the short port name and the
    // data is the system location that Settings hands on.
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        cbxPort->addItem(port.portName(), port.systemLocation());
    serialForm->addRow(QStringLiteral("串口："), cbxPort);
    cbxBaudRate = NewCombo(QStringLiteral("cbxBaudRate"), serial);
    for (int rate : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        cbxBaudRate->addItem(QString::number(rate), rate);
    serialForm->addRow(QStringLiteral("波特率："), cbxBaudRate);
    cbxParity = NewCombo(QStringLiteral("cbxParity"), serial);
    // The data is the QSerialPort enum value as an int, so Settings can cast it straight back.
    cbxParity->addItem(QStringLiteral("无"), int(QSerialPort::NoParity));
    cbxParity->addItem(QStringLiteral("偶校验"), int(QSerialPort::EvenParity));
    cbxParity->addItem(QStringLiteral("奇校验"), int(QSerialPort::OddParity));
    cbxParity->addItem(QStringLiteral("标记"), int(QSerialPort::MarkParity));
    cbxParity->addItem(QStringLiteral("空格"), int(QSerialPort::SpaceParity));
    serialForm->addRow(QStringLiteral("校验位："), cbxParity);
    cbxDataBits = NewCombo(QStringLiteral("cbxDataBits"), serial);
    // Listed from 8 down to 5, so 8 is the first entry and stays current when the stored value has
    // no match.
    for (int bits = 8; bits >= 5; --bits)
        cbxDataBits->addItem(QString::number(bits), bits);
    serialForm->addRow(QStringLiteral("数据位："), cbxDataBits);
    cbxStopBits = NewCombo(QStringLiteral("cbxStopBits"), serial);
    cbxStopBits->addItem(QStringLiteral("1"), int(QSerialPort::OneStop));
    cbxStopBits->addItem(QStringLiteral("1.5"), int(QSerialPort::OneAndHalfStop));
    cbxStopBits->addItem(QStringLiteral("2"), int(QSerialPort::TwoStop));
    serialForm->addRow(QStringLiteral("停止位："), cbxStopBits);
    pgLink->addWidget(serial);

    auto *tcp = new QWidget;
    auto *tcpForm = new QFormLayout(tcp);
    edtTcpPort = new QSpinBox(tcp);
    edtTcpPort->setObjectName(QStringLiteral("edtTcpPort"));
    // Port 0 is outside the range; Show replaces a stored 0 with 4001.
    edtTcpPort->setRange(1, 65535);
    tcpForm->addRow(QStringLiteral("监听端口："), edtTcpPort);
    edtAllowedHosts = new QLineEdit(tcp);
    edtAllowedHosts->setObjectName(QStringLiteral("edtAllowedHosts"));
    edtAllowedHosts->setPlaceholderText(QStringLiteral("如：192.168.1.20, 192.168.1.21"));
    tcpForm->addRow(QStringLiteral("允许的仪器地址："), edtAllowedHosts);
    auto *tcpHint = new QLabel(QStringLiteral("本机始终允许连接；其他仪器须列出其地址。"), tcp);
    tcpHint->setWordWrap(true);
    tcpForm->addRow(tcpHint);
    pgLink->addWidget(tcp);

    auto *replay = new QWidget;
    auto *replayForm = new QFormLayout(replay);
    auto *fileRow = new QHBoxLayout;
    edtReplayFile = new QLineEdit(replay);
    edtReplayFile->setObjectName(QStringLiteral("edtReplayFile"));
    // Not auto-default, so Enter pressed while this button has focus is not taken by it.
    btnReplayFile = new QPushButton(QStringLiteral("..."), replay);
    btnReplayFile->setObjectName(QStringLiteral("btnReplayFile"));
    btnReplayFile->setAutoDefault(false);
    fileRow->addWidget(edtReplayFile);
    fileRow->addWidget(btnReplayFile);
    replayForm->addRow(QStringLiteral("记录文件："), fileRow);
    edtReplayInterval = new QSpinBox(replay);
    edtReplayInterval->setObjectName(QStringLiteral("edtReplayInterval"));
    // QSpinBox::setValue clamps to this range, so a stored interval above 60000 is shown as 60000.
    edtReplayInterval->setRange(0, 60000);
    edtReplayInterval->setSuffix(QStringLiteral(" 毫秒"));
    replayForm->addRow(QStringLiteral("记录间隔："), edtReplayInterval);
    pgLink->addWidget(replay);

    auto *layout = new QVBoxLayout;
    layout->addLayout(form);
    layout->addWidget(pgLink);
    WorkLayout()->addLayout(layout);

    // Only user changes of the index reach this signal after construction; Show also sets the page
    // itself.
    connect(cbxLink, qOverload<int>(&QComboBox::currentIndexChanged), pgLink, &QStackedWidget::setCurrentIndex);
    connect(btnReplayFile, &QPushButton::clicked, this, [this] {
        // The current text seeds the dialog's start location. Cancelling returns an empty string,
        // and the field is then left alone.
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择记录文件"), edtReplayFile->text(),
                                                          QStringLiteral("文本文件 (*.txt *.dat);;所有文件 (*)"));
        if (!file.isEmpty())
            edtReplayFile->setText(file);
    });

    SetDialogSize(460, 400);
    // Called last, because Show touches every widget made above.
    Show(TLinkSettings::Load(ProgramFolder(), FProductID));
}

void TfmInstrumentSettings::Show(const TLinkSettings &settings)
{
    // A kind with no matching item leaves the combo where it is, which after construction is index
    // 0 (Serial).
    SelectData(cbxLink, int(settings.Kind));
    // Needed when the combo's index did not change, because currentIndexChanged then never fires.
    pgLink->setCurrentIndex(cbxLink->currentIndex());
    // Stored names are system locations, as written by Settings, so a listed port is found by its
    // data.
    SelectData(cbxPort, settings.PortName);
    // With an empty name, SelectData blanks the editable text. This line then falls back to the
    // first enumerated port, if there is one.
    if (settings.PortName.isEmpty() && cbxPort->count() > 0)
        cbxPort->setCurrentIndex(0);
    SelectData(cbxBaudRate, settings.BaudRate);
    SelectData(cbxParity, int(settings.Parity));
    SelectData(cbxDataBits, int(settings.DataBits));
    SelectData(cbxStopBits, int(settings.StopBits));
    // A stored 0 is treated as unset and shown as 4001.
    edtTcpPort->setValue(settings.TcpPort == 0 ? 4001 : settings.TcpPort);
    edtAllowedHosts->setText(settings.AllowedHosts);
    edtReplayFile->setText(settings.ReplayFile);
    edtReplayInterval->setValue(settings.ReplayInterval);
}

// Reads the widgets of every page, not just the chosen kind, so values on hidden pages are saved
// as well.
TLinkSettings TfmInstrumentSettings::Settings() const
{
    TLinkSettings s;
    s.Kind = TLinkKind(cbxLink->currentData().toInt());
    // A port picked from the list is opened by its system location; a typed one as typed.
    const int port = cbxPort->findText(cbxPort->currentText());
    s.PortName = port >= 0 && !cbxPort->itemData(port).toString().isEmpty() ? cbxPort->itemData(port).toString()
                                                                               : cbxPort->currentText().trimmed();
    s.BaudRate = cbxBaudRate->currentData().toInt();
    s.Parity = QSerialPort::Parity(cbxParity->currentData().toInt());
    s.DataBits = QSerialPort::DataBits(cbxDataBits->currentData().toInt());
    s.StopBits = QSerialPort::StopBits(cbxStopBits->currentData().toInt());
    // The spin box range 1..65535 guarantees the value fits in a quint16.
    s.TcpPort = quint16(edtTcpPort->value());
    s.AllowedHosts = edtAllowedHosts->text().trimmed();
    s.ReplayFile = edtReplayFile->text().trimmed();
    s.ReplayInterval = edtReplayInterval->value();
    return s;
}

// accept is reached only after Save returns. On EQuellaryError the message is shown and the dialog
// stays open with the user's input.
void TfmInstrumentSettings::btnOKClick()
{
    try {
        Settings().Save(ProgramFolder(), FProductID);
    } catch (const EQuellaryError &e) {
        MsgWarning(e.Message());
        return;
    }
    accept();
}

// The dialog lives on the stack and runs modally. The result is true only for OK, because
// btnOKClick accepts only after a successful save.
bool ShowInstrumentSettings(QWidget *parent, const QString &productID)
{
    TfmInstrumentSettings dialog(productID, parent);
    return dialog.exec() == QDialog::Accepted;
}
