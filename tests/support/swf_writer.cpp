/*
 * Builds SWF file bytes for tests, from single bits up to whole compressed movies. BitWriter packs
 * bit fields most significant bit first and pads to a byte boundary before any byte field; every
 * other writer here fills one and takes its Data(). ShapeBuilder records styles and edges while
 * tracking the bounds of the points it is given, and serialises them only when Payload,
 * GlyphPayload or RecordsPayload is called. Tags frames each payload with a tag header, and
 * MovieWriter wraps the collected tags in the movie header and optional zlib or LZMA compression.
 * The free functions return payloads or action records for the caller to pass to Tag.
 */
#include "support/swf_writer.h"

#include <lzma.h>
#include <zlib.h>

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace tolvanix::test::swf {

// --- bits ---------------------------------------------------------------------

void BitWriter::UB(std::uint32_t value, int bits) {
    // Walks from the highest requested bit down, so UB(5, 3) followed by UB(1, 5) gives the bits
    // 101 00001, which is the byte 0xA1. A count of 0 writes nothing.
    for (int i = bits - 1; i >= 0; --i) {
        current_ = (current_ << 1) | ((value >> i) & 1u);
        // A byte is emitted only once eight bits have built up; any remainder waits in current_
        // until more bits or Align arrive.
        if (++used_ == 8) {
            out_.append(static_cast<char>(current_ & 0xFF));
            current_ = 0;
            used_ = 0;
        }
    }
}

void BitWriter::SB(std::int32_t value, int bits) {
    // Keeps the low bits of the two's complement form, so -1 in 3 bits becomes 111. The 32-bit
    // case avoids shifting 1u by its full width, and bits of 0 gives a mask of 0, which writes
    // nothing.
    const std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    UB(static_cast<std::uint32_t>(value) & mask, bits);
}

void BitWriter::Align() {
    // Pads the partial byte with zero bits; with nothing pending it writes nothing.
    if (used_ > 0) UB(0, 8 - used_);
}

void BitWriter::U8(std::uint8_t v) {
    // Byte fields must start on a byte boundary, so leftover bits are flushed first. U16, U32,
    // Bytes and String all reach this step.
    Align();
    out_.append(static_cast<char>(v));
}

void BitWriter::U16(std::uint16_t v) {
    // Little-endian: 0x1234 is written as 34 12.
    U8(v & 0xFF);
    U8(v >> 8);
}

void BitWriter::U32(std::uint32_t v) {
    // Low half first, so U32 is little-endian as well.
    U16(v & 0xFFFF);
    U16(v >> 16);
}

void BitWriter::Bytes(const QByteArray& bytes) {
    Align();
    out_.append(bytes);
}

void BitWriter::String(const QByteArray& text) {
    Bytes(text);
    // Zero-terminated, so text holding a zero byte would end the string early when read back.
    U8(0);
}

void BitWriter::Rgb(QColor c) {
    U8(static_cast<std::uint8_t>(c.red()));
    U8(static_cast<std::uint8_t>(c.green()));
    U8(static_cast<std::uint8_t>(c.blue()));
}

void BitWriter::Rgba(QColor c) {
    Rgb(c);
    U8(static_cast<std::uint8_t>(c.alpha()));
}

void BitWriter::Rect(int xMin, int xMax, int yMin, int yMax) {
    Align();
    // All four fields share one width, wide enough for the largest value. Bounds 0..8000 need 14
    // bits, since 8000 falls inside the signed 14-bit range of -8192..8191.
    const int bits = SignedBits({xMin, xMax, yMin, yMax});
    UB(bits, 5);
    SB(xMin, bits);
    SB(xMax, bits);
    SB(yMin, bits);
    SB(yMax, bits);
    // Trailing alignment means the next field of the caller starts on a fresh byte.
    Align();
}

void BitWriter::Matrix(const QTransform& m) {
    Align();
    // Converts to 16.16 fixed point by rounding, so 0.5 becomes 32768.
    const auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v * 65536)); };
    // The scale part is left out when both diagonal terms are exactly 1, and the rotate part
    // further down when both skew terms are 0.
    const bool scale = m.m11() != 1 || m.m22() != 1;
    UB(scale, 1);
    if (scale) {
        const int bits = SignedBits({fixed(m.m11()), fixed(m.m22())});
        UB(bits, 5);
        SB(fixed(m.m11()), bits);
        SB(fixed(m.m22()), bits);
    }
    const bool rotate = m.m12() != 0 || m.m21() != 0;
    UB(rotate, 1);
    if (rotate) {
        const int bits = SignedBits({fixed(m.m12()), fixed(m.m21())});
        UB(bits, 5);
        SB(fixed(m.m12()), bits);
        SB(fixed(m.m21()), bits);
    }
    // Translation is rounded to whole units, unlike the 16.16 scale and skew terms.
    const auto tx = static_cast<std::int32_t>(std::lround(m.dx()));
    const auto ty = static_cast<std::int32_t>(std::lround(m.dy()));
    // A zero translation takes a width of 0, so neither SB call below writes any bits.
    const int bits = tx == 0 && ty == 0 ? 0 : SignedBits({tx, ty});
    UB(bits, 5);
    SB(tx, bits);
    SB(ty, bits);
    Align();
}

void BitWriter::ColorTransform(const std::vector<int>& mult, const std::vector<int>& add, bool withAlpha) {
    Align();
    const bool hasAdd = !add.empty(), hasMult = !mult.empty();
    UB(hasAdd, 1);
    UB(hasMult, 1);
    // The width starts at 1 and grows to fit every multiplier and offset, and it must fit the
    // 4-bit field below.
    int bits = 1;
    for (int v : mult) bits = std::max(bits, SignedBits({v}));
    for (int v : add) bits = std::max(bits, SignedBits({v}));
    UB(bits, 4);
    const std::size_t channels = withAlpha ? 4 : 3;
    // Missing channels get 256 for the multipliers and 0 for the offsets, so a shorter vector
    // leaves those channels unchanged at full multiplication.
    for (std::size_t i = 0; hasMult && i < channels; ++i) SB(i < mult.size() ? mult[i] : 256, bits);
    for (std::size_t i = 0; hasAdd && i < channels; ++i) SB(i < add.size() ? add[i] : 0, bits);
    Align();
}

