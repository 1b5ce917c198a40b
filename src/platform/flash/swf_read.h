// The reader side of the engine: bytes of tags into the plain structs the
// rest of it works with. Nothing else reads a tag's bytes; the display list
// (swf_stage.h), the drawing and the sound and video players take what the
// readers give.
//
// One reader a family of tags, each in a swf_read_*.cpp of its own: the
// movie's tag index (swf_read_movie.cpp), the records every tag uses
// (records), the definitions (character: the table of definition tags),
// shapes and morph shapes (shape), fonts and texts (text), buttons
// (button), filters (filters), sounds (sound), and the tags that place and
// remove objects and carry actions (place).
//
// Readers never fail as a whole and never read outside their bytes (see
// swf_bits.h): a damaged tag gives nothing, or the part of it that is sound.
// Pure functions of their arguments; any thread.
#pragma once

#include <QByteArrayView>
#include <QPainterPath>
#include <QTransform>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/flash/swf_bits.h"
#include "platform/flash/swf_character.h"
#include "platform/flash/swf_filters.h"
#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_shape.h"
#include "platform/flash/swf_sound.h"
#include "platform/flash/swf_tags.h"
#include "platform/flash/swf_types.h"
#include "platform/flash/swf_video.h"

namespace tolvanix::platform::swf {

// --- records (swf_read_records.cpp) -------------------------------------------

Rgba ReadRgb(BitReader& r);
Rgba ReadRgba(BitReader& r);
// ARGB, the order of lossless bitmaps with alpha.
Rgba ReadArgb(BitReader& r);
TwipsRect ReadRect(BitReader& r);
QTransform ReadMatrix(BitReader& r);
ColorTransform ReadColorTransform(BitReader& r, bool withAlpha);

// --- definitions (swf_read_character.cpp) --------------------------------------

// Whether the tag defines a character: the same table serves ReadCharacter.
bool IsDefinition(std::uint16_t code);
// The character a definition tag defines, or null (not a definition, or
// damaged). tagIndex is the tag's index in the main timeline; outlines take
// at most maxEdges edges.
std::shared_ptr<const Character> ReadCharacter(const SwfMovie& movie, std::uint32_t tagIndex,
                                               std::int64_t maxEdges);

// A definition tag as the reader of its family gets it.
struct DefinitionTag {
    const SwfMovie& movie;
    std::uint32_t index;  // in the main timeline
    std::uint16_t code;
    std::uint16_t id;  // the character's: the tag's first field
    QByteArrayView payload;
    std::int64_t maxEdges;
};

// The readers of the families (each tag's payload, from the id on).
std::shared_ptr<const Character> ReadShape(const DefinitionTag& tag);
std::shared_ptr<const Character> ReadMorphShape(const DefinitionTag& tag);
// Fonts and texts: before version 6, codes and texts are in the system's
// code page. An edit text's texts are cut to the movie's maxFieldChars.
std::shared_ptr<const Character> ReadFont(const DefinitionTag& tag);
std::shared_ptr<const Character> ReadText(const DefinitionTag& tag);
std::shared_ptr<const Character> ReadEditText(const DefinitionTag& tag);
std::shared_ptr<const Character> ReadButton(const DefinitionTag& tag);

// --- shapes (swf_read_shape.cpp) -----------------------------------------------

// DefineShape 1..4 after the shape's id and bounds (and DefineShape4's edge
// bounds and flags): the style tables and the shape records. maxEdges caps
// the edges read; what lies beyond is dropped.
ShapeOutline ReadShapeWithStyle(BitReader& r, int shapeVersion, std::int64_t maxEdges);
// A glyph: shape records without style tables; fill style 1 is the glyph's
// own fill. The outline in one path.
QPainterPath ReadGlyphShape(BitReader& r, std::int64_t maxEdges, std::int64_t* edges);

// --- fonts (swf_read_text.cpp) --------------------------------------------------

// The id of the font that a DefineFontInfo tag describes, or 0.
std::uint16_t FontInfoFontId(QByteArrayView payload);
// DefineFontInfo or DefineFontInfo2 (code), with at most maxCodes codes (the
// font's glyphs; a device font takes all the tag holds); none when damaged.
std::optional<FontInfo> ReadFontInfo(std::uint16_t code, QByteArrayView payload, int version,
                                     std::size_t maxCodes);

// --- buttons (swf_read_button.cpp) ---------------------------------------------

std::optional<ButtonCxform> ReadButtonCxform(QByteArrayView payload);
std::optional<ButtonSounds> ReadButtonSounds(QByteArrayView payload);

// --- filters (swf_read_filters.cpp) --------------------------------------------

// A filter list: its count, then the filters. Reading ends at a filter of
// an unknown kind, since nothing after it can be found.
FilterList ReadFilterList(BitReader& r);

// --- sounds (swf_read_sound.cpp) -----------------------------------------------

SoundStreamHead ReadSoundStreamHead(QByteArrayView tag);
// DefineSound; nullopt when the tag is too short.
std::optional<EventSound> ReadEventSound(QByteArrayView tag);
// A SOUNDINFO record; nullopt when it is cut short.
std::optional<SoundInfo> ReadSoundInfo(BitReader& r);
// StartSound: the sound's id and its sound info.
std::optional<std::pair<std::uint16_t, SoundInfo>> ReadStartSound(QByteArrayView tag);
// The formats of the movie's event sounds and of its sprites' stream sounds.
std::vector<std::uint8_t> SpriteAndEventSoundFormats(const SwfMovie& movie);

// --- the display list's tags (swf_read_place.cpp) ------------------------------

// PlaceObject, PlaceObject2 or PlaceObject3 (code) of a movie of the
// version; none when damaged before its depth and character.
std::optional<Placement> ReadPlacement(std::uint16_t code, QByteArrayView payload, int version);
// RemoveObject or RemoveObject2 (code): the depth it clears.
std::optional<std::uint16_t> ReadRemoveObject(std::uint16_t code, QByteArrayView payload);
std::optional<InitAction> ReadInitAction(QByteArrayView payload);
// The DoAction blocks of a frame of the timeline, in their order; none for a
// frame out of range.
std::vector<QByteArrayView> ReadFrameActions(const SwfMovie& movie, const Timeline& timeline, int frame);

// --- the tags the movie's index reads (swf_read_movie.cpp) ---------------------

QByteArray ReadFrameLabel(QByteArrayView payload);
// DefineVideoStream, without its frames.
std::optional<VideoStream> ReadVideoStream(QByteArrayView payload);
std::optional<VideoFrameTag> ReadVideoFrame(QByteArrayView payload);

}  // namespace tolvanix::platform::swf
