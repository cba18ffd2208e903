#pragma once
// The instrument submenu "仪器数据采集" of the main window's import menu, and the collection
// window of each entry.

#include <functional>

class TDM;

class QMenu;
class QWidget;

// Fills the submenu with every maker's entry in menu order (object name "NMachine" + tag, the
// tag as the action's data), each calling onEntry with its tag, then shows what the
// installation's build allows (UpdateInstrumentMenu).
void FillInstrumentMenu(TDM &session, QMenu *menu, const std::function<void(int tag)> &onEntry);
// Shows the submenu only in an instrument build other than the general build (the session's InstrumentBuild
// and BuildCode), and in it only the entry of the build's maker when that maker has a window.
void UpdateInstrumentMenu(TDM &session, QMenu *menu);
// Opens the collection window of a tag modally: QDialog::Accepted when its rows were saved,
// QDialog::Rejected when it was closed otherwise, -1 when the tag has no window.
int ExecStuMachineWindow(TDM &session, int tag, QWidget *parent);