QByteArray BitWriter::Data() {
    // Flushes pending bits so the returned bytes include any partial last byte.
    Align();
    return out_;
}

int BitWriter::SignedBits(std::initializer_list<std::int64_t> values) {
    int bits = 1;
    for (std::int64_t v : values) {
        int n = 1;
        while (n < 32 && (v < -(std::int64_t{1} << (n - 1)) || v >= (std::int64_t{1} << (n - 1)))) ++n;
        // The largest width over all values wins, and never less than 1.
        bits = std::max(bits, n);
    }
    return bits;
}

int BitWriter::UnsignedBits(std::uint32_t value) {
    int n = 0;
    while (n < 32 && (value >> n) != 0) ++n;
    return n;
}

// --- fills and shapes ----------------------------------------------------------

Fill Fill::SolidColor(QColor c) {
    Fill f;
    f.kind = Solid;
    f.color = c;
    return f;
}

Fill Fill::LinearAcross(int x, int y, int w, int h, std::vector<std::pair<int, QColor>> stops) {
    Fill f;
    f.kind = Linear;
    f.stops = std::move(stops);
    // The gradient's own square is 32768 units wide around its centre. Scaling by w / 32768
    // stretches it over the box, and the translation places its centre at the middle of the box; w
    // = 3200 gives a scale of 0.09765625.
    f.matrix = QTransform(w / 32768.0, 0, 0, h / 32768.0, x + w / 2.0, y + h / 2.0);
    return f;
}

Fill Fill::RadialIn(int x, int y, int w, int h, std::vector<std::pair<int, QColor>> stops, double focal,
                    bool focalKind) {
    Fill f;
    f.kind = focalKind ? Focal : Radial;
    f.stops = std::move(stops);
    // The same scale on both axes, taken from the smaller side, keeps the gradient round and
    // inside the box.
    const double s = std::min(w, h) / 32768.0;
    f.matrix = QTransform(s, 0, 0, s, x + w / 2.0, y + h / 2.0);
    f.focal = focal;
    return f;
}

Fill Fill::Bitmap(std::uint16_t id, int x, int y, double scale, bool repeat, bool smooth) {
    Fill f;
    // Chooses one of four bitmap fill kinds from the two flags, repeat against clip and smoothed
    // against hard.
    f.kind = smooth ? (repeat ? BitmapRepeat : BitmapClip) : (repeat ? BitmapRepeatHard : BitmapClipHard);
    f.bitmapId = id;
    f.matrix = QTransform(scale, 0, 0, scale, x, y);
    return f;
}

int ShapeBuilder::AddFill(const Fill& fill) {
    // Styles go into the newest group, so after NewStyles the indices restart for that group.
    groups_.back().fills.push_back(fill);
    // Returns the 1-based index, the size after the push, which is what Styles expects; 0 is left
    // free to mean no style.
    return static_cast<int>(groups_.back().fills.size());
}

int ShapeBuilder::AddLine(const Line& line) {
    groups_.back().lines.push_back(line);
    return static_cast<int>(groups_.back().lines.size());
}

void ShapeBuilder::NewStyles() {
    // Opens a fresh style group, whose fills and lines WriteRecords emits at this point in the
    // record stream.
    groups_.emplace_back();
    Record r{Record::NewStyles};
    records_.push_back(r);
}

// A negative index leaves that style untouched, since WriteRecords then clears its flag; 0 is
// written and so selects no style.
void ShapeBuilder::Styles(int fill0, int fill1, int line) {
    Record r{Record::Style};
    r.fill0 = fill0;
    r.fill1 = fill1;
    r.line = line;
    records_.push_back(r);
}

void ShapeBuilder::MoveTo(int x, int y) {
    // A move is encoded as a style record with the move flag set. It does not widen the bounds on
    // its own; only the edges that follow do.
    Record r{Record::Style};
    r.move = true;
    r.x = x;
    r.y = y;
    records_.push_back(r);
    penX_ = x;
    penY_ = y;
}

void ShapeBuilder::LineTo(int x, int y) {
    Record r{Record::Straight};
    r.x = x;
    r.y = y;
    records_.push_back(r);
    // The first edge seeds the bounds from the pen, so a shape with only moves keeps whatever
    // bounds it started with.
    const auto grow = [this](int px, int py) {
        if (!any_) {
            minX_ = maxX_ = px;
            minY_ = maxY_ = py;
            any_ = true;
        }
        minX_ = std::min(minX_, px);
        maxX_ = std::max(maxX_, px);
        minY_ = std::min(minY_, py);
        maxY_ = std::max(maxY_, py);
    };
    grow(penX_, penY_);
    grow(x, y);
    penX_ = x;
    penY_ = y;
}

void ShapeBuilder::CurveTo(int cx, int cy, int x, int y) {
    Record r{Record::Curve};
    r.cx = cx;
    r.cy = cy;
    r.x = x;
    r.y = y;
    records_.push_back(r);
    // Control points are taken into the bounds as well, which gives a box that can be larger than
    // the drawn curve but never smaller.
    if (!any_) {
        minX_ = maxX_ = penX_;
        minY_ = maxY_ = penY_;
        any_ = true;
    }
    for (const auto& [px, py] : {std::pair{cx, cy}, std::pair{x, y}}) {
        minX_ = std::min(minX_, px);
        maxX_ = std::max(maxX_, px);
        minY_ = std::min(minY_, py);
        maxY_ = std::max(maxY_, py);
    }
    penX_ = x;
    penY_ = y;
}

