/*
 * Applies one placed object's filter, in place, to a premultiplied ARGB32 picture, and works out
 * the margin and pixel cost the caller needs before applying it. Plain blurs run separable box
 * blurs over all four channels. Shadows, glows and bevels blur only the alpha, shift or difference
 * it by the filter's offset into 0..255 values, turn those into colours through a 256-entry
 * lookup, and let Compose lay them around, inside or over the object. Convolution and the colour
 * matrix work on unpremultiplied float colours and premultiply the result again.
 */
#include "platform/flash/swf_filters.h"

#include <algorithm>
#include <cmath>

namespace tolvanix::platform::swf {

namespace {

// Beyond the object, a filter's room is cut to this many frame pixels.
constexpr int kMaxMargin = 4096;

// Half the blur width in frame pixels, truncated, then clamped. Blur 5 at scale 2 gives 5; blur 1
// at scale 1 gives 0, and a zero radius leaves that axis unblurred.
int Radius(double blur, double scale) {
    return std::clamp(static_cast<int>(blur * scale / 2), 0, kMaxMargin);
}

// Turns angle and distance into a rounded pixel step with y pointing down. Angle 0, distance 4,
// scale 1.5 gives (6, 0).
QPoint Offset(const Filter& f, double scale) {
    const double d = f.distance * scale;
    return QPoint(static_cast<int>(std::lround(std::cos(f.angle) * d)),
                  static_cast<int>(std::lround(std::sin(f.angle) * d)));
}

// Every kind except these two blurs, so only these two get no margin.
bool HasBlur(FilterKind kind) {
    return kind != FilterKind::Convolution && kind != FilterKind::ColorMatrix;
}

// --- blurring ---------------------------------------------------------------------

// One box blur of radius r along the rows of a plane of `channels` bytes a
// pixel; what lies beyond the plane counts as transparent.
void BlurRows(std::uint8_t* data, int w, int h, qsizetype stride, int channels, int r,
              std::vector<std::uint8_t>& row) {
    // A 24-bit fixed-point reciprocal of the window size 2r+1, rounded to nearest. Each output is
    // then (sum*inv + 2^23) >> 24, a rounded mean. For r = 1, inv is 5592405; three values of 255
    // give 255.
    const std::uint64_t inv = ((std::uint64_t{1} << 24) + r) / (2 * r + 1);
    row.resize(static_cast<std::size_t>(w) * channels);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* line = data + y * stride;
        // Reads come from the copy, because writing the line in place would feed already blurred
        // pixels into later sums.
        std::copy(line, line + row.size(), row.begin());
        for (int c = 0; c < channels; ++c) {
            std::uint32_t sum = 0;
            // Seeds the window for x = 0 with pixels 0..r only. Pixels left of the plane add
            // nothing but the divisor stays 2r+1, so edges fade toward transparent.
            for (int x = 0; x <= std::min(r, w - 1); ++x) sum += row[x * channels + c];
            for (int x = 0; x < w; ++x) {
                line[x * channels + c] =
                    static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (sum * inv + (1 << 23)) >> 24));
                // Slides the window to x+1: the pixel r+1 ahead enters, and pixel x-r, the oldest
                // of the current window, leaves.
                if (x + r + 1 < w) sum += row[(x + r + 1) * channels + c];
                if (x - r >= 0) sum -= row[(x - r) * channels + c];
            }
        }
    }
}

// The same down the columns, a row at a time so the memory is read in order.
void BlurColumns(std::uint8_t* data, int w, int h, qsizetype stride, int channels, int r,
                 std::vector<std::uint8_t>& copy, std::vector<std::uint32_t>& sums) {
    const std::uint64_t inv = ((std::uint64_t{1} << 24) + r) / (2 * r + 1);
    const std::size_t width = static_cast<std::size_t>(w) * channels;
    // The whole plane is copied, since each output row sums rows both above and below it that
    // would otherwise already be overwritten.
    copy.resize(width * h);
    for (int y = 0; y < h; ++y)
        std::copy(data + y * stride, data + y * stride + width, copy.begin() + y * width);
    sums.assign(width, 0);
    // One running sum per byte of a row, seeded with rows 0..r, so a whole row advances at once.
    for (int y = 0; y <= std::min(r, h - 1); ++y) {
        const std::uint8_t* in = copy.data() + y * width;
        for (std::size_t i = 0; i < width; ++i) sums[i] += in[i];
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = data + y * stride;
        for (std::size_t i = 0; i < width; ++i)
            out[i] =
                static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (sums[i] * inv + (1 << 23)) >> 24));
        // The same slide as in BlurRows, done a row at a time.
        if (y + r + 1 < h) {
            const std::uint8_t* in = copy.data() + (y + r + 1) * width;
            for (std::size_t i = 0; i < width; ++i) sums[i] += in[i];
        }
        if (y - r >= 0) {
            const std::uint8_t* in = copy.data() + (y - r) * width;
            for (std::size_t i = 0; i < width; ++i) sums[i] -= in[i];
        }
    }
}

