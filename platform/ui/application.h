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

// What the operator reads for an error: the program's own errors (os::ProgramError) give their
// (Turkish) text; running out of memory gives a Turkish text; any other error, which comes from
// a library with an English text, gives a Turkish text followed by the library's own in
// parentheses.
QString errorText(const std::exception& error);

// Shows errorText() as the application's default error message.
void showDefaultError(const std::exception& error);

} // namespace widgets
