// 恒康佳业's collection window.
#include "utStuMachine12.h"

#include "intake/utInstrumentComponent.h"

#include <QPushButton>
#include <QVBoxLayout>

// The control panel goes in at index 0, above the pages, followed by one results tab. Only "开始"
// starts enabled.
TfmStuMachine12::TfmStuMachine12(TDM &session, QWidget *parent)
    : TfmStuMachineBase(session, QStringLiteral("恒康佳业--学生数据采集"), QStringLiteral("12"),
                        QStringLiteral("6F1C2A30-3B7E-4C55-9E21-5A0D8B7C4E12"), parent)
{
    btnBegin = NewButton(QStringLiteral("btnBegin"), QStringLiteral("开始"));
    btnEnd = NewButton(QStringLiteral("btnEnd"), QStringLiteral("结束"));
    btnEnd->setEnabled(false);
    WorkLayout()->insertWidget(0, ControlPanel({btnBegin, btnEnd}));
    AddListPage(QStringLiteral("采集结果"));
    connect(btnBegin, &QPushButton::clicked, this, &TfmStuMachine12::btnBeginClick);
    connect(btnEnd, &QPushButton::clicked, this, &TfmStuMachine12::btnEndClick);
}

// The buttons are switched first. If the start fails, ConnectionLost switches them back.
void TfmStuMachine12::btnBeginClick()
{
    btnBegin->setEnabled(false);
    btnEnd->setEnabled(true);
    if (!StartComponent())
        ConnectionLost();
}

void TfmStuMachine12::btnEndClick()
{
    StopComponent();
    btnBegin->setEnabled(true);
    btnEnd->setEnabled(false);
}

// Runs on each CollectedData signal the base connects, and fetches one record per notification.
void TfmStuMachine12::CollectedData()
{
    CollectRecord(Component()->Poll());
}

// Puts the buttons back to the state before "开始".
void TfmStuMachine12::ConnectionLost()
{
    btnBegin->setEnabled(true);
    btnEnd->setEnabled(false);
}
