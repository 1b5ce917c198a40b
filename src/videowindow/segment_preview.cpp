#include "videowindow/segment_preview.h"

namespace tolvanix {

// Will fill the segment tables; comes with the segment preview.
void InitSegmentRanges() {}

// Will release the four preview graphs; none is built in this build yet.
void ReleaseSegmentGraphs() {}

// Will hide the four screens, which do not exist in this build yet.
void HideSegmentScreens() {}

}  // namespace tolvanix
