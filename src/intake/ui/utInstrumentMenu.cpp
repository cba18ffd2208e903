// The instrument submenu "仪器数据采集" of the main window's import menu, and the collection window of each entry.
#include "utInstrumentMenu.h"

#include "utStuMachine12.h"
#include "utStuMachine13.h"
#include "utStuMachine19.h"
#include "utStuMachine20.h"

#include "core/utDM.h"
#include "intake/utMachineMakers.h"

#include <QMenu>

#include <memory>

void FillInstrumentMenu(TDM &session, QMenu *menu, const std::function<void(int tag)> &onEntry)
{
    // The caption and the entries come from the shared maker table, so the menu order follows
    // MachineMakers().
    menu->setTitle(InstrumentMenuCaption);
    for (const TMachineMaker &maker : MachineMakers()) {
        QAction *action = menu->addAction(maker.Caption);
        action->setObjectName(QStringLiteral("NMachine%1").arg(maker.Tag));
        action->setData(maker.Tag);
        const int tag = maker.Tag;
        // The tag is captured by value and the menu is the connection's context, so the connection
        // ends with the menu and does not refer to the loop variable.
        QObject::connect(action, &QAction::triggered, menu, [onEntry, tag] { onEntry(tag); });
    }
    UpdateInstrumentMenu(session, menu);
}

void UpdateInstrumentMenu(TDM &session, QMenu *menu)
{
    // The same menu can be passed again after the session's build settings change; each entry is
    // judged by the tag stored as its data.
    menu->menuAction()->setVisible(InstrumentMenuVisible(session.InstrumentBuild, session.BuildCode));
    for (QAction *action : menu->actions())
        action->setVisible(InstrumentEntryVisible(action->data().toInt(), session.InstrumentBuild, session.BuildCode));
}

int ExecStuMachineWindow(TDM &session, int tag, QWidget *parent)
{
    // The window is owned by unique_ptr and destroyed once exec returns; only tags 12, 13, 19 and
    // 20 have a window.
    std::unique_ptr<TfmStuMachineBase> window;
    switch (tag) {
    case 12: window = std::make_unique<TfmStuMachine12>(session, parent); break;
    case 13: window = std::make_unique<TfmStuMachine13>(session, parent); break;
    case 19: window = std::make_unique<TfmStuMachine19>(session, parent); break;
    case 20: window = std::make_unique<TfmStuMachine20>(session, parent); break;
    default: return -1;
    }
    return window->exec();
}