// Each pass blurs the rows, then the columns, and every further pass spreads the result wider.
// Zero or negative passes, or both radii zero, leave the data unchanged. The scratch buffers are
// reused across passes.
void Blur(std::uint8_t* data, int w, int h, qsizetype stride, int channels, int rx, int ry, int passes) {
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint32_t> sums;
    for (int i = 0; i < passes; ++i) {
        if (rx > 0) BlurRows(data, w, h, stride, channels, rx, scratch);
        if (ry > 0) BlurColumns(data, w, h, stride, channels, ry, scratch, sums);
    }
}

// --- shadows, glows and bevels ------------------------------------------------------

std::uint32_t Mul255(std::uint32_t a, std::uint32_t b) {
    // Rounded a*b/255 for byte values without a division. 255*255 gives 255 and 128*255 gives 128.
    const std::uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Scales the colour's own alpha by alpha, then scales each colour channel by that combined alpha.
QRgb Premultiplied(Rgba c, std::uint32_t alpha) {
    const std::uint32_t a = Mul255(c.a, alpha);
    return qRgba(static_cast<int>(Mul255(c.r, a)), static_cast<int>(Mul255(c.g, a)),
                 static_cast<int>(Mul255(c.b, a)), static_cast<int>(a));
}

// The colour of a gradient of stops at position v of 0..255.
Rgba GradientAt(const std::vector<GradientStop>& stops, int v) {
    // No stops gives transparent; below the first stop gives that stop's colour.
    if (stops.empty()) return Rgba{0, 0, 0, 0};
    if (v <= stops.front().ratio) return stops.front().color;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const GradientStop& a = stops[i - 1];
        const GradientStop& b = stops[i];
        // Skips to the first stop at or beyond v, so a and b bracket it.
        if (v > b.ratio) continue;
        const int span = b.ratio - a.ratio;
        // Two stops at the same ratio make a hard step to the later one.
        if (span <= 0) return b.color;
        const auto mix = [&](std::uint8_t x, std::uint8_t y) {
            // A linear mix, rounded. Stops at 0 and 255 and v = 128 give (x*127 + y*128 + 127) /
            // 255.
            return static_cast<std::uint8_t>((x * (b.ratio - v) + y * (v - a.ratio) + span / 2) / span);
        };
        return Rgba{mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b),
                    mix(a.color.a, b.color.a)};
    }
    // Past the last stop the colour holds.
    return stops.back().color;
}

using Lookup = std::array<QRgb, 256>;

// The index is the glow's strength at a pixel: 0 is transparent and 255 is the colour at its own
// alpha.
Lookup ColorRamp(Rgba color) {
    Lookup lut;
    for (int v = 0; v < 256; ++v) lut[v] = Premultiplied(color, static_cast<std::uint32_t>(v));
    return lut;
}

Lookup GradientRamp(std::vector<GradientStop> stops) {
    // A stable sort keeps stops of equal ratio in list order. The stops are taken by value, so the
    // caller's list keeps its order.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.ratio < b.ratio; });
    Lookup lut;
    // The stop's own alpha already carries the transparency, so it is applied at full strength.
    for (int v = 0; v < 256; ++v) lut[v] = Premultiplied(GradientAt(stops, v), 255);
    return lut;
}

// Shadow below 128, highlight above, nothing at the middle.
Lookup BevelRamp(Rgba shadow, Rgba highlight) {
    Lookup lut;
    for (int v = 0; v < 256; ++v) {
        // 0 gives the full shadow, 127 and 128 give nothing, and 255 gives the full highlight.
        if (v < 128)
            lut[v] = Premultiplied(shadow, static_cast<std::uint32_t>((127 - v) * 255 / 127));
        else
            lut[v] = Premultiplied(highlight, static_cast<std::uint32_t>((v - 128) * 255 / 127));
    }
    return lut;
}

// Outer keeps the glow only where the object is transparent, Inner only where the object is, and
// Full everywhere.
enum class Region { Outer, Inner, Full };

struct Channels {
    std::uint32_t v[4];  // r, g, b, a, premultiplied

