/*
 * Shows message boxes through one entry point, showMessage. It hands each request to the presenter
 * set by setMessagePresenter or, when none is set, to a QMessageBox built for that call and run
 * through execModal. The helpers fill in icon, buttons and an optional top-left point; the *For
 * variants derive that point from a window's outer height.
 */
#include "platform/ui/message_box.h"

#include "platform/ui/window.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

namespace widgets {
namespace {

MessagePresenter*& currentPresenter() {
    static MessagePresenter* p = nullptr;
    return p;
}

class QtPresenter : public MessagePresenter {
  public:
    BoxResult show(const MessageRequest& r) override {
        QMessageBox box;
        box.setWindowTitle(QApplication::applicationDisplayName());
        box.setText(r.text);
        switch (r.icon) {
        case BoxIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case BoxIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case BoxIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case BoxIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        }
        if (r.buttons == BoxButtons::YesNo) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            // Yes is the default button, so pressing Enter confirms.
            box.setDefaultButton(QMessageBox::Yes);
        } else {
            box.setStandardButtons(QMessageBox::Ok);
        }
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        if (r.topLeft) {
            box.adjustSize();
            box.move(*r.topLeft);
        }
        const int answer = execModal(&box);
        // Any answer other than Yes, including closing the box, counts as No.
        if (r.buttons == BoxButtons::YesNo)
            return answer == QMessageBox::Yes ? BoxResult::Yes : BoxResult::No;
        // An Ok box reports Ok however it was closed.
        return BoxResult::Ok;
    }
};

} // namespace

void setMessagePresenter(MessagePresenter* presenter) {
    currentPresenter() = presenter;
}

BoxResult showMessage(const MessageRequest& request) {
    if (MessagePresenter* p = currentPresenter())
        return p->show(request);
    // Without a presenter, a new QtPresenter is made for each call; it holds no state.
    QtPresenter real;
    return real.show(request);
}

void showInformationAt(const QString& text, int left, int top) {
    showMessage({text, BoxIcon::Information, BoxButtons::Ok, QPoint(left, top)});
}

bool confirmAt(const QString& text, int left, int top) {
    return showMessage({text, BoxIcon::Question, BoxButtons::YesNo, QPoint(left, top)}) ==
           BoxResult::Yes;
}

void showPlainMessage(const QString& text) {
    showMessage({text, BoxIcon::None, BoxButtons::Ok, std::nullopt});
}

void showErrorMessage(const QString& text) {
    showMessage({text, BoxIcon::Error, BoxButtons::Ok, std::nullopt});
}

QPoint boxPositionFor(const QWidget* window) {
    const int outer = window ? window->frameGeometry().height() : 0;
    // Example: a window whose frame is 800 high gives (1, 200); a null window gives (1, 0).
    return QPoint(1, outer / 4);
}

void showInformationFor(const QWidget* window, const QString& text) {
    const QPoint p = boxPositionFor(window);
    showInformationAt(text, p.x(), p.y());
}

bool confirmFor(const QWidget* window, const QString& text) {
    const QPoint p = boxPositionFor(window);
    return confirmAt(text, p.x(), p.y());
}

} // namespace widgets
