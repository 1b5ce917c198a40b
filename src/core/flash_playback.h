// Playing Flash movies.
#pragma once

namespace tolvanix {

// Drops the movie of the Flash control; errors ignored.
void FlashUnload();
// Moves the Flash player window back into its host form and unloads it.
void CloseFlashWindow();

}  // namespace tolvanix
