#include "core/dvd_playback.h"

namespace tolvanix {

// Will stop and release the DVD; there is no DVD engine in this build yet.
void ReleaseDvd() {}

// Will unload the DVD host form, which does not exist in this build yet.
void UnloadDvdHost() {}

}  // namespace tolvanix
