#include "core/flash_playback.h"

namespace tolvanix {

// The Flash engine comes with its own work; until then these do nothing
// (CheckFlashControl answers False, so no movie is ever open).
void OpenFlashFile(const QString&) {}
void FlashUnload() {}
void CloseFlashWindow() {}
void FlashPlay() {}
void FlashPause() {}
void FlashSeek(std::int32_t) {}
void FlashReplayFromPartStart() {}
std::int32_t GetFlashFrame() {
    return 0;
}
void SyncFlashPlayState() {}
void ResizeFlashWindow() {}

}  // namespace tolvanix
