/*
 * A line edit with a trailing drop-down action. The action and a configurable click key both emit
 * buttonClicked. Each key press is first offered to keyDown, which may swallow it.
 */
#include "platform/ui/combo_edit.h"

#include <QAction>
#include <QKeyEvent>
#include <QStyle>

namespace widgets {

ComboEdit::ComboEdit(QWidget* parent) : QLineEdit(parent) {
    // The button is a trailing action in the line edit, and its triggered signal is forwarded to
    // buttonClicked.
    button_ = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    connect(button_, &QAction::triggered, this, &ComboEdit::buttonClicked);
}

void ComboEdit::setShowButton(bool show) {
    showButton_ = show;
    button_->setVisible(show);
}

void ComboEdit::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    // The key is passed by reference, so a handler connected directly can change it before it is
    // tested below. Setting it to 0 swallows the press.
    emit keyDown(key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }
    // The click key may carry modifiers (Alt+Down); it matches only with exactly those.
    const int pressed = key | int((event->modifiers() & ~Qt::KeypadModifier).toInt());
    if (pressed == clickKey_) {
        event->accept();
        emit buttonClicked();
        return;
    }
    // Keys that are neither swallowed nor the click key get normal editing.
    QLineEdit::keyPressEvent(event);
}

} // namespace widgets
