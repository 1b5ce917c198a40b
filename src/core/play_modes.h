// Play modes (loop, part play), the go-to and part dialogs' openers, the
// segment-preview toggle, picture saving and the seven speeds.
#pragma once

namespace tolvanix {

void ShowGotoDialog();
void ToggleLoopPlay();
void TogglePartPlay();
void ShowSetPartDialog();
void ToggleSegmentPreview();
void SavePictureCommand();
void SetSpeedM3();
void SetSpeedM2();
void SetSpeedM1();
void SetSpeedMK();
void SetSpeedK1();
void SetSpeedK2();
void SetSpeedK3();

}  // namespace tolvanix
