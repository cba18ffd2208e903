#pragma once
// A pick list that rebuilds its items each time it drops down (the chosen text stays chosen).

#include <QComboBox>
#include <QSignalBlocker>

#include <functional>

class TDropDownCombo final : public QComboBox {
public:
    using QComboBox::QComboBox;

    // The items of the moment; called before the list opens.
    std::function<QStringList()> CurrentItems;

    // Replaces the items, keeping the chosen text chosen when it is among them (and, with
    // keepMissing, also when it is not). Sends no change signals.
    void SetItems(const QStringList &items, bool keepMissing = true)
    {
        const QSignalBlocker block(this);
        const QString chosen = currentText();
        clear();
        addItems(items);
        if (!chosen.isEmpty() && findText(chosen) < 0 && keepMissing)
            addItem(chosen);
        setCurrentIndex(findText(chosen));
    }
    // Chooses the text, adding it to the items when missing. Sends no change signals.
    void Choose(const QString &text)
    {
        const QSignalBlocker block(this);
        if (!text.isEmpty() && findText(text) < 0)
            addItem(text);
        setCurrentIndex(text.isEmpty() ? -1 : findText(text));
    }

    void showPopup() override
    {
        if (CurrentItems)
            SetItems(CurrentItems());
        QComboBox::showPopup();
    }
};
