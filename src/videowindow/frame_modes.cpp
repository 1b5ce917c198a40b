#include "videowindow/frame_modes.h"

namespace tolvanix {

// The frame modes come with the video window's frame work.
void ApplyVideoShowMode() {}
void ToggleFullScreen() {}
void ToggleVideoHide() {}
void SetVideoModeNormal() {}
void SetVideoModeSimple() {}
void SetVideoModeMinimum() {}

}  // namespace tolvanix
