// The text family: fonts (their glyph outlines, codes and layout), the
// font infos that give a font its codes, static texts and text fields.
#include "platform/flash/swf_edit_text.h"
#include "platform/flash/swf_read.h"
#include "platform/text/ansi.h"

namespace tolvanix::platform::swf {

namespace {

// Glyph i lies in [offsets[i], offsets[i + 1]) of the bytes that start at the
// offset table; the last one ends at `end`.
void ReadGlyphs(FontCharacter& font, QByteArrayView table, const std::vector<std::uint32_t>& offsets,
                std::uint32_t end, std::int64_t maxEdges) {
    std::int64_t budget = maxEdges;
    end = std::min<std::uint32_t>(end, static_cast<std::uint32_t>(table.size()));
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::uint32_t from = offsets[i];
        const std::uint32_t to = i + 1 < offsets.size() ? offsets[i + 1] : end;
        std::int64_t edges = 0;
        QPainterPath glyph;
        if (from < to && to <= static_cast<std::uint32_t>(table.size()) && budget > 0) {
            BitReader r(Mid(table, from, to - from));
            glyph = ReadGlyphShape(r, budget, &edges);
            budget -= edges;
        }
        if (!glyph.isEmpty()) font.outlines = true;
        font.glyphs.push_back(std::move(glyph));
        font.glyphEdges.push_back(edges);
    }
}

// A code of a font's code table as a character: UCS-2 from version 6 on;
// before it a code above 0xFF is the two bytes of a character of the system's
// code page, and a byte above 0x7F a Latin-1 one.
char32_t CodeChar(std::uint32_t code, int version) {
    if (version >= 6 || code <= 0xFF) return code;
    const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    const QString text = FromAnsi(QByteArray(bytes, 2));
    return text.size() == 1 ? text.at(0).unicode() : U'\uFFFD';
}

// A text of a field as the movie writes it, cut to maxChars characters.
QString DecodeText(const QByteArray& bytes, int version, int maxChars) {
    return CutText(version >= 6 ? QString::fromUtf8(bytes) : FromAnsi(bytes), maxChars);
}

}  // namespace

std::shared_ptr<const Character> ReadFont(const DefinitionTag& tag) {
    const std::uint16_t code = tag.code;
    const std::int64_t maxEdges = tag.maxEdges;
    const int version = tag.movie.Version();
    BitReader r(tag.payload);
    auto font = std::make_shared<FontCharacter>(r.U16());
    if (code == kTagDefineFont) {
        // Its codes and style come with a DefineFontInfo tag, if any.
        const QByteArrayView table = r.Rest();
        if (table.isEmpty()) return font;  // a device font: no outlines
        BitReader o(table);
        const std::uint16_t first = o.U16();
        const int count = first / 2;
        std::vector<std::uint32_t> offsets;
        offsets.push_back(first);
        for (int i = 1; i < count && !o.Overrun(); ++i) offsets.push_back(o.U16());
        if (o.Overrun()) return nullptr;
        ReadGlyphs(*font, table, offsets, static_cast<std::uint32_t>(table.size()), maxEdges);
        return font;
    }
    // DefineFont2 and DefineFont3.
    const std::uint8_t flags = r.U8();
    const bool hasLayout = flags & 0x80;
    const bool wideOffsets = flags & 0x08;
    const bool wideCodes = (flags & 0x04) || code == kTagDefineFont3;
    font->italic = flags & 0x02;
    font->bold = flags & 0x01;
    r.U8();          // language
    r.Skip(r.U8());  // name
    const int count = r.U16();
    if (r.Overrun()) return nullptr;
    font->emSquare = code == kTagDefineFont3 ? 20480 : 1024;
    if (count == 0) return font;  // a device font: no outlines to draw
    const QByteArrayView table = r.Rest();
    BitReader o(table);
    std::vector<std::uint32_t> offsets;
    for (int i = 0; i < count && !o.Overrun(); ++i) offsets.push_back(wideOffsets ? o.U32() : o.U16());
    const std::uint32_t codeTable = wideOffsets ? o.U32() : o.U16();
    if (o.Overrun()) return nullptr;
    ReadGlyphs(*font, table, offsets, codeTable, maxEdges);
    // The code table, then the layout, follow the glyphs.
    BitReader c(Mid(table, codeTable));
    std::vector<char32_t> codes;
    for (int i = 0; i < count && !c.Overrun(); ++i) {
        const std::uint32_t v = wideCodes ? c.U16() : c.U8();
        if (!c.Overrun()) codes.push_back(CodeChar(v, version));
    }
    font->SetCodes(std::move(codes));
    if (hasLayout && !c.Overrun()) {
        font->ascent = c.U16();
        font->descent = c.U16();
        font->leading = c.S16();
        std::vector<double> advances;
        for (int i = 0; i < count && !c.Overrun(); ++i) advances.push_back(c.S16());
        if (!c.Overrun()) font->advances = std::move(advances);
    }
    return font;
}

