// The 200 ms play tick: dispatch by media kind and view mode, and the ticks
// of single files and play lists.
#pragma once

namespace tolvanix {

// The handler of kForm's TimerUpdatePlayInfo.
void TimerUpdatePlayInfo_Timer();
void UpdateSinglePlayInfo();
void UpdateListPlayInfo();

}  // namespace tolvanix
