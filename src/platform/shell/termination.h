// A polite end of the process: SIGTERM and SIGINT (the session or the system
// shutting down, Ctrl+C in a terminal) become a call on the UI thread, so the
// program can close its windows the way the user closing them would.
//
// UI thread only. The signal handler itself only writes one byte to a pipe.
#pragma once

#include <functional>

namespace tolvanix::platform {

// Installs the handlers; `onTerminate` runs on the UI thread, once per
// signal, from the event loop. A second install replaces the callback.
// False when the pipe or the handlers cannot be set up.
bool InstallTerminationHandler(std::function<void()> onTerminate);

// Puts the default handlers back and drops the callback.
void RemoveTerminationHandler();

}  // namespace tolvanix::platform
