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

// DefineButton2's actions from the first condition record at pos: each
// record gives the distance to the next (0 for the last one).
void ReadButtonActions(QByteArrayView payload, std::size_t pos, ButtonCharacter& button) {
    const auto size = static_cast<std::size_t>(payload.size());
    while (pos + 4 <= size) {
        BitReader r(Mid(payload, static_cast<qsizetype>(pos)));
        const std::uint16_t next = r.U16();
        const std::uint16_t conditions = r.U16();
        // A record that ends past the tag takes the rest of it.
        const std::size_t end = next == 0 || pos + next > size ? size : pos + next;
        if (next != 0 && next < 4) return;  // it would not move on
        ButtonAction action;
        action.conditions = conditions & 0x01FF;
        action.key = conditions >> 9;
        action.code = Mid(payload, static_cast<qsizetype>(pos + 4), static_cast<qsizetype>(end - pos - 4));
        button.actions.push_back(action);
        if (next == 0) return;
        pos = end;
    }
}

std::shared_ptr<const Character> ReadButton(std::uint16_t code, QByteArrayView payload) {
    BitReader r(payload);
    auto button = std::make_shared<ButtonCharacter>(r.U16());
    const bool second = code == kTagDefineButton2;
    std::uint16_t actionOffset = 0;
    if (second) {
        button->trackAsMenu = r.U8() & 0x01;
        actionOffset = r.U16();  // from where it stands
    }
    bool ended = false;
    while (!r.Overrun()) {
        const std::uint8_t flags = r.U8();
        if (flags == 0) {
            ended = !r.Overrun();
            break;
        }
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
    if (second) {
        if (actionOffset != 0) ReadButtonActions(payload, 3 + std::size_t{actionOffset}, *button);
    } else if (ended && !r.AtEnd()) {
        // DefineButton: one block, run on release.
        button->actions.push_back(ButtonAction{kOverDownToOverUp, 0, r.Rest()});
    }
    return button;
}

}  // namespace

std::shared_ptr<const Character> WithButtonCxform(const ButtonCharacter& button, QByteArrayView payload) {
    BitReader r(payload);
    const ColorTransform c = ReadColorTransform(r, false);
    if (r.Overrun()) return nullptr;
    auto changed = std::make_shared<ButtonCharacter>(button);
    for (ButtonRecord& record : changed->records) record.colorTransform = c;
    return changed;
}

std::shared_ptr<const Character> WithButtonSounds(const ButtonCharacter& button, QByteArrayView payload) {
    BitReader r(payload);
    auto changed = std::make_shared<ButtonCharacter>(button);
    for (ButtonSound& sound : changed->sounds) {
        sound = ButtonSound{};
        sound.soundId = r.U16();
        if (r.Overrun()) return nullptr;
        if (sound.soundId == 0) continue;
        std::optional<SoundInfo> info = ReadSoundInfo(r);
        if (!info) return nullptr;
        sound.info = std::move(*info);
    }
    return changed;
}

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
