// Window procedures, subclassing and message sending.
//
// Every window (a widget with a handle) has a chain of procedures. At the
// bottom is the toolkit's own procedure (DefWindowProc): for a message made
// from a Qt event it hands the event back to Qt's own handling; for a sent
// message it does what the platform's default would (close, minimise,
// restore, caption drag, the system menu, list and edit requests).
//
// SetWindowProc puts a procedure in front and returns the one it replaced,
// as an id that the caller keeps and later passes to CallWindowProc (to pass
// a message on) and to SetWindowProcId (to give it back). Ids are positive
// 32-bit numbers; 0 means failure (dead handle).
//
// A procedure that throws is logged once and the message goes to the
// procedure it replaced, as it arrived: a failing procedure never loses a
// message and never ends the program.
//
// UI thread only. SendMessage runs the chain at once (a procedure may run
// a nested loop, e.g. the caption drag); PostMessage queues and returns.
#pragma once

#include <functional>

class QObject;

#include "platform/win/messages.h"

namespace tolvanix::platform {

using WndProc = LResult (*)(Hwnd, Uint, WParam, LParam);
using WndProcFunction = std::function<LResult(Hwnd, Uint, WParam, LParam)>;
using WndProcId = std::int32_t;

// The id of the toolkit's own procedure: what every window starts with.
inline constexpr WndProcId kDefaultWndProcId = 1;

// Ids for procedures. The same function pointer always gets the same id.
WndProcId WndProcIdOf(WndProc proc);
// A procedure with state (tests, the toolkit's own helpers); a new id each call.
WndProcId RegisterWndProc(WndProcFunction proc);

// Installs proc in front of the window's chain; returns the previous id,
// 0 when h is not a live window.
WndProcId SetWindowProc(Hwnd h, WndProc proc);
WndProcId SetWindowProcId(Hwnd h, WndProcId proc);
// The window's current procedure, 0 for a dead handle.
WndProcId GetWindowProc(Hwnd h);

// Runs procedure `proc` for the message. A dead handle answers 0.
LResult CallWindowProc(WndProcId proc, Hwnd h, Uint msg, WParam w, LParam l);
LResult DefWindowProc(Hwnd h, Uint msg, WParam w, LParam l);

// Runs the window's chain now; 0 for a dead handle.
LResult SendMessage(Hwnd h, Uint msg, WParam w, LParam l);
// Queues the message for the window; false for a dead handle. A window that
// dies before the message is delivered simply does not get it.
bool PostMessage(Hwnd h, Uint msg, WParam w, LParam l);

// Queues WM_DEVICECHANGE for the window with a volume record that stays
// valid until the message has been handled (lParam points to it).
bool PostDeviceChange(Hwnd h, WParam event, const DevBroadcastVolume& volume);

// Raises a Qt-originated message through the chain. Returns true when the
// chain consumed it, false when it reached the default procedure (the caller
// then lets Qt handle the event). Used by the toolkit's event translation.
bool DispatchFromEvent(Hwnd h, Uint msg, WParam w, LParam l, LResult* result = nullptr);

// Puts the message translation of a window (and of its viewport, for
// lists and multi-line boxes) in front of event filters installed after
// the handle was made, so the window procedures see events first.
void RaiseMessagesFirst(QObject* widget);

// Extra default actions for messages the toolkit itself defines on its
// controls (list boxes, text boxes): called by DefWindowProc for a sent
// message; answers true and sets *result when it handled the message.
using DefaultHandler = std::function<bool(Hwnd, Uint, WParam, LParam, LResult* result)>;
void SetDefaultHandler(Hwnd h, DefaultHandler handler);

}  // namespace tolvanix::platform
