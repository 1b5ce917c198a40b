/*
 * Serializes the morph shape, text field, font and filter tags, whose layout the declarations in
 * swf_draw_writer.h describe, into byte arrays through BitWriter. Helpers in the anonymous
 * namespace turn doubles into 16.16 and 8.8 fixed point, turn degrees into radians and pack the
 * shared filter flags byte. Each public function returns only the tag body, without the tag
 * header. The caller hands that body to MovieWriter::Tag with the tag code. The fields go out in
 * the order the format reads them, so any optional part must follow the flag that announces it.
 */
#include "support/swf_draw_writer.h"

#include <bit>
#include <cmath>

namespace tolvanix::test::swf {

namespace {

void Fixed16(BitWriter& w, double v) {
    w.U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536))));
}

// 8.8 fixed point in the same way: a strength of 1.0 gives 256, and 0.5 gives 128.
void Fixed8(BitWriter& w, double v) {
    w.U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 256))));
}

void Float(BitWriter& w, float v) {
    w.U32(std::bit_cast<std::uint32_t>(v));
}

// Writes only a's kind, so the two fills of a pair must share a kind. For gradients, b must have
// at least as many stops as a, because b.stops is read at a's indexes.
void WriteMorphFill(BitWriter& w, const Fill& a, const Fill& b) {
    w.U8(a.kind);
    switch (a.kind) {
        case Fill::Solid:
            w.Rgba(a.color);
            w.Rgba(b.color);
            break;
        case Fill::Linear:
        case Fill::Radial:
        case Fill::Focal:
            w.Matrix(a.matrix);
            w.Matrix(b.matrix);
            w.U8(static_cast<std::uint8_t>(a.stops.size()));  // pad, normal interpolation
            for (std::size_t i = 0; i < a.stops.size(); ++i) {
                w.U8(static_cast<std::uint8_t>(a.stops[i].first));
                w.Rgba(a.stops[i].second);
                w.U8(static_cast<std::uint8_t>(b.stops[i].first));
                w.Rgba(b.stops[i].second);
            }
            if (a.kind == Fill::Focal) {
                Fixed8(w, a.focal);
                Fixed8(w, b.focal);
            }
            break;
        // Every other kind is taken as a bitmap fill, and only a's bitmap id is written.
        default:
            w.U16(a.bitmapId);
            w.Matrix(a.matrix);
            w.Matrix(b.matrix);
            break;
    }
}

// 90 degrees becomes π/2, about 1.5708, which Fixed16 writes as 102944.
double Radians(double degrees) {
    return degrees * M_PI / 180;
}

// The flags byte of the shadow kinds: 1 pass.
std::uint8_t ShadowFlags(bool inner, bool knockout, bool composite, bool onTop) {
    // The pass count of 1 sits in the low bits. A default drop shadow sets only composite, which
    // gives 0x21.
    return static_cast<std::uint8_t>((inner ? 0x80 : 0) | (knockout ? 0x40 : 0) | (composite ? 0x20 : 0) |
                                     (onTop ? 0x10 : 0) | 1);
}

// Shared body of the gradient glow and the gradient bevel: all stop colours come first, then all
// stop ratios. The blur is written twice, once for x and once for y. A type of 1 sets the inner
// bit and 2 the on-top bit, while 0 sets neither, which makes it outer.
QByteArray Gradient(std::uint8_t kind, const std::vector<std::pair<int, QColor>>& stops, double blur,
                    double angle, double distance, double strength, int type) {
    BitWriter w;
    w.U8(kind);
    w.U8(static_cast<std::uint8_t>(stops.size()));
    for (const auto& [ratio, color] : stops) w.Rgba(color);
    for (const auto& [ratio, color] : stops) w.U8(static_cast<std::uint8_t>(ratio));
    Fixed16(w, blur);
    Fixed16(w, blur);
    Fixed16(w, Radians(angle));
    Fixed16(w, distance);
    Fixed8(w, strength);
    w.U8(ShadowFlags(type == 1, false, true, type == 2));
    return w.Data();
}

}  // namespace