void ShapeBuilder::Rect(int x, int y, int w, int h, int fill, int line) {
    // Fill0 is set to 0 on purpose, so the rectangle clears any earlier left fill and paints only
    // with fill1.
    Styles(0, fill, line);
    MoveTo(x, y);
    LineTo(x + w, y);
    LineTo(x + w, y + h);
    LineTo(x, y + h);
    LineTo(x, y);
}

void ShapeBuilder::WriteFills(BitWriter& w, const std::vector<Fill>& fills) const {
    // A count of 255 or more is written as the escape byte 0xFF followed by a 16-bit count, so the
    // one-byte form never carries 255 itself.
    if (fills.size() >= 0xFF) {
        w.U8(0xFF);
        w.U16(static_cast<std::uint16_t>(fills.size()));
    } else {
        w.U8(static_cast<std::uint8_t>(fills.size()));
    }
    // From version 3 on, colours carry alpha.
    const bool rgba = version_ >= 3;
    for (const Fill& f : fills) {
        // The kind value is written directly as the fill type byte, so the enum's values must
        // equal the codes of the format.
        w.U8(f.kind);
        switch (f.kind) {
            case Fill::Solid:
                rgba ? w.Rgba(f.color) : w.Rgb(f.color);
                break;
            case Fill::Linear:
            case Fill::Radial:
            case Fill::Focal:
                w.Matrix(f.matrix);
                w.UB(0, 2);  // pad
                w.UB(0, 2);  // normal interpolation
                // The stop count has only 4 bits, so it must stay below 16.
                w.UB(static_cast<std::uint32_t>(f.stops.size()), 4);
                for (const auto& [ratio, color] : f.stops) {
                    w.U8(static_cast<std::uint8_t>(ratio));
                    rgba ? w.Rgba(color) : w.Rgb(color);
                }
                // The focal point is written as a fixed 8.8 value: 0.5 becomes 128.
                if (f.kind == Fill::Focal) w.U16(static_cast<std::uint16_t>(std::lround(f.focal * 256)));
                break;
            case Fill::BitmapRepeat:
            case Fill::BitmapClip:
            case Fill::BitmapRepeatHard:
            case Fill::BitmapClipHard:
                w.U16(f.bitmapId);
                w.Matrix(f.matrix);
                break;
        }
    }
}

void ShapeBuilder::WriteLines(BitWriter& w, const std::vector<Line>& lines) const {
    // Only the one-byte count form is written here, unlike WriteFills.
    w.U8(static_cast<std::uint8_t>(lines.size()));
    for (const Line& l : lines) {
        w.U16(static_cast<std::uint16_t>(l.width));
        // Version 4 lines carry cap, join, fill and other flag fields ahead of the colour, all
        // written as zero except that the colour follows.
        if (version_ >= 4) {
            w.UB(0, 2);  // round caps
            w.UB(0, 2);  // round joins
            w.UB(0, 1);  // no fill
            w.UB(0, 3);
            w.UB(0, 5);
            w.UB(0, 1);
            w.UB(0, 2);
            w.Rgba(l.color);
        } else if (version_ >= 3) {
            w.Rgba(l.color);
        } else {
            w.Rgb(l.color);
        }
    }
}

void ShapeBuilder::WriteRecords(BitWriter& w, bool glyph) const {
    std::size_t group = 0;
    // Glyph shapes have no style arrays of their own; they use one fill bit and no line bits,
    // whatever the groups hold.
    const auto fillBits = [&] {
        // The index width fits the count of the current group: 3 fills need 2 bits.
        return glyph ? 1 : BitWriter::UnsignedBits(static_cast<std::uint32_t>(groups_[group].fills.size()));
    };
    const auto lineBits = [&] {
        return glyph ? 0 : BitWriter::UnsignedBits(static_cast<std::uint32_t>(groups_[group].lines.size()));
    };
    int fb = fillBits(), lb = lineBits();
    w.UB(fb, 4);
    w.UB(lb, 4);
    // The pen starts at the origin, and edge records store deltas from it, so x and y must follow
    // every move and edge.
    int x = 0, y = 0;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const Record& r = records_[i];
        switch (r.kind) {
            case Record::NewStyles: {
                // Advancing the group before the widths are recomputed makes later style indices
                // use the sizes of the new group.
                ++group;
                w.UB(0, 1);
                // Together with the zero bit before it and the four zero flags after it, this
                // forms a style record with only the new-styles flag set.
                w.UB(1, 1);  // new styles
                w.UB(0, 4);
                WriteFills(w, groups_[group].fills);
                WriteLines(w, groups_[group].lines);
                fb = fillBits();
                lb = lineBits();
                w.UB(fb, 4);
                w.UB(lb, 4);
                break;
            }
            case Record::Style:
                w.UB(0, 1);
                w.UB(0, 1);
                // The flag order, line then fill1 then fill0 then move, is the reverse of the
                // order in which the values follow.
                w.UB(r.line >= 0, 1);
                w.UB(r.fill1 >= 0, 1);
                w.UB(r.fill0 >= 0, 1);
                w.UB(r.move, 1);
                if (r.move) {
                    const int bits = BitWriter::SignedBits({r.x, r.y});
                    w.UB(bits, 5);
                    w.SB(r.x, bits);
                    w.SB(r.y, bits);
                    x = r.x;
                    y = r.y;
                }
                if (r.fill0 >= 0) w.UB(r.fill0, fb);
                if (r.fill1 >= 0) w.UB(r.fill1, fb);
                if (r.line >= 0) w.UB(r.line, lb);
                break;
            case Record::Straight: {
                const int dx = r.x - x, dy = r.y - y;
                // The width field stores bits minus 2, so 2 is the least allowed; a delta of (3,
                // -1) needs 3 bits and writes 1.
                const int bits = std::max(2, BitWriter::SignedBits({dx, dy}));
                w.UB(1, 1);
                w.UB(1, 1);
                w.UB(bits - 2, 4);
                w.UB(1, 1);  // general line
                w.SB(dx, bits);
                w.SB(dy, bits);
                x = r.x;
                y = r.y;
                break;
            }
            case Record::Curve: {
                // The control delta is taken from the pen and the anchor delta from the control
                // point, not from the pen.
                const int cdx = r.cx - x, cdy = r.cy - y, adx = r.x - r.cx, ady = r.y - r.cy;
                const int bits = std::max(2, BitWriter::SignedBits({cdx, cdy, adx, ady}));
                w.UB(1, 1);
                w.UB(0, 1);
                w.UB(bits - 2, 4);
                w.SB(cdx, bits);
                w.SB(cdy, bits);
                w.SB(adx, bits);
                w.SB(ady, bits);
                x = r.x;
                y = r.y;
                break;
            }
        }
    }
    // Six zero bits form a non-edge record with every flag clear, which ends the shape.
    w.UB(0, 6);  // end of shape
    w.Align();
}

