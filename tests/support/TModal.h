#pragma once
// Scripting the modal windows a test's action opens (message boxes, dialogs' exec).

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Runs the action on the next modal window that opens (a message box or a dialog's exec), so
// that a test can look at it and close it. Gives up after a few seconds.
inline void OnNextModal(std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, action]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal && ++*ticks < 500)
            return;
        timer->stop();
        timer->deleteLater();
        if (modal)
            action(modal);
    });
    timer->start(10);
}
