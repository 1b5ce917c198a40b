#include "core/dvd_playback.h"

namespace tolvanix {

// The DVD engine comes with its own work; until then these do nothing
// (CheckMSVidControl answers False, so no DVD is ever open).
void OpenDvdFolder(const QString&) {}
void ReleaseDvd() {}
void UnloadDvdHost() {}
void RunDvd() {}
void PauseDvd() {}
void SeekDvd(std::int32_t) {}
std::int32_t GetDvdCurrentTitle() {
    return 0;
}
void PlayDvdTitle(std::int32_t) {}
void ShowDvdMenu() {}
void DvdPlayTick() {}
bool SetDvdSpeed(float) {
    return false;
}
void RefreshDvdControl() {}
void ResizeDvdWindow() {}

}  // namespace tolvanix
