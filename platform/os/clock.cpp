/*
 * now() returns the result of the function set by setClock while one is set, and the system's
 * local time otherwise; the function is held in a function-local static.
 */
#include "platform/os/clock.h"

namespace os {
namespace {
std::function<QDateTime()>& clockFn() {
    static std::function<QDateTime()> fn;
    return fn;
}
} // namespace

QDateTime now() {
    return clockFn() ? clockFn()() : QDateTime::currentDateTime();
}

void setClock(std::function<QDateTime()> clock) {
    clockFn() = std::move(clock);
}

} // namespace os
