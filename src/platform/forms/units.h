// Units and colours of the forms: twips (15 per pixel, fixed, whatever the
// screen's density) and VB colours (0x00BBGGRR; values with the top bit set
// name system colours).
#pragma once

#include <QColor>
#include <cmath>
#include <cstdint>

namespace tolvanix::platform::forms {

inline constexpr float kTwipsPerPixel = 15.0f;

enum class ScaleMode : std::int16_t { kTwips = 1, kPixels = 3 };

// To whole pixels, halves to even, as the toolkit places windows.
inline int UnitsToPixels(float units, float unitsPerPixel) {
    return static_cast<int>(std::nearbyint(units / unitsPerPixel));
}
inline int TwipsToPixels(float twips) {
    return UnitsToPixels(twips, kTwipsPerPixel);
}
inline float PixelsToTwips(int pixels) {
    return static_cast<float>(pixels) * kTwipsPerPixel;
}

inline constexpr std::int32_t RGB(int r, int g, int b) {
    return static_cast<std::int32_t>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// System colours the forms use by name; ColorFromVb gives every system
// colour its palette role.
inline constexpr std::int32_t kColorButtonFace = static_cast<std::int32_t>(0x8000000F);
inline constexpr std::int32_t kColorButtonText = static_cast<std::int32_t>(0x80000012);
inline constexpr std::int32_t kColorWindow = static_cast<std::int32_t>(0x80000005);
inline constexpr std::int32_t kColorWindowText = static_cast<std::int32_t>(0x80000008);
inline constexpr std::int32_t kColorInfoText = static_cast<std::int32_t>(0x80000017);

QColor ColorFromVb(std::int32_t vb);
std::int32_t VbFromColor(const QColor& c);

}  // namespace tolvanix::platform::forms
