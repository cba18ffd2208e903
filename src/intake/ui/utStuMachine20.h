#pragma once
// 金誉佳's collection window: the page "采集界面" holds the component, which is opened when the
// window is made; a timer reads every waiting record each 100 ms from then on until "停止"
// and collects it with maker code "20".

#include "utStuMachineBase.h"

class QTimer;

class TfmStuMachine20 final : public TfmStuMachineBase {
    Q_OBJECT

public:
    explicit TfmStuMachine20(TDM &session, QWidget *parent = nullptr);

    QPushButton *Button1 = nullptr;   // "读取"
    QPushButton *Button2 = nullptr;   // "停止"
    QTimer *Timer1 = nullptr;

private:
    void Button1Click();
    void Timer1Timer();
};