QByteArray ShapeBuilder::Payload(std::uint16_t id) const {
    BitWriter w;
    w.U16(id);
    // The bounds are whatever LineTo and CurveTo gathered; with no edges they are the initial
    // values of the fields.
    w.Rect(minX_, maxX_, minY_, maxY_);
    if (version_ >= 4) {
        // Version 4 also writes edge bounds, set here to the same box, and a flags byte of 0.
        w.Rect(minX_, maxX_, minY_, maxY_);
        w.U8(0);
    }
    // The first group's styles go in the header, and later groups are written inline by
    // WriteRecords.
    WriteFills(w, groups_.front().fills);
    WriteLines(w, groups_.front().lines);
    WriteRecords(w, false);
    return w.Data();
}

QByteArray ShapeBuilder::GlyphPayload() const {
    BitWriter w;
    WriteRecords(w, true);
    return w.Data();
}

QByteArray ShapeBuilder::RecordsPayload() const {
    BitWriter w;
    WriteRecords(w, false);
    return w.Data();
}

// --- tags ----------------------------------------------------------------------

namespace {

QByteArray TagBytes(std::uint16_t code, const QByteArray& payload, bool forceLong = false) {
    BitWriter w;
    // The short header keeps the length in the low 6 bits. A length of 63 is the marker for the
    // long form, so it needs the long form itself. ShowFrame's empty payload gives 0x0040, written
    // as 40 00.
    if (payload.size() < 0x3F && !forceLong) {
        w.U16(static_cast<std::uint16_t>((code << 6) | payload.size()));
    } else {
        w.U16(static_cast<std::uint16_t>((code << 6) | 0x3F));
        w.U32(static_cast<std::uint32_t>(payload.size()));
    }
    w.Bytes(payload);
    return w.Data();
}

}  // namespace

void Tags::Tag(std::uint16_t code, const QByteArray& payload) {
    // Bitmap tags always take the long header, as the format asks.
    const bool bitmap = code == 6 || code == 20 || code == 21 || code == 35 || code == 36;
    // Every tag lands in one growing buffer, in call order.
    bytes_.append(TagBytes(code, payload, bitmap));
}

void Tags::ShowFrame() {
    Tag(1, {});
    // Frames counts ShowFrame calls, and DefineSprite and Body write that count.
    ++frames_;
}

namespace {
void WriteClipActions(BitWriter& w, const Tags::Place& p) {
    if (p.events.empty()) return;
    const auto flags = [&](std::uint32_t bits) {
        // The width of the event flags depends on wideEvents, and the same width is used for the
        // union, each entry and the terminator.
        if (p.wideEvents)
            w.U32(bits);
        else
            w.U16(static_cast<std::uint16_t>(bits));
    };
    std::uint32_t all = 0;
    // The header flags are the union of every handler's flags.
    for (const auto& [bits, code] : p.events) all |= bits;
    // A zero 16-bit field comes before the union of flags.
    w.U16(0);
    flags(all);
    for (const auto& [bits, code] : p.events) {
        flags(bits);
        // Each handler is preceded by the byte length of its code.
        w.U32(static_cast<std::uint32_t>(code.size()));
        w.Bytes(code);
    }
    // Zero flags end the list of handlers.
    flags(0);
}
}  // namespace

void Tags::PlaceObject2(const Place& p) {
    BitWriter w;
    // Each flag bit matches an optional field written below, in the same order, so a reader can
    // tell which fields are present.
    std::uint8_t flags = 0;
    if (p.move) flags |= 0x01;
    if (p.id) flags |= 0x02;
    if (p.matrix) flags |= 0x04;
    if (p.color) flags |= 0x08;
    if (p.ratio) flags |= 0x10;
    if (p.name) flags |= 0x20;
    if (p.clipDepth) flags |= 0x40;
    // The handler flag comes only from events, and WriteClipActions writes nothing when events is
    // empty.
    if (!p.events.empty()) flags |= 0x80;
    w.U8(flags);
    w.U16(p.depth);
    if (p.id) w.U16(*p.id);
    if (p.matrix) w.Matrix(*p.matrix);
    if (p.color) w.ColorTransform(p.color->first, p.color->second, true);
    if (p.ratio) w.U16(*p.ratio);
    if (p.name) w.String(*p.name);
    if (p.clipDepth) w.U16(*p.clipDepth);
    WriteClipActions(w, p);
    Tag(26, w.Data());
}

void Tags::PlaceObject3(const Place& p) {
    BitWriter w;
    std::uint8_t flags = 0;
    if (p.move) flags |= 0x01;
    if (p.id) flags |= 0x02;
    if (p.matrix) flags |= 0x04;
    if (p.color) flags |= 0x08;
    if (p.ratio) flags |= 0x10;
    if (p.name) flags |= 0x20;
    if (p.clipDepth) flags |= 0x40;
    if (!p.events.empty()) flags |= 0x80;
    w.U8(flags);
    // A second flag byte marks filters and blend mode, whose fields come after the clip depth.
    w.U8((p.filters ? 0x01 : 0) | (p.blend ? 0x02 : 0));
    w.U16(p.depth);
    if (p.id) w.U16(*p.id);
    if (p.matrix) w.Matrix(*p.matrix);
    if (p.color) w.ColorTransform(p.color->first, p.color->second, true);
    if (p.ratio) w.U16(*p.ratio);
    if (p.name) w.String(*p.name);
    if (p.clipDepth) w.U16(*p.clipDepth);
    // Filters are copied as ready-made bytes.
    if (p.filters) w.Bytes(*p.filters);
    if (p.blend) w.U8(*p.blend);
    WriteClipActions(w, p);
    Tag(70, w.Data());
}

