#include "platform/ui/key_state.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <set>

namespace ui {
namespace {

class KeyStateFilter : public QObject {
  public:
    using QObject::QObject;
    std::set<int> down;

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            down.insert(static_cast<QKeyEvent*>(event)->key());
            break;
        case QEvent::KeyRelease: {
            auto* e = static_cast<QKeyEvent*>(event);
            if (!e->isAutoRepeat())
                down.erase(e->key());
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

QPointer<KeyStateFilter>& filter() {
    static QPointer<KeyStateFilter> f;
    return f;
}

} // namespace

void trackKeyState() {
    if (filter() || !QCoreApplication::instance())
        return;
    filter() = new KeyStateFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter());
}

bool isKeyDown(int key) {
    return filter() && filter()->down.count(key) > 0;
}

} // namespace ui
