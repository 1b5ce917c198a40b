// The video window's frame modes, full screen and hiding. Each changes the
// real window in place through its style and its system menu:
//   "N" title bar and sizing frame, the default system menu;
//   "Y" sizing frame only, no Maximize item;
//   "S" no frame at all, neither Maximize nor Size.
// The mode and the hidden state are settings written at once; full screen
// lasts until it is left or the media closes.
#pragma once

namespace tolvanix {

// Applies gVideoShowMode to the window's frame.
void ApplyVideoShowMode();
void ToggleFullScreen();
void ToggleVideoHide();
void SetVideoModeNormal();
void SetVideoModeSimple();
void SetVideoModeMinimum();
// The two frames of the full-screen toggle; each does nothing unless
// gFullScreen says it is the one wanted.
void ApplyFullScreenStyle();
void ApplyWindowedStyle();

}  // namespace tolvanix
