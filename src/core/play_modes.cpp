#include "core/play_modes.h"

namespace tolvanix {

// The play modes' bodies come with the play tick.
void ShowGotoDialog() {}
void ToggleLoopPlay() {}
void TogglePartPlay() {}
void ShowSetPartDialog() {}
void ToggleSegmentPreview() {}
void SavePictureCommand() {}
void SetSpeedM3() {}
void SetSpeedM2() {}
void SetSpeedM1() {}
void SetSpeedMK() {}
void SetSpeedK1() {}
void SetSpeedK2() {}
void SetSpeedK3() {}

}  // namespace tolvanix