QByteArray DefineMorphShape(std::uint16_t id, const std::vector<std::pair<Fill, Fill>>& fills,
                            const std::vector<MorphLine>& lines, const ShapeBuilder& start,
                            const ShapeBuilder& end, bool second) {
    // The fill and line styles, followed by the start records, form the block whose length the
    // offset field gives.
    BitWriter styles;
    styles.U8(static_cast<std::uint8_t>(fills.size()));
    for (const auto& [a, b] : fills) WriteMorphFill(styles, a, b);
    styles.U8(static_cast<std::uint8_t>(lines.size()));
    for (const MorphLine& l : lines) {
        styles.U16(static_cast<std::uint16_t>(l.startWidth));
        styles.U16(static_cast<std::uint16_t>(l.endWidth));
        // Only DefineMorphShape2 line styles carry this 16-bit flags field between the widths and
        // the colours.
        if (second) styles.U16(0);  // round caps and joins, no fill
        styles.Rgba(l.startColor);
        styles.Rgba(l.endColor);
    }
    const QByteArray head = styles.Data() + start.RecordsPayload();
    BitWriter w;
    w.U16(id);
    // Zero rectangles stand in for the start and end bounds.
    w.Rect(0, 0, 0, 0);
    w.Rect(0, 0, 0, 0);
    // DefineMorphShape2 also holds the start and end edge bounds and a flags byte.
    if (second) {
        w.Rect(0, 0, 0, 0);
        w.Rect(0, 0, 0, 0);
        w.U8(0);
    }
    // The offset counts the bytes after this field up to the end records. A head of 30 bytes
    // writes 30, and the reader finds the end edges 30 bytes on.
    w.U32(static_cast<std::uint32_t>(head.size()));
    w.Bytes(head);
    w.Bytes(end.RecordsPayload());
    return w.Data();
}

QByteArray DefineEditText(std::uint16_t id, const EditText& f) {
    BitWriter w;
    w.U16(id);
    // Arguments run xmin, xmax, ymin, ymax. x()+width() is used because QRect::right() is one
    // less: QRect(200,200,6000,800) gives 200, 6200, 200, 1000.
    w.Rect(f.bounds.x(), f.bounds.x() + f.bounds.width(), f.bounds.y(), f.bounds.y() + f.bounds.height());
    // Each optional field sets its presence bit. 0x08 is the format's read-only bit and is set on
    // every field written here.
    w.U8(static_cast<std::uint8_t>((f.text ? 0x80 : 0) | (f.wordWrap ? 0x40 : 0) | (f.multiline ? 0x20 : 0) |
                                   (f.password ? 0x10 : 0) | 0x08 | (f.color ? 0x04 : 0) |
                                   (f.fontId ? 0x01 : 0)));
    // A set align turns on the layout bit, which makes the reader expect the alignment, margin,
    // indent and leading block below.
    w.U8(static_cast<std::uint8_t>((f.autoSize ? 0x40 : 0) | (f.align ? 0x20 : 0) | (f.border ? 0x08 : 0) |
                                   (f.html ? 0x02 : 0) | (f.useOutlines ? 0x01 : 0)));
    if (f.fontId) {
        w.U16(*f.fontId);
        w.U16(static_cast<std::uint16_t>(f.height));
    }
    if (f.color) w.Rgba(*f.color);
    if (f.align) {
        w.U8(*f.align);
        w.U16(static_cast<std::uint16_t>(f.leftMargin));
        w.U16(static_cast<std::uint16_t>(f.rightMargin));
        w.U16(static_cast<std::uint16_t>(f.indent));
        // Leading is signed, so it goes through int16 to keep negatives.
        w.U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(f.leading)));
    }
    w.String(f.variable);
    if (f.text) w.String(*f.text);
    return w.Data();
}

QByteArray DefineFontWithLayout(std::uint16_t id, const std::vector<FontGlyph>& glyphs, int ascent,
                                int descent, bool bold) {
    std::vector<QByteArray> shapes;
    for (const FontGlyph& g : glyphs) shapes.push_back(g.shape.GlyphPayload());
    BitWriter w;
    w.U16(id);
    w.U8(
        static_cast<std::uint8_t>(0x80 | 0x08 | 0x04 | (bold ? 0x01 : 0)));  // layout, wide offsets and codes
    w.U8(1);
    const QByteArray name = "Laid";
    w.U8(static_cast<std::uint8_t>(name.size()));
    w.Bytes(name);
    w.U16(static_cast<std::uint16_t>(shapes.size()));
    // Offsets count from the start of the offset table, which takes 4 bytes per glyph plus 4 for
    // the code table offset. With two glyphs of 20 and 30 bytes, the offsets are 12 and 32, and
    // the code table offset is 62.
    std::uint32_t offset = static_cast<std::uint32_t>(4 * shapes.size() + 4);
    for (const QByteArray& s : shapes) {
        w.U32(offset);
        offset += static_cast<std::uint32_t>(s.size());
    }
    w.U32(offset);  // the code table
    for (const QByteArray& s : shapes) w.Bytes(s);
    // Codes follow the glyph order, so glyph i draws glyphs[i].code.
    for (const FontGlyph& g : glyphs) w.U16(g.code);
    w.U16(static_cast<std::uint16_t>(ascent));
    w.U16(static_cast<std::uint16_t>(descent));
    w.U16(0);  // leading
    for (const FontGlyph& g : glyphs) w.U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(g.advance)));
    // One zero bounds rectangle per glyph keeps the layout block's glyph count consistent.
    for (std::size_t i = 0; i < glyphs.size(); ++i) w.Rect(0, 0, 0, 0);
    w.U16(0);  // no kerning
    return w.Data();
}

