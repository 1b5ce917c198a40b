// Transport commands and the position display: play and pause, the steps,
// restore, to the end, the time label and the markers of both bars.
#pragma once

#include <cstdint>

namespace tolvanix {

void TogglePlayPause();
void StepForward();
void StepBackward();
void RestorePlayStart();
void JumpToEnd();
// Refreshes gPosition (files, Flash) and the time label.
void UpdatePlayTimeLabel();
// Writes the time label from gPosition and gDuration without asking the
// engine, in total or remaining form as the setting says.
void WritePlayTimeLabel();
// The video bar's thumb to where the main one stands, scaled: it always
// follows the main thumb.
void FollowWithVideoMarker();
// Moves the marker of both bars to x (bar units); nothing while a bar is dragged.
void SetPlayPosMarker(const std::int32_t& x);

}  // namespace tolvanix
