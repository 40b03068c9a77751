#pragma once
#include <QComboBox>
#include <QObject>
#include <memory>
#include <vector>

namespace widgets {

// The objects attached to the items of a combo box, one per item, owned here. A child of the
// box: what is not freed before goes with the box.
template <typename T> class ComboItemObjects : public QObject {
  public:
    explicit ComboItemObjects(QComboBox* box) : QObject(box), box_(box) {}

    // Adds an item showing the text, with the object attached.
    void addItem(const QString& text, std::unique_ptr<T> object) {
        box_->addItem(text, QVariant::fromValue(static_cast<void*>(object.get())));
        objects_.push_back(std::move(object));
    }

    // The object attached to the item; nullptr outside the list and after freeObjects.
    T* object(int index) const { return static_cast<T*>(box_->itemData(index).value<void*>()); }

    // Frees the objects; the items stay, without objects.
    void freeObjects() {
        for (int i = 0; i < box_->count(); ++i)
            box_->setItemData(i, QVariant());
        objects_.clear();
    }

    // Removes the items and frees their objects.
    void clear() {
        box_->clear();
        objects_.clear();
    }

  private:
    QComboBox* box_;
    std::vector<std::unique_ptr<T>> objects_;
};

} // namespace widgets
