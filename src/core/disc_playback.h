// Playing disc entries and the four disc ticks.
#pragma once

#include <cstdint>

namespace tolvanix {

// Releases the graph of the disc entry and empties the disc lists.
void CloseCompactDisc();
// Stops the playing disc entry.
void StopDiscFile();
// Plays entry index of the list (a DiscList).
void PlayDiscFile(std::int16_t list, std::int16_t index);
void ShowDiscPlayTime();
void UpdateMenuFilePlayInfo();
void UpdateMenuFilePlayAllInfo();
void UpdateDiscFilePlayInfo();
void UpdateDiscFilePlayAllInfo();

}  // namespace tolvanix