void Tags::PlaceObject(std::uint16_t id, std::uint16_t depth, const QTransform& m) {
    BitWriter w;
    w.U16(id);
    w.U16(depth);
    w.Matrix(m);
    Tag(4, w.Data());
}

void Tags::RemoveObject2(std::uint16_t depth) {
    BitWriter w;
    w.U16(depth);
    Tag(28, w.Data());
}

void Tags::RemoveObject(std::uint16_t id, std::uint16_t depth) {
    BitWriter w;
    w.U16(id);
    w.U16(depth);
    Tag(5, w.Data());
}

void Tags::DoAction(const QByteArray& code) {
    Tag(12, code);
}

void Tags::DoInitAction(std::uint16_t sprite, const QByteArray& code) {
    BitWriter w;
    w.U16(sprite);
    w.Bytes(code);
    Tag(59, w.Data());
}

void Tags::FrameLabel(const QByteArray& name) {
    BitWriter w;
    w.String(name);
    Tag(43, w.Data());
}

MovieWriter::MovieWriter(QSize stage, double frameRate, int version)
    : stage_(stage), rate_(frameRate), version_(version) {}

void MovieWriter::DefineShape(std::uint16_t id, const ShapeBuilder& shape) {
    // Indexed by the shape version clamped to 1..4.
    static constexpr std::uint16_t kCodes[] = {2, 2, 22, 32, 83};
    Tag(kCodes[std::clamp(shape.version(), 1, 4)], shape.Payload(id));
}

void MovieWriter::DefineSprite(std::uint16_t id, const Tags& tags) {
    BitWriter w;
    w.U16(id);
    // A sprite's frame count comes from the ShowFrame calls on the nested Tags, so those must be
    // made before this call.
    w.U16(static_cast<std::uint16_t>(tags.Frames()));
    w.Bytes(tags.Bytes());
    // The nested tag list needs its own End tag inside the sprite.
    w.U16(0);  // End
    Tag(39, w.Data());
}

void MovieWriter::SetBackground(QColor c) {
    BitWriter w;
    w.Rgb(c);
    Tag(9, w.Data());
}

QByteArray MovieWriter::Body(std::optional<std::uint16_t> headerFrames) const {
    BitWriter w;
    // Stage size is scaled by kTwips into the units of the header rectangle.
    w.Rect(0, stage_.width() * kTwips, 0, stage_.height() * kTwips);
    // The frame rate is stored as 8.8 fixed point: 24 fps becomes 6144.
    w.U16(static_cast<std::uint16_t>(std::lround(rate_ * 256)));
    // headerFrames lets a test declare a frame count that differs from the ShowFrame calls.
    w.U16(headerFrames.value_or(static_cast<std::uint16_t>(Frames())));
    w.Bytes(Bytes());
    w.U16(0);  // End
    return w.Data();
}

QByteArray MovieWriter::Finish(Compression compression, std::optional<std::uint16_t> headerFrames,
                               std::optional<std::uint32_t> declaredLength) const {
    const QByteArray body = Body(headerFrames);
    BitWriter w;
    const char* signature = compression == Compression::None   ? "FWS"
                            : compression == Compression::Zlib ? "CWS"
                                                               : "ZWS";
    w.Bytes(QByteArray(signature, 3));
    w.U8(static_cast<std::uint8_t>(version_));
    // By default the length is the uncompressed size: the body plus 8 header bytes, that is 3 of
    // signature, 1 of version and 4 of length.
    w.U32(declaredLength.value_or(static_cast<std::uint32_t>(body.size() + 8)));
    switch (compression) {
        case Compression::None:
            w.Bytes(body);
            break;
        case Compression::Zlib:
            w.Bytes(Zlib(body));
            break;
        case Compression::Lzma: {
            const QByteArray packed = LzmaPropsAndData(body);
            // The LZMA form stores its compressed size, which leaves out the 5 property bytes that
            // precede the data.
            w.U32(static_cast<std::uint32_t>(packed.size() - 5));
            w.Bytes(packed);
            break;
        }
    }
    return w.Data();
}

QByteArray Zlib(const QByteArray& body) {
    // compressBound gives a buffer that zlib guarantees is large enough, and the buffer is cut to
    // the actual size after compress2.
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    // Level 9 is maximum compression; any failure throws instead of returning partial data.
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(body.constData()), static_cast<uLong>(body.size()),
                  9) != Z_OK)
        throw std::runtime_error("zlib failed");
    out.resize(static_cast<qsizetype>(size));
    return out;
}

QByteArray LzmaPropsAndData(const QByteArray& body) {
    lzma_options_lzma options;
    // Preset 6 fills in the options that the .lzma encoder needs.
    lzma_lzma_preset(&options, 6);
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&s, &options) != LZMA_OK) throw std::runtime_error("lzma failed");
    // The output buffer is a fixed guess of one and a half times the input plus 1024 bytes. There
    // is only one lzma_code call, so output that did not fit ends without LZMA_STREAM_END and
    // throws below.
    QByteArray out(static_cast<qsizetype>(body.size() + body.size() / 2 + 1024), '\0');
    s.next_in = reinterpret_cast<const std::uint8_t*>(body.constData());
    s.avail_in = static_cast<std::size_t>(body.size());
    s.next_out = reinterpret_cast<std::uint8_t*>(out.data());
    s.avail_out = static_cast<std::size_t>(out.size());
    const lzma_ret rc = lzma_code(&s, LZMA_FINISH);
    // Computed before lzma_end, while s still holds the remaining space.
    const std::size_t written = out.size() - s.avail_out;
    lzma_end(&s);
    if (rc != LZMA_STREAM_END) throw std::runtime_error("lzma failed");
    out.resize(static_cast<qsizetype>(written));
    // The .lzma header is 5 bytes of properties and 8 of size; the file
    // format keeps the properties only.
    return out.left(5) + out.mid(13);
}