    explicit Channels(QRgb c)
        : v{static_cast<std::uint32_t>(qRed(c)), static_cast<std::uint32_t>(qGreen(c)),
            static_cast<std::uint32_t>(qBlue(c)), static_cast<std::uint32_t>(qAlpha(c))} {}
    // Every channel, alpha included, times k/255.
    Channels Scaled(std::uint32_t k) const {
        Channels s = *this;
        for (std::uint32_t& c : s.v) c = Mul255(c, k);
        return s;
    }
    // This over what shows through it.
    Channels Over(const Channels& below) const {
        // Premultiplied source-over: this colour plus what lies below, scaled by this colour's
        // remaining transparency, capped at 255.
        Channels s = *this;
        for (int i = 0; i < 4; ++i)
            s.v[i] = std::min<std::uint32_t>(255, v[i] + Mul255(below.v[i], 255 - v[3]));
        return s;
    }
    QRgb ToRgb() const {
        // Premultiplied colours never pass their alpha.
        const std::uint32_t a = std::min<std::uint32_t>(255, v[3]);
        return qRgba(static_cast<int>(std::min(v[0], a)), static_cast<int>(std::min(v[1], a)),
                     static_cast<int>(std::min(v[2], a)), static_cast<int>(a));
    }
};

// Lays the colours the values pick from the lookup around, inside or over
// the object, as the filter's flags say.
void Compose(QImage& picture, const std::vector<std::uint8_t>& values, const Lookup& lut, Region region,
             const Filter& f) {
    // values must hold w*h entries packed row by row with width w, as BlurredAlpha and the glow
    // and bevel loops make them.
    const int w = picture.width(), h = picture.height();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const std::uint8_t* value = values.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const Channels object(line[x]);
            const Channels glow(lut[value[x]]);
            // The object's alpha decides how much of the glow each region lets through.
            const std::uint32_t a = object.v[3];
            // The glow where it belongs: beyond the object, on it, or both.
            const Channels shown = region == Region::Outer   ? glow.Scaled(255 - a)
                                   : region == Region::Inner ? glow.Scaled(a)
                                                             : glow;
            Channels out = shown;
            // Knockout drops the object and keeps only the region's glow.
            if (f.knockout) {
                // Only the glow, where it belongs.
            } else if (!f.compositeSource) {
                // The object hidden: an outer shadow shows whole.
                out = region == Region::Outer ? glow : shown;
            } else if (region == Region::Outer) {
                // An outer glow goes under the object.
                out = object.Over(glow);  // the glow under the object
            } else if (region == Region::Inner) {
                // Over the object and within it: the object's alpha stays.
                for (int i = 0; i < 4; ++i)
                    out.v[i] =
                        std::min<std::uint32_t>(255, shown.v[i] + Mul255(object.v[i], 255 - glow.v[3]));
            } else {
                // A full-region glow goes over the object.
                out = glow.Over(object);
            }
            line[x] = out.ToRgb();
        }
    }
}

// The picture's alpha, blurred as the filter asks.
std::vector<std::uint8_t> BlurredAlpha(const QImage& picture, const Filter& f, double scale) {
    // Copies the alpha into a packed one-byte plane, with stride w, so Blur can run on a single
    // channel.
    const int w = picture.width(), h = picture.height();
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(qAlpha(line[x]));
    }
    Blur(alpha.data(), w, h, w, 1, Radius(f.blurX, scale), Radius(f.blurY, scale), f.passes);
    return alpha;
}

// Scales a value by the strength, clamps it to 0..255 and truncates it.
std::uint8_t Strong(double v, double strength) {
    return static_cast<std::uint8_t>(std::clamp(v * strength, 0.0, 255.0));
}

// Each value is the blurred alpha taken from the offset position, 0 outside the picture. An inner
// glow inverts it so the colour grows inward from the object's edges. The values pick colours from
// lut, and Compose lays them out.
void Glow(QImage& picture, const Filter& f, double scale, const Lookup& lut, bool gradient) {
    const int w = picture.width(), h = picture.height();
    const std::vector<std::uint8_t> alpha = BlurredAlpha(picture, f, scale);
    const QPoint d = Offset(f, scale);
    std::vector<std::uint8_t> values(alpha.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The shadow falls the filter's distance away from its object.
            const int sx = x - d.x(), sy = y - d.y();
            const int a =
                sx >= 0 && sx < w && sy >= 0 && sy < h ? alpha[static_cast<std::size_t>(sy) * w + sx] : 0;
            values[static_cast<std::size_t>(y) * w + x] = Strong(f.inner ? 255 - a : a, f.strength);
        }
    }
    // Only gradient glows honour onTop; a coloured shadow or glow with onTop still takes Inner or
    // Outer.
    const Region region = gradient && f.onTop ? Region::Full : f.inner ? Region::Inner : Region::Outer;
    Compose(picture, values, lut, region, f);
}

