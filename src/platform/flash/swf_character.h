// The characters a movie defines (shapes, bitmaps, fonts, texts, sprites,
// buttons, video streams, sounds), read from their definition tags.
//
// A character is read once from its tag (swf_read.h) and then shared: the
// timeline's dictionary maps ids to the characters defined so far, and a tag
// defining an id again replaces the entry. Reading never fails as a whole: a
// damaged definition gives no character (its id then draws nothing) or the
// part of it that is sound.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QTransform>

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/flash/swf_filters.h"
#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_shape.h"
#include "platform/flash/swf_sound.h"
#include "platform/flash/swf_types.h"

namespace tolvanix::platform::swf {

enum class CharacterKind : std::uint8_t {
    Shape,
    Bitmap,
    Font,
    Text,
    Sprite,
    Button,
    Video,
    Sound,
    Morph,
    EditText
};

class Character {
  public:
    Character(CharacterKind kind, std::uint16_t id) : kind_(kind), id_(id) {}
    virtual ~Character() = default;
    CharacterKind Kind() const { return kind_; }
    std::uint16_t Id() const { return id_; }

  private:
    CharacterKind kind_;
    std::uint16_t id_;
};

class ShapeCharacter : public Character {
  public:
    ShapeCharacter(std::uint16_t id, ShapeOutline outline)
        : Character(CharacterKind::Shape, id), outline(std::move(outline)) {}
    ShapeOutline outline;
};

// A bitmap keeps its encoded bytes; the pixels are decoded when it is first
// drawn (BitmapCache keeps a bounded number of decoded bitmaps).
class BitmapCharacter : public Character {
  public:
    BitmapCharacter(std::uint16_t id, std::uint16_t code, QByteArrayView payload, QByteArrayView jpegTables)
        : Character(CharacterKind::Bitmap, id), code_(code), payload_(payload), jpegTables_(jpegTables) {}
    // The pixels, premultiplied ARGB32; a null image when the data is
    // damaged or the bitmap is larger than maxPixels.
    QImage Decode(std::int64_t maxPixels) const;
    std::uint16_t Code() const { return code_; }

  private:
    std::uint16_t code_;
    QByteArrayView payload_;  // after the id
    QByteArrayView jpegTables_;
};

struct FontCharacter : public Character {
    explicit FontCharacter(std::uint16_t id) : Character(CharacterKind::Font, id) {}
    std::vector<QPainterPath> glyphs;  // in font units
    std::vector<std::int64_t> glyphEdges;
    double emSquare = 1024;  // font units of one text height
    // The character each glyph stands for, from the font's code table or
    // its DefineFontInfo; empty when the file names none.
    std::vector<char32_t> codes;
    std::unordered_map<char32_t, std::uint32_t> glyphOfCode;
    // DefineFont2/3's layout, in font units; advances is empty without it.
    double ascent = 0, descent = 0, leading = 0;
    std::vector<double> advances;
    bool bold = false, italic = false;
    bool outlines = false;  // some glyph has an outline: else a device font

