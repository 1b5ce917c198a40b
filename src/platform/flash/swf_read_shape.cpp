// The shape family: DefineShape 1 to 4, DefineMorphShape 1 and 2, and the
// glyph shapes of fonts, their style tables and their shape records.
#include <algorithm>

#include "platform/flash/swf_morph.h"
#include "platform/flash/swf_read.h"

namespace tolvanix::platform::swf {

namespace {

// One shape record as the file holds it.
struct ShapeRecord {
    enum class Kind : std::uint8_t { End, Style, Straight, Curve };
    Kind kind = Kind::End;
    // Style: a move to (x, y), and the styles that change (-1: kept); with
    // newStyles the style tables and their index sizes follow, for the
    // caller to read.
    bool moveTo = false, newStyles = false;
    std::int64_t x = 0, y = 0;
    std::int64_t fill0 = -1, fill1 = -1, line = -1;
    // Edges: the control point from the pen, the end from the control
    // point (a straight edge ends at its control point).
    std::int64_t controlX = 0, controlY = 0, anchorX = 0, anchorY = 0;
};

// A point as far as drawing can take it.
std::int64_t ClampCoordinate(std::int64_t v) {
    // Positions stay far inside what a painter can take.
    constexpr std::int64_t kFar = std::int64_t{1} << 30;
    return std::clamp(v, -kFar, kFar);
}

// The next record of a shape whose style indexes take the given bits.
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

// The edge a record draws from the pen (its styles left to the caller).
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

// A style index of a record, 0 (none) when it is not in the tables.
std::uint32_t StyleIndex(std::int64_t v, std::uint32_t count) {
    return v >= 0 && v <= count ? static_cast<std::uint32_t>(v) : 0u;
}

// A count of styles: a byte, or 0xFF and the count in two.
std::uint32_t Count(BitReader& r) {
    std::uint32_t count = r.U8();
    if (count == 0xFF) count = r.U16();
    return count;
}

// The flags of a DefineShape4 or DefineMorphShape2 line style: its cap, its
// join (with the miter limit when mitred), and whether a fill draws it.
struct LineFlags {
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    double miterLimit = 3;
    bool hasFill = false;
};

LineFlags ReadLineFlags(BitReader& r) {
    static constexpr Qt::PenCapStyle kCaps[] = {Qt::RoundCap, Qt::FlatCap, Qt::SquareCap, Qt::RoundCap};
    static constexpr Qt::PenJoinStyle kJoins[] = {Qt::RoundJoin, Qt::BevelJoin, Qt::MiterJoin, Qt::RoundJoin};
    LineFlags f;
    f.cap = kCaps[r.UB(2)];
    const std::uint32_t join = r.UB(2);
    f.join = kJoins[join];
    f.hasFill = r.Flag();
    r.UB(3);  // no horizontal / vertical scaling, pixel hinting
    r.UB(5);
    r.UB(1);  // no close
    r.UB(2);  // end cap: Qt has one cap for both ends
    if (join == 2) f.miterLimit = r.Fixed8();
    return f;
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
    const std::uint32_t count = Count(r);
    for (std::uint32_t i = 0; i < count && !r.Overrun(); ++i) {
        LineStyle l;
        l.width = r.U16();
        if (version >= 4) {
            const LineFlags flags = ReadLineFlags(r);
            l.cap = flags.cap;
            l.join = flags.join;
            l.miterLimit = flags.miterLimit;
            l.hasFill = flags.hasFill;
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
    std::vector<ShapeEdge> edges;
    std::int64_t total = 0;
    ShapePoint pen;
    std::uint32_t fill0 = 0, fill1 = 0, line = 0;
    while (!r.Overrun() && total < maxEdges) {
        const ShapeRecord record = ReadShapeRecord(r, fillBits, lineBits);
        if (record.kind == ShapeRecord::Kind::End) break;
        if (record.kind == ShapeRecord::Kind::Style) {
            if (record.moveTo) pen = ShapePoint{record.x, record.y};
            if (record.fill0 >= 0) fill0 = StyleIndex(record.fill0, fillCount);
            if (record.fill1 >= 0) fill1 = StyleIndex(record.fill1, fillCount);
            if (record.line >= 0) line = StyleIndex(record.line, lineCount);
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
        ShapeEdge e = EdgeFrom(pen, record);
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

// --- morph shapes ---------------------------------------------------------------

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
    const LineFlags flags = ReadLineFlags(r);
    for (LineStyle* s : {&l.first, &l.second}) {
        s->cap = flags.cap;
        s->join = flags.join;
        s->miterLimit = flags.miterLimit;
        s->hasFill = flags.hasFill;
    }
    if (flags.hasFill) {
        FillPair f = ReadMorphFill(r);
        l.first.fill = std::move(f.first);
        l.second.fill = std::move(f.second);
    } else {
        l.first.color = ReadRgba(r);
        l.second.color = ReadRgba(r);
    }
    return l;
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
    std::size_t i = 0, j = 0;
    while (i < start.size() && j < end.size()) {
        const ShapeRecord& s = start[i];
        const ShapeRecord& e = end[j];
        const bool startStyle = s.kind == ShapeRecord::Kind::Style;
        const bool endStyle = e.kind == ShapeRecord::Kind::Style;
        if (startStyle || endStyle) {
            if (startStyle) {
                if (s.moveTo) startPen = ShapePoint{s.x, s.y};
                if (s.fill0 >= 0) fill0 = StyleIndex(s.fill0, fillCount);
                if (s.fill1 >= 0) fill1 = StyleIndex(s.fill1, fillCount);
                if (s.line >= 0) line = StyleIndex(s.line, lineCount);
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

}  // namespace

std::shared_ptr<const Character> ReadShape(const DefinitionTag& tag) {
    BitReader r(tag.payload);
    r.U16();      // the id
    ReadRect(r);  // bounds
    int version = 1;
    Qt::FillRule rule = Qt::OddEvenFill;
    switch (tag.code) {
        case kTagDefineShape2:
            version = 2;
            break;
        case kTagDefineShape3:
            version = 3;
            break;
        case kTagDefineShape4: {
            version = 4;
            ReadRect(r);  // edge bounds
            const std::uint8_t flags = r.U8();
            if (flags & 0x04) rule = Qt::WindingFill;
            break;
        }
        default:
            break;
    }
    if (r.Overrun()) return nullptr;
    ShapeOutline outline = ReadShapeWithStyle(r, version, tag.maxEdges);
    outline.fillRule = rule;
    for (StyleGroup& g : outline.groups) {
        for (QPainterPath& path : g.fillPaths) path.setFillRule(rule);
    }
    return std::make_shared<ShapeCharacter>(tag.id, std::move(outline));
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
    const auto groupEnd = [&](const std::vector<ShapeEdge>& edges) {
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
    const auto groupEnd = [&](const std::vector<ShapeEdge>& list) {
        if (!list.empty()) glyph.addPath(FillPath(list, 1));
    };
    // A glyph's edges name fill style 1 on one side or the other.
    *edges = ReadRecords(r, maxEdges, noStyles, groupEnd, 1, 0);
    glyph.setFillRule(Qt::WindingFill);
    return glyph;
}

std::shared_ptr<const Character> ReadMorphShape(const DefinitionTag& tag) {
    const QByteArrayView payload = tag.payload;
    BitReader r(payload);
    auto morph = std::make_shared<MorphShapeCharacter>(r.U16());
    ReadRect(r);  // the bounds of both ends
    ReadRect(r);
    const bool second = tag.code == kTagDefineMorphShape2;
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
    const std::vector<ShapeRecord> start = ReadEnd(r, tag.maxEdges);
    // The end's edges start where the offset says; without a sound offset,
    // right after the start's.
    r.Align();
    BitReader endReader(
        Mid(payload, static_cast<qsizetype>(offset != 0 && endAt < static_cast<std::size_t>(payload.size())
                                                ? endAt
                                                : r.Position())));
    const std::vector<ShapeRecord> end = ReadEnd(endReader, tag.maxEdges);
    morph->edges = Pair(start, end, static_cast<std::uint32_t>(morph->fills.size()),
                        static_cast<std::uint32_t>(morph->lines.size()));
    return morph;
}

}  // namespace tolvanix::platform::swf