// The blurred alpha ahead along the offset minus the alpha behind gives -255..255, centred on
// 127.5. With strength 1, a lit value of 255 maps to 255 and 0 maps to 127, which BevelRamp leaves
// empty.
void Bevel(QImage& picture, const Filter& f, double scale, const Lookup& lut) {
    const int w = picture.width(), h = picture.height();
    const std::vector<std::uint8_t> alpha = BlurredAlpha(picture, f, scale);
    const QPoint d = Offset(f, scale);
    const auto at = [&](int x, int y) {
        return x >= 0 && x < w && y >= 0 && y < h ? alpha[static_cast<std::size_t>(y) * w + x] : 0;
    };
    std::vector<std::uint8_t> values(alpha.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Lit where the object lies further along the light, dark where
            // it lies behind: highlight on the edges facing the light.
            const double lit = at(x + d.x(), y + d.y()) - at(x - d.x(), y - d.y());
            values[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint8_t>(std::clamp(127.5 + lit * f.strength / 2, 0.0, 255.0));
        }
    }
    // Unlike Glow, onTop gives the Full region for both bevel kinds.
    const Region region = f.onTop ? Region::Full : f.inner ? Region::Inner : Region::Outer;
    Compose(picture, values, lut, region, f);
}

// --- convolution and colour matrix -------------------------------------------------

struct Unpremultiplied {
    float c[4];
};

// Fully transparent pixels become all zero, so their colour is lost.
Unpremultiplied Unmultiply(QRgb v) {
    const float a = static_cast<float>(qAlpha(v));
    if (a <= 0) return {{0, 0, 0, 0}};
    const float k = 255.0f / a;
    return {{qRed(v) * k, qGreen(v) * k, qBlue(v) * k, a}};
}

// Clamps and rounds the alpha, premultiplies the colours by it, and keeps each colour at or below
// the alpha.
QRgb Multiply(const float c[4]) {
    const auto channel = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 255.0f))); };
    const int a = channel(c[3]);
    const float k = a / 255.0f;
    return qRgba(std::min(a, channel(c[0] * k)), std::min(a, channel(c[1] * k)),
                 std::min(a, channel(c[2] * k)), a);
}

struct Tap {
    int dx, dy;
    float weight;
};

// Offsets are centred on matrixX/2 and matrixY/2, so a width of 4 gives dx from -2 to 1. Zero
// weights are skipped, which also lowers FilterCost. matrix must hold matrixX*matrixY values.
std::vector<Tap> Taps(const Filter& f) {
    std::vector<Tap> taps;
    for (int j = 0; j < f.matrixY; ++j) {
        for (int i = 0; i < f.matrixX; ++i) {
            const float weight = f.matrix[static_cast<std::size_t>(j) * f.matrixX + i];
            if (weight != 0) taps.push_back(Tap{i - f.matrixX / 2, j - f.matrixY / 2, weight});
        }
    }
    return taps;
}

void Convolve(QImage& picture, const Filter& f) {
    const int w = picture.width(), h = picture.height();
    // Neighbours are read from this unpremultiplied copy, so writes to the picture never feed
    // later pixels.
    std::vector<Unpremultiplied> src(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < w; ++x) src[static_cast<std::size_t>(y) * w + x] = Unmultiply(line[x]);
    }
    const std::vector<Tap> taps = Taps(f);
    // Taps outside the picture read the default colour, taken as unpremultiplied 0..255 values,
    // unless clamp is set.
    const Unpremultiplied outside{{static_cast<float>(f.defaultColor.r), static_cast<float>(f.defaultColor.g),
                                   static_cast<float>(f.defaultColor.b),
                                   static_cast<float>(f.defaultColor.a)}};
    const float divisor = f.divisor;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (const Tap& t : taps) {
                int sx = x + t.dx, sy = y + t.dy;
                const Unpremultiplied* v = &outside;
                if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
                    v = &src[static_cast<std::size_t>(sy) * w + sx];
                } else if (f.clamp) {
                    sx = std::clamp(sx, 0, w - 1);
                    sy = std::clamp(sy, 0, h - 1);
                    v = &src[static_cast<std::size_t>(sy) * w + sx];
                }
                for (int c = 0; c < 4; ++c) sum[c] += v->c[c] * t.weight;
            }
            // The divisor and bias apply to all four channels, alpha included, unless
            // preserveAlpha then restores the source alpha.
            for (int c = 0; c < 4; ++c) sum[c] = sum[c] / divisor + f.bias;
            if (f.preserveAlpha) sum[3] = src[static_cast<std::size_t>(y) * w + x].c[3];
            line[x] = Multiply(sum);
        }
    }
}