QByteArray DefineFontInfo(std::uint16_t fontId, const std::vector<char16_t>& codes, bool wide, bool second) {
    BitWriter w;
    w.U16(fontId);
    const QByteArray name = "_sans";
    w.U8(static_cast<std::uint8_t>(name.size()));
    w.Bytes(name);
    // Low bit set means wide codes. In DefineFontInfo2, a language code byte follows.
    w.U8(wide ? 0x01 : 0);
    if (second) w.U8(1);
    // Gives one code per glyph, in the font's glyph order. Without `wide`, only the low byte of
    // each code is kept.
    for (const char16_t c : codes) {
        if (wide)
            w.U16(c);
        else
            w.U8(static_cast<std::uint8_t>(c));
    }
    return w.Data();
}

namespace filters {

QByteArray Blur(double x, double y, int passes) {
    BitWriter w;
    // Each filter body begins with its id byte: blur 1, drop shadow 0, glow 2, bevel 3, gradient
    // glow 4, convolution 5, colour matrix 6, gradient bevel 7.
    w.U8(1);
    Fixed16(w, x);
    Fixed16(w, y);
    // Passes fill the top five bits, and the low three stay zero: 2 passes give 0x10.
    w.U8(static_cast<std::uint8_t>(passes << 3));
    return w.Data();
}

QByteArray DropShadow(QColor color, double blur, double angle, double distance, double strength, bool inner,
                      bool knockout, bool hideObject) {
    BitWriter w;
    w.U8(0);
    w.Rgba(color);
    Fixed16(w, blur);
    Fixed16(w, blur);
    Fixed16(w, Radians(angle));
    Fixed16(w, distance);
    Fixed8(w, strength);
    // hideObject clears the composite bit, so only the shadow is drawn.
    w.U8(ShadowFlags(inner, knockout, !hideObject, false));
    return w.Data();
}

QByteArray Glow(QColor color, double blur, double strength, bool inner, bool knockout) {
    BitWriter w;
    w.U8(2);
    w.Rgba(color);
    Fixed16(w, blur);
    Fixed16(w, blur);
    Fixed8(w, strength);
    w.U8(ShadowFlags(inner, knockout, true, false));
    return w.Data();
}

QByteArray Bevel(QColor shadow, QColor highlight, double blur, double angle, double distance, double strength,
                 int type) {
    BitWriter w;
    w.U8(3);
    // The highlight is written before the shadow, which is the reverse of the parameter order.
    w.Rgba(highlight);
    w.Rgba(shadow);
    Fixed16(w, blur);
    Fixed16(w, blur);
    Fixed16(w, Radians(angle));
    Fixed16(w, distance);
    Fixed8(w, strength);
    w.U8(ShadowFlags(type == 1, false, true, type == 2));
    return w.Data();
}

QByteArray GradientGlow(const std::vector<std::pair<int, QColor>>& stops, double blur, double angle,
                        double distance, double strength, int type) {
    return Gradient(4, stops, blur, angle, distance, strength, type);
}

QByteArray GradientBevel(const std::vector<std::pair<int, QColor>>& stops, double blur, double angle,
                         double distance, double strength, int type) {
    return Gradient(7, stops, blur, angle, distance, strength, type);
}

QByteArray Convolution(int columns, int rows, const std::vector<float>& matrix, float divisor, float bias,
                       QColor outside, bool clamp, bool preserveAlpha) {
    BitWriter w;
    w.U8(5);
    w.U8(static_cast<std::uint8_t>(columns));
    w.U8(static_cast<std::uint8_t>(rows));
    // The divisor and the bias come before the columns×rows matrix values, which the caller must
    // supply in that count.
    Float(w, divisor);
    Float(w, bias);
    for (const float v : matrix) Float(w, v);
    w.Rgba(outside);
    w.U8(static_cast<std::uint8_t>((clamp ? 0x02 : 0) | (preserveAlpha ? 0x01 : 0)));
    return w.Data();
}

QByteArray ColorMatrix(const std::array<float, 20>& matrix) {
    BitWriter w;
    w.U8(6);
    for (const float v : matrix) Float(w, v);
    return w.Data();
}

QByteArray List(const std::vector<QByteArray>& list) {
    BitWriter w;
    // The count is one byte, and each filter's own id byte lets the reader tell the concatenated
    // bodies apart.
    w.U8(static_cast<std::uint8_t>(list.size()));
    for (const QByteArray& f : list) w.Bytes(f);
    return w.Data();
}

}  // namespace filters

}  // namespace tolvanix::test::swf
