// What a dialog's window asks of the window manager beyond Qt's own hints:
// no minimize or maximize, and no place in the task bar.
//
// Qt says "no minimize, no maximize" only through the Motif hints, and
// openbox reads those for the frame's border and title but never takes the
// iconify button or the minimize action away for them: only a window of the
// toolbar (or menu) type loses it there. Qt says nothing of the task bar
// for a tool window. So the window is typed a toolbar and asks for
// _NET_WM_STATE_SKIP_TASKBAR itself.
//
// Call it on the unmapped native window, before every mapping: the manager
// drops the window's state when it is withdrawn, and Qt writes the type
// again whenever it makes the native window. Qt merges the states it sets at
// mapping with the ones found on the window. Without an X server it does
// nothing. UI thread only; sends requests without waiting for answers.
#pragma once

class QWidget;

namespace tolvanix::platform {

void AskDialogFrameHints(QWidget* top);

}  // namespace tolvanix::platform
