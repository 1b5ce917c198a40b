#include "platform/flash/swf_character.h"

#include <algorithm>

#include "platform/flash/swf_edit_text.h"
#include "platform/flash/swf_morph.h"
#include "platform/flash/swf_tags.h"

namespace tolvanix::platform::swf {

namespace {

std::shared_ptr<const Character> ReadShape(std::uint16_t code, QByteArrayView payload,
                                           std::int64_t maxEdges) {
    BitReader r(payload);
    const std::uint16_t id = r.U16();
    ReadRect(r);  // bounds
    int version = 1;
    Qt::FillRule rule = Qt::OddEvenFill;
    switch (code) {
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
    ShapeOutline outline = ReadShapeWithStyle(r, version, maxEdges);
    outline.fillRule = rule;
    for (StyleGroup& g : outline.groups) {
        for (QPainterPath& path : g.fillPaths) path.setFillRule(rule);
    }
    return std::make_shared<ShapeCharacter>(id, std::move(outline));
}

std::shared_ptr<const Character> ReadButton(std::uint16_t code, QByteArrayView payload) {
    BitReader r(payload);
    auto button = std::make_shared<ButtonCharacter>(r.U16());
    const bool second = code == kTagDefineButton2;
    if (second) {
        r.U8();   // track as menu
        r.U16();  // offset of the actions
    }
    while (!r.Overrun()) {
        const std::uint8_t flags = r.U8();
        if (flags == 0) break;
        ButtonRecord record;
        record.states = flags & 0x0F;
        record.characterId = r.U16();
        record.depth = r.U16();
        record.matrix = ReadMatrix(r);
        if (second) {
            record.colorTransform = ReadColorTransform(r, true);
            DisplayEffects effects;
            if (flags & 0x10) effects.filters = ReadFilterList(r);
            if (flags & 0x20) effects.blend = BlendModeOf(r.U8());
            if (effects.Any()) record.effects = std::make_shared<const DisplayEffects>(std::move(effects));
        }
        if (r.Overrun()) break;
        button->records.push_back(record);
    }
    return button;
}

}  // namespace

std::int64_t EdgesOf(const Character& character) {
    switch (character.Kind()) {
        case CharacterKind::Shape:
            return static_cast<const ShapeCharacter&>(character).outline.edges;
        case CharacterKind::Morph:
            return static_cast<const MorphShapeCharacter&>(character).EdgeCount();
        case CharacterKind::Font: {
            std::int64_t sum = 0;
            for (const std::int64_t e : static_cast<const FontCharacter&>(character).glyphEdges) sum += e;
            return sum;
        }
        default:
            return 0;
    }
}

std::shared_ptr<const Character> ReadCharacter(const SwfMovie& movie, std::uint32_t tagIndex,
                                               std::int64_t maxEdges) {
    const auto& tags = movie.Main().tags;
    if (tagIndex >= tags.size()) return nullptr;
    const TagRef& tag = tags[tagIndex];
    const QByteArrayView payload = movie.Payload(tag);
    BitReader r(payload);
    const std::uint16_t id = r.U16();
    if (r.Overrun()) return nullptr;
    maxEdges = std::min(maxEdges, movie.Limits().maxShapeEdges);
    switch (tag.code) {
        case kTagDefineShape:
        case kTagDefineShape2:
        case kTagDefineShape3:
        case kTagDefineShape4:
            return ReadShape(tag.code, payload, maxEdges);
        case kTagDefineBits:
        case kTagDefineBitsJpeg2:
        case kTagDefineBitsJpeg3:
        case kTagDefineBitsLossless:
        case kTagDefineBitsLossless2:
            return std::make_shared<BitmapCharacter>(id, tag.code, Mid(payload, 2), movie.JpegTables());
        case kTagDefineFont:
        case kTagDefineFont2:
        case kTagDefineFont3:
            return ReadFont(tag.code, payload, maxEdges, movie.Version());
        case kTagDefineText:
        case kTagDefineText2:
            return ReadText(tag.code, payload);
        case kTagDefineSprite: {
            auto timeline = movie.SpriteTimeline(tagIndex);
            if (!timeline) return nullptr;
            return std::make_shared<SpriteCharacter>(id, std::move(timeline));
        }
        case kTagDefineButton:
        case kTagDefineButton2:
            return ReadButton(tag.code, payload);
        case kTagDefineVideoStream: {
            const auto it = movie.VideoStreams().find(id);
            if (it == movie.VideoStreams().end()) return nullptr;
            return std::make_shared<VideoCharacter>(id, &it->second);
        }
        case kTagDefineMorphShape:
        case kTagDefineMorphShape2:
            return ReadMorphShape(tag.code, payload, maxEdges);
        case kTagDefineEditText:
            return ReadEditText(payload, movie.Version(), movie.Limits().maxFieldChars);
        case kTagDefineSound: {
            const std::optional<EventSound> sound = ReadEventSound(payload);
            if (!sound) return nullptr;
            return std::make_shared<SoundCharacter>(id, *sound);
        }
        default:
            return nullptr;
    }
}

}  // namespace tolvanix::platform::swf
