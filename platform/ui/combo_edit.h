#pragma once
#include <QLineEdit>

class QAction;

namespace widgets {

// An edit box with a button and a click key that raises the button's event. The click key is a
// Qt key code, optionally combined with modifiers (Qt::ALT | Qt::Key_Down). Key presses are
// offered to keyDown first; a handler that sets the key to 0 swallows it.
class ComboEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool showButton READ showButton WRITE setShowButton)
    Q_PROPERTY(int clickKey READ clickKey WRITE setClickKey)
  public:
    explicit ComboEdit(QWidget* parent = nullptr);

    bool showButton() const { return showButton_; }
    void setShowButton(bool show);
    int clickKey() const { return clickKey_; }
    void setClickKey(int key) { clickKey_ = key; }

  signals:
    void keyDown(int& key, Qt::KeyboardModifiers modifiers);
    void buttonClicked();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QAction* button_ = nullptr;
    bool showButton_ = true;
    int clickKey_ = Qt::Key_F10;
};

} // namespace widgets
