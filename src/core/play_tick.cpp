#include "core/play_tick.h"

namespace tolvanix {

// The tick's bodies come with the play tick.
void TimerUpdatePlayInfo_Timer() {}
void UpdateSinglePlayInfo() {}
void UpdateListPlayInfo() {}

}  // namespace tolvanix
