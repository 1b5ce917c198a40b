// Qt's own connection to the X server, for the few requests the window layer
// makes of the window manager itself (they keep their order with Qt's), and
// the small pieces those requests share. Internal to platform/win; UI thread
// only. Every call answers nothing (null, none) without an X server.
#pragma once

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace tolvanix::platform::detail {

inline xcb_connection_t* XcbConnection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Waits for the server's answer.
inline xcb_atom_t XcbAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

inline xcb_window_t XcbRoot(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem > 0 ? it.data->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

// A request about `window` to the window manager: a client message of
// `type` with up to five values, sent to the root as the EWMH asks.
inline void XcbAskManager(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type,
                          std::initializer_list<std::uint32_t> values) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    for (const std::uint32_t v : values) {
        if (i < 5) event.data.data32[i++] = v;
    }
    xcb_send_event(c, 0, XcbRoot(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

}  // namespace tolvanix::platform::detail
