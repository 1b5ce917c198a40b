// The drawing tags of the SWF writer beyond shapes and static text: morph
// shapes, text fields, fonts with code tables and layout, font
// descriptions, and PlaceObject3's filter lists, written from the file
// format's description.
//
// Units: coordinates are twips; filter sizes are pixels of the stage.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QRect>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "support/swf_writer.h"

namespace tolvanix::test::swf {

// DefineMorphShape (tag 46) or, with `second`, DefineMorphShape2 (84). Each
// fill and line is a pair (start, end) of the same kind; `start` holds the
// records with their styles (its own styles give the index sizes: add the
// start fills and lines to it), `end` the same edges at the end.
struct MorphLine {
    int startWidth = 20, endWidth = 20;
    QColor startColor, endColor;
};
QByteArray DefineMorphShape(std::uint16_t id, const std::vector<std::pair<Fill, Fill>>& fills,
                            const std::vector<MorphLine>& lines, const ShapeBuilder& start,
                            const ShapeBuilder& end, bool second = false);

// DefineEditText (tag 37).
struct EditText {
    QRect bounds;  // twips
    std::optional<std::uint16_t> fontId;
    int height = 240;  // twips of an em, written with the font only
    std::optional<QColor> color;
    bool wordWrap = false, multiline = false, password = false, autoSize = false, border = false,
         html = false, useOutlines = false;
    // Alignment 0 left, 1 right, 2 centre, 3 justify; margins, indent and
    // leading in twips.
    std::optional<std::uint8_t> align;
    int leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
    QByteArray variable;
    std::optional<QByteArray> text;  // as the file holds it
};
QByteArray DefineEditText(std::uint16_t id, const EditText& field);

// DefineFont2 (tag 48) with wide codes and layout: each glyph with the
// character it draws and its advance (1024 units to the em).
struct FontGlyph {
    char16_t code;
    ShapeBuilder shape;
    int advance;
};
QByteArray DefineFontWithLayout(std::uint16_t id, const std::vector<FontGlyph>& glyphs, int ascent,
                                int descent, bool bold = false);
// DefineFontInfo (tag 13) or, with `second`, DefineFontInfo2 (62): the
// codes of a DefineFont's glyphs, wide (16-bit) or one byte each.
QByteArray DefineFontInfo(std::uint16_t fontId, const std::vector<char16_t>& codes, bool wide,
                          bool second = false);

// Filters of a PlaceObject3 filter list.
namespace filters {
// Blur sizes and distances in pixels, angles in degrees.
QByteArray Blur(double x, double y, int passes);
QByteArray DropShadow(QColor color, double blur, double angle, double distance, double strength,
                      bool inner = false, bool knockout = false, bool hideObject = false);
QByteArray Glow(QColor color, double blur, double strength, bool inner = false, bool knockout = false);
// type: 0 outer, 1 inner, 2 full.
QByteArray Bevel(QColor shadow, QColor highlight, double blur, double angle, double distance, double strength,
                 int type = 1);
QByteArray GradientGlow(const std::vector<std::pair<int, QColor>>& stops, double blur, double angle,
                        double distance, double strength, int type = 0);
QByteArray GradientBevel(const std::vector<std::pair<int, QColor>>& stops, double blur, double angle,
                         double distance, double strength, int type = 1);
QByteArray Convolution(int columns, int rows, const std::vector<float>& matrix, float divisor, float bias,
                       QColor outside, bool clamp, bool preserveAlpha);
QByteArray ColorMatrix(const std::array<float, 20>& matrix);
// The list: its count, then the filters.
QByteArray List(const std::vector<QByteArray>& filters);
}  // namespace filters

// Blend mode codes of PlaceObject3.
enum BlendCode : std::uint8_t {
    kBlendNormal = 1,
    kBlendLayer,
    kBlendMultiply,
    kBlendScreen,
    kBlendLighten,
    kBlendDarken,
    kBlendDifference,
    kBlendAdd,
    kBlendSubtract,
    kBlendInvert,
    kBlendAlpha,
    kBlendErase,
    kBlendOverlay,
    kBlendHardLight,
};

}  // namespace tolvanix::test::swf
