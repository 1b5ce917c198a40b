#include "platform/flash/swf_shape.h"

#include <algorithm>
#include <unordered_map>

namespace tolvanix::platform::swf {

namespace {

using Point = ShapePoint;
using Edge = ShapeEdge;

struct PointHash {
    std::size_t operator()(const Point& p) const {
        return std::hash<std::int64_t>()(p.x * 0x9E3779B97F4A7C15ll ^ p.y);
    }
};

QPointF ToF(const Point& p) {
    return QPointF(static_cast<double>(p.x), static_cast<double>(p.y));
}

void AddEdge(QPainterPath& path, const Point& control, const Point& to, bool curved) {
    if (curved)
        path.quadTo(ToF(control), ToF(to));
    else
        path.lineTo(ToF(to));
}

// The closed outline of one fill style: directed edges joined end to start.
QPainterPath FillPath(const std::vector<Edge>& edges, std::uint32_t fill) {
    std::vector<Edge> directed;
    for (const Edge& e : edges) {
        if (e.fill1 == fill) directed.push_back(e);
        if (e.fill0 == fill) directed.push_back(Edge{e.to, e.control, e.from, e.curved, 0, 0, 0});
    }
    QPainterPath path;
    if (directed.empty()) return path;
    std::unordered_map<Point, std::vector<std::size_t>, PointHash> starts;
    for (std::size_t i = 0; i < directed.size(); ++i) starts[directed[i].from].push_back(i);
    std::vector<bool> used(directed.size(), false);
    for (std::size_t first = 0; first < directed.size(); ++first) {
        if (used[first]) continue;
        std::size_t at = first;
        const Point start = directed[at].from;
        path.moveTo(ToF(start));
        while (true) {
            used[at] = true;
            const Edge& e = directed[at];
            AddEdge(path, e.control, e.to, e.curved);
            if (e.to == start) break;
            auto it = starts.find(e.to);
            if (it == starts.end()) break;
            // Drop the used ones at the front, so each list is walked once.
            std::vector<std::size_t>& next = it->second;
            while (!next.empty() && used[next.back()]) next.pop_back();
            if (next.empty()) break;
            at = next.back();
        }
        path.closeSubpath();
    }
    return path;
}

QPainterPath LinePath(const std::vector<Edge>& edges, std::uint32_t line) {
    QPainterPath path;
    bool open = false;
    Point at;
    for (const Edge& e : edges) {
        if (e.line != line) continue;
        if (!open || !(e.from == at)) path.moveTo(ToF(e.from));
        AddEdge(path, e.control, e.to, e.curved);
        at = e.to;
        open = true;
    }
    return path;
}

void ReadGradient(BitReader& r, FillStyle& f, bool rgba) {
    f.matrix = ReadMatrix(r);
    f.spread = static_cast<std::uint8_t>(r.UB(2));
    r.UB(2);  // interpolation: drawn in sRGB either way
    const int count = static_cast<int>(r.UB(4));
    for (int i = 0; i < count && !r.Overrun(); ++i) {
        GradientStop s;
        s.ratio = r.U8();
        s.color = rgba ? ReadRgba(r) : ReadRgb(r);
        f.stops.push_back(s);
    }
}

FillStyle ReadFillStyle(BitReader& r, int version) {
    FillStyle f;
    const bool rgba = version >= 3;
    const std::uint8_t type = r.U8();
    switch (type) {
        case 0x00:
            f.kind = FillKind::Solid;
            f.color = rgba ? ReadRgba(r) : ReadRgb(r);
            break;
        case 0x10:
            f.kind = FillKind::Linear;
            ReadGradient(r, f, rgba);
            break;
        case 0x12:
            f.kind = FillKind::Radial;
            ReadGradient(r, f, rgba);
            break;
        case 0x13:
            f.kind = FillKind::Focal;
            ReadGradient(r, f, rgba);
            f.focal = std::clamp(r.Fixed8(), -1.0, 1.0);
            break;
        case 0x40:
        case 0x41:
        case 0x42:
        case 0x43:
            f.kind = FillKind::Bitmap;
            f.bitmapId = r.U16();
            f.matrix = ReadMatrix(r);
            f.repeat = type == 0x40 || type == 0x42;
            f.smooth = type == 0x40 || type == 0x41;
            break;
        default:
            // An unknown fill draws as nothing (fully transparent).
            f.kind = FillKind::Solid;
            f.color = Rgba{0, 0, 0, 0};
            break;
    }
    return f;
}

std::vector<FillStyle> ReadFillStyles(BitReader& r, int version) {
    std::vector<FillStyle> fills;
    std::uint32_t count = r.U8();
    if (count == 0xFF && version >= 2) count = r.U16();
    // Each style takes bytes of the tag: a count larger than the tag ends
    // with the tag, and nothing is reserved from the count.
    for (std::uint32_t i = 0; i < count && !r.Overrun(); ++i) fills.push_back(ReadFillStyle(r, version));
    return fills;
}

std::vector<LineStyle> ReadLineStyles(BitReader& r, int version) {
    std::vector<LineStyle> lines;
    std::uint32_t count = r.U8();
    if (count == 0xFF) count = r.U16();
    static constexpr Qt::PenCapStyle kCaps[] = {Qt::RoundCap, Qt::FlatCap, Qt::SquareCap, Qt::RoundCap};
    static constexpr Qt::PenJoinStyle kJoins[] = {Qt::RoundJoin, Qt::BevelJoin, Qt::MiterJoin, Qt::RoundJoin};
    for (std::uint32_t i = 0; i < count && !r.Overrun(); ++i) {
        LineStyle l;
        l.width = r.U16();
        if (version >= 4) {
            l.cap = kCaps[r.UB(2)];
            const std::uint32_t join = r.UB(2);
            l.join = kJoins[join];
            l.hasFill = r.Flag();
            r.UB(3);  // no horizontal / vertical scaling, pixel hinting
            r.UB(5);
            r.UB(1);  // no close
            r.UB(2);  // end cap: Qt has one cap for both ends
            if (join == 2) l.miterLimit = r.Fixed8();
            if (l.hasFill)
                l.fill = ReadFillStyle(r, version);
            else
                l.color = ReadRgba(r);
        } else {
            l.color = version >= 3 ? ReadRgba(r) : ReadRgb(r);
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

// The shape records of a shape or glyph. onNewStyles reads new style tables
// (false: a glyph, where they do not belong); onGroupEnd receives the edges
// of each group of records.
template <class NewStyles, class GroupEnd>
std::int64_t ReadRecords(BitReader& r, std::int64_t maxEdges, NewStyles onNewStyles, GroupEnd onGroupEnd,
                         std::uint32_t fillCount, std::uint32_t lineCount) {
    int fillBits = static_cast<int>(r.UB(4));
    int lineBits = static_cast<int>(r.UB(4));
    std::vector<Edge> edges;
    std::int64_t total = 0;
    Point pen;
    std::uint32_t fill0 = 0, fill1 = 0, line = 0;
    const auto style = [](std::int64_t v, std::uint32_t count) {
        return v >= 0 && v <= count ? static_cast<std::uint32_t>(v) : 0u;
    };
    while (!r.Overrun() && total < maxEdges) {
        const ShapeRecord record = ReadShapeRecord(r, fillBits, lineBits);
        if (record.kind == ShapeRecord::Kind::End) break;
        if (record.kind == ShapeRecord::Kind::Style) {
            if (record.moveTo) pen = Point{record.x, record.y};
            if (record.fill0 >= 0) fill0 = style(record.fill0, fillCount);
            if (record.fill1 >= 0) fill1 = style(record.fill1, fillCount);
            if (record.line >= 0) line = style(record.line, lineCount);
            if (record.newStyles) {
                if (r.Overrun()) break;
                onGroupEnd(edges);
                edges.clear();
                if (!onNewStyles(r, &fillCount, &lineCount)) break;
                fillBits = static_cast<int>(r.UB(4));
                lineBits = static_cast<int>(r.UB(4));
                fill0 = fill1 = line = 0;
            }
            continue;
        }
        if (r.Overrun()) break;
        Edge e;
        e.from = pen;
        e.control = Point{ClampCoordinate(pen.x + record.controlX), ClampCoordinate(pen.y + record.controlY)};
        e.to = Point{ClampCoordinate(e.control.x + record.anchorX),
                     ClampCoordinate(e.control.y + record.anchorY)};
        e.curved = record.kind == ShapeRecord::Kind::Curve;
        e.fill0 = fill0;
        e.fill1 = fill1;
        e.line = line;
        pen = e.to;
        if (fill0 != 0 || fill1 != 0 || line != 0) {
            edges.push_back(e);
            ++total;
        }
    }
    onGroupEnd(edges);
    return total;
}

}  // namespace

std::int64_t ClampCoordinate(std::int64_t v) {
    // Positions stay far inside what a painter can take.
    constexpr std::int64_t kFar = std::int64_t{1} << 30;
    return std::clamp(v, -kFar, kFar);
}

ShapeRecord ReadShapeRecord(BitReader& r, int fillBits, int lineBits) {
    ShapeRecord record;
    if (!r.Flag()) {
        const bool newStyles = r.Flag();
        const bool lineChange = r.Flag();
        const bool fill1Change = r.Flag();
        const bool fill0Change = r.Flag();
        const bool moveTo = r.Flag();
        if (!newStyles && !lineChange && !fill1Change && !fill0Change && !moveTo) return record;  // the end
        record.kind = ShapeRecord::Kind::Style;
        record.moveTo = moveTo;
        record.newStyles = newStyles;
        if (moveTo) {
            const int bits = static_cast<int>(r.UB(5));
            record.x = r.SB(bits);
            record.y = r.SB(bits);
        }
        if (fill0Change) record.fill0 = r.UB(fillBits);
        if (fill1Change) record.fill1 = r.UB(fillBits);
        if (lineChange) record.line = r.UB(lineBits);
        return record;
    }
    const bool straight = r.Flag();
    const int bits = static_cast<int>(r.UB(4)) + 2;
    if (straight) {
        record.kind = ShapeRecord::Kind::Straight;
        if (r.Flag()) {
            record.controlX = r.SB(bits);
            record.controlY = r.SB(bits);
        } else if (r.Flag()) {
            record.controlY = r.SB(bits);
        } else {
            record.controlX = r.SB(bits);
        }
        return record;
    }
    record.kind = ShapeRecord::Kind::Curve;
    record.controlX = r.SB(bits);
    record.controlY = r.SB(bits);
    record.anchorX = r.SB(bits);
    record.anchorY = r.SB(bits);
    return record;
}

void BuildStylePaths(StyleGroup& group, const std::vector<ShapeEdge>& edges) {
    group.fillPaths.resize(group.fills.size());
    group.linePaths.resize(group.lines.size());
    for (std::size_t i = 0; i < group.fills.size(); ++i)
        group.fillPaths[i] = FillPath(edges, static_cast<std::uint32_t>(i + 1));
    for (std::size_t i = 0; i < group.lines.size(); ++i)
        group.linePaths[i] = LinePath(edges, static_cast<std::uint32_t>(i + 1));
}

QRectF OutlineBounds(const ShapeOutline& outline) {
    QRectF bounds;
    for (const StyleGroup& g : outline.groups) {
        for (const QPainterPath& path : g.fillPaths) {
            if (!path.isEmpty()) bounds |= path.boundingRect();
        }
        for (std::size_t i = 0; i < g.linePaths.size(); ++i) {
            if (g.linePaths[i].isEmpty()) continue;
            const double half = std::max(g.lines[i].width, 20.0) / 2;
            bounds |= g.linePaths[i].boundingRect().adjusted(-half, -half, half, half);
        }
    }
    return bounds;
}

ShapeOutline ReadShapeWithStyle(BitReader& r, int version, std::int64_t maxEdges) {
    ShapeOutline outline;
    StyleGroup group;
    group.fills = ReadFillStyles(r, version);
    group.lines = ReadLineStyles(r, version);
    const auto newStyles = [&](BitReader& reader, std::uint32_t* fills, std::uint32_t* lines) {
        group.fills = ReadFillStyles(reader, version);
        group.lines = ReadLineStyles(reader, version);
        *fills = static_cast<std::uint32_t>(group.fills.size());
        *lines = static_cast<std::uint32_t>(group.lines.size());
        return !reader.Overrun();
    };
    const auto groupEnd = [&](const std::vector<Edge>& edges) {
        BuildStylePaths(group, edges);
        outline.groups.push_back(std::move(group));
        group = StyleGroup{};
    };
    outline.edges =
        ReadRecords(r, maxEdges, newStyles, groupEnd, static_cast<std::uint32_t>(group.fills.size()),
                    static_cast<std::uint32_t>(group.lines.size()));
    outline.bounds = OutlineBounds(outline);
    return outline;
}

QPainterPath ReadGlyphShape(BitReader& r, std::int64_t maxEdges, std::int64_t* edges) {
    QPainterPath glyph;
    const auto noStyles = [](BitReader&, std::uint32_t*, std::uint32_t*) { return false; };
    const auto groupEnd = [&](const std::vector<Edge>& list) {
        if (!list.empty()) glyph.addPath(FillPath(list, 1));
    };
    // A glyph's edges name fill style 1 on one side or the other.
    *edges = ReadRecords(r, maxEdges, noStyles, groupEnd, 1, 0);
    glyph.setFillRule(Qt::WindingFill);
    return glyph;
}

}  // namespace tolvanix::platform::swf
