// 金誉佳's collection window.
#include "utStuMachine20.h"

#include "intake/utInstrumentComponent.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

// The collection page is the first tab and the result list the second. The component is opened at
// once without a warning dialog, so a failure shows only in the state label. The timer starts
// either way.
TfmStuMachine20::TfmStuMachine20(TDM &session, QWidget *parent)
    : TfmStuMachineBase(session, QStringLiteral("河北金誉佳文体科技有限公司-学生数据采集"), QStringLiteral("20"),
                        QStringLiteral("E1B7C3D9-5A2F-4D6E-B8C0-7F3A9E2D5020"), parent)
{
    Button1 = NewButton(QStringLiteral("Button1"), QStringLiteral("读取"));
    Button2 = NewButton(QStringLiteral("Button2"), QStringLiteral("停止"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pgCollect"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(ControlPanel({Button1, Button2}));
    layout->addStretch();
    Pages->addTab(page, QStringLiteral("采集界面"));
    AddListPage(QStringLiteral("采集结果列表"));
    Pages->setCurrentIndex(0);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TfmStuMachine20::Timer1Timer);
    connect(Button1, &QPushButton::clicked, this, &TfmStuMachine20::Button1Click);
    // "停止" only stops the timer. The component stays open, and its records wait until "读取"
    // restarts polling.
    connect(Button2, &QPushButton::clicked, Timer1, &QTimer::stop);

    StartComponent(false);
    Timer1->start(100);
}

// The timer is restarted first. A running component is kept, so "读取" never replaces a working
// connection.
void TfmStuMachine20::Button1Click()
{
    Timer1->start(100);
    if (!ComponentRunning())
        StartComponent();
}

void TfmStuMachine20::Timer1Timer()
{
    if (!Component())
        return;
    // Drains every waiting record on each tick and skips blank ones, so a burst does not lag
    // behind as it would with one record per tick.
    while (Component()->HasData()) {
        const QString record = Component()->Poll();
        if (!record.trimmed().isEmpty())
            CollectRecord(record);
    }
}
