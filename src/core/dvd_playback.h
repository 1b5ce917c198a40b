// Playing DVDs.
#pragma once

namespace tolvanix {

// Stops the DVD and releases the control's objects.
void ReleaseDvd();
// Unloads the DVD host form; errors ignored.
void UnloadDvdHost();

}  // namespace tolvanix
