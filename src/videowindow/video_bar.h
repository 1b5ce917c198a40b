// The video window's control bar: seven transport buttons with a hover
// frame, a copy of the main window's time label and a position bar that
// mirrors the main one in its own units (twips along its track, 0 to
// gVideoBarWidth). A drag or double click on it moves both thumbs, sets the
// position, writes the main time label and seeks once.
#pragma once

namespace tolvanix {

// Fits the bar to the video window's client area and recomputes the track's
// length, gVideoBarWidth, the range shapes and the thumb from the main bar.
void LayoutVideoCtlBar();

}  // namespace tolvanix
