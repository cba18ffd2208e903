#include "utInstrumentMenu.h"

#include "utStuMachine12.h"
#include "utStuMachine13.h"
#include "utStuMachine19.h"
#include "utStuMachine20.h"

#include "core/utDM.h"
#include "intake/utMachineMakers.h"

#include <QMenu>

#include <memory>

void FillInstrumentMenu(QMenu *menu, const std::function<void(int tag)> &onEntry)
{
    menu->setTitle(InstrumentMenuCaption);
    for (const TMachineMaker &maker : MachineMakers()) {
        QAction *action = menu->addAction(maker.Caption);
        action->setObjectName(QStringLiteral("NMachine%1").arg(maker.Tag));
        action->setData(maker.Tag);
        const int tag = maker.Tag;
        QObject::connect(action, &QAction::triggered, menu, [onEntry, tag] { onEntry(tag); });
    }
    UpdateInstrumentMenu(menu);
}

void UpdateInstrumentMenu(QMenu *menu)
{
    menu->menuAction()->setVisible(InstrumentMenuVisible(DM->InstrumentBuild, DM->BuildCode));
    for (QAction *action : menu->actions())
        action->setVisible(InstrumentEntryVisible(action->data().toInt(), DM->InstrumentBuild, DM->BuildCode));
}

int ExecStuMachineWindow(int tag, QWidget *parent)
{
    std::unique_ptr<TfmStuMachineBase> window;
    switch (tag) {
    case 12: window = std::make_unique<TfmStuMachine12>(parent); break;
    case 13: window = std::make_unique<TfmStuMachine13>(parent); break;
    case 19: window = std::make_unique<TfmStuMachine19>(parent); break;
    case 20: window = std::make_unique<TfmStuMachine20>(parent); break;
    default: return -1;
    }
    return window->exec();
}
