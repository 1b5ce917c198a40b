// Morph shapes (DefineMorphShape, DefineMorphShape2): a start and an end
// shape with the same edges and styles, drawn at each instance's ratio
// (PlaceObject2's ratio, 0 the start, 65535 the end) as the shape between.
//
// Edges, fills (colours, gradients with their matrices, stops and focal
// points, bitmap matrices) and lines (widths and colours) are interpolated
// point by point; a straight edge paired with a curve bends as a curve
// through its middle. The outline of a ratio is made when first drawn and
// kept in a MorphCache.
#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "platform/flash/swf_character.h"
#include "platform/flash/swf_shape.h"

namespace tolvanix::platform::swf {

struct MorphEdge {
    ShapeEdge start, end;  // the end's styles are the start's
};

class MorphShapeCharacter : public Character {
  public:
    explicit MorphShapeCharacter(std::uint16_t id) : Character(CharacterKind::Morph, id) {}
    std::vector<std::pair<FillStyle, FillStyle>> fills;  // start, end
    std::vector<std::pair<LineStyle, LineStyle>> lines;
    std::vector<MorphEdge> edges;
    std::int64_t EdgeCount() const { return static_cast<std::int64_t>(edges.size()) * 2; }

    // The shape at the ratio (clamped to 0..65535).
    ShapeOutline At(int ratio) const;
};

// Outlines of morph shapes at the ratios drawn lately, the least recently
// drawn dropped first. UI thread only.
class MorphCache {
  public:
    const ShapeOutline& Get(const std::shared_ptr<const MorphShapeCharacter>& morph, int ratio);

  private:
    struct Entry {
        std::shared_ptr<const MorphShapeCharacter> morph;
        int ratio;
        ShapeOutline outline;
    };
    std::list<Entry> entries_;  // most recent first
    std::int64_t edges_ = 0;
};

}  // namespace tolvanix::platform::swf
