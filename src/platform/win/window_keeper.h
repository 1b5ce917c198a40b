// Top-level windows end as the program last asked, whatever the window
// manager made of the request. Managers answer on their own time and some
// drop a request that comes around an unmap: icewm loses a map that follows
// an unmap it has not finished (the window stays unmapped while Qt holds it
// visible), openbox wipes the state asked for a window it is still
// withdrawing (full screen never comes). So after every show and every
// state the program asks for, the window is watched until it settles: a
// window that should show but stays unmapped is mapped again, and a state
// the manager dropped is asked for again on the mapped window.
//
// UI thread only; nothing blocks. Without an X server (offscreen) there is
// nothing to watch.
#pragma once

#include <QSize>
#include <Qt>

#include <optional>

class QWidget;

namespace tolvanix::platform::detail {

// Watches a top-level window from its first show on (every window handle
// calls this; child widgets are left alone).
void KeepTopLevel(QWidget* widget);

// The program asks a top-level window for a state (normal, maximized, full
// screen; minimized is the user's to leave). Applies it and keeps it.
void AskWindowState(QWidget* top, Qt::WindowStates states);

// The same, and the window shown.
void ShowInState(QWidget* top, Qt::WindowStates states);

// The native side (window_keeper_xcb.cpp): whether the X server shows the
// window now, nothing where there is no X server; and a new map request.
std::optional<bool> NativeViewable(QWidget* top);
void NativeMap(QWidget* top);
// The full-screen and maximized states the window manager has put on the
// window (Qt's own record can miss a change back to what it reported last),
// and a request for them straight to the window manager.
std::optional<Qt::WindowStates> NativeState(QWidget* top);
void NativeAskState(QWidget* top, Qt::WindowStates states);
// The window's size on the server, and a new size asked of it directly.
std::optional<QSize> NativeSize(QWidget* top);
void NativeResize(QWidget* top, QSize size);

// The place a window goes back to from maximized or full screen: its
// frame's corner and its size when it left the normal state. Positioned by
// its frame, the window manager puts it there whatever frame it has now.
void RestoreNormalPlace(QWidget* top);

}  // namespace tolvanix::platform::detail
