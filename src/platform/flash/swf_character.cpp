#include "platform/flash/swf_character.h"

#include "platform/flash/swf_morph.h"

namespace tolvanix::platform::swf {

void FontCharacter::SetCodes(std::vector<char32_t> list) {
    codes = std::move(list);
    glyphOfCode.clear();
    // The first glyph of a code wins, as a font that names one twice means.
    for (std::size_t i = 0; i < codes.size(); ++i)
        glyphOfCode.emplace(codes[i], static_cast<std::uint32_t>(i));
}

std::shared_ptr<const Character> WithFontInfo(const FontCharacter& font, const FontInfo& info) {
    auto described = std::make_shared<FontCharacter>(font);
    described->italic = info.italic;
    described->bold = info.bold;
    described->SetCodes(info.codes);
    return described;
}

std::shared_ptr<const Character> WithButtonCxform(const ButtonCharacter& button, const ColorTransform& c) {
    auto changed = std::make_shared<ButtonCharacter>(button);
    for (ButtonRecord& record : changed->records) record.colorTransform = c;
    return changed;
}

std::shared_ptr<const Character> WithButtonSounds(const ButtonCharacter& button,
                                                  const std::array<ButtonSound, 4>& sounds) {
    auto changed = std::make_shared<ButtonCharacter>(button);
    changed->sounds = sounds;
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

}  // namespace tolvanix::platform::swf
