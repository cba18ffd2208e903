// 北京体适能's collection window.
#include "utStuMachine13.h"

#include "intake/utInstrumentComponent.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Delegates to the protected constructor with this window's own caption and product identifier.
TfmStuMachine13::TfmStuMachine13(TDM &session, QWidget *parent)
    : TfmStuMachine13(session, QStringLiteral("北京体适能体育科技有限公司--学生数据采集"), QStringLiteral("A3E5F1C2-7B4D-4E8A-9C61-2F0B5D7E9113"),
                      parent)
{
}

// The shared constructor, also used by TfmStuMachine19. The maker code is fixed to "13", so every
// caller splits records the same way.
TfmStuMachine13::TfmStuMachine13(TDM &session, const QString &caption, const QString &productID, QWidget *parent)
    : TfmStuMachineBase(session, caption, QStringLiteral("13"), productID, parent)
{
    btnBegin = NewButton(QStringLiteral("btnBegin"), QStringLiteral("开始"));
    btnEnd = NewButton(QStringLiteral("btnEnd"), QStringLiteral("结束"));
    btnEnd->setEnabled(false);
    // Hidden. Its click collects TestRecord as if it had been received.
    Button1 = NewButton(QStringLiteral("Button1"), QStringLiteral("Button1"));
    Button1->setVisible(false);
    WorkLayout()->insertWidget(0, ControlPanel({btnBegin, btnEnd, Button1}));

    lblSteps = new QLabel(QStringLiteral("1. 开始采集后，系统将采集到的数据显示在[采集结果]中。\n2. 要保存采集到的正确的成绩，请点确定。"), Panel2);
    lblSteps->setObjectName(QStringLiteral("lblSteps"));
    // Index 1 puts the steps below the control panel that sits at index 0.
    WorkLayout()->insertWidget(1, lblSteps);
    AddListPage(QStringLiteral("采集结果"));

    // Created stopped. It runs only from a successful "开始" until "结束".
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TfmStuMachine13::Timer1Timer);
    connect(btnBegin, &QPushButton::clicked, this, &TfmStuMachine13::btnBeginClick);
    connect(btnEnd, &QPushButton::clicked, this, &TfmStuMachine13::btnEndClick);
    connect(Button1, &QPushButton::clicked, this, [this] { CollectRecord(TestRecord); });
}

void TfmStuMachine13::btnBeginClick()
{
    btnBegin->setEnabled(false);
    btnEnd->setEnabled(true);
    // On failure the timer is never started, and the buttons return to their idle state.
    if (!StartComponent()) {
        ConnectionLost();
        return;
    }
    // Each 200 ms tick fetches at most one record, so at most five a second are collected.
    Timer1->start(200);
}

void TfmStuMachine13::btnEndClick()
{
    StopComponent();
    // The component is stopped before the timer, so no new data arrives while polling is still on.
    Timer1->stop();
    btnBegin->setEnabled(true);
    btnEnd->setEnabled(false);
}

void TfmStuMachine13::Timer1Timer()
{
    // Guards ticks that come when no component exists.
    if (Component())
        CollectRecord(Component()->Poll());
}

// The timer goes on fetching the records received before the connection ended; "开始" opens a
// new connection.
void TfmStuMachine13::ConnectionLost()
{
    btnBegin->setEnabled(true);
    btnEnd->setEnabled(false);
}
