// Windows of other programs on the desktop (a help viewer), found by their
// exact title in the window manager's list of the windows it manages, and
// brought up maximized and in front through the manager. No such window
// ever gets a handle of the window layer.
//
// UI thread only. Each call asks the X server and returns at once; without
// an X server (offscreen) there is no desktop and nothing is found.
#pragma once

#include <QString>

namespace tolvanix::platform {

// The top-level window titled exactly `title` (its _NET_WM_NAME, else its
// WM_NAME) is maximized, restored first when minimized, and made the
// active window in front of the others. False when the desktop shows no
// window of that title.
bool MaximizeDesktopWindow(const QString& title);

// For a program just started, which shows its window on its own time: the
// window titled `title` is maximized and brought to the front as soon as it
// comes up, within timeoutMs; nothing happens when it does not come.
void MaximizeDesktopWindowWhenShown(const QString& title, int timeoutMs = 30000);

}  // namespace tolvanix::platform
