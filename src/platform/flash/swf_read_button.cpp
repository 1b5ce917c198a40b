// The button family: DefineButton, DefineButton2, and the colour transform
// and sounds that DefineButtonCxform and DefineButtonSound give a button.
#include "platform/flash/swf_read.h"

namespace tolvanix::platform::swf {

namespace {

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

}  // namespace

std::shared_ptr<const Character> ReadButton(const DefinitionTag& tag) {
    const QByteArrayView payload = tag.payload;
    BitReader r(payload);
    auto button = std::make_shared<ButtonCharacter>(r.U16());
    const bool second = tag.code == kTagDefineButton2;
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

std::optional<ButtonCxform> ReadButtonCxform(QByteArrayView payload) {
    BitReader r(payload);
    ButtonCxform cx;
    cx.buttonId = r.U16();
    cx.transform = ReadColorTransform(r, false);
    if (r.Overrun()) return std::nullopt;
    return cx;
}

std::optional<ButtonSounds> ReadButtonSounds(QByteArrayView payload) {
    BitReader r(payload);
    ButtonSounds sounds;
    sounds.buttonId = r.U16();
    for (ButtonSound& sound : sounds.sounds) {
        sound.soundId = r.U16();
        if (r.Overrun()) return std::nullopt;
        if (sound.soundId == 0) continue;
        std::optional<SoundInfo> info = ReadSoundInfo(r);
        if (!info) return std::nullopt;
        sound.info = std::move(*info);
    }
    return sounds;
}

}  // namespace tolvanix::platform::swf