// --- actions --------------------------------------------------------------------

namespace actions {

namespace {
QByteArray Record(std::uint8_t code, const QByteArray& data) {
    BitWriter w;
    w.U8(code);
    // Record layout: the code byte, then a 16-bit length of the data, then the data.
    w.U16(static_cast<std::uint16_t>(data.size()));
    w.Bytes(data);
    return w.Data();
}
}  // namespace

QByteArray Stop() {
    return QByteArray(1, 0x07);
}
QByteArray Play() {
    return QByteArray(1, 0x06);
}
QByteArray NextFrame() {
    return QByteArray(1, 0x04);
}
QByteArray PreviousFrame() {
    return QByteArray(1, 0x05);
}
QByteArray End() {
    return QByteArray(1, 0x00);
}

QByteArray GotoFrame(std::uint16_t frame) {
    BitWriter w;
    w.U16(frame);
    // The 16-bit frame number becomes the data of the record.
    return Record(0x81, w.Data());
}

QByteArray GotoLabel(const QByteArray& label) {
    BitWriter w;
    w.String(label);
    return Record(0x8C, w.Data());
}

QByteArray PushInt(std::int32_t v) {
    BitWriter w;
    w.U8(7);
    // A type byte comes first, then the value as 32-bit little-endian.
    w.U32(static_cast<std::uint32_t>(v));
    return Record(0x96, w.Data());
}

QByteArray PushString(const QByteArray& s) {
    BitWriter w;
    w.U8(0);
    w.String(s);
    return Record(0x96, w.Data());
}

QByteArray PushBool(bool v) {
    BitWriter w;
    w.U8(5);
    w.U8(v ? 1 : 0);
    return Record(0x96, w.Data());
}

QByteArray PushVariable(const QByteArray& name) {
    // The name is pushed, then a one-byte action follows; its code is below 0x80, so it takes no
    // length field.
    return PushString(name) + QByteArray(1, 0x1C);
}

QByteArray GotoFrame2(bool play) {
    return Record(0x9F, QByteArray(1, play ? 1 : 0));
}

QByteArray GetUrl(const QByteArray& url, const QByteArray& target) {
    BitWriter w;
    w.String(url);
    w.String(target);
    return Record(0x83, w.Data());
}

QByteArray Jump(std::int16_t offset) {
    BitWriter w;
    // A negative offset is stored in two's complement: -5 becomes 0xFFFB.
    w.U16(static_cast<std::uint16_t>(offset));
    return Record(0x99, w.Data());
}

QByteArray If(std::int16_t offset) {
    BitWriter w;
    w.U16(static_cast<std::uint16_t>(offset));
    return Record(0x9D, w.Data());
}

QByteArray Op(std::uint8_t code, const QByteArray& data) {
    // Codes below 0x80 carry no length or data, so data is ignored for them.
    return code < 0x80 ? QByteArray(1, static_cast<char>(code)) : Record(code, data);
}

QByteArray PushNumber(double v) {
    std::uint64_t bits = 0;
    // memcpy copies the IEEE bit pattern without breaking aliasing rules.
    std::memcpy(&bits, &v, sizeof bits);
    BitWriter w;
    w.U8(6);
    // The high word is written first, each word little-endian, so 1.0 becomes 00 00 F0 3F 00 00 00
    // 00.
    w.U32(static_cast<std::uint32_t>(bits >> 32));
    w.U32(static_cast<std::uint32_t>(bits));
    return Record(0x96, w.Data());
}

QByteArray PushUndefined() {
    return Record(0x96, QByteArray(1, 3));
}

QByteArray PushRegister(std::uint8_t r) {
    return Record(0x96, QByteArray("\x04", 1) + QByteArray(1, static_cast<char>(r)));
}

QByteArray SetTarget(const QByteArray& path) {
    BitWriter w;
    w.String(path);
    return Record(0x8B, w.Data());
}

QByteArray ConstantPool(const std::vector<QByteArray>& constants) {
    BitWriter w;
    w.U16(static_cast<std::uint16_t>(constants.size()));
    // The strings are written in order, so PushConstant indices count from 0 in this list.
    for (const QByteArray& c : constants) w.String(c);
    return Record(0x88, w.Data());
}

QByteArray PushConstant(std::uint8_t index) {
    return Record(0x96, QByteArray("\x08", 1) + QByteArray(1, static_cast<char>(index)));
}

QByteArray DefineFunction(const QByteArray& name, const std::vector<QByteArray>& params,
                          const QByteArray& body, bool second) {
    BitWriter w;
    w.String(name);
    w.U16(static_cast<std::uint16_t>(params.size()));
    if (second) {
        // The second form writes a register count of 4, a zero 16-bit flag field and a zero
        // register byte ahead of each parameter name.
        w.U8(4);   // registers
        w.U16(0);  // no preloads
    }
    for (const QByteArray& p : params) {
        if (second) w.U8(0);
        w.String(p);
    }
    // The body is appended after the record and is not counted in its length; this 16-bit size
    // tells the reader how far the body extends.
    w.U16(static_cast<std::uint16_t>(body.size()));
    return Record(second ? 0x8E : 0x9B, w.Data()) + body;
}

}  // namespace actions

// --- bitmaps --------------------------------------------------------------------

QByteArray Jpeg(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // The image is converted to RGB32 before encoding; a failed write throws.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) throw std::runtime_error("jpeg failed");
    return bytes;
}

