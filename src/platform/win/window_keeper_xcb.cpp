// The X side of the window keeper, on Qt's own connection to the server so
// that its requests keep their order with Qt's.
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

#include "platform/win/window_keeper.h"
#include "platform/win/xcb_link.h"

namespace tolvanix::platform::detail {

namespace {

// The root atom _NET_WM_STATE and the three state values the keeper reads and writes, looked up
// together.
struct StateAtoms {
    xcb_atom_t state, fullScreen, maxVert, maxHorz;
};

// Filled once, on the first call, with the connection passed then; every later call returns the
// same atoms whatever connection it is given.
StateAtoms Atoms(xcb_connection_t* c) {
    static const StateAtoms atoms{XcbAtom(c, "_NET_WM_STATE"), XcbAtom(c, "_NET_WM_STATE_FULLSCREEN"),
                                  XcbAtom(c, "_NET_WM_STATE_MAXIMIZED_VERT"),
                                  XcbAtom(c, "_NET_WM_STATE_MAXIMIZED_HORZ")};
    return atoms;
}

// One _NET_WM_STATE request to the window manager: 1 adds, 0 removes.
void SendState(xcb_connection_t* c, xcb_window_t window, std::uint32_t action, xcb_atom_t first,
               xcb_atom_t second) {
    // The four data words follow the _NET_WM_STATE client message layout: action, first property,
    // second property (XCB_ATOM_NONE when only one changes), source indication.
    XcbAskManager(c, window, Atoms(c).state, {action, first, second, 1 /* a normal application */});
}

}  // namespace

// A null connection stands for running without an X server (offscreen); every Native function
// below then answers nothing and sends nothing.
bool HasNativeSide() {
    return XcbConnection() != nullptr;
}

std::optional<Qt::WindowStates> NativeState(QWidget* top) {
    xcb_connection_t* c = XcbConnection();
    // The created-attribute check comes before winId(), which would otherwise make a native window
    // for the widget just to ask about it.
    if (c == nullptr || top == nullptr || !top->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    const StateAtoms atoms = Atoms(c);
    // Reads up to 64 atoms of the property without deleting it; a window that has no state
    // property gives an empty reply and so WindowNoState, while a failed request gives no reply
    // and nullopt.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(top->winId()), atoms.state, XCB_ATOM_ATOM, 0, 64),
        nullptr);
    if (reply == nullptr) return std::nullopt;
    Qt::WindowStates states = Qt::WindowNoState;
    bool vert = false, horz = false;
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    // The value length is in bytes, so it is divided by the size of an atom.
    const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) {
        if (values[i] == atoms.fullScreen) states |= Qt::WindowFullScreen;
        vert |= values[i] == atoms.maxVert;
        horz |= values[i] == atoms.maxHorz;
    }
    // Maximized only when the manager set both directions: a window maximized vertically alone
    // counts as normal.
    if (vert && horz) states |= Qt::WindowMaximized;
    std::free(reply);
    return states;
}

void NativeAskState(QWidget* top, Qt::WindowStates states) {
    xcb_connection_t* c = XcbConnection();
    if (c == nullptr || top == nullptr || !top->testAttribute(Qt::WA_WState_Created)) return;
    const StateAtoms atoms = Atoms(c);
    const auto window = static_cast<xcb_window_t>(top->winId());
    // Two requests, each adding or removing, so the manager ends with exactly what `states` holds:
    // for Maximized alone, full screen is removed and both maximized atoms are added; the
    // minimized bit is ignored.
    SendState(c, window, states.testFlag(Qt::WindowFullScreen) ? 1 : 0, atoms.fullScreen, XCB_ATOM_NONE);
    SendState(c, window, states.testFlag(Qt::WindowMaximized) ? 1 : 0, atoms.maxVert, atoms.maxHorz);
    // Flushed at once: no reply is awaited, and the requests would otherwise wait in the buffer
    // behind Qt's.
    xcb_flush(c);
}

std::optional<QRect> NativeGeometry(QWidget* top) {
    xcb_connection_t* c = XcbConnection();
    if (c == nullptr || top == nullptr || !top->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    const auto window = static_cast<xcb_window_t>(top->winId());
    // The x and y of this reply are relative to the parent, which is the manager's frame, so only
    // the size is taken from it.
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (size == nullptr) return std::nullopt;
    // The window sits in the manager's frame: its corner is asked of the root.
    xcb_translate_coordinates_reply_t* corner =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, size->root, 0, 0), nullptr);
    std::optional<QRect> area;
    // E.g. a frame at (100, 50) with a 4-pixel border and a 24-pixel title bar puts the client's
    // corner at (104, 74) on the root.
    if (corner != nullptr) area = QRect(corner->dst_x, corner->dst_y, size->width, size->height);
    std::free(corner);
    std::free(size);
    return area;
}

void NativeSetGeometry(QWidget* top, const QRect& area) {
    xcb_connection_t* c = XcbConnection();
    // An empty rectangle is ignored, so a zero or negative size never reaches the server.
    if (c == nullptr || top == nullptr || !top->testAttribute(Qt::WA_WState_Created) || area.isEmpty())
        return;
    // In screen coordinates whatever frame holds the window; Qt placed it by
    // its client area, so the manager keeps the frame around that.
    const std::uint32_t values[] = {
        static_cast<std::uint32_t>(area.x()), static_cast<std::uint32_t>(area.y()),
        static_cast<std::uint32_t>(area.width()), static_cast<std::uint32_t>(area.height())};
    // Negative coordinates survive the unsigned cast: the server reads the x and y words as signed
    // 32-bit values.
    xcb_configure_window(
        c, static_cast<xcb_window_t>(top->winId()),
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
        values);
    xcb_flush(c);
}

