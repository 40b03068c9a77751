#pragma once
#include <QWidget>
#include <functional>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace widgets {

// A bar of title items, each of which opens a frame below its title. The frame is asked for
// when the item opens without one, and freed when the item closes.
class FrameBar : public QWidget {
    Q_OBJECT
  public:
    // Called with the title item as Sender and the item's current frame (nullptr when it has
    // none); a handler that creates a frame returns it in Frame.
    using CreateFrameHandler = std::function<void(QObject* Sender, QWidget*& Frame)>;

    explicit FrameBar(QWidget* parent = nullptr);

    int addItem(const QString& caption, CreateFrameHandler onCreateFrame);
    int count() const { return static_cast<int>(items_.size()); }
    QPushButton* titleItem(int index) const;
    QWidget* frame(int index) const;
    bool isOpen(int index) const;

    void openItem(int index, bool allowAnimation);
    void closeItem(int index);

  private:
    struct Item {
        QPushButton* title = nullptr;
        CreateFrameHandler onCreateFrame;
        QWidget* frame = nullptr;
        bool open = false;
    };
    void toggle(int index);

    std::vector<Item> items_;
    QVBoxLayout* layout_;
};

} // namespace widgets
