#include "platform/ui/window.h"

#include <QEvent>
#include <QWidget>

namespace ui {
namespace {

class PinFilter : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->pos() != QPoint(0, 0))
                w->move(0, 0);
        }
        return false;
    }
};

} // namespace

void makeFixedDialogWindow(QWidget* window, QSize clientSize, bool stayOnTop) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
    if (stayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    window->setWindowFlags(flags);
    window->setFixedSize(clientSize);
}

void pinToTopLeft(QWidget* window) {
    window->move(0, 0);
    window->installEventFilter(new PinFilter(window));
}

} // namespace ui