// Each output channel is a row of four weights over unpremultiplied r, g, b, a plus an offset.
// Ones at entries 0, 6, 12 and 18 leave the pixel unchanged.
void ApplyColorMatrix(QImage& picture, const std::array<float, 20>& m) {
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const Unpremultiplied v = Unmultiply(line[x]);
            float out[4];
            for (int row = 0; row < 4; ++row) {
                const float* k = m.data() + row * 5;
                out[row] = k[0] * v.c[0] + k[1] * v.c[1] + k[2] * v.c[2] + k[3] * v.c[3] + k[4];
            }
            line[x] = Multiply(out);
        }
    }
}

}  // namespace

QMargins FilterMargins(const Filter& f, double scale) {
    // Inner kinds too: what they draw within the object comes from the
    // blurred alpha around it.
    if (!HasBlur(f.kind)) return {};
    // Margins count at least one pass, so a zero pass count still leaves room.
    const int passes = std::max(f.passes, 1);
    // Blur 8 at scale 1 with 2 passes gives a radius of 4 times 2, so 8 pixels.
    const int mx = std::min(kMaxMargin, Radius(f.blurX, scale) * passes);
    const int my = std::min(kMaxMargin, Radius(f.blurY, scale) * passes);
    // Only kinds with a distance add their offset. The same room is added on both sides, since the
    // offset may point either way.
    const QPoint d = f.kind == FilterKind::Blur || f.kind == FilterKind::Glow ? QPoint() : Offset(f, scale);
    const int ox = std::min(kMaxMargin, std::abs(d.x())), oy = std::min(kMaxMargin, std::abs(d.y()));
    return QMargins(mx + ox, my + oy, mx + ox, my + oy);
}

// Counts pixel work: one unit per pixel per tap, per matrix, or per blur pass along each axis with
// a nonzero radius. Kinds other than Blur add two more per pixel for making the values and
// composing them. A 100x100 glow with radius 4 on both axes and 1 pass costs 20000 + 20000 =
// 40000.
std::int64_t FilterCost(const Filter& f, QSize size, double scale) {
    const std::int64_t pixels = std::int64_t{size.width()} * size.height();
    switch (f.kind) {
        case FilterKind::Convolution:
            return pixels * std::max<std::int64_t>(1, static_cast<std::int64_t>(Taps(f).size()));
        case FilterKind::ColorMatrix:
            return pixels;
        default: {
            const int rx = Radius(f.blurX, scale), ry = Radius(f.blurY, scale);
            const std::int64_t blur = pixels * f.passes * ((rx > 0) + (ry > 0));
            return blur + (f.kind == FilterKind::Blur ? 0 : 2 * pixels);
        }
    }
}

void ApplyFilter(QImage& picture, const Filter& f, double scale) {
    // A null picture or any other format is left unchanged.
    if (picture.isNull() || picture.format() != QImage::Format_ARGB32_Premultiplied) return;
    switch (f.kind) {
        case FilterKind::Blur:
            // The picture is blurred in place across all four channels, stepping by its real bytes
            // per line.
            Blur(picture.bits(), picture.width(), picture.height(), picture.bytesPerLine(), 4,
                 Radius(f.blurX, scale), Radius(f.blurY, scale), f.passes);
            return;
        case FilterKind::DropShadow:
        case FilterKind::Glow:
            Glow(picture, f, scale, ColorRamp(f.color), false);
            return;
        case FilterKind::GradientGlow:
            Glow(picture, f, scale, GradientRamp(f.gradient), true);
            return;
        case FilterKind::Bevel:
            Bevel(picture, f, scale, BevelRamp(f.color, f.highlight));
            return;
        case FilterKind::GradientBevel:
            Bevel(picture, f, scale, GradientRamp(f.gradient));
            return;
        case FilterKind::Convolution:
            Convolve(picture, f);
            return;
        case FilterKind::ColorMatrix:
            ApplyColorMatrix(picture, f.colorMatrix);
            return;
    }
}

}  // namespace tolvanix::platform::swf
