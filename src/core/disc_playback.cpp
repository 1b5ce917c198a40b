#include "core/disc_playback.h"

namespace tolvanix {

// Disc playback comes with its own work; until then no disc entry is open.
void CloseCompactDisc() {}
void StopDiscFile() {}
void PlayDiscFile(std::int16_t, std::int16_t) {}
void ShowDiscPlayTime() {}
void UpdateMenuFilePlayInfo() {}
void UpdateMenuFilePlayAllInfo() {}
void UpdateDiscFilePlayInfo() {}
void UpdateDiscFilePlayAllInfo() {}

}  // namespace tolvanix