    // The glyph drawing the character, or -1.
    int GlyphOf(char32_t code) const {
        const auto it = glyphOfCode.find(code);
        return it == glyphOfCode.end() ? -1 : static_cast<int>(it->second);
    }
    // Sets the codes and the map from them.
    void SetCodes(std::vector<char32_t> list);
};

struct TextGlyph {
    std::uint32_t index = 0;
    double x = 0;  // twips from the text's origin
};

struct TextRun {
    std::uint16_t fontId = 0;
    Rgba color;
    double y = 0;
    double height = 0;  // twips
    std::vector<TextGlyph> glyphs;
};

struct TextCharacter : public Character {
    explicit TextCharacter(std::uint16_t id) : Character(CharacterKind::Text, id) {}
    TwipsRect bounds;
    QTransform matrix;
    std::vector<TextRun> runs;
};

struct SpriteCharacter : public Character {
    SpriteCharacter(std::uint16_t id, std::shared_ptr<const Timeline> timeline)
        : Character(CharacterKind::Sprite, id), timeline(std::move(timeline)) {}
    std::shared_ptr<const Timeline> timeline;
};

struct ButtonRecord {
    std::uint8_t states = 0;  // bit 0 up, 1 over, 2 down, 3 hit test
    std::uint16_t characterId = 0;
    std::uint16_t depth = 0;
    QTransform matrix;
    ColorTransform colorTransform;
    std::shared_ptr<const DisplayEffects> effects;  // DefineButton2's filters and blend mode
};

// The changes of a button's state that its actions and sounds wait for.
// A button is idle (the pointer away, the left button up), over up, over
// down (pressed on it, the pointer on it) or out down (pressed on it, the
// pointer gone away).
enum ButtonCondition : std::uint16_t {
    kIdleToOverUp = 1 << 0,       // roll over
    kOverUpToIdle = 1 << 1,       // roll out
    kOverUpToOverDown = 1 << 2,   // press
    kOverDownToOverUp = 1 << 3,   // release
    kOverDownToOutDown = 1 << 4,  // drag out
    kOutDownToOverDown = 1 << 5,  // drag over
    kOutDownToIdle = 1 << 6,      // release outside
    kIdleToOverDown = 1 << 7,     // drag over, of a button tracked as a menu item
    kOverDownToIdle = 1 << 8,     // drag out, of a button tracked as a menu item
};

struct ButtonAction {
    std::uint16_t conditions = 0;  // ButtonCondition bits
    int key = 0;                   // a key that runs it (DefineButton2), 0: none
    QByteArrayView code;           // into the movie's bytes
};

// The sound a button plays as it changes state.
struct ButtonSound {
    std::uint16_t soundId = 0;  // 0: none
    SoundInfo info;
};

struct ButtonCharacter : public Character {
    explicit ButtonCharacter(std::uint16_t id) : Character(CharacterKind::Button, id) {}
    std::vector<ButtonRecord> records;
    std::vector<ButtonAction> actions;
    bool trackAsMenu = false;
    // DefineButtonSound's, by change: over up to idle, idle to over up, over
    // up to over down, over down to over up.
    std::array<ButtonSound, 4> sounds;
    static constexpr std::uint8_t kUpState = 1;
    static constexpr std::uint8_t kOverState = 2;
    static constexpr std::uint8_t kDownState = 4;
    static constexpr std::uint8_t kHitState = 8;
};

struct VideoCharacter : public Character {
    VideoCharacter(std::uint16_t id, const VideoStream* stream)
        : Character(CharacterKind::Video, id), stream(stream) {}
    const VideoStream* stream;  // owned by the movie
};

struct SoundCharacter : public Character {
    SoundCharacter(std::uint16_t id, EventSound sound) : Character(CharacterKind::Sound, id), sound(sound) {}
    EventSound sound;
};

// Decoded bitmaps, the least recently drawn dropped first when the pixels
// kept would pass the cap.
class BitmapCache {
  public:
    explicit BitmapCache(const SwfLimits& limits) : limits_(limits) {}
    // The pixels of the bitmap; a null image when it cannot be decoded.
    const QImage& Get(const std::shared_ptr<const BitmapCharacter>& bitmap);

  private:
    struct Entry {
        std::shared_ptr<const BitmapCharacter> bitmap;
        QImage image;
    };
    const SwfLimits& limits_;
    std::list<Entry> entries_;  // most recent first
    std::int64_t pixels_ = 0;
    QImage none_;
};

// The edges a character's outlines hold.
std::int64_t EdgesOf(const Character& character);

// What DefineFontInfo and DefineFontInfo2 give a font whose glyphs came
// before: the character of each glyph, and its style.
struct FontInfo {
    std::uint16_t fontId = 0;
    bool bold = false, italic = false;
    std::vector<char32_t> codes;
};
// DefineButtonCxform: one colour transform for every record of the button.
struct ButtonCxform {
    std::uint16_t buttonId = 0;
    ColorTransform transform;
};
// DefineButtonSound: the button's sounds, by change.
struct ButtonSounds {
    std::uint16_t buttonId = 0;
    std::array<ButtonSound, 4> sounds;
};

// The character as such a tag describes it; the glyphs stay the font's.
std::shared_ptr<const Character> WithFontInfo(const FontCharacter& font, const FontInfo& info);
std::shared_ptr<const Character> WithButtonCxform(const ButtonCharacter& button, const ColorTransform& c);
std::shared_ptr<const Character> WithButtonSounds(const ButtonCharacter& button,
                                                  const std::array<ButtonSound, 4>& sounds);

// The bytes of a JPEG stream that a decoder takes: the tables (JPEGTables,
// or tables carried inside the data) and the image in one stream, without
// the empty start-and-end pairs some writers put before the image.
QByteArray JoinJpeg(QByteArrayView tables, QByteArrayView data);

}  // namespace tolvanix::platform::swf
