#pragma once
// 北京体适能's collection window: between "开始" and "结束" a timer polls the component every
// 200 ms and collects each reading with maker code "13". 思博优's window (TfmStuMachine19) is
// the same but for its caption and product identifier.

#include "utStuMachineBase.h"

class QLabel;
class QTimer;

class TfmStuMachine13 : public TfmStuMachineBase {
    Q_OBJECT

public:
    explicit TfmStuMachine13(TDM &session, QWidget *parent = nullptr);

    // The record of the hidden test button.
    static inline const QString TestRecord = QStringLiteral("2060101             113’00");

    QLabel *lblSteps = nullptr;
    QPushButton *btnBegin = nullptr;   // "开始"
    QPushButton *btnEnd = nullptr;     // "结束"
    QPushButton *Button1 = nullptr;    // hidden: collects TestRecord
    QTimer *Timer1 = nullptr;

protected:
    TfmStuMachine13(TDM &session, const QString &caption, const QString &productID, QWidget *parent);
    void ConnectionLost() override;

private:
    void btnBeginClick();
    void btnEndClick();
    void Timer1Timer();
};
