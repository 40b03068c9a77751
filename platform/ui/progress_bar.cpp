/*
 * Draws an equal minimum and maximum as a range of 0 to 1 at 0, so the style paints an empty
 * groove and not a busy animation; other ranges paint as usual, without text.
 */
#include "platform/ui/progress_bar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace widgets {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
}

void ProgressBar::paintEvent(QPaintEvent* event) {
    if (minimum() != maximum()) {
        QProgressBar::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    option.minimum = 0;
    option.maximum = 1;
    option.progress = 0;
    painter.drawControl(QStyle::CE_ProgressBar, option);
}

} // namespace widgets
