#pragma once
// 恒康佳业's collection window: its component reports each reading as it arrives, and the window
// fetches and collects it with maker code "12".

#include "utStuMachineBase.h"

class TfmStuMachine12 final : public TfmStuMachineBase {
    Q_OBJECT

public:
    explicit TfmStuMachine12(TDM &session, QWidget *parent = nullptr);

    QPushButton *btnBegin = nullptr;   // "开始"
    QPushButton *btnEnd = nullptr;     // "结束"

protected:
    void CollectedData() override;
    void ConnectionLost() override;

private:
    void btnBeginClick();
    void btnEndClick();
};
