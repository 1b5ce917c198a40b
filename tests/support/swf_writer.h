// A writer of small SWF movies for the tests, the fuzz seeds and the
// benchmarks: tags, shapes with their styles and edges, bitmaps, fonts and
// texts, sprites, buttons and frame actions, written from the file format's
// description. Plain, zlib (CWS) or LZMA (ZWS) files.
//
// Units: coordinates are twips (20 to a pixel), as in the file.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTransform>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tolvanix::test::swf {

inline constexpr int kTwips = 20;

class BitWriter {
  public:
    void UB(std::uint32_t value, int bits);
    void SB(std::int32_t value, int bits);
    void Align();
    void U8(std::uint8_t v);
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void Bytes(const QByteArray& bytes);
    void String(const QByteArray& text);  // with its terminator
    void Rgb(QColor c);
    void Rgba(QColor c);
    void Rect(int xMin, int xMax, int yMin, int yMax);
    void Matrix(const QTransform& m);
    // Multiply terms in 1/256, add terms in colour units.
    void ColorTransform(const std::vector<int>& mult, const std::vector<int>& add, bool withAlpha);
    QByteArray Data();

    // Bits a signed field needs for all the values (at least 1).
    static int SignedBits(std::initializer_list<std::int64_t> values);
    static int UnsignedBits(std::uint32_t value);

  private:
    QByteArray out_;
    std::uint32_t current_ = 0;
    int used_ = 0;
};

struct Fill {
    // The bitmap kinds from 0x42 are not smoothed when scaled.
    enum Kind : std::uint8_t {
        Solid = 0x00,
        Linear = 0x10,
        Radial = 0x12,
        Focal = 0x13,
        BitmapRepeat = 0x40,
        BitmapClip = 0x41,
        BitmapRepeatHard = 0x42,
        BitmapClipHard = 0x43
    };
    Kind kind = Solid;
    QColor color;
    std::vector<std::pair<int, QColor>> stops;  // ratio 0..255, colour
    QTransform matrix;  // gradient square (-16384..16384) or bitmap pixels -> shape twips
    double focal = 0;
    std::uint16_t bitmapId = 0;

    static Fill SolidColor(QColor c);
    // A gradient across the rectangle (x, y, w, h twips): left to right for a
    // linear one; centred, reaching the shorter half-side, for a radial one.
    static Fill LinearAcross(int x, int y, int w, int h, std::vector<std::pair<int, QColor>> stops);
    static Fill RadialIn(int x, int y, int w, int h, std::vector<std::pair<int, QColor>> stops,
                         double focal = 0, bool focalKind = false);
    // A bitmap of pixels scaled by `scale` twips a pixel, its corner at (x, y).
    static Fill Bitmap(std::uint16_t id, int x, int y, double scale, bool repeat, bool smooth = true);
};

struct Line {
    int width = 20;
    QColor color;
};

class ShapeBuilder {
  public:
    explicit ShapeBuilder(int version = 3) : version_(version) { groups_.emplace_back(); }
    int version() const { return version_; }
    // Styles of the current group; the result is the 1-based index to use.
    int AddFill(const Fill& fill);
    int AddLine(const Line& line);
    // Starts new style tables: later AddFill/AddLine go into them.
    void NewStyles();
    // Sets the styles of the edges that follow (-1 keeps the current one).
    void Styles(int fill0, int fill1, int line);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void CurveTo(int cx, int cy, int x, int y);
    // A closed rectangle path with fill1 on its inside (clockwise on screen).
    void Rect(int x, int y, int w, int h, int fill, int line = 0);
    // The tag's payload (DefineShape<version>) for the id.
    QByteArray Payload(std::uint16_t id) const;
    // Only the records, for a glyph (no style tables; fill 1 inside).
    QByteArray GlyphPayload() const;
    // Only the records, their style indexes sized for the first style
    // tables, as each end of a morph shape holds them.
    QByteArray RecordsPayload() const;

  private:
    struct Group {
        std::vector<Fill> fills;
        std::vector<Line> lines;
    };
    struct Record {
        enum Kind { Style, Straight, Curve, NewStyles } kind;
        bool move = false;
        int x = 0, y = 0, cx = 0, cy = 0;
        int fill0 = -1, fill1 = -1, line = -1;
    };
    void WriteFills(BitWriter& w, const std::vector<Fill>& fills) const;
    void WriteLines(BitWriter& w, const std::vector<Line>& lines) const;
    void WriteRecords(BitWriter& w, bool glyph) const;

    int version_;
    std::vector<Group> groups_;
    std::vector<Record> records_;
    int penX_ = 0, penY_ = 0;
    int minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
    bool any_ = false;
};

