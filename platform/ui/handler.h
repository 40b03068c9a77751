#pragma once
#include <exception>
#include <functional>

namespace widgets {

// Stops an operation without a message.
class SilentAbort : public std::exception {
  public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Runs an event handler: an error that escapes it goes to the default error message; a
// silent stop shows nothing.
void runHandler(const std::function<void()>& handler);

} // namespace widgets
