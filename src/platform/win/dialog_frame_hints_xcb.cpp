// The X side of the dialogs' frame hints, on Qt's own connection so that
// they reach the server before Qt maps the window.
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/win/dialog_frame_hints.h"
#include "platform/win/xcb_link.h"

namespace tolvanix::platform {

void AskDialogFrameHints(QWidget* top) {
    xcb_connection_t* c = detail::XcbConnection();
    if (c == nullptr || top == nullptr || !top->testAttribute(Qt::WA_WState_Created)) return;
    const auto window = static_cast<xcb_window_t>(top->winId());
    static const xcb_atom_t type = detail::XcbAtom(c, "_NET_WM_WINDOW_TYPE");
    static const xcb_atom_t dialog = detail::XcbAtom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
    static const xcb_atom_t state = detail::XcbAtom(c, "_NET_WM_STATE");
    static const xcb_atom_t skipTaskbar = detail::XcbAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    static const xcb_atom_t motif = detail::XcbAtom(c, "_MOTIF_WM_HINTS");
    if (type == XCB_ATOM_NONE || state == XCB_ATOM_NONE) return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 1, &dialog);
    if (motif != XCB_ATOM_NONE) {
        // flags, functions, decorations, input mode, status. Functions: move
        // and close; decorations: border and title bar, no resize handles,
        // no window menu, no minimize or maximize box.
        constexpr std::uint32_t kFunctionsAndDecorations = 1 | 2;
        constexpr std::uint32_t kMoveAndClose = 4 | 32;
        constexpr std::uint32_t kBorderAndTitle = 2 | 8;
        const std::uint32_t values[] = {kFunctionsAndDecorations, kMoveAndClose, kBorderAndTitle, 0, 0};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, motif, motif, 32, 5, values);
    }
    // Added to what the window holds already, once.
    std::vector<xcb_atom_t> states;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply != nullptr) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* held = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            states.assign(held, held + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    if (std::find(states.begin(), states.end(), skipTaskbar) == states.end()) {
        states.push_back(skipTaskbar);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(states.size()), states.data());
    }
    xcb_flush(c);
}

}  // namespace tolvanix::platform
