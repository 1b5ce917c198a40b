#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/win/desktop_windows.h"
#include "platform/win/xcb_link.h"

namespace tolvanix::platform {

namespace {

using detail::XcbAtom;

// A window property as its bytes; none when the window has no such
// property of that type (any type when type is XCB_ATOM_ANY).
std::optional<QByteArray> Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 1 << 16), nullptr);
    if (reply == nullptr) return std::nullopt;
    std::optional<QByteArray> bytes;
    if (reply->type != XCB_ATOM_NONE && (type == XCB_ATOM_ANY || reply->type == type))
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));  // in bytes
    std::free(reply);
    return bytes;
}

// The title a window manager shows: _NET_WM_NAME in UTF-8, else WM_NAME,
// which is Latin-1 text, or UTF-8 when its type says so.
QString Title(xcb_connection_t* c, xcb_window_t w) {
    static const xcb_atom_t utf8 = XcbAtom(c, "UTF8_STRING");
    static const xcb_atom_t netName = XcbAtom(c, "_NET_WM_NAME");
    if (const auto name = Property(c, w, netName, utf8)) return QString::fromUtf8(*name);
    if (const auto name = Property(c, w, XCB_ATOM_WM_NAME, utf8)) return QString::fromUtf8(*name);
    if (const auto name = Property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING))
        return QString::fromLatin1(*name);
    return {};
}

xcb_window_t FindTitled(xcb_connection_t* c, const QString& title) {
    static const xcb_atom_t clients = XcbAtom(c, "_NET_CLIENT_LIST");
    const auto list = Property(c, detail::XcbRoot(c), clients, XCB_ATOM_WINDOW);
    if (!list) return XCB_WINDOW_NONE;
    std::vector<xcb_window_t> windows(static_cast<std::size_t>(list->size()) / sizeof(xcb_window_t));
    std::memcpy(windows.data(), list->constData(), windows.size() * sizeof(xcb_window_t));
    for (const xcb_window_t w : windows) {
        if (Title(c, w) == title) return w;
    }
    return XCB_WINDOW_NONE;
}

}  // namespace

bool MaximizeDesktopWindow(const QString& title) {
    xcb_connection_t* c = detail::XcbConnection();
    if (c == nullptr || title.isEmpty()) return false;
    const xcb_window_t w = FindTitled(c, title);
    if (w == XCB_WINDOW_NONE) return false;
    static const xcb_atom_t state = XcbAtom(c, "_NET_WM_STATE");
    static const xcb_atom_t maxVert = XcbAtom(c, "_NET_WM_STATE_MAXIMIZED_VERT");
    static const xcb_atom_t maxHorz = XcbAtom(c, "_NET_WM_STATE_MAXIMIZED_HORZ");
    static const xcb_atom_t active = XcbAtom(c, "_NET_ACTIVE_WINDOW");
    // As the user's own choice (source 2, a pager's): managers that guard
    // against programs taking the focus let it through. Activating a
    // minimized window restores it.
    constexpr std::uint32_t kAdd = 1, kAsUser = 2;
    detail::XcbAskManager(c, w, state, {kAdd, maxVert, maxHorz, kAsUser});
    detail::XcbAskManager(c, w, active, {kAsUser, XCB_CURRENT_TIME, XCB_WINDOW_NONE});
    xcb_flush(c);
    return true;
}

void MaximizeDesktopWindowWhenShown(const QString& title, int timeoutMs) {
    if (detail::XcbConnection() == nullptr || title.isEmpty()) return;
    auto* watch = new QTimer(QCoreApplication::instance());
    watch->setInterval(200);
    QElapsedTimer since;
    since.start();
    QObject::connect(watch, &QTimer::timeout, watch, [watch, title, since, timeoutMs] {
        if (MaximizeDesktopWindow(title) || since.elapsed() > timeoutMs) {
            watch->stop();
            watch->deleteLater();
        }
    });
    watch->start();
}

}  // namespace tolvanix::platform
