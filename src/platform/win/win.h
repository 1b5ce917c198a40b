// The window layer: handles, messages, window procedures and the window
// services the player's procedures use, over Qt widgets.
//
//   hwnd = HandleOf(widget);                     // positive id, 0 = none
//   gOldProc = SetWindowProc(hwnd, MainWndProc);  // subclass, keep previous
//   LResult MainWndProc(Hwnd h, Uint m, WParam w, LParam l) {
//       if (m == WM_SYSCOMMAND && w == 20100061) ExitPlayer();
//       return CallWindowProc(gOldProc, h, m, w, l);  // pass everything on
//   }
//   SetWindowProcId(hwnd, gOldProc);              // give it back at unload
//
// Messages made from Qt events (mouse, keys, close, drops, moves, state
// changes, paste) reach the procedures first; what reaches the default
// procedure is handled by Qt as usual.
#pragma once

#include "platform/win/drop_files.h"
#include "platform/win/guard.h"
#include "platform/win/handle_table.h"
#include "platform/win/hot_key.h"
#include "platform/win/key_codes.h"
#include "platform/win/messages.h"
#include "platform/win/system_menu.h"
#include "platform/win/window_handle.h"
#include "platform/win/window_proc.h"
#include "platform/win/window_services.h"
