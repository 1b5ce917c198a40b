// The filter lists of PlaceObject3 and DefineButton2's records.
#include <algorithm>
#include <cmath>

#include "platform/flash/swf_read.h"

namespace tolvanix::platform::swf {

namespace {

// What the authoring tools let a filter ask for.
constexpr double kMaxBlur = 255;
constexpr double kMaxDistance = 1000;
constexpr double kMaxStrength = 255;

// A signed 16.16 fixed-point value: 0x00018000 is 98304 / 65536 = 1.5, and 0xFFFF8000 is -32768 /
// 65536 = -0.5.
double Fixed16(BitReader& r) {
    return static_cast<std::int32_t>(r.U32()) / 65536.0;
}

// A value of the file as a number the filter can use: NaN is 0 and
// infinities are cut to the range.
double Sane(double v, double low, double high) {
    // The NaN test comes first because std::clamp would pass NaN straight through, since every
    // comparison with it is false.
    if (std::isnan(v)) return 0;
    return std::clamp(v, low, high);
}

// Reads the part shared by drop shadow, glow, bevel and gradient filters. The angle and distance
// are read only when hasAngle is set, and passBits is the width of the pass count at the bottom of
// the flags byte.
void ReadShadowTail(BitReader& r, Filter& f, bool hasAngle, int passBits) {
    f.blurX = Sane(Fixed16(r), 0, kMaxBlur);
    f.blurY = Sane(Fixed16(r), 0, kMaxBlur);
    if (hasAngle) {
        f.angle = Sane(Fixed16(r), -1e6, 1e6);
        f.distance = Sane(Fixed16(r), -kMaxDistance, kMaxDistance);
    }
    f.strength = Sane(r.Fixed8(), 0, kMaxStrength);
    const std::uint8_t flags = r.U8();
    f.inner = flags & 0x80;
    f.knockout = flags & 0x40;
    f.compositeSource = flags & 0x20;
    // The 0x10 bit means "on top" only when passes take 4 bits; with 5 bits it belongs to the pass
    // count.
    f.onTop = passBits == 4 && (flags & 0x10);
    // A mask of 0x1F for 5 bits and 0x0F for 4: flags 0xA3 with 5 bits gives inner,
    // compositeSource and 3 passes.
    f.passes = flags & ((1 << passBits) - 1);
}

}  // namespace

FilterList ReadFilterList(BitReader& r) {
    FilterList list;
    // A count of up to 255 filters. The loop stops early once the reader has overrun.
    const int count = r.U8();
    for (int i = 0; i < count && !r.Overrun(); ++i) {
        Filter f;
        const std::uint8_t kind = r.U8();
        switch (kind) {
            case 0:
                f.kind = FilterKind::DropShadow;
                f.color = ReadRgba(r);
                ReadShadowTail(r, f, true, 5);
                break;
            case 1:
                f.kind = FilterKind::Blur;
                f.blurX = Sane(Fixed16(r), 0, kMaxBlur);
                f.blurY = Sane(Fixed16(r), 0, kMaxBlur);
                // The passes are the top five bits of the byte: 0x18 gives 3.
                f.passes = r.U8() >> 3;
                break;
            case 2:
                f.kind = FilterKind::Glow;
                f.color = ReadRgba(r);
                ReadShadowTail(r, f, false, 5);
                break;
            case 3:
                f.kind = FilterKind::Bevel;
                // Highlight first, whatever the format's description says.
                f.highlight = ReadRgba(r);
                f.color = ReadRgba(r);
                ReadShadowTail(r, f, true, 4);
                break;
            case 4:
            case 7: {
                f.kind = kind == 4 ? FilterKind::GradientGlow : FilterKind::GradientBevel;
                const int colors = r.U8();
                // All the colours come first and then all the ratios, so each stop is created with
                // ratio 0 and filled in by the next loop.
                for (int k = 0; k < colors && !r.Overrun(); ++k)
                    f.gradient.push_back(GradientStop{0, ReadRgba(r)});
                for (GradientStop& stop : f.gradient) stop.ratio = r.U8();
                ReadShadowTail(r, f, true, 4);
                break;
            }
            case 5: {
                f.kind = FilterKind::Convolution;
                f.matrixX = r.U8();
                f.matrixY = r.U8();
                f.divisor = r.Float();
                f.bias = r.Float();
                // Both sizes are bytes, so there are at most 255 * 255 = 65025 taps, and taps * 4
                // cannot overflow.
                const std::size_t taps = static_cast<std::size_t>(f.matrixX) * f.matrixY;
                // Each tap is a 4-byte float, so a 3x3 matrix needs 36 bytes. When fewer remain,
                // the reader is moved past its end so the overrun check below drops this filter
                // and ends the list.
                if (r.Remaining() < taps * 4) {
                    r.Skip(r.Remaining() + 1);
                    break;
                }
                f.matrix.reserve(taps);
                for (std::size_t k = 0; k < taps; ++k)
                    f.matrix.push_back(static_cast<float>(Sane(r.Float(), -1e6, 1e6)));
                f.defaultColor = ReadRgba(r);
                const std::uint8_t flags = r.U8();
                f.clamp = flags & 0x02;
                f.preserveAlpha = flags & 0x01;
                f.divisor = static_cast<float>(Sane(f.divisor, -1e6, 1e6));
                // The divisor is cleaned up only after the whole filter is read. A NaN divisor
                // becomes 0 through Sane and then 1 here, so dividing by it stays finite.
                if (f.divisor == 0) f.divisor = 1;
                f.bias = static_cast<float>(Sane(f.bias, -1e6, 1e6));
                break;
            }
            case 6:
                f.kind = FilterKind::ColorMatrix;
                for (float& v : f.colorMatrix) v = static_cast<float>(Sane(r.Float(), -1e6, 1e6));
                break;
            default:
                r.Skip(r.Remaining() + 1);  // nothing after it can be read
                break;
        }
        // An overrun means this filter is incomplete. It is dropped, and the filters already read
        // are kept.
        if (r.Overrun()) break;
        list.push_back(std::move(f));
    }
    return list;
}

}  // namespace tolvanix::platform::swf
