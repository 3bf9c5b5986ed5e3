#pragma once
// Drives modal dialogs in tests: the action runs as soon as a modal dialog of the wanted
// type is up, from inside its own event loop.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

template <class T>
void WhenModal(std::function<void(T*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        T* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        timer->stop();
        timer->deleteLater();
        action(dlg);
    });
    timer->start();
}