std::pair<QByteArray, QByteArray> SplitJpeg(const QByteArray& jpeg) {
    QByteArray tables("\xFF\xD8", 2), image("\xFF\xD8", 2);
    // Scanning starts after the two-byte start marker, and each pass needs 4 bytes for a marker
    // and its length.
    int i = 2;
    while (i + 4 <= jpeg.size()) {
        const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        // At the start-of-scan marker, everything that remains goes to the image, including the
        // entropy-coded data and the end marker.
        if (marker == 0xDA) {
            image.append(jpeg.mid(i));
            break;
        }
        // Big-endian segment length that counts its own 2 bytes but not the marker, hence 2 +
        // length below.
        const int length =
            (static_cast<unsigned char>(jpeg[i + 2]) << 8) | static_cast<unsigned char>(jpeg[i + 3]);
        const QByteArray segment = jpeg.mid(i, 2 + length);
        (marker == 0xDB || marker == 0xC4 ? tables : image).append(segment);
        i += 2 + length;
    }
    // The table part is closed with its own end marker, so both halves read as complete streams.
    tables.append("\xFF\xD9", 2);
    return {tables, image};
}

// With alpha the colours are premultiplied, as the format keeps them;
// without it they are the plain colours.
QImage LosslessColours(const QImage& source, bool alpha) {
    // The alpha path gives premultiplied colours: 50% red, stored as ARGB, becomes 80 80 00 00.
    return source.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

QByteArray DefineBitsLossless(std::uint16_t id, const QImage& source, bool alpha) {
    const QImage image = LosslessColours(source, alpha);
    QByteArray pixels;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Pixels are written as alpha, red, green, blue; without alpha the first byte is 0xFF.
            pixels.append(static_cast<char>(alpha ? qAlpha(line[x]) : 0xFF));
            pixels.append(static_cast<char>(qRed(line[x])));
            pixels.append(static_cast<char>(qGreen(line[x])));
            pixels.append(static_cast<char>(qBlue(line[x])));
        }
    }
    BitWriter w;
    w.U16(id);
    // Format byte 5 goes with these 4-byte pixels, and 3 is used for the indexed form below.
    w.U8(5);
    w.U16(static_cast<std::uint16_t>(image.width()));
    w.U16(static_cast<std::uint16_t>(image.height()));
    w.Bytes(Zlib(pixels));
    return w.Data();
}

QByteArray DefineBitsLosslessIndexed(std::uint16_t id, const QImage& source, bool alpha) {
    const QImage image = LosslessColours(source, alpha);
    std::vector<QRgb> table;
    QByteArray indices;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        for (; x < image.width(); ++x) {
            // The palette is built in first-seen order through a linear search, and each pixel
            // stores its palette index in one byte.
            auto it = std::find(table.begin(), table.end(), line[x]);
            if (it == table.end()) {
                table.push_back(line[x]);
                it = table.end() - 1;
            }
            indices.append(static_cast<char>(it - table.begin()));
        }
        // Each row of indices is padded with zeros to a multiple of 4 bytes: a width of 5 adds 3
        // bytes.
        for (; x % 4 != 0; ++x) indices.append('\0');  // rows padded to 32 bits
    }
    QByteArray data;
    for (const QRgb c : table) {
        // Palette entries are red, green, blue, then alpha if any, which differs from the
        // alpha-first order of DefineBitsLossless.
        data.append(static_cast<char>(qRed(c)));
        data.append(static_cast<char>(qGreen(c)));
        data.append(static_cast<char>(qBlue(c)));
        if (alpha) data.append(static_cast<char>(qAlpha(c)));
    }
    data.append(indices);
    BitWriter w;
    w.U16(id);
    w.U8(3);
    w.U16(static_cast<std::uint16_t>(image.width()));
    w.U16(static_cast<std::uint16_t>(image.height()));
    // Stored as the count minus 1: a palette of 2 colours writes 1.
    w.U8(static_cast<std::uint8_t>(table.size() - 1));
    w.Bytes(Zlib(data));
    return w.Data();
}

QByteArray DefineBitsJpeg2(std::uint16_t id, const QByteArray& jpeg, bool emptyPairFirst) {
    BitWriter w;
    w.U16(id);
    // An optional empty start and end marker pair comes ahead of the real image data.
    if (emptyPairFirst) w.Bytes(QByteArray("\xFF\xD8\xFF\xD9", 4));
    w.Bytes(jpeg);
    return w.Data();
}

QByteArray DefineBitsJpeg3(std::uint16_t id, const QByteArray& jpeg, const QByteArray& alpha) {
    BitWriter w;
    w.U16(id);
    // The JPEG length lets a reader find where the zlib-compressed alpha plane begins.
    w.U32(static_cast<std::uint32_t>(jpeg.size()));
    w.Bytes(jpeg);
    w.Bytes(Zlib(alpha));
    return w.Data();
}

// --- fonts, texts, buttons ---------------------------------------------------------

QByteArray DefineFont(std::uint16_t id, const std::vector<ShapeBuilder>& glyphs) {
    std::vector<QByteArray> shapes;
    for (const ShapeBuilder& g : glyphs) shapes.push_back(g.GlyphPayload());
    BitWriter w;
    w.U16(id);
    // Offsets count from the start of the offset table, so the first glyph follows 2 bytes per
    // glyph. Glyphs of 4, 6 and 5 bytes give 6, 10 and 16.
    std::uint32_t offset = static_cast<std::uint32_t>(2 * shapes.size());
    for (const QByteArray& s : shapes) {
        w.U16(static_cast<std::uint16_t>(offset));
        offset += static_cast<std::uint32_t>(s.size());
    }
    for (const QByteArray& s : shapes) w.Bytes(s);
    return w.Data();
}

