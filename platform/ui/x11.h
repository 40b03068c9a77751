#pragma once
#include <xcb/xcb.h>

namespace widgets {

// The application's own connection to the X server; nullptr on other window systems
// (offscreen, Wayland) or when the connection has failed.
xcb_connection_t* x11Connection();

} // namespace widgets
