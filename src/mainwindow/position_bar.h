// The main window's position bar: the thumb that shows and seeks the
// position, the part range edited with the mouse, the time under the
// pointer, and the A-B flag beside the time label. The video window's bar
// follows every change.
#pragma once

#include <QString>

#include <cstdint>

#include "platform/forms/units.h"

namespace tolvanix {

// The range shape's colour on both bars while loop play is off, and the A-B
// flag's while it does not flash.
inline constexpr std::int32_t kRangeColour = platform::forms::RGB(255, 128, 255);

// The time label's text: the position, "/", and the total time, or the
// remaining time in whole seconds when the settings ask for it.
QString PlayTimeText();

// The video window's bar takes the main thumb's place, the range shape's
// start, or its width.
void MirrorThumbOnVideoBar();
void MirrorPartStartOnVideoBar();
void MirrorPartWidthOnVideoBar();

// The thumb drag and the double-click jump, one for both bars. A bar gives
// its own units as two conversions to and from the main bar's units; the
// thumbs of both windows, gPosition and the time label follow.
struct BarUnits {
    std::int32_t (*fromMain)(std::int32_t mainX);
    std::int32_t (*toMain)(std::int32_t barX);
};
// The main bar's own units.
extern const BarUnits kMainBarUnits;
// A left press on either thumb while seekable media plays, pauses or has
// ended: the media pauses (the state keeps saying it plays) and the ticks
// hold until the drag ends. False when nothing can be dragged.
bool BeginThumbDrag();
// The thumb's new left edge n in the bar's units, kept inside the range
// (the selected segment in the segment preview).
void DragThumbTo(double n, const BarUnits& units);
// The end of a drag however it ends: the release, the loss of the mouse
// (another window took it, the window hid or went full screen), or the
// media closing under it. With seekable media still open the play state
// comes back and the media seeks once to where the thumb stands; in every
// case the ticks go again. Nothing when no drag runs.
void EndThumbDrag();
// The same end without the seek, for a close that takes the media away.
void CancelThumbDrag();
// True from a press that started a drag until the drag ends.
bool ThumbDragRuns();
// A double click at bar point x (the bar's units): the thumb jumps there,
// kept inside the part range, and the media seeks there.
void JumpThumbTo(double x, const BarUnits& units);

// Range editing by mouse on (the flag flashes) or off (steady pink).
void SetPartEditable(bool editable);

}  // namespace tolvanix
