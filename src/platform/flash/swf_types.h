// The small records every part of a movie uses: colours, colour
// transforms, matrices and rectangles (swf_read.h reads them).
//
// Units: coordinates are twips (20 to a pixel) throughout the engine;
// matrices map a character's twips into its parent's twips.
#pragma once

#include <QColor>
#include <QTransform>

#include <cstdint>

namespace tolvanix::platform::swf {

inline constexpr double kTwipsPerPixel = 20.0;

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
    QColor ToColor() const { return QColor(r, g, b, a); }
};

struct TwipsRect {
    std::int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    std::int64_t Width() const { return std::int64_t{xMax} - xMin; }
    std::int64_t Height() const { return std::int64_t{yMax} - yMin; }
};

// c' = c * mult + add per channel, clamped to 0..255; mult 1.0 keeps it.
struct ColorTransform {
    float mult[4] = {1, 1, 1, 1};  // r, g, b, a
    float add[4] = {0, 0, 0, 0};

    Rgba Apply(Rgba c) const;
    // This transform applied first, then outer (a nested character inside
    // its parent).
    ColorTransform Then(const ColorTransform& outer) const;
    bool IsIdentity() const;
    // Changes the opacity only: drawn with the painter's opacity.
    bool IsAlphaOnly() const;
    bool operator==(const ColorTransform&) const = default;
};

}  // namespace tolvanix::platform::swf
