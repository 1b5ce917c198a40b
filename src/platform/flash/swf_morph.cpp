#include "platform/flash/swf_morph.h"

#include <algorithm>
#include <cmath>

#include "platform/flash/swf_tags.h"

namespace tolvanix::platform::swf {

namespace {

// Outlines kept at most, and their edges together.
constexpr std::size_t kOutlinesKept = 64;
constexpr std::int64_t kEdgesKept = std::int64_t{1} << 20;

using FillPair = std::pair<FillStyle, FillStyle>;
using LinePair = std::pair<LineStyle, LineStyle>;

void ReadMorphGradient(BitReader& r, FillPair& f) {
    f.first.matrix = ReadMatrix(r);
    f.second.matrix = ReadMatrix(r);
    const std::uint8_t flags = r.U8();
    f.first.spread = f.second.spread = flags >> 6;
    const int count = flags & 0x0F;
    for (int i = 0; i < count && !r.Overrun(); ++i) {
        GradientStop start, end;
        start.ratio = r.U8();
        start.color = ReadRgba(r);
        end.ratio = r.U8();
        end.color = ReadRgba(r);
        f.first.stops.push_back(start);
        f.second.stops.push_back(end);
    }
}

FillPair ReadMorphFill(BitReader& r) {
    FillPair f;
    const std::uint8_t type = r.U8();
    switch (type) {
        case 0x00:
            f.first.color = ReadRgba(r);
            f.second.color = ReadRgba(r);
            break;
        case 0x10:
        case 0x12:
        case 0x13:
            f.first.kind = f.second.kind = type == 0x10   ? FillKind::Linear
                                           : type == 0x12 ? FillKind::Radial
                                                          : FillKind::Focal;
            ReadMorphGradient(r, f);
            if (type == 0x13) {
                f.first.focal = std::clamp(r.Fixed8(), -1.0, 1.0);
                f.second.focal = std::clamp(r.Fixed8(), -1.0, 1.0);
            }
            break;
        case 0x40:
        case 0x41:
        case 0x42:
        case 0x43:
            f.first.kind = f.second.kind = FillKind::Bitmap;
            f.first.bitmapId = f.second.bitmapId = r.U16();
            f.first.matrix = ReadMatrix(r);
            f.second.matrix = ReadMatrix(r);
            f.first.repeat = f.second.repeat = type == 0x40 || type == 0x42;
            f.first.smooth = f.second.smooth = type == 0x40 || type == 0x41;
            break;
        default:
            // An unknown fill draws as nothing, as in a shape.
            f.first.color = f.second.color = Rgba{0, 0, 0, 0};
            break;
    }
    return f;
}

LinePair ReadMorphLine(BitReader& r, bool second) {
    LinePair l;
    l.first.width = r.U16();
    l.second.width = r.U16();
    if (!second) {
        l.first.color = ReadRgba(r);
        l.second.color = ReadRgba(r);
        return l;
    }
    static constexpr Qt::PenCapStyle kCaps[] = {Qt::RoundCap, Qt::FlatCap, Qt::SquareCap, Qt::RoundCap};
    static constexpr Qt::PenJoinStyle kJoins[] = {Qt::RoundJoin, Qt::BevelJoin, Qt::MiterJoin, Qt::RoundJoin};
    const Qt::PenCapStyle cap = kCaps[r.UB(2)];
    const std::uint32_t join = r.UB(2);
    const bool hasFill = r.Flag();
    r.UB(3);  // no horizontal / vertical scaling, pixel hinting
    r.UB(5);
    r.UB(1);  // no close
    r.UB(2);  // end cap: Qt has one cap for both ends
    double miter = 3;
    if (join == 2) miter = r.Fixed8();
    for (LineStyle* s : {&l.first, &l.second}) {
        s->cap = cap;
        s->join = kJoins[join];
        s->miterLimit = miter;
        s->hasFill = hasFill;
    }
    if (hasFill) {
        FillPair f = ReadMorphFill(r);
        l.first.fill = std::move(f.first);
        l.second.fill = std::move(f.second);
    } else {
        l.first.color = ReadRgba(r);
        l.second.color = ReadRgba(r);
    }
    return l;
}

std::uint32_t Count(BitReader& r) {
    std::uint32_t count = r.U8();
    if (count == 0xFF) count = r.U16();
    return count;
}

// The records of one end, up to its end record or maxEdges edges.
std::vector<ShapeRecord> ReadEnd(BitReader& r, std::int64_t maxEdges) {
    const int fillBits = static_cast<int>(r.UB(4));
    const int lineBits = static_cast<int>(r.UB(4));
    std::vector<ShapeRecord> records;
    std::int64_t edges = 0;
    while (!r.Overrun() && edges < maxEdges) {
        const ShapeRecord record = ReadShapeRecord(r, fillBits, lineBits);
        // A morph shape has one set of styles: new ones end it.
        if (r.Overrun() || record.kind == ShapeRecord::Kind::End || record.newStyles) break;
        if (record.kind != ShapeRecord::Kind::Style) ++edges;
        records.push_back(record);
    }
    return records;
}

ShapeEdge EdgeFrom(const ShapePoint& pen, const ShapeRecord& record) {
    ShapeEdge e;
    e.from = pen;
    e.control =
        ShapePoint{ClampCoordinate(pen.x + record.controlX), ClampCoordinate(pen.y + record.controlY)};
    e.to = ShapePoint{ClampCoordinate(e.control.x + record.anchorX),
                      ClampCoordinate(e.control.y + record.anchorY)};
    e.curved = record.kind == ShapeRecord::Kind::Curve;
    return e;
}

// A straight edge as a curve through its middle.
void Bend(ShapeEdge& e) {
    e.control = ShapePoint{(e.from.x + e.to.x) / 2, (e.from.y + e.to.y) / 2};
    e.curved = true;
}

// Walks the two ends together: their edges pair in order, and a move of
// either end moves its own pen. The styles are the start's.
std::vector<MorphEdge> Pair(const std::vector<ShapeRecord>& start, const std::vector<ShapeRecord>& end,
                            std::uint32_t fillCount, std::uint32_t lineCount) {
    std::vector<MorphEdge> edges;
    ShapePoint startPen, endPen;
    std::uint32_t fill0 = 0, fill1 = 0, line = 0;
    const auto style = [](std::int64_t v, std::uint32_t count) {
        return v >= 0 && v <= count ? static_cast<std::uint32_t>(v) : 0u;
    };
    std::size_t i = 0, j = 0;
    while (i < start.size() && j < end.size()) {
        const ShapeRecord& s = start[i];
        const ShapeRecord& e = end[j];
        const bool startStyle = s.kind == ShapeRecord::Kind::Style;
        const bool endStyle = e.kind == ShapeRecord::Kind::Style;
        if (startStyle || endStyle) {
            if (startStyle) {
                if (s.moveTo) startPen = ShapePoint{s.x, s.y};
                if (s.fill0 >= 0) fill0 = style(s.fill0, fillCount);
                if (s.fill1 >= 0) fill1 = style(s.fill1, fillCount);
                if (s.line >= 0) line = style(s.line, lineCount);
                ++i;
            }
            if (endStyle) {
                if (e.moveTo) endPen = ShapePoint{e.x, e.y};
                ++j;
            }
            continue;
        }
        MorphEdge m{EdgeFrom(startPen, s), EdgeFrom(endPen, e)};
        startPen = m.start.to;
        endPen = m.end.to;
        ++i;
        ++j;
        if (fill0 == 0 && fill1 == 0 && line == 0) continue;
        if (m.start.curved != m.end.curved) Bend(m.start.curved ? m.end : m.start);
        m.start.fill0 = fill0;
        m.start.fill1 = fill1;
        m.start.line = line;
        edges.push_back(m);
    }
    return edges;
}

double Mix(double a, double b, double t) {
    return a + (b - a) * t;
}

std::uint8_t MixChannel(std::uint8_t a, std::uint8_t b, double t) {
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
    FillStyle f = a;
    f.color = MixColor(a.color, b.color, t);
    f.matrix = MixMatrix(a.matrix, b.matrix, t);
    f.focal = Mix(a.focal, b.focal, t);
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
    const double t = std::clamp(ratio, 0, 65535) / 65535.0;
    StyleGroup group;
    for (const auto& [a, b] : fills) group.fills.push_back(MixFill(a, b, t));
    for (const auto& [a, b] : lines) {
        LineStyle l = a;
        l.width = Mix(a.width, b.width, t);
        l.color = MixColor(a.color, b.color, t);
        if (l.hasFill) l.fill = MixFill(a.fill, b.fill, t);
        group.lines.push_back(std::move(l));
    }
    std::vector<ShapeEdge> shape;
    shape.reserve(edges.size());
    for (const MorphEdge& m : edges) {
        ShapeEdge e = m.start;
        e.from = MixPoint(m.start.from, m.end.from, t);
        e.control = MixPoint(m.start.control, m.end.control, t);
        e.to = MixPoint(m.start.to, m.end.to, t);
        shape.push_back(e);
    }
    BuildStylePaths(group, shape);
    ShapeOutline outline;
    outline.groups.push_back(std::move(group));
    outline.edges = static_cast<std::int64_t>(shape.size());
    outline.bounds = OutlineBounds(outline);
    return outline;
}

std::shared_ptr<const Character> ReadMorphShape(std::uint16_t code, QByteArrayView payload,
                                                std::int64_t maxEdges) {
    BitReader r(payload);
    auto morph = std::make_shared<MorphShapeCharacter>(r.U16());
    ReadRect(r);  // the bounds of both ends
    ReadRect(r);
    const bool second = code == kTagDefineMorphShape2;
    if (second) {
        ReadRect(r);  // edge bounds
        ReadRect(r);
        r.U8();  // stroke scaling flags
    }
    const std::uint32_t offset = r.U32();
    const std::size_t endAt = r.Position() + offset;
    const std::uint32_t fillCount = Count(r);
    for (std::uint32_t i = 0; i < fillCount && !r.Overrun(); ++i) morph->fills.push_back(ReadMorphFill(r));
    const std::uint32_t lineCount = Count(r);
    for (std::uint32_t i = 0; i < lineCount && !r.Overrun(); ++i)
        morph->lines.push_back(ReadMorphLine(r, second));
    if (r.Overrun()) return nullptr;
    const std::vector<ShapeRecord> start = ReadEnd(r, maxEdges);
    // The end's edges start where the offset says; without a sound offset,
    // right after the start's.
    r.Align();
    BitReader endReader(
        Mid(payload, static_cast<qsizetype>(offset != 0 && endAt < static_cast<std::size_t>(payload.size())
                                                ? endAt
                                                : r.Position())));
    const std::vector<ShapeRecord> end = ReadEnd(endReader, maxEdges);
    morph->edges = Pair(start, end, static_cast<std::uint32_t>(morph->fills.size()),
                        static_cast<std::uint32_t>(morph->lines.size()));
    return morph;
}

const ShapeOutline& MorphCache::Get(const std::shared_ptr<const MorphShapeCharacter>& morph, int ratio) {
    ratio = std::clamp(ratio, 0, 65535);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->morph == morph && it->ratio == ratio) {
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().outline;
        }
    }
    entries_.push_front(Entry{morph, ratio, morph->At(ratio)});
    edges_ += entries_.front().outline.edges;
    // The newest stays, even alone above the cap: it is being drawn.
    while (entries_.size() > 1 && (entries_.size() > kOutlinesKept || edges_ > kEdgesKept)) {
        edges_ -= entries_.back().outline.edges;
        entries_.pop_back();
    }
    return entries_.front().outline;
}

}  // namespace tolvanix::platform::swf
