// Top-level windows end as the program last asked, whatever the window
// manager made of the request. Managers answer on their own time and some
// drop a request that comes around an unmap: icewm loses a map that follows
// an unmap it has not finished (the window stays unmapped while Qt holds it
// visible), openbox wipes the state asked for a window it is still
// withdrawing (full screen never comes). So after every show and every
// state the program asks for, the window is watched until it settles: a
// window that should show but stays unmapped is mapped again, and a state
// the manager dropped is asked for again on the mapped window. A manager
// may also answer late, once the window seemed settled (icewm puts a window
// shown full screen and taken back at once into full screen a second
// later). The window manager is the user's too: a state it reports is
// judged by the record of the program's requests. Only the late answer to
// a request the program has changed since, or a step of the manager's way
// to the last one, is taken back; a state that answers none of them is
// what the user did (maximized it, restored it), and the program holds the
// window in it from then on.
//
// UI thread only; nothing blocks. Without an X server (offscreen) there is
// nothing to watch.
#pragma once

#include <QMargins>
#include <QRect>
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

// The state the program holds the window in: Qt's record with the maximized
// and full-screen states the program last asked for, where it asked. Qt's
// record follows what the window manager reports, which lags behind a
// request or misses one the manager dropped; whoever changes the state by
// what the window is in must read this, or an old request stays standing
// and the keeper asks for it again.
Qt::WindowStates HeldWindowState(const QWidget* top);

// A frame for sizing without a title bar: Qt asks the window manager for a
// frame with a title bar or for none at all, so the keeper asks for a border
// alone, by its own hints, each time the window is made or shown.
void AskBorderWithoutTitle(QWidget* top, bool on);

// The native side (window_keeper_xcb.cpp): whether there is an X server;
// whether it shows the window now, nothing where there is no X server or no
// native window; and a new map request.
bool HasNativeSide();
std::optional<bool> NativeViewable(QWidget* top);
void NativeMap(QWidget* top);
// The window taken off the screen again (a withdrawal, as Qt hides it).
void NativeUnmap(QWidget* top);
// The full-screen and maximized states the window manager has put on the
// window (Qt's own record can miss a change back to what it reported last),
// and a request for them straight to the window manager.
std::optional<Qt::WindowStates> NativeState(QWidget* top);
void NativeAskState(QWidget* top, Qt::WindowStates states);
// The window's client area on the server, in screen coordinates, and a new
// one asked of it directly.
std::optional<QRect> NativeGeometry(QWidget* top);
void NativeSetGeometry(QWidget* top, const QRect& area);
// Motif window-manager hints for a border and a sizing frame without a
// title bar (and without maximizing), or for no frame at all.
void NativeAskBorderWithoutTitle(QWidget* top, bool border);
// The frame the window manager drew around the window, as it publishes it.
std::optional<QMargins> NativeFrameExtents(QWidget* top);
// The window manager asked to move the window with the pointer, the left
// button held at `pointer` (screen coordinates); false where it cannot be
// asked (no X server, or a manager that does not offer it).
bool NativeMoveByManager(QWidget* top, QPoint pointer);

// The place a window goes back to from maximized or full screen: its
// client area as it was last seen on the screen in the normal state, noted
// as it moves and sizes and when another state is asked for. It goes back
// by its client area, as it goes back with the frame it left with, so that
// frame lands where it was too. Its frame's corner would not do: Qt reckons
// a move from the frame the window has at the time, and a window coming out
// of full screen has none yet.
void NoteNormalPlace(QWidget* top);
void RestoreNormalPlace(QWidget* top);

}  // namespace tolvanix::platform::detail
