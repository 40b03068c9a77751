/*
 * Keeps a vertical column of checkable title buttons, each owning at most one frame placed
 * directly below it. addItem appends a button and wires its click to toggle. openItem asks the
 * item's handler for a frame only when it has none; closeItem deletes the frame, so the next open
 * asks the handler for a new one.
 */
#include "platform/ui/frame_bar.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace widgets {

FrameBar::FrameBar(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
    // The stretch stays last, so buttons and frames stack at the top; addItem and openItem insert
    // ahead of it.
    layout_->addStretch(1);
}

int FrameBar::addItem(const QString& caption, CreateFrameHandler onCreateFrame) {
    Item item;
    item.title = new QPushButton(caption, this);
    item.title->setCheckable(true);
    item.title->setStyleSheet(QStringLiteral("text-align: left; padding: 4px;"));
    item.onCreateFrame = std::move(onCreateFrame);
    const int index = count();
    layout_->insertWidget(layout_->count() - 1, item.title);
    // The captured index is the item's slot in items_, because it was taken before push_back and
    // items are only ever appended.
    connect(item.title, &QPushButton::clicked, this, [this, index] { toggle(index); });
    items_.push_back(item);
    return index;
}

QPushButton* FrameBar::titleItem(int index) const {
    return items_.at(static_cast<size_t>(index)).title;
}
QWidget* FrameBar::frame(int index) const {
    return items_.at(static_cast<size_t>(index)).frame;
}
bool FrameBar::isOpen(int index) const {
    return items_.at(static_cast<size_t>(index)).open;
}

void FrameBar::openItem(int index, bool /*allowAnimation*/) {
    Item& item = items_.at(static_cast<size_t>(index));
    if (item.open)
        return;
    // A handler that leaves created as nullptr still lets the item open: it is marked open and
    // checked, with no frame shown.
    if (!item.frame && item.onCreateFrame) {
        QWidget* created = nullptr;
        item.onCreateFrame(item.title, created);
        item.frame = created;
    }
    item.open = true;
    item.title->setChecked(true);
    if (item.frame) {
        item.frame->setParent(this);
        // The frame goes right after its title with stretch 1, so open frames share the spare
        // height between them.
        layout_->insertWidget(layout_->indexOf(item.title) + 1, item.frame, 1);
        item.frame->show();
    }
}

void FrameBar::closeItem(int index) {
    Item& item = items_.at(static_cast<size_t>(index));
    if (!item.open)
        return;
    item.open = false;
    item.title->setChecked(false);
    if (item.frame) {
        layout_->removeWidget(item.frame);
        delete item.frame;
        item.frame = nullptr;
    }
}

void FrameBar::toggle(int index) {
    if (isOpen(index))
        closeItem(index);
    else
        openItem(index, true);
}

} // namespace widgets
