// What the four instrument collection windows share.
#include "utStuMachineBase.h"

#include "utInstrumentSettings.h"

#include "core/utErrors.h"
#include "core/utSettings.h"
#include "core/utUserDialogs.h"
#include "intake/utInstrumentComponent.h"
#include "intake/utStuMachineImport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

// FList is the model, parented to the window. ReceivedList, lbState and btnTransferSettings get no
// parent here; they are placed, and so owned, once a subclass calls AddListPage and ControlPanel.
TfmStuMachineBase::TfmStuMachineBase(TDM &session, const QString &caption, const QString &makerCode, const QString &productID, QWidget *parent)
    : TfmEditBase(parent), FSession(session), FMakerCode(makerCode), FProductID(productID), FList(new TMachineCollection(this))
{
    setWindowTitle(caption);
    Pages = new QTabWidget(Panel2);
    Pages->setObjectName(QStringLiteral("Pages"));

    ReceivedList = new QTreeView;
    ReceivedList->setObjectName(QStringLiteral("ReceivedList"));
    ReceivedList->setModel(FList);
    ReceivedList->setRootIsDecorated(false);
    ReceivedList->setUniformRowHeights(true);
    ReceivedList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ReceivedList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Columns from VisibleColumns up to ColumnCount - 1 stay in the model but are hidden.
    for (int column = TMachineCollection::VisibleColumns; column < TMachineCollection::ColumnCount; ++column)
        ReceivedList->setColumnHidden(column, true);
    // A student number of 19 or 20 characters (a national student number) fits whole.
    ReceivedList->header()->resizeSection(TMachineCollection::cNo,
                                        ReceivedList->fontMetrics().horizontalAdvance(QStringLiteral("G11010520180101123X")) + 24);
    ReceivedList->header()->resizeSection(TMachineCollection::cObjectName, 110);
    ReceivedList->header()->resizeSection(TMachineCollection::cValue, 70);
    ApplyListStyle(ReceivedList);

    lbState = new QLabel(QStringLiteral("未开始采集"));
    lbState->setObjectName(QStringLiteral("lbState"));
    lbState->setWordWrap(true);
    btnTransferSettings = NewButton(QStringLiteral("btnTransferSettings"), QStringLiteral("传输设置"));
    connect(btnTransferSettings, &QPushButton::clicked, this, &TfmStuMachineBase::EditSettings);

    WorkLayout()->addWidget(Pages);
    SetDialogSize(680, 520);
}

TfmStuMachineBase::~TfmStuMachineBase() = default;

// False when no component exists, as after a failed creation.
bool TfmStuMachineBase::ComponentRunning() const
{
    return FComponent && FComponent->Running();
}

// No parent until a layout places the button. Not auto-default, so Enter pressed while it has
// focus is not taken by it.
QPushButton *TfmStuMachineBase::NewButton(const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

void TfmStuMachineBase::AddListPage(const QString &caption)
{
    Pages->addTab(ReceivedList, caption);
}

// Subclass buttons come first, then the shared settings button and the state label, which takes
// the spare width. A widget has one parent, so a second call would move the shared pair into the
// newer panel.
QWidget *TfmStuMachineBase::ControlPanel(const QList<QPushButton *> &buttons)
{
    auto *panel = new QWidget;
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *button : buttons)
        layout->addWidget(button);
    layout->addWidget(btnTransferSettings);
    layout->addWidget(lbState, 1);
    return panel;
}

// Collect splits the record by FMakerCode and appends it to FList. The view scrolls only when
// Collect reports true.
void TfmStuMachineBase::CollectRecord(const QString &record)
{
    if (TStuMachineImport::Collect(FSession, FMakerCode, record, *FList))
        ReceivedList->scrollToBottom();
}

// Settings are loaded afresh on every start, so edits made since the last start take effect. If
// CreateInstrumentComponent throws, FComponent stays empty. If Start throws, FComponent keeps the
// new component, not running but connected. Either way the message goes to the label, and to a
// dialog only when warn is set.
bool TfmStuMachineBase::StartComponent(bool warn)
{
    StopComponent();
    // Records the last connection received and the window has not fetched yet are still
    // collected, once, before it is replaced.
    while (FComponent && FComponent->HasData())
        CollectRecord(FComponent->Poll());
    // Released before creating the new one, so a failed creation leaves no old component behind.
    FComponent.reset();
    try {
        FComponent = CreateInstrumentComponent(TLinkSettings::Load(ProgramFolder(), FProductID));
        connect(FComponent.get(), &TInstrumentComponent::CollectedData, this, &TfmStuMachineBase::CollectedData);
        connect(FComponent.get(), &TInstrumentComponent::StateChanged, lbState, &QLabel::setText);
        // The label gets the reason plus a hint, and then the subclass's ConnectionLost restores
        // its buttons.
        connect(FComponent.get(), &TInstrumentComponent::ConnectionLost, this, [this](const QString &reason) {
            lbState->setText(reason + QStringLiteral("。请检查连接后重新开始采集。"));
            ConnectionLost();
        });
        FComponent->Start();
    } catch (const EQuellaryError &e) {
        lbState->setText(e.Message());
        if (warn)
            MsgWarning(e.Message());
        return false;
    }
    return true;
}

// The label changes only when something was running, so stopping twice keeps the earlier text.
void TfmStuMachineBase::StopComponent()
{
    if (ComponentRunning()) {
        FComponent->Stop();
        lbState->setText(QStringLiteral("已停止采集"));
    }
}

// Restarts only when the dialog saved and a component is running. Otherwise the new settings are
// read at the next start.
void TfmStuMachineBase::EditSettings()
{
    if (!ShowInstrumentSettings(this, FProductID) || !ComponentRunning())
        return;
    if (!StartComponent())
        ConnectionLost();
}

// Requires at least one collected row and a confirmation. OK is disabled during Save so it cannot
// be pressed again. Save reports row numbers through the callback, which selects and shows each
// one. The window closes only when Save returns true.
void TfmStuMachineBase::btnOKClick()
{
    if (FList->IsEmpty()) {
        MsgHint(QStringLiteral("请先进行数据采集。"));
        return;
    }
    if (!MsgQuestion(QStringLiteral("数据采集失败的行将不保存，是否确定保存？")))
        return;
    btnOK->setEnabled(false);
    const bool saved = TStuMachineImport::Save(FSession, *FList, [this](int row) {
        const QModelIndex index = FList->index(row, 0);
        ReceivedList->setCurrentIndex(index);
        ReceivedList->scrollTo(index);
    });
    btnOK->setEnabled(true);
    if (saved)
        accept();
}

// Every way of closing the window passes through done, so the component is stopped on OK, Cancel
// or close alike.
void TfmStuMachineBase::done(int result)
{
    StopComponent();
    TfmEditBase::done(result);
}
