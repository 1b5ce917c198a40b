/*
 * Reads the basic SWF records from a BitReader: colours in RGB, RGBA and ARGB byte order,
 * rectangles, affine matrices and colour transforms. The bit-packed records start and end with
 * Align, so the byte fields that follow them start on a byte boundary.
 */
#include "platform/flash/swf_read.h"

namespace tolvanix::platform::swf {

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
    // A 5-bit field gives the width shared by all four signed coordinates, which are in twips.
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
    // Scale is present only when flagged and defaults to 1, rotate/skew defaults to 0, and the
    // translation is always read.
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

// Multipliers are 8.8 fixed point, so 256 becomes 1.0. withAlpha adds a fourth channel to each
// present part.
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
