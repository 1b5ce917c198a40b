// The definition tags: one table of every tag that defines a character and
// the reader that makes it, which tells both what a definition is and how
// to read one.
#include <algorithm>
#include <iterator>

#include "platform/flash/swf_read.h"

namespace tolvanix::platform::swf {

namespace {

// Mid skips the 2-byte id; the character gets the movie's JPEGTables whatever its code, and only
// DefineBits decoding uses them.
std::shared_ptr<const Character> ReadBitmap(const DefinitionTag& tag) {
    // The pixels are decoded when the bitmap is first drawn.
    return std::make_shared<BitmapCharacter>(tag.id, tag.code, Mid(tag.payload, 2), tag.movie.JpegTables());
}

std::shared_ptr<const Character> ReadSprite(const DefinitionTag& tag) {
    // No sprite is made when the movie's index has no timeline for this tag.
    auto timeline = tag.movie.SpriteTimeline(tag.index);
    if (!timeline) return nullptr;
    return std::make_shared<SpriteCharacter>(tag.id, std::move(timeline));
}

std::shared_ptr<const Character> ReadVideo(const DefinitionTag& tag) {
    // The movie's index holds the stream with its frames.
    const auto it = tag.movie.VideoStreams().find(tag.id);
    if (it == tag.movie.VideoStreams().end()) return nullptr;
    // The character points into the movie's map of streams, so it must not outlive the movie.
    return std::make_shared<VideoCharacter>(tag.id, &it->second);
}

std::shared_ptr<const Character> ReadSound(const DefinitionTag& tag) {
    // A tag too short for a DefineSound gives no character.
    const std::optional<EventSound> sound = ReadEventSound(tag.payload);
    if (!sound) return nullptr;
    return std::make_shared<SoundCharacter>(tag.id, *sound);
}

using Reader = std::shared_ptr<const Character> (*)(const DefinitionTag&);

struct Definition {
    std::uint16_t code;
    Reader read;
};

// IsDefinition and ReadCharacter both look up this table, so a code added here becomes a
// definition and gets its reader at once.
constexpr Definition kDefinitions[] = {
    {kTagDefineShape, ReadShape},
    {kTagDefineShape2, ReadShape},
    {kTagDefineShape3, ReadShape},
    {kTagDefineShape4, ReadShape},
    {kTagDefineBits, ReadBitmap},
    {kTagDefineBitsJpeg2, ReadBitmap},
    {kTagDefineBitsJpeg3, ReadBitmap},
    {kTagDefineBitsLossless, ReadBitmap},
    {kTagDefineBitsLossless2, ReadBitmap},
    {kTagDefineFont, ReadFont},
    {kTagDefineFont2, ReadFont},
    {kTagDefineFont3, ReadFont},
    {kTagDefineText, ReadText},
    {kTagDefineText2, ReadText},
    {kTagDefineSprite, ReadSprite},
    {kTagDefineButton, ReadButton},
    {kTagDefineButton2, ReadButton},
    {kTagDefineVideoStream, ReadVideo},
    {kTagDefineSound, ReadSound},
    {kTagDefineMorphShape, ReadMorphShape},
    {kTagDefineMorphShape2, ReadMorphShape},
    {kTagDefineEditText, ReadEditText},
};

// Linear search; the first entry with the code wins, null when there is none.
const Definition* DefinitionOf(std::uint16_t code) {
    const auto it = std::find_if(std::begin(kDefinitions), std::end(kDefinitions),
                                 [code](const Definition& d) { return d.code == code; });
    return it == std::end(kDefinitions) ? nullptr : it;
}

}  // namespace

bool IsDefinition(std::uint16_t code) {
    return DefinitionOf(code) != nullptr;
}

std::shared_ptr<const Character> ReadCharacter(const SwfMovie& movie, std::uint32_t tagIndex,
                                               std::int64_t maxEdges) {
    const auto& tags = movie.Main().tags;
    // An index past the main timeline's tags gives null instead of reading out of range.
    if (tagIndex >= tags.size()) return nullptr;
    const TagRef& tag = tags[tagIndex];
    const Definition* definition = DefinitionOf(tag.code);
    if (definition == nullptr) return nullptr;
    const QByteArrayView payload = movie.Payload(tag);
    BitReader r(payload);
    const std::uint16_t id = r.U16();
    // A payload too short for the 2-byte id gives no character.
    if (r.Overrun()) return nullptr;
    // The payload is passed from the id on, and the caller's edge cap is held to the movie's: a
    // request for 5000 edges with a limit of 2000 reads 2000.
    return definition->read(DefinitionTag{movie, tagIndex, tag.code, id, payload,
                                          std::min(maxEdges, movie.Limits().maxShapeEdges)});
}

}  // namespace tolvanix::platform::swf
