#pragma once

namespace widgets {

// Whether a key is held down now. Under X11 the X server's keyboard state is read, whichever
// window (if any) would receive the key's release. Where the window system cannot be asked
// (offscreen, Wayland), the application's own key events are followed from the first call of
// trackKeyState on; that record is forgotten whenever the focus goes to another window or
// leaves the application, since the key's release may then reach no window of ours.
bool isKeyDown(int key); // a Qt::Key value
void trackKeyState();

// Where the key state comes from; tests put one of their own in place.
class KeyStateReader {
  public:
    virtual ~KeyStateReader() = default;
    virtual bool isKeyDown(int key) = 0;
};

// nullptr restores the window system's key state.
void setKeyStateReader(KeyStateReader* reader);

} // namespace widgets
