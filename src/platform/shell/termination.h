// A polite end of the process. SIGTERM, SIGINT and SIGHUP (the system or the
// session shutting down, Ctrl+C, the terminal going away) and the session
// manager's request to quit (a Quit event sent to the application) become a
// call on the UI thread, so the program can close its windows the way the
// user closing them would.
//
// UI thread only. The signal handler itself only writes one byte to a pipe.
#pragma once

#include <functional>

namespace tolvanix::platform {

// Installs the handlers; `onTerminate` runs on the UI thread, once per
// request, from the event loop. The Quit event does not reach the
// application: ending the loop is left to `onTerminate`. A second install
// replaces the callback. False when the pipe or the handlers cannot be set
// up. Needs the application object.
bool InstallTerminationHandler(std::function<void()> onTerminate);

// Puts the default handlers back and drops the callback.
void RemoveTerminationHandler();

// Where the toolkit ends the process itself by calling exit() (it does when
// the connection to the display breaks), there is no way back into the
// event loop. `handler` then runs from the exit handlers, on the thread
// that called exit(), before the static destructors of everything made
// before this call; it is registered once, later calls replace it, and
// nullptr clears it. It runs at every exit(), also at the return from
// main(): it must find out itself whether there is anything left to do.
void SetExitHandler(void (*handler)());

}  // namespace tolvanix::platform
