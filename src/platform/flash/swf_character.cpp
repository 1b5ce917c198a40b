/*
 * Builds changed copies of font and button characters as later info, colour and sound tags
 * describe them, keeps a font's map from codes to glyphs, caches decoded bitmaps under a pixel and
 * count cap, and counts the outline edges a character holds. The With functions copy the character
 * and change only the copy, so the shared original stays as it was.
 */
#include "platform/flash/swf_character.h"

#include "platform/flash/swf_morph.h"

namespace tolvanix::platform::swf {

namespace {

// Bitmaps kept decoded at most, whatever their size.
constexpr std::size_t kBitmapsKept = 256;

}  // namespace

void FontCharacter::SetCodes(std::vector<char32_t> list) {
    codes = std::move(list);
    // Cleared first: emplace keeps a key already there, so entries of the old codes would
    // otherwise survive.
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

const QImage& BitmapCache::Get(const std::shared_ptr<const BitmapCharacter>& bitmap) {
    if (!bitmap) return none_;
    // Found by pointer identity; a hit is spliced to the front without copying, making it the most
    // recent.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->bitmap == bitmap) {
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().image;
        }
    }
    // A null image from a failed decode adds no pixels but still takes one of the kBitmapsKept
    // places.
    QImage image = bitmap->Decode(limits_.maxBitmapPixels);
    pixels_ += std::int64_t{image.width()} * image.height();
    entries_.push_front(Entry{bitmap, std::move(image)});
    // The newest stays, even alone above the cap: it is being drawn.
    while (entries_.size() > 1 && (pixels_ > limits_.maxCachedPixels || entries_.size() > kBitmapsKept)) {
        // With a cap of 1,000,000 pixels, an older 600,000 and a new 500,000 make 1,100,000, so
        // the older one is dropped, leaving 500,000.
        const QImage& last = entries_.back().image;
        pixels_ -= std::int64_t{last.width()} * last.height();
        entries_.pop_back();
    }
    return entries_.front().image;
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
        // Bitmaps, texts, sprites, buttons and the other kinds count no edges here.
        default:
            return 0;
    }
}

}  // namespace tolvanix::platform::swf
