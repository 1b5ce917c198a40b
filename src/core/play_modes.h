// Play modes (loop, part play), the go-to and part dialogs' openers, the
// segment-preview toggle, picture saving and the seven speeds.
#pragma once

#include <cstdint>

namespace tolvanix {

// The seven play speeds, slowest first.
enum SpeedLevel : std::int16_t { SpeedM3, SpeedM2, SpeedM1, SpeedMK, SpeedK1, SpeedK2, SpeedK3 };

// The factor of a speed level from the speed step gSpeedStep: computed in
// single precision and rounded to two decimals (halves away from zero);
// SpeedMK is exactly 1. The speed marks of the menus compare gSpeed with it.
float SpeedLevelFactor(std::int16_t level);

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
