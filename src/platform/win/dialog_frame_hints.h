// What a dialog's window asks of the window manager beyond Qt's own hints,
// in terms every EWMH manager decorates: a dialog (Qt makes it transient for
// its owner), its frame a border and a title bar with a close box, moving
// and closing but neither resizing, minimizing nor maximizing (Motif hints,
// for the managers that read them; its size hints fix its size), and no
// place in the task bar. Qt says nothing of the task bar for a tool window,
// and types it a utility window, which some managers leave undecorated.
// Managers keep what is theirs: openbox and kwin a minimize button, xfwm4
// its shade button.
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
