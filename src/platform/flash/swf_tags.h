// Tag codes of the SWF file format that the engine reads or refuses, and
// what the control tags of a timeline say once read (swf_read.h reads them):
// the display list's placements, the actions they carry, the video frames.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/flash/swf_blend.h"
#include "platform/flash/swf_filters.h"
#include "platform/flash/swf_types.h"

namespace tolvanix::platform::swf {

enum TagCode : std::uint16_t {
    kTagEnd = 0,
    kTagShowFrame = 1,
    kTagDefineShape = 2,
    kTagFreeCharacter = 3,
    kTagPlaceObject = 4,
    kTagRemoveObject = 5,
    kTagDefineBits = 6,
    kTagDefineButton = 7,
    kTagJpegTables = 8,
    kTagSetBackgroundColor = 9,
    kTagDefineFont = 10,
    kTagDefineText = 11,
    kTagDoAction = 12,
    kTagDefineFontInfo = 13,
    kTagDefineSound = 14,
    kTagStartSound = 15,
    kTagDefineButtonSound = 17,
    kTagSoundStreamHead = 18,
    kTagSoundStreamBlock = 19,
    kTagDefineBitsLossless = 20,
    kTagDefineBitsJpeg2 = 21,
    kTagDefineShape2 = 22,
    kTagDefineButtonCxform = 23,
    kTagPlaceObject2 = 26,
    kTagRemoveObject2 = 28,
    kTagDefineShape3 = 32,
    kTagDefineText2 = 33,
    kTagDefineButton2 = 34,
    kTagDefineBitsJpeg3 = 35,
    kTagDefineBitsLossless2 = 36,
    kTagDefineEditText = 37,
    kTagDefineSprite = 39,
    kTagFrameLabel = 43,
    kTagSoundStreamHead2 = 45,
    kTagDefineMorphShape = 46,
    kTagDefineFont2 = 48,
    kTagDoInitAction = 59,
    kTagDefineVideoStream = 60,
    kTagVideoFrame = 61,
    kTagDefineFontInfo2 = 62,
    kTagPlaceObject3 = 70,
    kTagDoAbcOld = 72,
    kTagDefineFont3 = 75,
    kTagDoAbc = 82,
    kTagDefineShape4 = 83,
    kTagDefineMorphShape2 = 84,
};

// The clip events of PlaceObject2 and PlaceObject3 (onClipEvent).
enum ClipEvent : std::uint32_t {
    kEventLoad = 1u << 0,
    kEventEnterFrame = 1u << 1,
    kEventUnload = 1u << 2,
    kEventMouseMove = 1u << 3,
    kEventMouseDown = 1u << 4,
    kEventMouseUp = 1u << 5,
    kEventKeyDown = 1u << 6,
    kEventKeyUp = 1u << 7,
};
struct ClipEventHandler {
    std::uint32_t events = 0;
    QByteArrayView code;  // within the movie's bytes
};
using ClipEventHandlers = std::vector<ClipEventHandler>;

// PlaceObject, PlaceObject2 and PlaceObject3: what a placement gives (the
// has* flags say which of the fields it gives).
struct Placement {
    bool move = false;
    bool hasCharacter = false, hasMatrix = false, hasColor = false, hasRatio = false, hasClipDepth = false;
    std::uint16_t depth = 0, characterId = 0, clipDepth = 0;
    QTransform matrix;
    ColorTransform color;
    int ratio = -1;
    std::optional<FilterList> filters;
    std::optional<BlendMode> blend;
    std::optional<QByteArray> name;
    std::shared_ptr<const ClipEventHandlers> events;
};

// DoInitAction: the sprite whose actions they are, and the actions.
struct InitAction {
    std::uint16_t sprite = 0;
    QByteArrayView code;
};

// VideoFrame: the stream's frame a timeline frame shows.
struct VideoFrameTag {
    std::uint16_t streamId = 0;
    int frameNum = 0;
    QByteArrayView data;  // the packet
};

}  // namespace tolvanix::platform::swf