std::uint16_t FontInfoFontId(QByteArrayView payload) {
    BitReader r(payload);
    const std::uint16_t id = r.U16();
    return r.Overrun() ? 0 : id;
}

std::optional<FontInfo> ReadFontInfo(std::uint16_t code, QByteArrayView payload, int version,
                                     std::size_t maxCodes) {
    BitReader r(payload);
    FontInfo info;
    info.fontId = r.U16();
    r.Skip(r.U8());  // name: the device face is the forms' own
    const std::uint8_t flags = r.U8();
    if (code == kTagDefineFontInfo2) r.U8();  // language
    if (r.Overrun()) return std::nullopt;
    info.italic = flags & 0x04;
    info.bold = flags & 0x02;
    const bool wide = flags & 0x01;
    for (std::size_t i = 0; i < maxCodes && r.Remaining() >= (wide ? 2u : 1u); ++i)
        info.codes.push_back(CodeChar(wide ? r.U16() : r.U8(), version));
    return info;
}

std::shared_ptr<const Character> ReadText(const DefinitionTag& tag) {
    const std::uint16_t code = tag.code;
    BitReader r(tag.payload);
    auto text = std::make_shared<TextCharacter>(r.U16());
    text->bounds = ReadRect(r);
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
        if (flags & 0x08) style.height = r.U16();
        const int count = r.U8();
        TextRun run = style;
        for (int i = 0; i < count && !r.Overrun(); ++i) {
            TextGlyph g;
            g.index = r.UB(glyphBits);
            g.x = x;
            x += r.SB(advanceBits);
            run.glyphs.push_back(g);
        }
        r.Align();
        if (r.Overrun()) break;
        text->runs.push_back(std::move(run));
    }
    return text;
}

std::shared_ptr<const Character> ReadEditText(const DefinitionTag& tag) {
    const int version = tag.movie.Version();
    const int maxChars = tag.movie.Limits().maxFieldChars;
    BitReader r(tag.payload);
    auto field = std::make_shared<EditTextCharacter>(r.U16());
    field->bounds = ReadRect(r);
    const std::uint8_t a = r.U8(), b = r.U8();
    const bool hasText = a & 0x80;
    field->wordWrap = a & 0x40;
    field->multiline = a & 0x20;
    field->password = a & 0x10;
    const bool hasColor = a & 0x04, hasMaxLength = a & 0x02, hasFont = a & 0x01;
    const bool hasFontClass = b & 0x80;
    field->autoSize = b & 0x40;
    const bool hasLayout = b & 0x20;
    field->border = b & 0x08;
    field->html = b & 0x02;
    field->useOutlines = b & 0x01;
    if (hasFont) field->fontId = r.U16();
    if (hasFontClass) r.String();
    if (hasFont || hasFontClass) field->fontHeight = r.U16();
    if (hasColor) field->color = ReadRgba(r);
    if (hasMaxLength) r.U16();  // what may be typed: fields are not edited here
    if (hasLayout) {
        field->align = static_cast<TextAlign>(std::min<int>(r.U8(), 3));
        field->leftMargin = r.U16();
        field->rightMargin = r.U16();
        field->indent = r.U16();
        field->leading = r.S16();
    }
    if (r.Overrun()) return nullptr;
    field->variableName = DecodeText(r.String(), version, maxChars);
    if (hasText) field->initialText = DecodeText(r.String(), version, maxChars);
    return field;
}

}  // namespace tolvanix::platform::swf
