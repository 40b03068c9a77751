#include "platform/ui/key_replay.h"

#include <algorithm>

namespace widgets {
namespace {

// Keys remembered as passed on: far more than a scanner types between two event-loop waits.
constexpr std::size_t kPassedLimit = 256;

} // namespace

bool KeyReplay::key(const WindowKey& key) {
    if (holding()) {
        if (key.window != runs_.back().window) {
            held_.push_back(key);
            return true;
        }
        // A key addressed to the run's window: the window has the keyboard.
        focusIn(key.window);
    }
    if (replaying() && !key.sent) {
        sender_.sendKey(key, key.window);
        sendMarker();
        return true;
    }
    passed_.push_back(key);
    if (passed_.size() > kPassedLimit)
        passed_.pop_front();
    return false;
}

void KeyReplay::markerBack(std::uint32_t id) {
    if (id == marker_)
        marker_ = 0;
}

void KeyReplay::focusIn(std::uint32_t window) {
    if (!holding() || runs_.back().window != window)
        return;
    runs_.back().focused = true;
    sendHeld(window);
}

void KeyReplay::delivered(bool press, std::uint8_t code, std::uint32_t time) {
    const auto it = std::find_if(passed_.begin(), passed_.end(), [&](const WindowKey& k) {
        return k.press == press && k.code == code && k.time == time;
    });
    if (it != passed_.end())
        passed_.erase(passed_.begin(), it + 1);
}

void KeyReplay::idle() {
    passed_.clear();
}

void KeyReplay::beginRun(std::uint32_t window, std::uint32_t owner) {
    // Keys the application has not had yet will meet the blocked window: held, ahead of the
    // ones still to come.
    held_.insert(held_.begin(), passed_.begin(), passed_.end());
    passed_.clear();
    runs_.push_back({window, owner, false});
}

void KeyReplay::endRun(std::uint32_t window) {
    const auto it =
        std::find_if(runs_.begin(), runs_.end(), [&](const Run& r) { return r.window == window; });
    if (it == runs_.end())
        return;
    const Run run = *it;
    const bool innermost = it + 1 == runs_.end();
    runs_.erase(it);
    if (!innermost || run.focused || holding())
        return;
    sendHeld(runs_.empty() ? run.owner : runs_.back().window);
}

void KeyReplay::sendHeld(std::uint32_t window) {
    if (held_.empty())
        return;
    for (const WindowKey& k : held_)
        sender_.sendKey(k, window ? window : k.window);
    held_.clear();
    sendMarker();
}

void KeyReplay::sendMarker() {
    if (++lastMarker_ == 0)
        lastMarker_ = 1;
    marker_ = lastMarker_;
    sender_.sendMarker(marker_);
}

} // namespace widgets
