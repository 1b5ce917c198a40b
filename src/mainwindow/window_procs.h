// The main window's own window procedures: the main window itself, its face
// and its play-list panel. Each handles a few messages and passes every
// other one on to the procedure the window had before.
#pragma once

#include "platform/win/messages.h"

namespace tolvanix {

using platform::Hwnd;
using platform::LParam;
using platform::LResult;
using platform::Uint;
using platform::WParam;

LResult MainWndProc(Hwnd h, Uint msg, WParam w, LParam l);
LResult FaceWndProc(Hwnd h, Uint msg, WParam w, LParam l);
LResult ListWndProc(Hwnd h, Uint msg, WParam w, LParam l);
// Run by every open and save dialog of the player as it comes up, with the
// dialog's window.
void OpenDialogHook(Hwnd dialog);

}  // namespace tolvanix
