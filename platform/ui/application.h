#pragma once
#include <QApplication>

namespace widgets {

// The application object: an error that escapes an event handler is shown by the default
// error message, and the program goes on.
class Application : public QApplication {
  public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// What the operator reads for an error: the program's own errors give their (Turkish) text;
// running out of memory, and errors of the standard library, which carry English texts, give
// a Turkish text, followed by the library's own in parentheses.
QString errorText(const std::exception& error);

// Shows errorText() as the application's default error message.
void showDefaultError(const std::exception& error);

} // namespace widgets
