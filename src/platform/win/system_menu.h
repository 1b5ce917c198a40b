// Menus as the window procedures see them: the system menu of a window and
// pop-up menus made at run time, edited by position or by command id.
//
// The system menu starts with the standard items (positions 0 to 6:
// Restore, Move, Size, Minimize, Maximize, a separator, Close). It opens on
// Alt+Space (WM_SYSCOMMAND SC_KEYMENU) or TrackSystemMenu; before it opens
// the window gets WM_INITMENUPOPUP with the menu's handle in wParam, and the
// chosen item reaches the window as WM_SYSCOMMAND with the item's id.
// UI thread only; TrackSystemMenu blocks in the menu's own loop.
#pragma once

#include <QString>

#include "platform/win/messages.h"

namespace tolvanix::platform {

inline constexpr Uint MF_STRING = 0x0000;
inline constexpr Uint MF_ENABLED = 0x0000;
inline constexpr Uint MF_UNCHECKED = 0x0000;
inline constexpr Uint MF_BYCOMMAND = 0x0000;
inline constexpr Uint MF_GRAYED = 0x0001;
inline constexpr Uint MF_DISABLED = 0x0002;
inline constexpr Uint MF_CHECKED = 0x0008;
inline constexpr Uint MF_POPUP = 0x0010;
inline constexpr Uint MF_BYPOSITION = 0x0400;
inline constexpr Uint MF_SEPARATOR = 0x0800;
inline constexpr Uint kMenuFailed = 0xFFFFFFFFu;

// revert false: the window's system menu (made with the standard items on
// first use); revert true: the standard menu is put back and 0 answered.
Hmenu GetSystemMenu(Hwnd h, bool revert);
Hmenu CreatePopupMenu();
bool DestroyMenu(Hmenu menu);

// For MF_POPUP, id is the submenu's handle.
bool AppendMenu(Hmenu menu, Uint flags, WParam id, const QString& text);
bool InsertMenu(Hmenu menu, Uint position, Uint flags, WParam id, const QString& text);
bool ModifyMenu(Hmenu menu, Uint position, Uint flags, WParam newId, const QString& text);
bool RemoveMenu(Hmenu menu, Uint position, Uint flags);
bool DeleteMenu(Hmenu menu, Uint position, Uint flags);
// Answer the previous state (MF_CHECKED / MF_GRAYED bits) or kMenuFailed.
Uint CheckMenuItem(Hmenu menu, Uint item, Uint flags);
Uint EnableMenuItem(Hmenu menu, Uint item, Uint flags);

int GetMenuItemCount(Hmenu menu);                // -1 for a dead handle
WParam GetMenuItemID(Hmenu menu, int position);  // -1 for separators, pop-ups, bad positions
Hmenu GetSubMenu(Hmenu menu, int position);
QString GetMenuString(Hmenu menu, Uint item, Uint flags);
Uint GetMenuState(Hmenu menu, Uint item, Uint flags);  // kMenuFailed when absent

// Opens the window's system menu at (x, y) screen pixels; false when the
// window is dead. Blocks until the menu closes.
bool TrackSystemMenu(Hwnd h, int x, int y);

}  // namespace tolvanix::platform
