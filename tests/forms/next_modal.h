#pragma once
#include <QApplication>
#include <QTimer>
#include <functional>

// Runs `handle` on the next modal window of type W, inside its modal run.
template <typename W> void onNextModal(std::function<void(W&)> handle) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, handle] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            handle(*w);
        }
    });
    timer->start(10);
}
