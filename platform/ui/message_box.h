#pragma once
#include <QPoint>
#include <QString>
#include <optional>

class QWidget;

namespace widgets {

enum class BoxIcon { None, Information, Question, Error };
enum class BoxButtons { Ok, YesNo };
enum class BoxResult { Ok, Yes, No };

struct MessageRequest {
    QString text;
    BoxIcon icon = BoxIcon::None;
    BoxButtons buttons = BoxButtons::Ok;
    std::optional<QPoint> topLeft; // screen point of the box's top-left corner; none: centred
};

// Shows message boxes; tests swap in one that records and answers.
class MessagePresenter {
  public:
    virtual ~MessagePresenter() = default;
    virtual BoxResult show(const MessageRequest& request) = 0;
};

// nullptr restores the real boxes.
void setMessagePresenter(MessagePresenter* presenter);
BoxResult showMessage(const MessageRequest& request);

// Information box with one OK button, its top-left corner at the screen point.
void showInformationAt(const QString& text, int left, int top);
// Confirmation box with Yes and No at the screen point; true for Yes.
bool confirmAt(const QString& text, int left, int top);
// Plain box without icon, centred on the screen.
void showPlainMessage(const QString& text);
// The error box: stop icon and the error's text.
void showErrorMessage(const QString& text);

// Where a window's boxes go: left 1, top a quarter of the window's outer height.
QPoint boxPositionFor(const QWidget* window);
void showInformationFor(const QWidget* window, const QString& text);
bool confirmFor(const QWidget* window, const QString& text);

} // namespace widgets
