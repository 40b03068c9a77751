/*
 * Gives Qt's own XCB connection only on the xcb platform and only while it reports no error; any
 * other case yields nullptr.
 */
#include "platform/ui/x11.h"

#include <QGuiApplication>

namespace widgets {

xcb_connection_t* x11Connection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    return c && !xcb_connection_has_error(c) ? c : nullptr;
}

} // namespace widgets