// The tags of one timeline.
class Tags {
  public:
    void Tag(std::uint16_t code, const QByteArray& payload);
    void ShowFrame();
    int Frames() const { return frames_; }
    // PlaceObject2: a new character at the depth (or, with Move, a change).
    struct Place {
        explicit Place(std::uint16_t at) : depth(at) {}
        Place& Id(std::uint16_t v) { return id = v, *this; }
        Place& Matrix(const QTransform& v) { return matrix = v, *this; }
        // Multiply terms in 1/256 (RGBA), add terms in colour units.
        Place& Color(std::vector<int> mult, std::vector<int> add = {}) {
            return color = std::pair{std::move(mult), std::move(add)}, *this;
        }
        Place& Ratio(std::uint16_t v) { return ratio = v, *this; }
        Place& ClipDepth(std::uint16_t v) { return clipDepth = v, *this; }
        Place& Move() { return move = true, *this; }
        // PlaceObject3: a filter list (swf_draw_writer.h) and a blend mode.
        Place& Filters(const QByteArray& list) { return filters = list, *this; }
        Place& Blend(std::uint8_t mode) { return blend = mode, *this; }
        // The instance name scripts address it by.
        Place& Name(const QByteArray& v) { return name = v, *this; }
        // Clip events (onClipEvent): each handler's event bits and actions;
        // the bits 32 wide (movies from version 6) or 16.
        Place& Events(std::vector<std::pair<std::uint32_t, QByteArray>> v, bool wide = true) {
            return events = std::move(v), wideEvents = wide, *this;
        }

        std::uint16_t depth;
        std::optional<std::uint16_t> id;
        std::optional<QTransform> matrix;
        std::optional<std::pair<std::vector<int>, std::vector<int>>> color;
        std::optional<std::uint16_t> ratio;
        std::optional<std::uint16_t> clipDepth;
        std::optional<QByteArray> filters;
        std::optional<std::uint8_t> blend;
        std::optional<QByteArray> name;
        std::vector<std::pair<std::uint32_t, QByteArray>> events;
        bool wideEvents = true;
        bool move = false;
    };
    void PlaceObject2(const Place& p);
    void PlaceObject3(const Place& p);
    void PlaceObject(std::uint16_t id, std::uint16_t depth, const QTransform& m = {});
    void RemoveObject2(std::uint16_t depth);
    void RemoveObject(std::uint16_t id, std::uint16_t depth);
    void DoAction(const QByteArray& actions);
    void DoInitAction(std::uint16_t sprite, const QByteArray& actions);
    void FrameLabel(const QByteArray& name);
    QByteArray Bytes() const { return bytes_; }

  private:
    QByteArray bytes_;
    int frames_ = 0;
};

enum class Compression { None, Zlib, Lzma };

class MovieWriter : public Tags {
  public:
    // Stage in pixels; frameRate 0 writes a rate of 0.
    MovieWriter(QSize stage, double frameRate, int version = 10);
    void DefineShape(std::uint16_t id, const ShapeBuilder& shape);
    void DefineSprite(std::uint16_t id, const Tags& tags);
    void SetBackground(QColor c);
    // The file. The header's frame count is the frames written unless given;
    // the declared length is the real one unless given.
    QByteArray Finish(Compression compression = Compression::None,
                      std::optional<std::uint16_t> headerFrames = {},
                      std::optional<std::uint32_t> declaredLength = {}) const;
    // The uncompressed body after the 8-byte header (stage rect onwards).
    QByteArray Body(std::optional<std::uint16_t> headerFrames = {}) const;

  private:
    QSize stage_;
    double rate_;
    int version_;
};

// Compressed forms of a body, as CWS and ZWS files carry it.
QByteArray Zlib(const QByteArray& body);
// Five bytes of LZMA properties, then raw LZMA data with an end marker.
QByteArray LzmaPropsAndData(const QByteArray& body);

// Action bytes (end with End()).
namespace actions {
QByteArray Stop();
QByteArray Play();
QByteArray NextFrame();
QByteArray PreviousFrame();
QByteArray GotoFrame(std::uint16_t frame);
QByteArray GotoLabel(const QByteArray& label);
QByteArray PushInt(std::int32_t v);
QByteArray PushString(const QByteArray& s);
QByteArray PushBool(bool v);
QByteArray PushVariable(const QByteArray& name);  // push the name, get the variable
QByteArray GotoFrame2(bool play);
QByteArray GetUrl(const QByteArray& url, const QByteArray& target);
QByteArray Jump(std::int16_t offset);
QByteArray If(std::int16_t offset);
QByteArray End();
// Any action: a one-byte one (below 0x80) or a record with its data.
QByteArray Op(std::uint8_t code, const QByteArray& data = {});
QByteArray PushNumber(double v);  // as a double
QByteArray PushUndefined();
QByteArray PushRegister(std::uint8_t r);
QByteArray SetTarget(const QByteArray& path);
QByteArray ConstantPool(const std::vector<QByteArray>& constants);
QByteArray PushConstant(std::uint8_t index);
// DefineFunction (or DefineFunction2 with every parameter in a local
// variable and no preloads) around the body.
QByteArray DefineFunction(const QByteArray& name, const std::vector<QByteArray>& params,
                          const QByteArray& body, bool second = false);
}  // namespace actions

