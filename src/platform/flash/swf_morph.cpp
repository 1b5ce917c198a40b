/*
 * Draws a morph shape at a ratio by mixing each start/end pair of fills, lines and edges linearly,
 * then building one style group from the mixed edges. The ratio becomes t = ratio / 65535, so 0
 * gives the start shape and 65535 the end. MorphCache keeps the outlines made this way, keyed by
 * the morph's pointer and the clamped ratio, and moves each one it hands out to the front of its
 * list. It drops outlines from the back once it holds more than 64 of them or more than 2^20 edges
 * in all.
 */
#include "platform/flash/swf_morph.h"

#include <algorithm>
#include <cmath>

namespace tolvanix::platform::swf {

namespace {

// Outlines kept at most, and their edges together.
constexpr std::size_t kOutlinesKept = 64;
// Counted with ShapeOutline::edges, the number of mixed edges of each outline, not with EdgeCount.
constexpr std::int64_t kEdgesKept = std::int64_t{1} << 20;

double Mix(double a, double b, double t) {
    return a + (b - a) * t;
}

std::uint8_t MixChannel(std::uint8_t a, std::uint8_t b, double t) {
    // Rounds to nearest and clamps to a byte: mixing 0 and 255 at t = 0.5 gives 127.5, which
    // rounds to 128.
    return static_cast<std::uint8_t>(std::clamp(std::lround(Mix(a, b, t)), 0l, 255l));
}

Rgba MixColor(Rgba a, Rgba b, double t) {
    return Rgba{MixChannel(a.r, b.r, t), MixChannel(a.g, b.g, t), MixChannel(a.b, b.b, t),
                MixChannel(a.a, b.a, t)};
}

QTransform MixMatrix(const QTransform& a, const QTransform& b, double t) {
    return QTransform(Mix(a.m11(), b.m11(), t), Mix(a.m12(), b.m12(), t), Mix(a.m21(), b.m21(), t),
                      Mix(a.m22(), b.m22(), t), Mix(a.dx(), b.dx(), t), Mix(a.dy(), b.dy(), t));
}

FillStyle MixFill(const FillStyle& a, const FillStyle& b, double t) {
    // Only the colour, matrix, focal point and stops are mixed; every other field, and the number
    // of stops, comes from the start style.
    FillStyle f = a;
    f.color = MixColor(a.color, b.color, t);
    f.matrix = MixMatrix(a.matrix, b.matrix, t);
    f.focal = Mix(a.focal, b.focal, t);
    // Only the stops both styles have are mixed; extra stops of the start keep their start values.
    for (std::size_t i = 0; i < f.stops.size() && i < b.stops.size(); ++i) {
        f.stops[i].ratio = MixChannel(a.stops[i].ratio, b.stops[i].ratio, t);
        f.stops[i].color = MixColor(a.stops[i].color, b.stops[i].color, t);
    }
    return f;
}

ShapePoint MixPoint(const ShapePoint& a, const ShapePoint& b, double t) {
    return ShapePoint{std::llround(Mix(static_cast<double>(a.x), static_cast<double>(b.x), t)),
                      std::llround(Mix(static_cast<double>(a.y), static_cast<double>(b.y), t))};
}

}  // namespace

ShapeOutline MorphShapeCharacter::At(int ratio) const {
    // 32768 gives t = 32768 / 65535, just over 0.5; out-of-range ratios are held to the ends
    // first.
    const double t = std::clamp(ratio, 0, 65535) / 65535.0;
    StyleGroup group;
    for (const auto& [a, b] : fills) group.fills.push_back(MixFill(a, b, t));
    for (const auto& [a, b] : lines) {
        // Fields other than width, colour and fill are taken from the start style.
        LineStyle l = a;
        l.width = Mix(a.width, b.width, t);
        l.color = MixColor(a.color, b.color, t);
        if (l.hasFill) l.fill = MixFill(a.fill, b.fill, t);
        group.lines.push_back(std::move(l));
    }
    std::vector<ShapeEdge> shape;
    shape.reserve(edges.size());
    for (const MorphEdge& m : edges) {
        // Each edge keeps the start edge's styles and other fields; only its three points are
        // mixed.
        ShapeEdge e = m.start;
        e.from = MixPoint(m.start.from, m.end.from, t);
        e.control = MixPoint(m.start.control, m.end.control, t);
        e.to = MixPoint(m.start.to, m.end.to, t);
        shape.push_back(e);
    }
    BuildStylePaths(group, shape);
    ShapeOutline outline;
    outline.groups.push_back(std::move(group));
    // Stores the number of edges mixed here, which MorphCache adds up against its edge cap.
    outline.edges = static_cast<std::int64_t>(shape.size());
    outline.bounds = OutlineBounds(outline);
    return outline;
}

const ShapeOutline& MorphCache::Get(const std::shared_ptr<const MorphShapeCharacter>& morph, int ratio) {
    // Clamped before the lookup, so -5 and 0 find the same entry.
    ratio = std::clamp(ratio, 0, 65535);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->morph == morph && it->ratio == ratio) {
            // splice moves the node without copying, so the outline stays where it is and the hit
            // becomes the most recent.
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().outline;
        }
    }
    entries_.push_front(Entry{morph, ratio, morph->At(ratio)});
    edges_ += entries_.front().outline.edges;
    // The newest stays, even alone above the cap: it is being drawn.
    while (entries_.size() > 1 && (entries_.size() > kOutlinesKept || edges_ > kEdgesKept)) {
        edges_ -= entries_.back().outline.edges;
        // pop_back invalidates only the dropped entry, so references returned earlier for other
        // entries stay valid until those entries are dropped.
        entries_.pop_back();
    }
    return entries_.front().outline;
}

}  // namespace tolvanix::platform::swf
