/*
 * Turns a shape's edge list into one QPainterPath for each fill style and each line style of a
 * StyleGroup, and measures the result. A fill path gathers every edge that has the style on either
 * side. Edges where the style is fill0 are reversed, so all of them run the same way, and then
 * they are chained end to start into closed subpaths. A line path joins a style's edges in list
 * order and starts a new subpath at each gap. Styles are numbered from 1 in the edges.
 */
#include "platform/flash/swf_shape.h"

#include <algorithm>
#include <unordered_map>

namespace tolvanix::platform::swf {

namespace {

using Point = ShapePoint;
using Edge = ShapeEdge;

struct PointHash {
    std::size_t operator()(const Point& p) const {
        // Equal points give equal hashes, which is all the starts map needs to find the edges that
        // begin where another ends.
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

QPainterPath LinePath(const std::vector<Edge>& edges, std::uint32_t line) {
    QPainterPath path;
    bool open = false;
    Point at;
    for (const Edge& e : edges) {
        if (e.line != line) continue;
        // A new subpath starts only where an edge does not begin at the last end, so a run of
        // joined edges stays one stroke.
        if (!open || !(e.from == at)) path.moveTo(ToF(e.from));
        AddEdge(path, e.control, e.to, e.curved);
        at = e.to;
        open = true;
    }
    return path;
}

}  // namespace

QPainterPath FillPath(const std::vector<Edge>& edges, std::uint32_t fill) {
    std::vector<Edge> directed;
    for (const Edge& e : edges) {
        if (e.fill1 == fill) directed.push_back(e);
        // The reversed copy swaps its ends and keeps the control point, which draws the same curve
        // backwards. Its style fields are zero because the walk does not read them.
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
            // Chaining stops when the loop closes, when no edge starts at this end, or when every
            // edge that does is used. The subpath is closed in each of these cases.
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
            // Lines narrower than 20 still count as 20 wide, so a hairline widens the box by 10 on
            // each side.
            const double half = std::max(g.lines[i].width, 20.0) / 2;
            bounds |= g.linePaths[i].boundingRect().adjusted(-half, -half, half, half);
        }
    }
    return bounds;
}

}  // namespace tolvanix::platform::swf
