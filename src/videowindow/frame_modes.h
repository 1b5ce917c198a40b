// The video window's frame modes, full screen and hiding.
#pragma once

namespace tolvanix {

// Applies gVideoShowMode to the window's frame.
void ApplyVideoShowMode();
void ToggleFullScreen();
void ToggleVideoHide();
void SetVideoModeNormal();
void SetVideoModeSimple();
void SetVideoModeMinimum();

}  // namespace tolvanix
