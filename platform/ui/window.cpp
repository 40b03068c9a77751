#include "platform/ui/window.h"

#include "platform/ui/modal_keys.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace widgets {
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
    // A dialog is of the window system's dialog type: only such a window stands above the
    // window that owns it.
    const Qt::WindowFlags type = qobject_cast<QDialog*>(window) ? Qt::Dialog : Qt::Window;
    Qt::WindowFlags flags = type | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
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

int execModal(QDialog* dialog) {
    QPointer<QWidget> owner = dialog->parentWidget() ? dialog->parentWidget()->window()
                                                     : QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    if (owner == dialog)
        owner = nullptr;
    if (owner && !dialog->parentWidget()) {
        dialog->winId(); // the native window, which carries its owner
        dialog->windowHandle()->setTransientParent(owner->windowHandle());
    }
    int result;
    {
        // Keys typed until the dialog has the keyboard reach it.
        ModalKeys keys(dialog, owner);
        result = dialog->exec();
    }
    // The window manager need not give the keyboard back when several windows close at once.
    if (owner && owner->isVisible())
        owner->activateWindow();
    return result;
}

} // namespace widgets
