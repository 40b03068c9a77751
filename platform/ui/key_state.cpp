/*
 * Tells whether a key is down from the first source that can answer: a reader set by
 * setKeyStateReader, then the X server queried through xcb, then a set of Qt key codes. An
 * application-wide event filter, installed once by trackKeyState, fills that set. The set is
 * emptied whenever the focus window changes or the application stops being active.
 */
#include "platform/ui/key_state.h"

#include "platform/ui/x11.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace widgets {
namespace {

// A function-local static keeps the test reader across calls; nullptr means none is set.
KeyStateReader*& currentReader() {
    static KeyStateReader* r = nullptr;
    return r;
}

// --- X11: the server's keyboard state --------------------------------------------------

std::vector<xcb_keysym_t> keysymsOf(int key) {
    // Only these Qt keys have symbols. Any other key gets an empty list, so under X11
    // serverKeyDown reports it as up rather than falling back to the event record.
    switch (key) {
    case Qt::Key_Escape:
        return {0xff1b};
    case Qt::Key_Return:
        return {0xff0d};
    case Qt::Key_Enter:
        return {0xff8d};
    case Qt::Key_Tab:
        return {0xff09};
    case Qt::Key_Shift:
        return {0xffe1, 0xffe2};
    case Qt::Key_Control:
        return {0xffe3, 0xffe4};
    case Qt::Key_Alt:
        return {0xffe9, 0xffea};
    default:
        return {};
    }
}

// xcb replies are allocated with malloc, so the owning pointer frees them with std::free.
template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

// None when the X server cannot be asked.
std::optional<bool> serverKeyDown(int key) {
    xcb_connection_t* c = x11Connection();
    if (!c)
        return std::nullopt;
    const std::vector<xcb_keysym_t> wanted = keysymsOf(key);
    if (wanted.empty())
        return false;

    // The key codes carrying the key's symbols, and which codes are down: one round trip.
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    // The mapping request covers the whole keycode range, e.g. min 8 and max 255 give 248 codes.
    const auto mapCookie = xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count));
    const auto keysCookie = xcb_query_keymap(c);
    xcb_generic_error_t* mapError = nullptr;
    xcb_generic_error_t* keysError = nullptr;
    XcbReply<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(c, mapCookie, &mapError), &std::free);
    XcbReply<xcb_query_keymap_reply_t> keys(xcb_query_keymap_reply(c, keysCookie, &keysError),
                                            &std::free);
    // Both error objects are freed whether set or not, since std::free(nullptr) does nothing. A
    // missing reply gives nullopt, so isKeyDown falls back to the event record.
    std::free(mapError);
    std::free(keysError);
    if (!map || !keys)
        return std::nullopt;

    const xcb_keysym_t* table = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perCode = map->keysyms_per_keycode;
    const int symbols = xcb_get_keyboard_mapping_keysyms_length(map.get());
    for (int i = 0; i < count; ++i) {
        const int code = first + i;
        // The keymap is a bit array: code 50, for example, is bit 2 of byte 6.
        if (!(keys->keys[code / 8] & (1u << (code % 8))))
            continue;
        // Row i of the table holds perCode symbols for code first+i; the check against symbols
        // stops reading past a short reply.
        for (int j = 0; j < perCode && i * perCode + j < symbols; ++j) {
            for (xcb_keysym_t s : wanted)
                if (table[i * perCode + j] == s)
                    return true;
        }
    }
    return false;
}

// --- elsewhere: the application's own key events ---------------------------------------

class KeyEventRecord : public QObject {
  public:
    explicit KeyEventRecord(QGuiApplication* app) : QObject(app) {
        app->installEventFilter(this);
        connect(app, &QGuiApplication::focusWindowChanged, this, [this] { down.clear(); });
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) {
                    if (s != Qt::ApplicationActive)
                        down.clear();
                });
    }

    std::set<int> down;

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            down.insert(static_cast<QKeyEvent*>(event)->key());
        } else if (event->type() == QEvent::KeyRelease) {
            auto* e = static_cast<QKeyEvent*>(event);
            // Auto-repeat releases are skipped, so a held key stays in the set while it repeats.
            if (!e->isAutoRepeat())
                down.erase(e->key());
        }
        // Returning false lets every event go on to its target unchanged.
        return false;
    }
};

QPointer<KeyEventRecord>& record() {
    static QPointer<KeyEventRecord> r;
    return r;
}

} // namespace

void trackKeyState() {
    // Repeated calls do nothing, and nothing happens before a QGuiApplication exists. QPointer
    // turns null if the record dies with the application, which lets a later call install a new
    // one.
    if (record() || !qGuiApp)
        return;
    record() = new KeyEventRecord(qGuiApp);
}

bool isKeyDown(int key) {
    if (KeyStateReader* r = currentReader())
        return r->isKeyDown(key);
    if (const std::optional<bool> server = serverKeyDown(key))
        return *server;
    // Without trackKeyState the record is null, and the answer is false.
    return record() && record()->down.count(key) > 0;
}

void setKeyStateReader(KeyStateReader* reader) {
    currentReader() = reader;
}

} // namespace widgets
