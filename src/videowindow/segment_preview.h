// The four-screen segment preview of a file.
#pragma once

namespace tolvanix {

// Fills the segment tables with their start values.
void InitSegmentRanges();
// Stops and releases the four preview graphs.
void ReleaseSegmentGraphs();
// Shows the picture host again and hides the four screens.
void HideSegmentScreens();

}  // namespace tolvanix
