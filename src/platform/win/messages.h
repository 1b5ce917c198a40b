// Window messages, their parameter types and the records some of them
// point to. The numbers are the classic desktop message numbers, so code that
// decodes a message reads the same as on the platform the player came from;
// only the records are our own (pixels, 32-bit fields, a QPainter for drawing).
#pragma once

#include <QString>
#include <cstdint>

#include "platform/win/window_handle.h"

class QPainter;

namespace tolvanix::platform {

using Uint = std::uint32_t;
// wParam and lParam are as wide as a pointer: several messages carry the
// address of a record in lParam.
using WParam = std::intptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Handle of a menu: from the same id space as window handles.
using Hmenu = Hwnd;
// Handle of a file drop: an id into the drop table (see drop_files.h).
using Hdrop = std::int32_t;

// --- messages ---------------------------------------------------------------
inline constexpr Uint WM_NULL = 0x0000;
inline constexpr Uint WM_MOVE = 0x0003;
inline constexpr Uint WM_SIZE = 0x0005;
inline constexpr Uint WM_ACTIVATE = 0x0006;
inline constexpr Uint WM_SETFOCUS = 0x0007;
inline constexpr Uint WM_KILLFOCUS = 0x0008;
inline constexpr Uint WM_ENABLE = 0x000A;
inline constexpr Uint WM_SETTEXT = 0x000C;
inline constexpr Uint WM_GETTEXT = 0x000D;
inline constexpr Uint WM_PAINT = 0x000F;
inline constexpr Uint WM_CLOSE = 0x0010;
inline constexpr Uint WM_SHOWWINDOW = 0x0018;
inline constexpr Uint WM_GETMINMAXINFO = 0x0024;
inline constexpr Uint WM_DRAWITEM = 0x002B;
inline constexpr Uint WM_MEASUREITEM = 0x002C;
inline constexpr Uint WM_SETHOTKEY = 0x0032;
inline constexpr Uint WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr Uint WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr Uint WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr Uint WM_KEYDOWN = 0x0100;
inline constexpr Uint WM_KEYUP = 0x0101;
inline constexpr Uint WM_CHAR = 0x0102;
inline constexpr Uint WM_SYSKEYDOWN = 0x0104;
inline constexpr Uint WM_SYSKEYUP = 0x0105;
inline constexpr Uint WM_INITDIALOG = 0x0110;
inline constexpr Uint WM_COMMAND = 0x0111;
inline constexpr Uint WM_SYSCOMMAND = 0x0112;
inline constexpr Uint WM_TIMER = 0x0113;
inline constexpr Uint WM_INITMENUPOPUP = 0x0117;
inline constexpr Uint WM_MOUSEMOVE = 0x0200;
inline constexpr Uint WM_LBUTTONDOWN = 0x0201;
inline constexpr Uint WM_LBUTTONUP = 0x0202;
inline constexpr Uint WM_LBUTTONDBLCLK = 0x0203;
inline constexpr Uint WM_RBUTTONDOWN = 0x0204;
inline constexpr Uint WM_RBUTTONUP = 0x0205;
inline constexpr Uint WM_RBUTTONDBLCLK = 0x0206;
inline constexpr Uint WM_MBUTTONDOWN = 0x0207;
inline constexpr Uint WM_MBUTTONUP = 0x0208;
inline constexpr Uint WM_DEVICECHANGE = 0x0219;
inline constexpr Uint WM_DROPFILES = 0x0233;
inline constexpr Uint WM_PASTE = 0x0302;
inline constexpr Uint WM_HOTKEY = 0x0312;
inline constexpr Uint WM_USER = 0x0400;
// Sent by nothing in the toolkit; the player's windows answer it by
// bringing an open file dialog to the front. Post it with PostMessage.
inline constexpr Uint WM_ACTIVATE_COMMON_DIALOG = 0x105A;

// --- list box and edit messages ----------------------------------------------
inline constexpr Uint LB_ADDSTRING = 0x0180;
inline constexpr Uint LB_GETCURSEL = 0x0188;
inline constexpr Uint LB_GETCOUNT = 0x018B;
inline constexpr Uint LB_GETTOPINDEX = 0x018E;
// wParam: the item after which the search starts (-1: from the top);
// lParam: a const QString* (the text; case is ignored).
inline constexpr Uint LB_FINDSTRINGEXACT = 0x01A2;
inline constexpr Uint LB_GETITEMHEIGHT = 0x01A1;
// lParam: MakeLParam(x, y) in client pixels; answers the nearest item in
// the low word and 1 in the high word when the point is outside every item.
inline constexpr Uint LB_ITEMFROMPOINT = 0x01A9;
inline constexpr Uint LB_ERR = static_cast<Uint>(-1);
inline constexpr Uint EM_SETSEL = 0x00B1;
inline constexpr Uint EM_LIMITTEXT = 0x00C5;

// --- WM_SYSCOMMAND command values ----------------------------------------------
inline constexpr WParam SC_SIZE = 0xF000;
inline constexpr WParam SC_MOVE = 0xF010;
inline constexpr WParam SC_MINIMIZE = 0xF020;
inline constexpr WParam SC_MAXIMIZE = 0xF030;
inline constexpr WParam SC_CLOSE = 0xF060;
inline constexpr WParam SC_KEYMENU = 0xF100;
inline constexpr WParam SC_RESTORE = 0xF120;
inline constexpr WParam SC_HOTKEY = 0xF150;

// --- hit-test codes (WM_NCLBUTTONDOWN wParam) ------------------------------------
inline constexpr WParam HTCLIENT = 1;
inline constexpr WParam HTCAPTION = 2;

// --- mouse-message key state (wParam of mouse messages) ----------------------------
inline constexpr WParam MK_LBUTTON = 0x0001;
inline constexpr WParam MK_RBUTTON = 0x0002;
inline constexpr WParam MK_SHIFT = 0x0004;
inline constexpr WParam MK_CONTROL = 0x0008;
inline constexpr WParam MK_MBUTTON = 0x0010;

// --- WM_DEVICECHANGE events ---------------------------------------------------------
inline constexpr WParam DBT_DEVICEARRIVAL = 0x8000;
inline constexpr WParam DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr std::int32_t DBT_DEVTYP_VOLUME = 2;
inline constexpr std::uint16_t DBTF_MEDIA = 0x0001;

// --- owner drawing --------------------------------------------------------------
inline constexpr Uint ODT_LISTBOX = 2;
inline constexpr Uint ODA_DRAWENTIRE = 0x0001;
inline constexpr Uint ODA_SELECT = 0x0002;
inline constexpr Uint ODA_FOCUS = 0x0004;
inline constexpr Uint ODS_SELECTED = 0x0001;
inline constexpr Uint ODS_FOCUS = 0x0010;

// --- SetWindowPos --------------------------------------------------------------------
inline constexpr Hwnd HWND_TOP = 0;
inline constexpr Hwnd HWND_BOTTOM = 1;
inline constexpr Hwnd HWND_TOPMOST = -1;
inline constexpr Hwnd HWND_NOTOPMOST = -2;
inline constexpr Uint SWP_NOSIZE = 0x0001;
inline constexpr Uint SWP_NOMOVE = 0x0002;
inline constexpr Uint SWP_NOZORDER = 0x0004;
inline constexpr Uint SWP_NOACTIVATE = 0x0010;
inline constexpr Uint SWP_FRAMECHANGED = 0x0020;
inline constexpr Uint SWP_SHOWWINDOW = 0x0040;
inline constexpr Uint SWP_HIDEWINDOW = 0x0080;
inline constexpr Uint SWP_NOOWNERZORDER = 0x0200;

// --- records ---------------------------------------------------------------------------
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// lParam of WM_WINDOWPOSCHANGING / WM_WINDOWPOSCHANGED: the outer rectangle
// in pixels, screen coordinates for top-level windows, parent client
// coordinates for child windows. A procedure may change x, y, cx and cy of
// WM_WINDOWPOSCHANGING; the move then uses the changed values.
struct WindowPos {
    Hwnd hwnd = 0;
    Hwnd insertAfter = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    Uint flags = 0;
};

// lParam of WM_GETMINMAXINFO (pixels). The toolkit fills it with the
// window's current limits; what the procedure leaves there is applied.
struct MinMaxInfo {
    Point reserved;
    Point maxSize;
    Point maxPosition;
    Point minTrackSize;
    Point maxTrackSize;
};

// lParam of WM_MEASUREITEM, sent to the list's parent when an owner-drawn
// list is created; itemHeight (pixels) is the row height it keeps.
struct MeasureItemStruct {
    Uint ctlType = 0;
    Uint ctlId = 0;
    Uint itemId = 0;
    Uint itemWidth = 0;
    Uint itemHeight = 0;
    std::intptr_t itemData = 0;
};

// lParam of WM_DRAWITEM, sent to the list's parent for each row to paint.
// dc paints into the list; the row is drawn by whoever answers the message
// (a result reached by the default procedure draws the row plainly).
struct DrawItemStruct {
    Uint ctlType = 0;
    Uint ctlId = 0;
    Uint itemId = 0;  // row index
    Uint itemAction = 0;
    Uint itemState = 0;
    Hwnd hwndItem = 0;  // the list box
    QPainter* dc = nullptr;
    Rect rcItem;
    std::intptr_t itemData = 0;
};

// lParam of WM_DEVICECHANGE for volume notices (the devices module posts it).
// A drive is a mounted volume, named by its root (the mount point with a
// trailing "/"); there are no drive letters, so the unit mask stays 0.
struct DevBroadcastVolume {
    std::int32_t size = sizeof(DevBroadcastVolume);
    std::int32_t deviceType = DBT_DEVTYP_VOLUME;
    std::int32_t reserved = 0;
    std::uint32_t unitMask = 0;
    std::uint16_t flags = 0;
    QString root;
};

inline constexpr LParam MakeLParam(int lo, int hi) {
    return static_cast<LParam>(static_cast<std::uint32_t>((static_cast<std::uint32_t>(hi) & 0xFFFFu) << 16 |
                                                          (static_cast<std::uint32_t>(lo) & 0xFFFFu)));
}
// Signed halves, as mouse coordinates are read.
inline constexpr int LoWordSigned(LParam v) {
    return static_cast<std::int16_t>(v & 0xFFFF);
}
inline constexpr int HiWordSigned(LParam v) {
    return static_cast<std::int16_t>((v >> 16) & 0xFFFF);
}

}  // namespace tolvanix::platform
