// Window services over widgets: activation, enabling, showing, z-order,
// position and size, regions, the cursor, the screen, child search and
// re-parenting. Geometry is in pixels: screen coordinates for top-level
// windows, the parent's client coordinates for child windows.
//
// Every call answers a failure value (false, 0, an empty text) for a dead
// handle and never touches a destroyed widget. UI thread only; none blocks.
#pragma once

#include <QString>

class QImage;
class QMouseEvent;
class QWidget;

#include "platform/win/messages.h"

namespace tolvanix::platform {

// --- activation and state ---------------------------------------------------
Hwnd GetActiveWindow();
// Activates (raises and gives focus to) the top-level window of h; answers
// the previously active window, 0 on failure.
Hwnd SetActiveWindow(Hwnd h);
bool BringWindowToTop(Hwnd h);
// Answers true when the window was disabled before the call, as the
// platform call does; a dead handle answers false.
bool EnableWindow(Hwnd h, bool enable);
bool IsWindowEnabled(Hwnd h);
bool IsWindowVisible(Hwnd h);
bool IsIconic(Hwnd h);  // minimised
bool IsZoomed(Hwnd h);  // maximised

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;
// Answers whether the window was visible before.
bool ShowWindow(Hwnd h, int command);

// --- position, size, z-order -----------------------------------------------------
// Runs WM_WINDOWPOSCHANGING through the window's procedures (which may
// change x, y, cx, cy), applies the result, then sends WM_WINDOWPOSCHANGED.
// insertAfter HWND_TOPMOST / HWND_NOTOPMOST switches always-on-top without
// moving the window (Qt re-creates the native window for that; the position,
// size and visibility are put back).
bool SetWindowPos(Hwnd h, Hwnd insertAfter, int x, int y, int cx, int cy, Uint flags);
bool MoveWindow(Hwnd h, int x, int y, int width, int height, bool repaint);
bool GetWindowRect(Hwnd h, Rect* rect);  // outer rectangle, screen coordinates
bool GetClientRect(Hwnd h, Rect* rect);  // (0, 0, width, height)
bool IsTopmost(Hwnd h);
// Paints the window's client area (with its children) into *into at
// (0, 0); a null image is made the window's size. Works for hidden and
// covered windows (what PrintWindow with PW_CLIENTONLY does).
bool PrintWindow(Hwnd h, QImage* into);
// What the screen shows where the window's client area is (covered parts
// show what covers them). False when the screen cannot be read.
bool CaptureWindowFromScreen(Hwnd h, QImage* into);
// Repaints the window at once (UpdateWindow / RedrawWindow).
bool UpdateWindow(Hwnd h);
// Hands a mouse event that reached one widget on to another (a message
// drain): the copy, at the receiver's position, keeps the event's time and
// device, so the toolkit still tells a double click from two presses, and
// reaches the receiver's window procedures as the receiver's own message.
void HandOnMouseEvent(QWidget* to, const QMouseEvent& event);
bool InvalidateWindow(Hwnd h);

// Asks the window's procedures for WM_GETMINMAXINFO and applies the track
// sizes as the window's size limits. Done by the toolkit when a top-level
// window is shown, resized or changes state; call it when the answer changes.
bool RefreshMinMaxInfo(Hwnd h);

// --- regions ------------------------------------------------------------------------
// Regions are ids (0 = none) into a region table, in window pixels.
using Hrgn = std::int32_t;
Hrgn CreateRectRgn(int left, int top, int right, int bottom);
// Corners rounded by an ellipse of ellipseWidth x ellipseHeight.
Hrgn CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
// dest = a (mode) b; answers the kind of the result or RGN_ERROR.
int CombineRgn(Hrgn dest, Hrgn a, Hrgn b, int mode);
bool DeleteObject(Hrgn region);
bool PtInRegion(Hrgn region, int x, int y);
// The window takes the region over (do not delete it afterwards); region 0
// removes the shape. Answers false (and keeps the region) on failure.
bool SetWindowRgn(Hwnd h, Hrgn region, bool redraw);

// --- cursor and screen ------------------------------------------------------------------
bool GetCursorPos(Point* p);
bool SetCursorPos(int x, int y);
// The deepest window with a handle under the screen point, 0 when none.
Hwnd WindowFromPoint(Point p);
// True when the window under the cursor is h or one of its descendants.
bool IsCursorOverWindow(Hwnd h);
bool ReleaseCapture();

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int index);
// The primary screen's area without panels and docks.
Rect GetWorkArea();
// The screen a window rectangle (screen pixels) is on: the one holding its
// centre, else the one nearest to it. Its whole area and its work area.
bool GetScreenOfRect(const Rect& rect, Rect* screen, Rect* workArea);

// --- hierarchy, texts, search ---------------------------------------------------------
Hwnd GetParent(Hwnd h);
// Makes child a child window of newParent (0: a top-level window); the
// window keeps its size and goes to (0, 0) of the new parent until moved.
// Answers the previous parent (0 for a top-level), or 0 on failure.
Hwnd SetParent(Hwnd child, Hwnd newParent);
bool IsChild(Hwnd parent, Hwnd h);
QString GetWindowText(Hwnd h);
bool SetWindowText(Hwnd h, const QString& text);
// The first direct child of parent (top-level windows when parent is 0)
// after childAfter (0: from the first) whose class and text match; a null
// QString matches anything. Answers 0 when none.
Hwnd FindWindowEx(Hwnd parent, Hwnd childAfter, const QString& className, const QString& title);
Hwnd FindWindow(const QString& className, const QString& title);

// --- window styles (kept per window; the toolkit reads only what it uses) -------------
// Until a style is written, a top-level window's style is read from its
// frame: WS_CAPTION with a title bar, WS_THICKFRAME when it has a frame the
// user can size, WS_SYSMENU, WS_MINIMIZEBOX and WS_MAXIMIZEBOX with those
// buttons. A written style takes effect on the frame with the next
// SetWindowPos that has SWP_FRAMECHANGED: WS_CAPTION gives a title bar,
// WS_THICKFRAME alone a frame without title bar, neither no frame at all.
// A top-level window without WS_CAPTION that is maximized (SC_MAXIMIZE)
// covers the whole screen, panels included, as a window without a title
// bar does when maximized.
inline constexpr int GWL_STYLE = -16;
inline constexpr std::int32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr std::int32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr std::int32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::int32_t WS_SYSMENU = 0x00080000;
inline constexpr std::int32_t WS_CAPTION = 0x00C00000;
std::int32_t GetWindowLong(Hwnd h, int index);
std::int32_t SetWindowLong(Hwnd h, int index, std::int32_t value);

}  // namespace tolvanix::platform
