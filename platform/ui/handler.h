#pragma once
#include <QObject>
#include <exception>
#include <functional>
#include <type_traits>

namespace widgets {

// Stops an operation without a message.
class SilentAbort : public std::exception {
  public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Runs an event handler: an error that escapes it goes to the default error message; a
// silent stop shows nothing.
void runHandler(const std::function<void()>& handler);

// Binds a control's signal to a window's event handler, run through runHandler. The handler
// gets the control as its Sender, followed by the signal's arguments when it takes them.
template <typename Control, typename Signal, typename Window, typename Handler>
QMetaObject::Connection connectHandler(Control* control, Signal signal, Window* window,
                                       Handler handler) {
    return QObject::connect(control, signal, window, [control, window, handler](auto&&... args) {
        runHandler([&] {
            if constexpr (std::is_invocable_v<Handler, Window*, Control*, decltype(args)...>)
                std::invoke(handler, window, control, std::forward<decltype(args)>(args)...);
            else
                std::invoke(handler, window, control);
        });
    });
}

} // namespace widgets
