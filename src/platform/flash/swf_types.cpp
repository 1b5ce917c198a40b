/*
 * Applies and composes colour transforms: Apply maps a colour through c * mult + add per channel,
 * clamped to a byte, and Then folds two transforms into one for nested characters.
 */
#include "platform/flash/swf_types.h"

#include <algorithm>
#include <cmath>

namespace tolvanix::platform::swf {

namespace {
std::uint8_t Channel(float v) {
    // Values from 255 up give 255; between, round to nearest, so 127.5 gives 128.
    if (!(v > 0)) return 0;  // NaN too
    if (v >= 255) return 255;
    return static_cast<std::uint8_t>(std::lround(v));
}
}  // namespace

Rgba ColorTransform::Apply(Rgba c) const {
    return Rgba{Channel(c.r * mult[0] + add[0]), Channel(c.g * mult[1] + add[1]),
                Channel(c.b * mult[2] + add[2]), Channel(c.a * mult[3] + add[3])};
}

ColorTransform ColorTransform::Then(const ColorTransform& outer) const {
    ColorTransform t;
    for (int i = 0; i < 4; ++i) {
        t.mult[i] = mult[i] * outer.mult[i];
        // Outer's mult scales this add too: add 10, then mult 2 and add 5, gives add 25.
        t.add[i] = add[i] * outer.mult[i] + outer.add[i];
    }
    return t;
}

bool ColorTransform::IsIdentity() const {
    return *this == ColorTransform{};
}

bool ColorTransform::IsAlphaOnly() const {
    return mult[0] == 1 && mult[1] == 1 && mult[2] == 1 && add[0] == 0 && add[1] == 0 && add[2] == 0 &&
           add[3] == 0;
}

}  // namespace tolvanix::platform::swf
