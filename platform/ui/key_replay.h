#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace widgets {

// One key event as the window system gave it.
struct WindowKey {
    bool press = true;
    std::uint8_t code = 0;                // the key code
    std::uint32_t time = 0;               // the window system's time stamp
    std::uint32_t window = 0;             // the window it is addressed to
    bool sent = false;                    // sent by a program (as replays are), not typed
    std::array<std::uint8_t, 32> event{}; // the event itself, to be sent again
};

// Keys typed while a modal window opens. The window system gives keys to the window that has
// the keyboard; until a new modal window has it, they go to the window it was opened from,
// which the modal run blocks, and the toolkit throws them away. So from the start of a run
// until its window takes the keyboard, keys are held; then they are sent again through the
// window system, in order, to that window. Keys typed while those are on their way are sent
// again behind them, until a marker sent after the last one comes back.
//
// The toolkit takes every waiting event from the window system before it handles the first:
// keys typed at once after the one that opens the window are already taken, and would meet
// the blocked window too. Keys are remembered from the moment they pass until the
// application has them (or the event loop waits, when all have been handled); a run that
// starts holds the ones still on their way first.
//
// The order rules only: the window system's side (platform/ui/modal_keys.cpp) feeds this and
// sends what it is asked to.
class KeyReplay {
  public:
    class Sender {
      public:
        virtual ~Sender() = default;
        // The key through the window system again, addressed to the window.
        virtual void sendKey(const WindowKey& key, std::uint32_t window) = 0;
        // A marker that comes back (markerBack) after everything sent before it.
        virtual void sendMarker(std::uint32_t id) = 0;
    };
    explicit KeyReplay(Sender& sender) : sender_(sender) {}

    // A key from the window system; true when it is taken (held or sent again) and must not
    // reach the application now.
    bool key(const WindowKey& key);
    void markerBack(std::uint32_t id);
    // The window has the keyboard. Also called when a run's window has not taken it in time:
    // its keys go to it all the same, and nothing is held any longer for it.
    void focusIn(std::uint32_t window);
    // The application has received this key event: it and every key before it are past.
    void delivered(bool press, std::uint8_t code, std::uint32_t time);
    // The event loop is about to wait: every key passed on has been handled.
    void idle();

    // A modal run of the window, opened above the owner (0: none).
    void beginRun(std::uint32_t window, std::uint32_t owner);
    // The run has ended. Keys held for a window that never took the keyboard go to the run
    // that is still waiting, else to the owner.
    void endRun(std::uint32_t window);

    bool holding() const { return !runs_.empty() && !runs_.back().focused; }
    bool replaying() const { return marker_ != 0; }

  private:
    struct Run {
        std::uint32_t window;
        std::uint32_t owner;
        bool focused;
    };
    // Sends the held keys to the window (0: each to its own).
    void sendHeld(std::uint32_t window);
    void sendMarker();

    Sender& sender_;
    std::vector<Run> runs_;        // innermost last
    std::deque<WindowKey> held_;   // in the order typed
    std::deque<WindowKey> passed_; // passed on, not yet received by the application
    std::uint32_t marker_ = 0;     // the marker on its way; 0: none
    std::uint32_t lastMarker_ = 0;
};

} // namespace widgets
