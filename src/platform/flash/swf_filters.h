// Filters of placed objects (PlaceObject3 and button records, whose lists
// swf_read.h reads), applied each to the picture of its object.
//
// A filter works on the object's picture in the frame's pixels, premultiplied
// ARGB32, that holds the object and the room the filter spreads into. Its
// sizes (blur, distance) are pixels of the stage; `scale` is how many frame
// pixels one stage pixel takes, so a movie drawn larger keeps its look.
#pragma once

#include <QImage>
#include <QMargins>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/flash/swf_blend.h"
#include "platform/flash/swf_shape.h"
#include "platform/flash/swf_types.h"

namespace tolvanix::platform::swf {

enum class FilterKind : std::uint8_t {
    DropShadow,
    Blur,
    Glow,
    Bevel,
    GradientGlow,
    Convolution,
    ColorMatrix,
    GradientBevel,
};

struct Filter {
    FilterKind kind = FilterKind::Blur;
    // The box blur of every kind but the convolution and the colour matrix:
    // its width in stage pixels either way, and how many times it runs.
    double blurX = 0, blurY = 0;
    int passes = 1;
    // Shadows, glows and bevels.
    Rgba color;           // the shadow's or the glow's; the bevel's shadow
    Rgba highlight;       // the bevel's highlight
    double angle = 0;     // radians, the way the shadow falls
    double distance = 0;  // stage pixels
    double strength = 1;
    bool inner = false, knockout = false, compositeSource = true, onTop = false;
    std::vector<GradientStop> gradient;  // the gradient glow's and bevel's colours
    // Convolution: a matrixX by matrixY matrix, row by row.
    int matrixX = 0, matrixY = 0;
    std::vector<float> matrix;
    float divisor = 1, bias = 0;
    Rgba defaultColor;
    bool clamp = true, preserveAlpha = false;
    // Colour matrix: four rows (red, green, blue, alpha) of five terms, the
    // last an offset in colour units.
    std::array<float, 20> colorMatrix{};
};

using FilterList = std::vector<Filter>;

// What a placement adds to drawing its object plainly.
struct DisplayEffects {
    FilterList filters;
    BlendMode blend = BlendMode::Normal;
    bool Any() const { return !filters.empty() || blend != BlendMode::Normal; }
};

// The room around the object the filter's result may cover, in frame pixels.
QMargins FilterMargins(const Filter& filter, double scale);
// The pixel work of the filter on a picture of the given size.
std::int64_t FilterCost(const Filter& filter, QSize size, double scale);
// Applies the filter to the picture (premultiplied ARGB32) in place.
void ApplyFilter(QImage& picture, const Filter& filter, double scale);

}  // namespace tolvanix::platform::swf
