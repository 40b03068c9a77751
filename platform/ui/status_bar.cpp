/*
 * Builds the bar from sunken fixed-width labels stored in panels_ in the order they were added;
 * the index that addPanel returns is the one panelText and setPanelText take, and an index out of
 * range throws std::out_of_range through panel().
 */
#include "platform/ui/status_bar.h"

#include <QLabel>

namespace widgets {

PanelStatusBar::PanelStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
}

int PanelStatusBar::addPanel(int width, const QString& text) {
    auto* label = new QLabel(text, this);
    label->setFixedWidth(width);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    addWidget(label);
    panels_.push_back(label);
    return panelCount() - 1;
}

QString PanelStatusBar::panelText(int index) const {
    return panel(index)->text();
}

void PanelStatusBar::setPanelText(int index, const QString& text) {
    panel(index)->setText(text);
}

} // namespace widgets
