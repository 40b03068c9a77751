// The order rules of keys typed while a modal window opens, without a window system: keys are
// named by their code, windows by number; what would go back through the window system is
// recorded.
#include "platform/ui/key_replay.h"

#include <gtest/gtest.h>
#include <string>

using widgets::KeyReplay;
using widgets::WindowKey;

namespace {

constexpr std::uint32_t kMain = 1;
constexpr std::uint32_t kList = 2;
constexpr std::uint32_t kBox = 3;

// "code>window" for a key sent again, "#id" for a marker.
struct Recorder : KeyReplay::Sender {
    std::vector<std::string> sent;
    std::uint32_t lastMarker = 0;
    void sendKey(const WindowKey& key, std::uint32_t window) override {
        sent.push_back(std::string(1, char(key.code)) + (key.press ? "" : "^") + ">" +
                       std::to_string(window));
    }
    void sendMarker(std::uint32_t id) override {
        sent.push_back("#");
        lastMarker = id;
    }
};

// A press of the key `c` (a release with press false), typed into the window at `time`.
WindowKey typed(char c, std::uint32_t window, std::uint32_t time = 100, bool press = true) {
    WindowKey k;
    k.press = press;
    k.code = std::uint8_t(c);
    k.time = time;
    k.window = window;
    return k;
}

WindowKey replayed(char c, std::uint32_t window, std::uint32_t time = 100) {
    WindowKey k = typed(c, window, time);
    k.sent = true;
    return k;
}

class KeyReplayTest : public ::testing::Test {
  protected:
    // Keys that pass on to the application (key() returned false).
    std::string feed(const std::vector<WindowKey>& keys) {
        std::string passed;
        for (const WindowKey& k : keys)
            if (!replay.key(k))
                passed += char(k.code);
        return passed;
    }
    Recorder out;
    KeyReplay replay{out};
};

} // namespace

TEST_F(KeyReplayTest, KeysTakenBeforeTheRunAndTypedDuringItReachTheWindowInOrder) {
    // F then "ab" taken from the window system together; the application handles F, which
    // opens the list, before it would hand on a and b.
    EXPECT_EQ(feed({typed('F', kMain), typed('a', kMain), typed('b', kMain)}), "Fab");
    replay.delivered(true, 'F', 100);
    replay.beginRun(kList, kMain);
    EXPECT_TRUE(replay.holding());
    EXPECT_EQ(feed({typed('c', kMain, 101), typed('c', kMain, 101, false)}), "");
    EXPECT_TRUE(out.sent.empty());

    replay.focusIn(kMain); // not the run's window
    EXPECT_TRUE(out.sent.empty());
    replay.focusIn(kList);
    EXPECT_FALSE(replay.holding());
    EXPECT_EQ(out.sent, (std::vector<std::string>{"a>2", "b>2", "c>2", "c^>2", "#"}));
    EXPECT_TRUE(replay.replaying());
}

TEST_F(KeyReplayTest, KeysTypedWhileTheReplaysAreOnTheirWayGoBehindThem) {
    replay.beginRun(kList, kMain);
    feed({typed('a', kMain)});
    replay.focusIn(kList);
    const std::uint32_t first = out.lastMarker;
    out.sent.clear();

    // Typed into the list before the replay has come back: sent again behind it.
    EXPECT_EQ(feed({typed('b', kList, 120)}), "");
    EXPECT_EQ(out.sent, (std::vector<std::string>{"b>2", "#"}));
    EXPECT_EQ(feed({replayed('a', kList)}), "a");
    replay.markerBack(first); // the later marker is still on its way
    EXPECT_TRUE(replay.replaying());
    EXPECT_EQ(feed({replayed('b', kList, 120)}), "b");
    replay.markerBack(out.lastMarker);
    EXPECT_FALSE(replay.replaying());
    EXPECT_EQ(feed({typed('c', kList, 130)}), "c");
    EXPECT_EQ(out.sent.size(), 2u);
}

TEST_F(KeyReplayTest, OnlyKeysTheApplicationHasNotHadAreHeldAtTheStart) {
    // Delivered keys and everything before them are past; two equal keys (same code and time,
    // as a fast typist's) are told apart by their order.
    feed({typed('x', kMain), typed('0', kMain), typed('0', kMain, 100, false), typed('0', kMain),
          typed('y', kMain)});
    replay.delivered(true, '0', 100);
    replay.delivered(true, 'q', 100); // not among them: nothing changes
    replay.beginRun(kList, kMain);
    replay.focusIn(kList);
    EXPECT_EQ(out.sent, (std::vector<std::string>{"0^>2", "0>2", "y>2", "#"}));

    // When the event loop waits, every key passed on has been handled.
    Recorder idleOut;
    KeyReplay idle{idleOut};
    idle.key(typed('z', kMain));
    idle.idle();
    idle.beginRun(kList, kMain);
    idle.focusIn(kList);
    EXPECT_TRUE(idleOut.sent.empty());
}

TEST_F(KeyReplayTest, ARunThatEndsWithoutTheKeyboardLeavesItsKeysToTheWindowStillWaiting) {
    replay.beginRun(kList, kMain);
    feed({typed('a', kMain)});
    replay.beginRun(kBox, kList); // a message box while the list opens
    feed({typed('b', kMain)});
    replay.endRun(kBox); // closed before it had the keyboard: the list still waits
    EXPECT_TRUE(out.sent.empty());
    EXPECT_TRUE(replay.holding());
    replay.focusIn(kList);
    EXPECT_EQ(out.sent, (std::vector<std::string>{"a>2", "b>2", "#"}));

    // With no run left waiting, to the owner; a run that had the keyboard leaves nothing.
    out.sent.clear();
    replay.beginRun(kBox, kList);
    feed({typed('c', kList)});
    replay.endRun(kBox);
    EXPECT_EQ(out.sent, (std::vector<std::string>{"c>2", "#"}));
    out.sent.clear();
    replay.endRun(kList);
    EXPECT_TRUE(out.sent.empty());
    EXPECT_FALSE(replay.holding());
}

TEST_F(KeyReplayTest, AKeyAddressedToTheRunsWindowMeansItHasTheKeyboard) {
    replay.beginRun(kList, kMain);
    feed({typed('a', kMain)});
    EXPECT_EQ(feed({typed('b', kList, 110)}), "");
    EXPECT_EQ(out.sent, (std::vector<std::string>{"a>2", "#", "b>2", "#"}));
    EXPECT_FALSE(replay.holding());
}
