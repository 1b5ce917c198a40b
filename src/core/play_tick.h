// The 200 ms play tick: dispatch by media kind and view mode, and the ticks
// of single files and play lists.
#pragma once

#include <cstdint>

namespace tolvanix {

// The play-list row of the open media, -1 when it is not in the list;
// kept by the list tick.
extern std::int16_t gPlayListIndex;

// Switches the play tick kForm.TimerUpdatePlayInfo on or off.
void SetPlayTick(bool on);

// Holds the play tick off while a command moves the media, and switches it
// on again when the command ends, whatever failed on the way: a tick left
// off would freeze the display for good.
class PlayTickHold {
  public:
    PlayTickHold();
    ~PlayTickHold();
    PlayTickHold(const PlayTickHold&) = delete;
    PlayTickHold& operator=(const PlayTickHold&) = delete;
};

// The handler of kForm's TimerUpdatePlayInfo.
void TimerUpdatePlayInfo_Timer();
void UpdateSinglePlayInfo();
void UpdateListPlayInfo();

// Shared by the ticks of files, Flash movies and disc entries:
// The time label, the marker and the range start of a playing or paused
// seekable media; true when the position has reached the range end, which
// each tick treats its own way.
bool FollowPosition();
// The ended state without a loop restart: the user leaves it by moving the
// marker left of the range end, or the range end left of the marker.
void ApplyEndedStateRules();
// A seekable media that moves on to nothing: at the range end it restarts
// with loop on and ends otherwise; ended, it restarts with loop on or keeps
// to the ended-state rules.
void FollowAlone();

}  // namespace tolvanix
