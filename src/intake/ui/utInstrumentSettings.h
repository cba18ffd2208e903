#pragma once
// The transfer settings of an instrument component: the connection (serial line, TCP listener or
// a record file to replay) and its parameters, kept under the maker's product identifier.

#include "core/ui/utEditBase.h"

#include "intake/utInstrumentComponent.h"

class QComboBox;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

class TfmInstrumentSettings final : public TfmEditBase {
    Q_OBJECT

public:
    TfmInstrumentSettings(const QString &productID, QWidget *parent = nullptr);

    // The settings as the dialog shows them.
    TLinkSettings Settings() const;

    QComboBox *cbxLink = nullptr;
    QStackedWidget *pgLink = nullptr;
    QComboBox *cbxPort = nullptr;
    QComboBox *cbxBaudRate = nullptr;
    QComboBox *cbxParity = nullptr;
    QComboBox *cbxDataBits = nullptr;
    QComboBox *cbxStopBits = nullptr;
    QSpinBox *edtTcpPort = nullptr;
    QLineEdit *edtAllowedHosts = nullptr;
    QLineEdit *edtReplayFile = nullptr;
    QPushButton *btnReplayFile = nullptr;
    QSpinBox *edtReplayInterval = nullptr;

protected Q_SLOTS:
    // Saves the settings under the product identifier and closes with OK.
    void btnOKClick() override;

private:
    void Show(const TLinkSettings &settings);
    QString FProductID;
};

// Shows the transfer settings of a product identifier; true when they were saved.
bool ShowInstrumentSettings(QWidget *parent, const QString &productID);
