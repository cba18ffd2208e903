#pragma once
// What the four instrument collection windows share: the common dialog frame, the collection
// list with the columns of the records, the instrument component chosen in the transfer settings
// with its status line, and OK, which saves the successful rows.

#include "core/ui/utEditBase.h"

#include <memory>

class TDM;
class QLabel;
class QTabWidget;
class QTreeView;
class TInstrumentComponent;
class TMachineCollection;

class TfmStuMachineBase : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    ~TfmStuMachineBase() override;

    QString MakerCode() const { return FMakerCode; }
    // The maker's product identifier: the transfer settings are kept under it.
    QString ProductID() const { return FProductID; }
    TMachineCollection *List() const { return FList; }
    // The running or last component; nullptr before the first start.
    TInstrumentComponent *Component() const { return FComponent.get(); }
    bool ComponentRunning() const;

    QTabWidget *Pages = nullptr;
    QTreeView *ReceivedList = nullptr;
    QLabel *lbState = nullptr;
    QPushButton *btnTransferSettings = nullptr;   // "传输设置"

    // Collects one record into the list (an empty record adds nothing) and shows the new row.
    void CollectRecord(const QString &record);
    // Stops the component before the window closes.
    void done(int result) override;

protected:
    TfmStuMachineBase(TDM &session, const QString &caption, const QString &makerCode, const QString &productID, QWidget *parent);

    // A page of the page control holding the collection list.
    void AddListPage(const QString &caption);
    // A panel with the buttons, the transfer-settings button and the status line.
    QWidget *ControlPanel(const QList<QPushButton *> &buttons);
    QPushButton *NewButton(const QString &name, const QString &caption);

    // Opens the component of the transfer settings and starts collecting. When it cannot be
    // opened the status line tells why (and, when warn is set, a warning box) and false is
    // returned.
    bool StartComponent(bool warn = true);
    void StopComponent();
    // The transfer settings dialog; a running component is started again with the new settings.
    void EditSettings();

    // A reading has arrived (components that report readings as they come).
    virtual void CollectedData() {}
    // The connection ended by itself: the window returns to its stopped state.
    virtual void ConnectionLost() {}

    void btnOKClick() override;

private:
    QString FMakerCode;
    QString FProductID;
    TMachineCollection *FList;
    std::unique_ptr<TInstrumentComponent> FComponent;
};
