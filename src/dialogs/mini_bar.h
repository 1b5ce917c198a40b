// The mini bar of the go-to and part-range dialogs: the whole bar, the
// range drawn over it, the two end ticks and the two time labels above its
// ends. Bar units map one to one onto twips: a bar value x is drawn at
// x + kMiniBarOrigin, so the bar spans 0 to 3000.
#pragma once

#include <cstdint>

#include "platform/forms/controls.h"

namespace tolvanix {

inline constexpr float kMiniBarOrigin = 353;

// Lays the bar out; the range covers the whole bar until it is shown.
void DesignMiniBar(platform::forms::Line& bar, platform::forms::Line& range, platform::forms::Line& startTick,
                   platform::forms::Line& endTick, platform::forms::Label& startTime,
                   platform::forms::Label& totalTime);
// The range from start to end, in bar units.
void ShowMiniBarRange(platform::forms::Line& range, std::int32_t start, std::int32_t end);
// A label of the dialogs' 180-twip height, in the CJK size that fits it.
void SmallTextLabel(platform::forms::Label& label, float left, float top, float width, std::int32_t colour);
// A transparent caption label.
void CaptionLabel(platform::forms::Label& label, const char16_t* text, float left, float top, float width,
                  float height, std::int32_t colour);
// A borderless, right-aligned blue value box.
void ValueBox(platform::forms::TextBox& box, float left, float top, float width, bool readOnly);

}  // namespace tolvanix
