// The 200 ms play tick: dispatch by media kind and view mode, and the ticks
// of single files and play lists.
#pragma once

#include <cstdint>

namespace tolvanix {

// The play-list row of the open media, -1 when it is not in the list;
// kept by the list tick.
extern std::int16_t gPlayListIndex;

// The handler of kForm's TimerUpdatePlayInfo.
void TimerUpdatePlayInfo_Timer();
void UpdateSinglePlayInfo();
void UpdateListPlayInfo();

}  // namespace tolvanix
