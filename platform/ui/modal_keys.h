#pragma once
#include <cstdint>

class QWidget;

namespace widgets {

// Keys typed while a modal window opens reach it, in order, once it has the keyboard (the
// rules are in platform/ui/key_replay.h). Installed once by the application object; only under
// X11, the window system whose keys the toolkit would otherwise throw away.
void installModalKeys();

// Holds the keys typed from its construction (at the start of a modal run of the dialog)
// until the dialog has the keyboard, five seconds at the most.
class ModalKeys {
  public:
    ModalKeys(QWidget* dialog, QWidget* owner);
    ~ModalKeys();
    ModalKeys(const ModalKeys&) = delete;
    ModalKeys& operator=(const ModalKeys&) = delete;

  private:
    std::uint32_t window_ = 0;
};

} // namespace widgets
