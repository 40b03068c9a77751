#pragma once
#include <QApplication>

namespace ui {

// The application object: an error that escapes an event handler is shown by the default
// error message, and the program goes on.
class Application : public QApplication {
  public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the error's text as the application's default error message.
void showDefaultError(const std::exception& error);

} // namespace ui
