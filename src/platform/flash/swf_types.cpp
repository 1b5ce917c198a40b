#include "platform/flash/swf_types.h"

#include <algorithm>
#include <cmath>

namespace tolvanix::platform::swf {

namespace {
std::uint8_t Channel(float v) {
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

Rgba ReadRgb(BitReader& r) {
    Rgba c;
    c.r = r.U8();
    c.g = r.U8();
    c.b = r.U8();
    return c;
}

Rgba ReadRgba(BitReader& r) {
    Rgba c = ReadRgb(r);
    c.a = r.U8();
    return c;
}

Rgba ReadArgb(BitReader& r) {
    Rgba c;
    c.a = r.U8();
    c.r = r.U8();
    c.g = r.U8();
    c.b = r.U8();
    return c;
}

TwipsRect ReadRect(BitReader& r) {
    r.Align();
    const int bits = static_cast<int>(r.UB(5));
    TwipsRect rect;
    rect.xMin = r.SB(bits);
    rect.xMax = r.SB(bits);
    rect.yMin = r.SB(bits);
    rect.yMax = r.SB(bits);
    r.Align();
    return rect;
}

QTransform ReadMatrix(BitReader& r) {
    r.Align();
    double sx = 1, sy = 1, r0 = 0, r1 = 0;
    if (r.Flag()) {
        const int bits = static_cast<int>(r.UB(5));
        sx = r.FB(bits);
        sy = r.FB(bits);
    }
    if (r.Flag()) {
        const int bits = static_cast<int>(r.UB(5));
        r0 = r.FB(bits);
        r1 = r.FB(bits);
    }
    const int bits = static_cast<int>(r.UB(5));
    const double tx = r.SB(bits);
    const double ty = r.SB(bits);
    r.Align();
    // x' = x*sx + y*r1 + tx, y' = x*r0 + y*sy + ty
    return QTransform(sx, r0, r1, sy, tx, ty);
}

ColorTransform ReadColorTransform(BitReader& r, bool withAlpha) {
    r.Align();
    ColorTransform t;
    const bool hasAdd = r.Flag();
    const bool hasMult = r.Flag();
    const int bits = static_cast<int>(r.UB(4));
    const int channels = withAlpha ? 4 : 3;
    if (hasMult) {
        for (int i = 0; i < channels; ++i) t.mult[i] = static_cast<float>(r.SB(bits) / 256.0);
    }
    if (hasAdd) {
        for (int i = 0; i < channels; ++i) t.add[i] = static_cast<float>(r.SB(bits));
    }
    r.Align();
    return t;
}

}  // namespace tolvanix::platform::swf