std::optional<QMargins> NativeFrameExtents(QWidget* top) {
    xcb_connection_t* c = XcbConnection();
    if (c == nullptr || top == nullptr || !top->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    static const xcb_atom_t extents = XcbAtom(c, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE) return std::nullopt;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(top->winId()), extents, XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    if (reply == nullptr) return std::nullopt;
    std::optional<QMargins> frame;
    // Only exactly four 32-bit cardinals (16 bytes) are taken; any other shape of the property
    // answers nothing.
    if (reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        // left, right, top, bottom
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The property is ordered left, right, top, bottom while QMargins takes left, top, right,
        // bottom: extents 4, 4, 24, 4 become QMargins(4, 24, 4, 4), a top larger than the bottom.
        frame = QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                         static_cast<int>(v[3]));
    }
    std::free(reply);
    return frame;
}

void NativeAskBorderWithoutTitle(QWidget* top, bool border) {
    xcb_connection_t* c = XcbConnection();
    if (c == nullptr || top == nullptr || !top->testAttribute(Qt::WA_WState_Created)) return;
    static const xcb_atom_t hints = XcbAtom(c, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE) return;
    // flags, functions, decorations, input mode, status. Functions: resize,
    // move, minimize, close (no maximize); decorations: border and resize
    // handles, no title bar (or none).
    constexpr std::uint32_t kFunctionsAndDecorations = 1 | 2;
    // Function bits resize 2, move 4, minimize 8 and close 32 are set; maximize (16) is left out.
    constexpr std::uint32_t kResizeMoveMinimizeClose = 2 | 4 | 8 | 32;
    constexpr std::uint32_t kBorderAndResizeHandles = 2;
    const std::uint32_t values[] = {kFunctionsAndDecorations, kResizeMoveMinimizeClose,
                                    border ? kBorderAndResizeHandles : 0, 0, 0};
    // The whole property is replaced: five 32-bit words, typed by the hints atom itself; the
    // decorations word is 2 with a border and 0 for no frame.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(top->winId()), hints, hints, 32,
                        5, values);
    xcb_flush(c);
}

bool NativeMoveByManager(QWidget* top, QPoint pointer) {
    xcb_connection_t* c = XcbConnection();
    if (c == nullptr || top == nullptr || !top->testAttribute(Qt::WA_WState_Created)) return false;
    static const xcb_atom_t supported = XcbAtom(c, "_NET_SUPPORTED");
    static const xcb_atom_t moveResize = XcbAtom(c, "_NET_WM_MOVERESIZE");
    if (supported == XCB_ATOM_NONE || moveResize == XCB_ATOM_NONE) return false;
    bool offered = false;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, XcbRoot(c), supported, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply != nullptr) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
        for (int i = 0; i < count && !offered; ++i) offered = atoms[i] == moveResize;
        std::free(reply);
    }
    if (!offered) return false;
    // The manager grabs the pointer itself: the program's grab goes first.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    // In the _NET_WM_MOVERESIZE message, 8 is the move direction, 1 the button held and 1 the
    // normal-application source; x and y are root coordinates.
    constexpr std::uint32_t kMove = 8, kLeftButton = 1, kNormalApplication = 1;
    XcbAskManager(c, static_cast<xcb_window_t>(top->winId()), moveResize,
                  {static_cast<std::uint32_t>(pointer.x()), static_cast<std::uint32_t>(pointer.y()), kMove,
                   kLeftButton, kNormalApplication});
    xcb_flush(c);
    return true;
}

std::optional<bool> NativeViewable(QWidget* top) {
    xcb_connection_t* c = XcbConnection();
    if (c == nullptr || top == nullptr || !top->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    const auto window = static_cast<xcb_window_t>(top->winId());
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (reply == nullptr) return std::nullopt;
    // Only VIEWABLE counts: a window mapped under an unmapped ancestor is UNVIEWABLE and answers
    // false, like an unmapped one.
    const bool viewable = reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

void NativeMap(QWidget* top) {
    xcb_connection_t* c = XcbConnection();
    if (c == nullptr || top == nullptr || !top->testAttribute(Qt::WA_WState_Created)) return;
    // Qt holds the window as shown already; only the server is told again.
    xcb_map_window(c, static_cast<xcb_window_t>(top->winId()));
    xcb_flush(c);
}

void NativeUnmap(QWidget* top) {
    xcb_connection_t* c = XcbConnection();
    if (c == nullptr || top == nullptr || !top->testAttribute(Qt::WA_WState_Created)) return;
    const auto window = static_cast<xcb_window_t>(top->winId());
    xcb_unmap_window(c, window);
    // The synthetic notice to the root window tells the manager the window
    // is withdrawn, as the conventions ask of a client that unmaps.
    const xcb_setup_t* setup = xcb_get_setup(c);
    // The notice goes to the root of the connection's first screen.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (screen != nullptr) {
        // Zero-initialized so every field the code does not set goes out as 0; sent with the
        // substructure masks, it reaches the manager that selected redirection on the root.
        xcb_unmap_notify_event_t notice{};
        notice.response_type = XCB_UNMAP_NOTIFY;
        notice.event = screen->root;
        notice.window = window;
        notice.from_configure = 0;
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&notice));
    }
    xcb_flush(c);
}

}  // namespace tolvanix::platform::detail
