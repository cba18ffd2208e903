#pragma once
// A pick-only list that fills itself each time it drops down.

#include <QComboBox>

#include <functional>

class TDropList final : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> BeforePopup;
    void showPopup() override
    {
        if (BeforePopup)
            BeforePopup();
        QComboBox::showPopup();
    }
};
