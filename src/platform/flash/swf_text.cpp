// Fonts (their glyph outlines) and static texts.
#include "platform/flash/swf_character.h"
#include "platform/flash/swf_tags.h"

namespace tolvanix::platform::swf {

namespace {

// Glyph i lies in [offsets[i], offsets[i + 1]) of the bytes that start at the
// offset table; the last one ends at `end`.
void ReadGlyphs(FontCharacter& font, QByteArrayView table, const std::vector<std::uint32_t>& offsets,
                std::uint32_t end, std::int64_t maxEdges) {
    // One edge budget covers the whole font: each glyph's edge count is taken off it, and once it
    // is spent the remaining glyphs are still pushed as empty paths with zero edges, so glyphs and
    // glyphEdges stay indexed by glyph number.
    std::int64_t budget = maxEdges;
    end = std::min<std::uint32_t>(end, static_cast<std::uint32_t>(table.size()));
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::uint32_t from = offsets[i];
        const std::uint32_t to = i + 1 < offsets.size() ? offsets[i + 1] : end;
        std::int64_t edges = 0;
        QPainterPath glyph;
        // Offsets that repeat, go backwards or reach past the table give an empty glyph rather
        // than a failure.
        if (from < to && to <= static_cast<std::uint32_t>(table.size()) && budget > 0) {
            BitReader r(Mid(table, from, to - from));
            glyph = ReadGlyphShape(r, budget, &edges);
            budget -= edges;
        }
        font.glyphs.push_back(std::move(glyph));
        font.glyphEdges.push_back(edges);
    }
}

}  // namespace

// Returns null only when the offset table, or the DefineFont2/3 header before it, runs past the
// payload; bad glyph bytes only leave that glyph empty.
std::shared_ptr<const Character> ReadFont(std::uint16_t code, QByteArrayView payload, std::int64_t maxEdges) {
    BitReader r(payload);
    auto font = std::make_shared<FontCharacter>(r.U16());
    if (code == kTagDefineFont) {
        const QByteArrayView table = r.Rest();
        BitReader o(table);
        const std::uint16_t first = o.U16();
        // In DefineFont the first offset is also the offset table's length, so it gives the glyph
        // count: a first offset of 10 means five two-byte offsets, so five glyphs.
        const int count = first / 2;
        std::vector<std::uint32_t> offsets;
        offsets.push_back(first);
        for (int i = 1; i < count && !o.Overrun(); ++i) offsets.push_back(o.U16());
        if (o.Overrun()) return nullptr;
        // Nothing follows the shapes in DefineFont, so the last glyph ends with the table.
        ReadGlyphs(*font, table, offsets, static_cast<std::uint32_t>(table.size()), maxEdges);
        return font;
    }
    // DefineFont2 and DefineFont3.
    const std::uint8_t flags = r.U8();
    const bool wideOffsets = flags & 0x08;
    r.U8();          // language
    r.Skip(r.U8());  // name
    const int count = r.U16();
    if (r.Overrun()) return nullptr;
    // Returning here leaves emSquare unset.
    if (count == 0) return font;  // a device font: no outlines to draw
    const QByteArrayView table = r.Rest();
    BitReader o(table);
    std::vector<std::uint32_t> offsets;
    for (int i = 0; i < count && !o.Overrun(); ++i) offsets.push_back(wideOffsets ? o.U32() : o.U16());
    // The code table's offset follows the glyph offsets and is where the last glyph's shape ends.
    const std::uint32_t codeTable = wideOffsets ? o.U32() : o.U16();
    if (o.Overrun()) return nullptr;
    ReadGlyphs(*font, table, offsets, codeTable, maxEdges);
    // DefineFont3 outlines use an em square twenty times the 1024 of DefineFont2.
    font->emSquare = code == kTagDefineFont3 ? 20480 : 1024;
    return font;
}

// Returns null only for a short header or bit widths over 32. Font, colour, y and height carry
// over from record to record, and x carries on from where the previous run's advances left it
// unless a record sets it.
std::shared_ptr<const Character> ReadText(std::uint16_t code, QByteArrayView payload) {
    BitReader r(payload);
    auto text = std::make_shared<TextCharacter>(r.U16());
    ReadRect(r);  // bounds
    text->matrix = ReadMatrix(r);
    const int glyphBits = r.U8();
    const int advanceBits = r.U8();
    if (r.Overrun() || glyphBits > 32 || advanceBits > 32) return nullptr;
    TextRun style;
    double x = 0;
    while (!r.Overrun()) {
        const std::uint8_t flags = r.U8();
        if (flags == 0 || r.Overrun()) break;  // end of the records
        if (flags & 0x08) style.fontId = r.U16();
        if (flags & 0x04) style.color = code == kTagDefineText2 ? ReadRgba(r) : ReadRgb(r);
        if (flags & 0x01) x = r.S16();
        if (flags & 0x02) style.y = r.S16();
        // Flag 0x08 covers both the font id and the height, each read at its own place in the
        // record.
        if (flags & 0x08) style.height = r.U16();
        const int count = r.U8();
        TextRun run = style;
        for (int i = 0; i < count && !r.Overrun(); ++i) {
            TextGlyph g;
            g.index = r.UB(glyphBits);
            // Each glyph sits at the pen before its advance: with x 100 and advances 40 and 50,
            // glyphs sit at 100 and 140 and the pen ends at 190.
            g.x = x;
            x += r.SB(advanceBits);
            run.glyphs.push_back(g);
        }
        // Each record starts on a byte boundary.
        r.Align();
        // A run cut off by the end of the payload is dropped; earlier runs are kept.
        if (r.Overrun()) break;
        text->runs.push_back(std::move(run));
    }
    return text;
}

}  // namespace tolvanix::platform::swf
