// Shapes: the fill and line styles of DefineShape 1 to 4 and the outlines
// their edges make, ready to draw (swf_read.h reads them). Glyph outlines of
// fonts are shapes too.
//
// The file gives each edge the fill on its left (fill 0) and on its right
// (fill 1); here each fill style gets one closed path, made by joining the
// edges that have it on their right (those with it on their left reversed),
// and each line style the path of its edges in order. Coordinates are
// twips of the shape.
#pragma once

#include <QPainterPath>
#include <QTransform>

#include <cstdint>
#include <vector>

#include "platform/flash/swf_types.h"

namespace tolvanix::platform::swf {

enum class FillKind : std::uint8_t { Solid, Linear, Radial, Focal, Bitmap };

struct GradientStop {
    std::uint8_t ratio = 0;  // 0..255 along the gradient
    Rgba color;
};

struct FillStyle {
    FillKind kind = FillKind::Solid;
    Rgba color;         // Solid
    QTransform matrix;  // gradient square or bitmap pixels -> shape twips
    std::vector<GradientStop> stops;
    std::uint8_t spread = 0;  // 0 pad, 1 reflect, 2 repeat
    double focal = 0;         // Focal: -1..1 along the radius
    std::uint16_t bitmapId = 0;
    bool repeat = true;  // Bitmap: tiled, else clipped
    bool smooth = true;  // Bitmap: smoothed when scaled
};

struct LineStyle {
    double width = 20;  // twips; 0 draws a hairline
    Rgba color;
    bool hasFill = false;
    FillStyle fill;  // when hasFill
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    double miterLimit = 3;
};

// Styles and the paths drawn with them. A shape starts a new group each time
// it brings new style tables; groups draw in order, each its fills first and
// its lines over them.
struct StyleGroup {
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    std::vector<QPainterPath> fillPaths;  // one per fill style, same order
    std::vector<QPainterPath> linePaths;  // one per line style
};

struct ShapeOutline {
    std::vector<StyleGroup> groups;
    std::int64_t edges = 0;  // the drawing work it costs
    Qt::FillRule fillRule = Qt::OddEvenFill;
    QRectF bounds;  // of its fills and lines, lines at their width
};

struct ShapePoint {
    std::int64_t x = 0, y = 0;
    bool operator==(const ShapePoint&) const = default;
};

// An edge: from, through its control point when curved, to; with the fill
// styles on its left (fill0) and right (fill1) and its line style, 1-based
// into the group's tables, 0 for none.
struct ShapeEdge {
    ShapePoint from, control, to;
    bool curved = false;
    std::uint32_t fill0 = 0, fill1 = 0, line = 0;
};

// The closed outline of one fill style (1-based): the edges with it on
// their right, and those with it on their left reversed, joined end to start.
QPainterPath FillPath(const std::vector<ShapeEdge>& edges, std::uint32_t fill);
// A group's paths from its edges: one closed outline for each fill style,
// one path for each line style.
void BuildStylePaths(StyleGroup& group, const std::vector<ShapeEdge>& edges);
// The outline's bounds from its groups' paths.
QRectF OutlineBounds(const ShapeOutline& outline);

}  // namespace tolvanix::platform::swf
