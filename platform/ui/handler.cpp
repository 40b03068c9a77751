/*
 * Runs a handler, dropping SilentAbort quietly and passing any other std::exception to
 * showDefaultError.
 */
#include "platform/ui/handler.h"

#include "platform/ui/application.h"

namespace widgets {

void runHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        showDefaultError(e);
    }
}

} // namespace widgets