QByteArray DefineFont2(std::uint16_t id, const std::vector<ShapeBuilder>& glyphs) {
    std::vector<QByteArray> shapes;
    for (const ShapeBuilder& g : glyphs) shapes.push_back(g.GlyphPayload());
    BitWriter w;
    w.U16(id);
    // Wide offsets make every offset below 32 bits.
    w.U8(0x08);  // wide offsets
    w.U8(1);     // language
    const QByteArray name = "Test";
    w.U8(static_cast<std::uint8_t>(name.size()));
    w.Bytes(name);
    w.U16(static_cast<std::uint16_t>(shapes.size()));
    // Glyph offsets, plus one more for the code table, at 4 bytes each come before the first
    // glyph.
    std::uint32_t offset = static_cast<std::uint32_t>(4 * shapes.size() + 4);
    for (const QByteArray& s : shapes) {
        w.U32(offset);
        offset += static_cast<std::uint32_t>(s.size());
    }
    w.U32(offset);  // code table
    for (const QByteArray& s : shapes) w.Bytes(s);
    // Code table: glyph i maps to the character 'A' + i, one byte each.
    for (std::size_t i = 0; i < shapes.size(); ++i) w.U8(static_cast<std::uint8_t>('A' + i));
    return w.Data();
}

QByteArray DefineText(std::uint16_t id, const QTransform& matrix, const std::vector<TextRecord>& records,
                      bool text2, std::array<int, 4> bounds) {
    // Both widths start at 1 and are shared by every glyph entry in all records, so they are
    // computed over all records before any writing.
    int glyphBits = 1, advanceBits = 1;
    for (const TextRecord& r : records) {
        for (const auto& [index, advance] : r.glyphs) {
            glyphBits = std::max(glyphBits, BitWriter::UnsignedBits(static_cast<std::uint32_t>(index)));
            advanceBits = std::max(advanceBits, BitWriter::SignedBits({advance}));
        }
    }
    BitWriter w;
    w.U16(id);
    w.Rect(bounds[0], bounds[1], bounds[2], bounds[3]);
    w.Matrix(matrix);
    w.U8(static_cast<std::uint8_t>(glyphBits));
    w.U8(static_cast<std::uint8_t>(advanceBits));
    for (const TextRecord& r : records) {
        // The high bit marks a style record, and the low bits flag the optional fields written
        // below, in the order font, colour, x, y.
        std::uint8_t flags = 0x80;
        if (r.fontId) flags |= 0x08;
        if (r.color) flags |= 0x04;
        if (r.y) flags |= 0x02;
        if (r.x) flags |= 0x01;
        w.U8(flags);
        if (r.fontId) w.U16(*r.fontId);
        if (r.color) text2 ? w.Rgba(*r.color) : w.Rgb(*r.color);
        if (r.x) w.U16(static_cast<std::uint16_t>(*r.x));
        if (r.y) w.U16(static_cast<std::uint16_t>(*r.y));
        // The height is written only when a font id is, as the two go together.
        if (r.fontId) w.U16(static_cast<std::uint16_t>(r.height));
        w.U8(static_cast<std::uint8_t>(r.glyphs.size()));
        for (const auto& [index, advance] : r.glyphs) {
            w.UB(static_cast<std::uint32_t>(index), glyphBits);
            w.SB(advance, advanceBits);
        }
        // Each record starts on a byte boundary, since glyph entries are bit-packed.
        w.Align();
    }
    // A zero byte ends the list of records.
    w.U8(0);
    return w.Data();
}

QByteArray DefineButton2(std::uint16_t id, const std::vector<ButtonRecord>& records) {
    return DefineButton2(id, records, {});
}

QByteArray DefineButton2(std::uint16_t id, const std::vector<ButtonRecord>& records,
                         const std::vector<ButtonCondAction>& actions, bool trackAsMenu) {
    BitWriter body;
    for (const ButtonRecord& r : records) {
        body.U8(r.states);
        body.U16(r.id);
        body.U16(r.depth);
        body.Matrix(r.matrix);
        // Empty transform: two zero flags and a 4-bit width of 1, padded to one byte.
        body.ColorTransform({}, {}, true);
    }
    body.U8(0);
    const QByteArray recordBytes = body.Data();
    BitWriter w;
    w.U16(id);
    w.U8(trackAsMenu ? 1 : 0);
    // From this field to the first condition record, 0 without any.
    w.U16(actions.empty() ? 0 : static_cast<std::uint16_t>(2 + recordBytes.size()));
    w.Bytes(recordBytes);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const ButtonCondAction& a = actions[i];
        const bool last = i + 1 == actions.size();
        // Each condition's offset to the next one counts 2 bytes of offset, 2 of conditions and
        // the actions; the last writes 0.
        w.U16(last ? 0 : static_cast<std::uint16_t>(4 + a.actions.size()));
        // Conditions take the low 9 bits and the key code the upper 7 bits.
        w.U16(static_cast<std::uint16_t>((a.conditions & 0x1FF) | (a.key << 9)));
        w.Bytes(a.actions);
    }
    return w.Data();
}

QByteArray DefineButton(std::uint16_t id, const std::vector<ButtonRecord>& records,
                        const QByteArray& actions) {
    BitWriter w;
    w.U16(id);
    for (const ButtonRecord& r : records) {
        w.U8(r.states);
        w.U16(r.id);
        w.U16(r.depth);
        w.Matrix(r.matrix);
    }
    w.U8(0);
    w.Bytes(actions);
    return w.Data();
}

QByteArray DefineButtonCxform(std::uint16_t id, const std::vector<int>& mult, const std::vector<int>& add) {
    BitWriter w;
    w.U16(id);
    w.ColorTransform(mult, add, false);
    return w.Data();
}

QByteArray DefineButtonSound(std::uint16_t id, const std::vector<std::uint16_t>& sounds) {
    BitWriter w;
    w.U16(id);
    // Exactly four slots are written; a missing or zero id writes 0 with no sound info.
    for (int i = 0; i < 4; ++i) {
        const std::uint16_t sound = i < static_cast<int>(sounds.size()) ? sounds[i] : 0;
        w.U16(sound);
        if (sound != 0) w.U8(0);  // a sound info of no options
    }
    return w.Data();
}

}  // namespace tolvanix::test::swf
