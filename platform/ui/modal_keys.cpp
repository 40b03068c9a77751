/*
 * Keeps keys typed while a modal dialog opens from being lost under X11, by filtering the
 * application's raw X events and its window key events into a KeyReplay that uses this object to
 * repost keys and send markers. installModalKeys makes one X11ModalKeys, parented to the
 * application object. Each ModalKeys object brackets one modal run: beginRun gets the dialog's and
 * owner's native ids, and endRun follows when the object is destroyed. Key presses and releases,
 * focus-ins not caused by the pointer, and client messages to the marker window are handed to
 * replay_. A timer reports the dialog as focused once kHoldMs has passed, whether or not the
 * window system did.
 */
#include "platform/ui/modal_keys.h"

#include "platform/ui/key_replay.h"
#include "platform/ui/x11.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstring>

namespace widgets {
namespace {

// How long keys are held for a window that does not take the keyboard.
constexpr int kHoldMs = 5000;

class X11ModalKeys : public QObject, public QAbstractNativeEventFilter, public KeyReplay::Sender {
  public:
    explicit X11ModalKeys(xcb_connection_t* c) : QObject(QCoreApplication::instance()), c_(c) {
        // Markers go to a window of our own that lives as long as the connection.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        // The 1×1 input-only window under the root selects no events, so it serves only as the
        // target and return address of markers.
        markerWindow_ = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, markerWindow_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(c);
        // The native filter sees each X event before Qt translates it; the event filter below sees
        // the key events Qt then delivers to windows.
        QCoreApplication::instance()->installNativeEventFilter(this);
        QCoreApplication::instance()->installEventFilter(this);
        // replay_.idle runs each time the event loop is about to wait, that is, after the events
        // already queued have been handled.
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { replay_.idle(); });
    }
    void beginRun(std::uint32_t window, std::uint32_t owner) {
        replay_.beginRun(window, owner);
        // The timer belongs to this object, so it is dropped if the object goes first; it captures
        // the window id, not the run.
        QTimer::singleShot(kHoldMs, this, [this, window] { replay_.focusIn(window); });
    }
    void endRun(std::uint32_t window) { replay_.endRun(window); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        // The high bit marks an event delivered by SendEvent; masking it leaves the core event
        // code.
        switch (e->response_type & 0x7f) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            const auto* k = static_cast<const xcb_key_press_event_t*>(message);
            WindowKey key;
            key.press = (e->response_type & 0x7f) == XCB_KEY_PRESS;
            key.code = k->detail;
            key.time = k->time;
            key.window = k->event;
            // Set for keys reposted by sendKey, because the server marks every sent event this way
            // on delivery.
            key.sent = e->response_type & 0x80;
            // The whole event is kept so that sendKey can repost it unchanged except for its
            // target; the static_assert in sendKey ties the array's size to xcb_key_press_event_t.
            std::memcpy(key.event.data(), e, key.event.size());
            // A true result keeps Qt from seeing this key.
            return replay_.key(key);
        }
        case XCB_FOCUS_IN: {
            // Not the focus that only follows the pointer over a window.
            const auto* f = static_cast<const xcb_focus_in_event_t*>(message);
            if (f->detail != XCB_NOTIFY_DETAIL_POINTER)
                replay_.focusIn(f->event);
            return false;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* m = static_cast<const xcb_client_message_event_t*>(message);
            if (m->window != markerWindow_)
                return false;
            // The id given to sendMarker comes back here; returning true keeps the client message
            // from Qt.
            replay_.markerBack(m->data.data32[0]);
            return true;
        }
        default:
            return false;
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The toolkit hands a key from the window system to the window first.
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
            event->spontaneous() && watched->isWindowType()) {
            const auto* k = static_cast<const QKeyEvent*>(event);
            // Qt's native scan code and timestamp are matched against the code and time that
            // nativeEventFilter put into WindowKey.
            replay_.delivered(event->type() == QEvent::KeyPress, std::uint8_t(k->nativeScanCode()),
                              std::uint32_t(k->timestamp()));
        }
        return false;
    }

    void sendKey(const WindowKey& key, std::uint32_t window) override {
        if (!isOurs(window)) { // closed meanwhile: to the window that has the keyboard now
            const QWindow* focus = QGuiApplication::focusWindow();
            if (!focus || !focus->handle())
                return;
            window = std::uint32_t(focus->winId());
        }
        xcb_key_press_event_t k;
        static_assert(sizeof k == std::tuple_size_v<decltype(key.event)>);
        std::memcpy(&k, key.event.data(), sizeof k);
        // The copy leaves with the send-event bit clear; the server sets it again on delivery, and
        // nativeEventFilter then records it as sent.
        k.response_type &= 0x7f;
        // Only the target changes; time, root and pointer coordinates stay those of the original
        // key.
        k.event = window;
        // With no event mask the event goes to the program that made the window: this one.
        xcb_send_event(c_, false, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&k));
        xcb_flush(c_);
    }

    void sendMarker(std::uint32_t id) override {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = markerWindow_;
        m.type = XCB_ATOM_INTEGER;
        m.data.data32[0] = id;
        xcb_send_event(c_, false, markerWindow_, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(c_);
    }

  private:
    // Windows without a native handle are skipped, because winId() on them would create one.
    static bool isOurs(std::uint32_t window) {
        const QWindowList windows = QGuiApplication::allWindows();
        return std::any_of(windows.begin(), windows.end(), [window](const QWindow* w) {
            return w->handle() && w->winId() == window;
        });
    }

    xcb_connection_t* c_;
    xcb_window_t markerWindow_ = 0;
    KeyReplay replay_{*this};
};

// Null until installModalKeys succeeds, and null again once the object is destroyed with the
// application object.
QPointer<X11ModalKeys>& instance() {
    static QPointer<X11ModalKeys> keys;
    return keys;
}

} // namespace

void installModalKeys() {
    // A second call changes nothing.
    if (instance())
        return;
    // Without an X11 connection nothing is installed, and every ModalKeys does nothing.
    if (xcb_connection_t* c = x11Connection())
        instance() = new X11ModalKeys(c);
}

ModalKeys::ModalKeys(QWidget* dialog, QWidget* owner) {
    if (X11ModalKeys* keys = instance()) {
        // winId() forces the dialog's native window, so the id is valid before exec shows it.
        window_ = std::uint32_t(dialog->winId());
        // internalWinId does not create a native window; an owner without one gives 0, the same as
        // no owner.
        keys->beginRun(window_, owner ? std::uint32_t(owner->internalWinId()) : 0);
    }
}

ModalKeys::~ModalKeys() {
    // window_ stays 0 when nothing was installed at construction, so endRun is never called
    // without a beginRun.
    if (X11ModalKeys* keys = instance(); keys && window_)
        keys->endRun(window_);
}

} // namespace widgets
