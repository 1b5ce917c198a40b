// The tags that build a timeline's display list and carry its actions:
// PlaceObject 1 to 3 with the clip actions they carry, RemoveObject 1 and 2,
// DoInitAction and the DoAction blocks of a frame.
#include "platform/flash/swf_read.h"

namespace tolvanix::platform::swf {

namespace {

// The clip actions at the end of a PlaceObject2 or PlaceObject3: their
// events 16 bits wide before version 6, 32 from it. A damaged list keeps
// the handlers read before the damage.
std::shared_ptr<const ClipEventHandlers> ReadClipActions(BitReader& r, int version) {
    const auto flags = [&] { return version >= 6 ? r.U32() : std::uint32_t{r.U16()}; };
    r.U16();  // reserved
    flags();  // all the events together
    auto handlers = std::make_shared<ClipEventHandlers>();
    while (!r.Overrun() && !r.AtEnd()) {
        const std::uint32_t events = flags();
        if (events == 0 || r.Overrun()) break;
        std::uint32_t size = r.U32();
        if (events & (1u << 17)) {  // a key press carries its key
            r.U8();
            if (size > 0) --size;
        }
        const QByteArrayView code = r.Bytes(size);
        if (r.Overrun()) break;
        handlers->push_back(ClipEventHandler{events, code});
    }
    if (handlers->empty()) return nullptr;
    return handlers;
}

}  // namespace

std::optional<Placement> ReadPlacement(std::uint16_t code, QByteArrayView payload, int version) {
    BitReader r(payload);
    Placement p;
    if (code == kTagPlaceObject) {
        p.hasCharacter = p.hasMatrix = true;
        p.characterId = r.U16();
        p.depth = r.U16();
        p.matrix = ReadMatrix(r);
        if (r.Overrun()) return std::nullopt;
        if (!r.AtEnd()) {
            p.color = ReadColorTransform(r, false);
            p.hasColor = !r.Overrun();
        }
        return p;
    }
    const std::uint8_t flags = r.U8();
    std::uint8_t flags3 = 0;
    if (code == kTagPlaceObject3) flags3 = r.U8();
    p.move = flags & 0x01;
    p.hasCharacter = flags & 0x02;
    p.hasMatrix = flags & 0x04;
    p.hasColor = flags & 0x08;
    p.hasRatio = flags & 0x10;
    const bool hasName = flags & 0x20;
    p.hasClipDepth = flags & 0x40;
    p.depth = r.U16();
    // PlaceObject3: a class name when it says so, or with an image.
    if ((flags3 & 0x08) || ((flags3 & 0x10) && p.hasCharacter)) r.String();
    if (p.hasCharacter) p.characterId = r.U16();
    if (p.hasMatrix) p.matrix = ReadMatrix(r);
    if (p.hasColor) p.color = ReadColorTransform(r, true);
    if (p.hasRatio) p.ratio = r.U16();
    if (hasName) p.name = r.String();
    if (p.hasClipDepth) p.clipDepth = r.U16();
    if (r.Overrun()) return std::nullopt;
    // PlaceObject3's effects; a damaged list leaves the placement standing.
    if (flags3 & 0x01) {
        FilterList filters = ReadFilterList(r);
        if (!r.Overrun()) p.filters = std::move(filters);
    }
    if (flags3 & 0x02) {
        const std::uint8_t blend = r.U8();
        if (!r.Overrun()) p.blend = BlendModeOf(blend);
    }
    if (flags3 & 0x04) r.U8();   // cache as bitmap
    if (flags3 & 0x20) r.U8();   // visible
    if (flags3 & 0x40) r.U32();  // background colour
    if ((flags & 0x80) && !r.Overrun()) p.events = ReadClipActions(r, version);
    return p;
}

std::optional<std::uint16_t> ReadRemoveObject(std::uint16_t code, QByteArrayView payload) {
    BitReader r(payload);
    if (code == kTagRemoveObject) r.U16();  // the character
    const std::uint16_t depth = r.U16();
    if (r.Overrun()) return std::nullopt;
    return depth;
}

std::optional<InitAction> ReadInitAction(QByteArrayView payload) {
    BitReader r(payload);
    InitAction init;
    init.sprite = r.U16();
    if (r.Overrun()) return std::nullopt;
    init.code = r.Rest();
    return init;
}

std::vector<QByteArrayView> ReadFrameActions(const SwfMovie& movie, const Timeline& timeline, int frame) {
    std::vector<QByteArrayView> blocks;
    if (frame < 0 || frame >= timeline.FrameCount()) return blocks;
    for (std::uint32_t i = timeline.FrameBegin(frame); i < timeline.FrameEnd(frame); ++i) {
        if (timeline.tags[i].code == kTagDoAction) blocks.push_back(movie.Payload(timeline.tags[i]));
    }
    return blocks;
}

}  // namespace tolvanix::platform::swf
