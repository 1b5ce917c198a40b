#include "core/flash_playback.h"

namespace tolvanix {

// Will drop the loaded movie; there is no Flash engine in this build yet.
void FlashUnload() {}

// Will take the player window back and unload the host form, which does
// not exist in this build yet.
void CloseFlashWindow() {}

}  // namespace tolvanix