// Bitmap tags' payloads.
QByteArray Jpeg(const QImage& image, int quality = 90);
// A JPEG split into its tables (DQT, DHT between SOI and EOI) and the image
// without them, as DefineBits and JPEGTables carry them.
std::pair<QByteArray, QByteArray> SplitJpeg(const QByteArray& jpeg);
QByteArray DefineBitsLossless(std::uint16_t id, const QImage& image, bool alpha);
// Format 3: 8-bit indices into a colour table.
QByteArray DefineBitsLosslessIndexed(std::uint16_t id, const QImage& image, bool alpha);
QByteArray DefineBitsJpeg2(std::uint16_t id, const QByteArray& jpeg, bool emptyPairFirst);
QByteArray DefineBitsJpeg3(std::uint16_t id, const QByteArray& jpeg, const QByteArray& alpha);

// A font of the given glyph outlines (1024 units to the em; for DefineFont3,
// 20480), and a text of glyph runs.
QByteArray DefineFont(std::uint16_t id, const std::vector<ShapeBuilder>& glyphs);
// DefineFont2 and DefineFont3 share the layout; the tag code tells them apart.
QByteArray DefineFont2(std::uint16_t id, const std::vector<ShapeBuilder>& glyphs);
struct TextRecord {
    std::optional<std::uint16_t> fontId;
    std::optional<QColor> color;
    std::optional<int> x, y;
    int height = 0;
    std::vector<std::pair<int, int>> glyphs;  // index, advance
};
// Bounds: xMin, xMax, yMin, yMax in twips.
QByteArray DefineText(std::uint16_t id, const QTransform& matrix, const std::vector<TextRecord>& records,
                      bool text2, std::array<int, 4> bounds = {});

// DefineButton2 with one record per (states, character, depth, matrix).
struct ButtonRecord {
    std::uint8_t states;  // bit 0 up, 1 over, 2 down, 3 hit test
    std::uint16_t id;
    std::uint16_t depth;
    QTransform matrix = {};
};
QByteArray DefineButton2(std::uint16_t id, const std::vector<ButtonRecord>& records);

// The conditions of DefineButton2's actions, as its bits name them.
namespace button {
inline constexpr std::uint16_t kRollOver = 0x001;        // idle to over up
inline constexpr std::uint16_t kRollOut = 0x002;         // over up to idle
inline constexpr std::uint16_t kPress = 0x004;           // over up to over down
inline constexpr std::uint16_t kRelease = 0x008;         // over down to over up
inline constexpr std::uint16_t kDragOut = 0x010;         // over down to out down
inline constexpr std::uint16_t kDragOver = 0x020;        // out down to over down
inline constexpr std::uint16_t kReleaseOutside = 0x040;  // out down to idle
inline constexpr std::uint16_t kMenuDragOver = 0x080;    // idle to over down
inline constexpr std::uint16_t kMenuDragOut = 0x100;     // over down to idle
}  // namespace button
struct ButtonCondAction {
    std::uint16_t conditions = 0;
    int key = 0;         // 1..127, the key that runs it
    QByteArray actions;  // ending with actions::End()
};
QByteArray DefineButton2(std::uint16_t id, const std::vector<ButtonRecord>& records,
                         const std::vector<ButtonCondAction>& actions, bool trackAsMenu = false);
// DefineButton (tag 7): its records, then one action block that runs on release.
QByteArray DefineButton(std::uint16_t id, const std::vector<ButtonRecord>& records,
                        const QByteArray& actions);
// DefineButtonCxform (tag 23): multiply terms in 1/256 (RGB), add terms in colour units.
QByteArray DefineButtonCxform(std::uint16_t id, const std::vector<int>& mult, const std::vector<int>& add);
// DefineButtonSound (tag 17): the sound of each change (over up to idle,
// idle to over up, over up to over down, over down to over up; 0 for none),
// each played once.
QByteArray DefineButtonSound(std::uint16_t id, const std::vector<std::uint16_t>& sounds);

}  // namespace tolvanix::test::swf
