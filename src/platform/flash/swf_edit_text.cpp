/*
 * Turns a text field's text into positioned pieces and paints them. TextField keeps the current
 * text and a cached FieldLayout, and Layout rebuilds that cache only when the text or the usable
 * font changes. A rebuild strips HTML, masks a password and then calls LayoutField. LayoutField
 * measures with Measure, splits paragraphs at line-break boundaries (Segments, SplitWord when a
 * word is too wide), wraps them into Lines, aligns each line and emits pieces through AddPieces.
 * Renderer::DrawEditText charges the layout's glyph count against the frame's work budget, then
 * fills embedded glyph paths or draws device-face runs, clipped to the field, with an optional
 * border.
 */
#include "platform/flash/swf_edit_text.h"

#include <QFontMetricsF>
#include <QHash>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/flash/swf_render.h"
#include "platform/forms/control.h"

namespace tolvanix::platform::swf {

namespace {

// Every field keeps two pixels between its bounds and its text.
constexpr double kGutter = 2 * kTwipsPerPixel;

// The character an entity names (after '&', up to ';'), or none.
std::optional<char32_t> Entity(QStringView name) {
    // Named entities are matched after lowercasing, so "AMP" and "amp" both give '&'.
    static const QHash<QString, char32_t> kNamed = {{"lt", U'<'},   {"gt", U'>'},    {"amp", U'&'},
                                                    {"quot", U'"'}, {"apos", U'\''}, {"nbsp", U'\u00A0'}};
    if (name.startsWith(u'#')) {
        bool ok = false;
        // "#x41" is read as hex and "#65" as decimal, and both give U+0041. A bare "#" or "#x"
        // fails the conversion and yields none.
        const uint v = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                               : name.mid(1).toUInt(&ok, 10);
        // Zero, values past U+10FFFF and lone surrogate code points are not characters, so the '&'
        // stays as literal text.
        if (!ok || v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
        return static_cast<char32_t>(v);
    }
    const auto it = kNamed.find(name.toString().toLower());
    if (it == kNamed.end()) return std::nullopt;
    return *it;
}

// How text is measured and drawn: the embedded glyphs or the device face.
class Measure {
  public:
    // Embedded glyphs need three things: the field asks for outlines, a font is given, and that
    // font has outlines. Otherwise the device face sized to the em in twips supplies both widths
    // and line metrics.
    Measure(const EditTextCharacter& field, const FontCharacter* font)
        : font_(font),
          metrics_(DeviceFace(static_cast<int>(std::lround(field.fontHeight)), font && font->bold,
                              font && font->italic)) {
        outlines_ = field.useOutlines && font != nullptr && font->outlines;
        if (outlines_) {
            // Font units to twips: a 240-twip em over a 1024-unit em square gives 0.234375.
            scale_ = field.fontHeight / font->emSquare;
            const bool layout = font->ascent > 0 || font->descent > 0;
            // A font with no ascent or descent gets 80%/20% of the em, so a 240-twip em gives 192
            // above and 48 below the baseline.
            ascent_ = layout ? font->ascent * scale_ : 0.8 * field.fontHeight;
            descent_ = layout ? font->descent * scale_ : 0.2 * field.fontHeight;
        } else {
            ascent_ = metrics_.ascent();
            descent_ = metrics_.descent();
        }
    }
    bool Outlines() const { return outlines_; }
    double Scale() const { return scale_; }
    double Ascent() const { return ascent_; }
    double Descent() const { return descent_; }

    // Device widths come from the QFont, outline widths from the sum of each code point's advance;
    // surrogate pairs count once through toUcs4.
    double Width(QStringView text) const {
        if (!outlines_) return metrics_.horizontalAdvance(text.toString());
        double w = 0;
        for (const char32_t c : text.toUcs4()) w += Advance(c);
        return w;
    }
    // Only called on the outline path, where font_ is not null.
    double Advance(char32_t c) const {
        const int g = Glyph(c);
        if (g < 0) return 0;  // not in the font: not shown
        // The font's advance table wins when it covers the glyph.
        if (static_cast<std::size_t>(g) < font_->advances.size()) return font_->advances[g] * scale_;
        // A font without advances: the glyph's own width and a little.
        const QPainterPath& glyph = font_->glyphs[g];
        const double em = font_->emSquare;
        // With no advance, an empty glyph such as a space takes a quarter em. Any other glyph
        // takes its right edge (never below 0) plus a twentieth of the em, e.g. right 500 in a
        // 1024 em gives 551.2 units.
        return (glyph.isEmpty() ? em / 4 : std::max(0.0, glyph.boundingRect().right()) + em / 20) * scale_;
    }
    // The glyph of the character, or -1 when the font has none for it.
    int Glyph(char32_t c) const {
        const int g = font_->GlyphOf(c);
        // A glyph index the font maps but has no outline for counts as missing, so Advance gives 0
        // and AddPieces skips it.
        return g >= 0 && static_cast<std::size_t>(g) < font_->glyphs.size() ? g : -1;
    }

  private:
    const FontCharacter* font_;
    QFontMetricsF metrics_;
    bool outlines_ = false;
    double scale_ = 1;
    double ascent_ = 0, descent_ = 0;
};

// Breaking at width uses a segment's width without its blanks, so trailing blanks may hang past
// the edge; laying out the following segments uses full.
struct Segment {
    QString text;      // a word and the blanks after it
    double width = 0;  // without the blanks after it
    double full = 0;   // with them
};

struct Line {
    std::vector<Segment> segments;
    bool first = false;  // of its paragraph
    bool last = false;
    // A line's width counts every segment's trailing blanks except the last one's, so blanks at a
    // line end never push it right under Right or Center alignment.
    double Width() const {
        double w = 0;
        for (std::size_t i = 0; i < segments.size(); ++i)
            w += i + 1 < segments.size() ? segments[i].full : segments[i].width;
        return w;
    }
};

Segment MakeSegment(const QString& text, const Measure& m) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    return Segment{text, m.Width(QStringView(text).left(end)), m.Width(text)};
}

// The places a paragraph may break, as the line-breaking rules of its
// script say (between words, and between any two CJK characters).
std::vector<Segment> Segments(const QString& paragraph, const Measure& m) {
    std::vector<Segment> segments;
    // Line boundaries fall after trailing blanks, so each segment is a word with its following
    // spaces.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph);
    qsizetype from = 0;
    // toNextBoundary returns -1 past the end, which ends the loop. An empty paragraph yields no
    // segments.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        segments.push_back(MakeSegment(paragraph.mid(from, at - from), m));
        from = at;
    }
    // Keeps any tail after the last boundary found.
    if (from < paragraph.size()) segments.push_back(MakeSegment(paragraph.mid(from), m));
    return segments;
}

// A word wider than the line, in pieces that fit (one character at least).
std::vector<Segment> SplitWord(const Segment& word, double width, const Measure& m) {
    std::vector<Segment> pieces;
    // Splitting by grapheme keeps combining sequences and surrogate pairs whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word.text);
    QString piece;
    qsizetype from = 0;
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        const QString grapheme = word.text.mid(from, at - from);
        from = at;
        // A piece is closed only once it holds something and the next grapheme would overflow, so
        // a single too-wide grapheme still forms its own piece. Blanks never overflow and stay on
        // the last piece. Example: width 100 and graphemes of 30 give "abc" (90), then "d".
        if (!piece.isEmpty() && !grapheme.at(0).isSpace() && m.Width(piece + grapheme) > width) {
            pieces.push_back(MakeSegment(piece, m));
            piece.clear();
        }
        piece += grapheme;
    }
    if (!piece.isEmpty()) pieces.push_back(MakeSegment(piece, m));
    return pieces;
}

// Each paragraph's last Line is flagged last, and an empty paragraph still yields one empty line
// so blank lines keep their height.
std::vector<Line> BreakLines(const QString& shown, const EditTextCharacter& field, double width,
                             const Measure& m) {
    std::vector<Line> lines;
    QString text = shown;
    // CR LF and lone CR both become LF before splitting, so each ending counts once.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    const QStringList paragraphs = text.split(u'\n');
    for (const QString& paragraph : paragraphs) {
        Line line;
        line.first = true;
        double used = 0;
        // Only the first line of a paragraph loses the indent; finish resets line to a default
        // Line, whose first is false.
        const auto room = [&] { return width - (line.first ? field.indent : 0); };
        const auto finish = [&] {
            lines.push_back(std::move(line));
            line = Line{};
            used = 0;
        };
        for (const Segment& segment : Segments(paragraph, m)) {
            // Without word wrap the whole paragraph stays on one line and overflows, to be clipped
            // or auto-sized.
            if (!field.wordWrap) {
                line.segments.push_back(segment);
                continue;
            }
            // Wrap when the next word (without its blanks) no longer fits after what is used.
            if (!line.segments.empty() && used + segment.width > room()) finish();
            // A word too wide for an empty line is split. Every piece but the last ends a line of
            // its own, and the last stays open for the words that follow.
            if (line.segments.empty() && segment.width > room()) {
                std::vector<Segment> pieces = SplitWord(segment, room(), m);
                for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
                    line.segments.push_back(pieces[i]);
                    finish();
                }
                line.segments.push_back(pieces.back());
                used = pieces.back().full;
                continue;
            }
            line.segments.push_back(segment);
            used += segment.full;
        }
        line.last = true;
        lines.push_back(std::move(line));
    }
    return lines;
}

// Outline text emits one piece per visible glyph. Justified device text emits one piece per
// segment, so the gaps can be widened. Other device text emits one run for the whole line.
void AddPieces(FieldLayout& layout, const Line& line, double x, double baseline, double gap,
               const Measure& m) {
    const bool justified = gap > 0;
    QString run;
    double runX = x;
    for (std::size_t i = 0; i < line.segments.size(); ++i) {
        const Segment& s = line.segments[i];
        const bool lastSegment = i + 1 == line.segments.size();
        if (m.Outlines()) {
            double at = x;
            for (const char32_t c : s.text.toUcs4()) {
                const int glyph = m.Glyph(c);
                // Spaces and characters without a glyph make no piece but still advance by their
                // width (0 for a missing glyph).
                if (glyph >= 0 && !QChar::isSpace(c)) {
                    layout.pieces.push_back(FieldPiece{at, baseline, {}, glyph});
                    ++layout.glyphs;
                }
                at += m.Advance(c);
            }
        } else if (justified) {
            // The trimmed word is drawn at its justified x. The glyph count still includes the
            // blanks.
            layout.pieces.push_back(FieldPiece{x, baseline, s.text.trimmed(), -1});
            layout.glyphs += s.text.size();
        } else {
            run += s.text;
        }
        // Inner segments advance by their full width plus the justification gap.
        x += (lastSegment ? s.width : s.full) + gap;
    }
    if (!run.isEmpty()) {
        while (!run.isEmpty() && run.back().isSpace()) run.chop(1);
        layout.glyphs += run.size();
        layout.pieces.push_back(FieldPiece{runX, baseline, run, -1});
    }
}

}  // namespace

// Also used when drawing, so layout and painting measure with the same face.
QFont DeviceFace(int pixelSize, bool bold, bool italic) {
    // The forms' own face for "宋体", whichever face they map it to.
    forms::InstallFontSubstitutions();
    QFont face(QStringLiteral("宋体"));
    // Clamped to 1 so a zero or negative font height still makes a usable font.
    face.setPixelSize(std::max(1, pixelSize));
    face.setBold(bold);
    face.setItalic(italic);
    // Sizes here are twips: advances must scale with the size, not snap.
    face.setHintingPreference(QFont::PreferNoHinting);
    return face;
}

// maxChars counts UTF-16 units. For "ab" plus one astral character (4 units), a cut at 3 leaves a
// high surrogate, which is dropped to give "ab".
QString CutText(const QString& text, int maxChars) {
    if (text.size() <= maxChars) return text;
    QString cut = text.left(maxChars);
    if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}

QString HtmlToPlain(const QString& html, bool multiline) {
    QString out;
    out.reserve(html.size());
    // The break for a closing </p> is deferred, so "<p>a</p><p>b</p>" gives "a\nb" with no
    // trailing newline.
    bool breakPending = false;  // a paragraph ended: its line break goes before what follows
    const auto put = [&](const QString& text) {
        if (breakPending) out += u'\n';
        breakPending = false;
        out += text;
    };
    for (qsizetype i = 0; i < html.size();) {
        const QChar c = html.at(i);
        if (c == u'<') {
            const qsizetype end = html.indexOf(u'>', i + 1);
            // A '<' with no later '>' is kept as text along with everything after it.
            if (end < 0) {  // not a tag: the rest is text
                put(html.mid(i));
                break;
            }
            const QString tag = html.mid(i + 1, end - i - 1).trimmed().toLower();
            const bool closing = tag.startsWith(u'/');
            qsizetype n = closing ? 1 : 0;
            while (n < tag.size() && tag.at(n).isLetterOrNumber()) ++n;
            const QString name = tag.mid(closing ? 1 : 0, n - (closing ? 1 : 0));
            // Single-line fields drop every tag without breaking.
            if (multiline && name == QLatin1String("br")) {
                put(QStringLiteral("\n"));
            } else if (multiline && closing && name == QLatin1String("p")) {
                breakPending = true;
            }
            i = end + 1;
            continue;
        }
        if (c == u'&') {
            const qsizetype end = html.indexOf(u';', i + 1);
            // An entity must end with ';' within ten characters of '&'. Otherwise, or when
            // unknown, the '&' is output as a plain character and scanning resumes after it.
            if (end > i && end - i <= 10) {
                if (const auto decoded = Entity(QStringView(html).mid(i + 1, end - i - 1))) {
                    put(QString::fromUcs4(&*decoded, 1));
                    i = end + 1;
                    continue;
                }
            }
        }
        put(QString(c));
        ++i;
    }
    return out;
}

FieldLayout LayoutField(const EditTextCharacter& field, const QString& shown, const FontCharacter* font) {
    const Measure m(field, font);
    FieldLayout layout;
    layout.bounds = field.bounds;
    layout.outlines = m.Outlines();
    layout.glyphScale = m.Scale();
    // Width for text: the field's width less a gutter on each side and both margins.
    const double margins = 2 * kGutter + field.leftMargin + field.rightMargin;
    double width = static_cast<double>(field.bounds.Width()) - margins;
    const std::vector<Line> lines = BreakLines(shown, field, width, m);
    // Auto-size without wrap grows only to the right. The new width is the widest line plus the
    // first line's indent, rounded up and kept between xMin and INT32_MAX. The alignment below
    // then uses this width.
    if (field.autoSize && !field.wordWrap) {
        // The field takes the width of its widest line, from its left edge.
        width = 0;
        for (const Line& line : lines)
            width = std::max(width, line.Width() + (line.first ? field.indent : 0));
        layout.bounds.xMax = static_cast<std::int32_t>(
            std::clamp<double>(std::ceil(field.bounds.xMin + width + margins), field.bounds.xMin, INT32_MAX));
    }
    double y = field.bounds.yMin + kGutter;
    for (const Line& line : lines) {
        // Each line sits one ascent below the previous line's bottom. The next line starts after
        // its descent plus the field's leading.
        const double baseline = y + m.Ascent();
        const double indent = line.first ? field.indent : 0;
        const double room = width - indent;
        const double used = line.Width();
        double x = field.bounds.xMin + kGutter + field.leftMargin + indent;
        double gap = 0;
        switch (field.align) {
            case TextAlign::Left:
                break;
            case TextAlign::Right:
                // Right and Center place the line within its room using Line::Width, which
                // excludes the final blanks.
                x += room - used;
                break;
            case TextAlign::Center:
                x += (room - used) / 2;
                break;
            case TextAlign::Justify:
                // The last line of a paragraph stays as it is.
                if (field.wordWrap && !line.last && line.segments.size() > 1 && room > used)
                    gap = (room - used) / static_cast<double>(line.segments.size() - 1);
                break;
        }
        AddPieces(layout, line, x, baseline, gap, m);
        y = baseline + m.Descent() + field.leading;
    }
    if (field.autoSize) {
        // The auto-size height runs from the top to the last line's descent, drops the trailing
        // leading and adds the bottom gutter.
        const double height = y - field.leading - field.bounds.yMin + kGutter;
        layout.bounds.yMax = static_cast<std::int32_t>(
            std::clamp<double>(std::ceil(field.bounds.yMin + height), field.bounds.yMin, INT32_MAX));
    }
    return layout;
}

TextField::TextField(std::shared_ptr<const EditTextCharacter> definition, int maxChars)
    : definition_(std::move(definition)), maxChars_(maxChars), text_(definition_->initialText) {}

void TextField::SetText(const QString& text) {
    const QString cut = CutText(text, maxChars_);
    // Same text as before keeps the cached layout.
    if (cut == text_) return;
    text_ = cut;
    stale_ = true;
}

const FieldLayout& TextField::Layout(const std::shared_ptr<const Character>& font) {
    const std::shared_ptr<const Character> usable =
        font && font->Kind() == CharacterKind::Font ? font : nullptr;
    // A cached layout stays valid until the text changes or a different font pointer is passed.
    if (stale_ || usable != laidFont_) {
        const EditTextCharacter& d = *definition_;
        // HTML is stripped before masking, so a password field's line breaks still break and only
        // visible characters become stars; each UTF-16 unit gives one star.
        QString shown = d.html ? HtmlToPlain(text_, d.multiline) : text_;
        if (d.password) {
            for (QChar& c : shown) {
                if (c != u'\n' && c != u'\r') c = u'*';
            }
        }
        layout_ = LayoutField(d, shown, static_cast<const FontCharacter*>(usable.get()));
        laidFont_ = usable;
        stale_ = false;
    }
    return layout_;
}

std::shared_ptr<TextField> MakeTextField(const std::shared_ptr<const Character>& character, int maxChars) {
    // Null for a missing or non-EditText character, so callers can test the result.
    if (!character || character->Kind() != CharacterKind::EditText) return nullptr;
    return std::make_shared<TextField>(std::static_pointer_cast<const EditTextCharacter>(character),
                                       maxChars);
}

void Renderer::DrawEditText(QPainter& p, TextField& field, const QTransform& t, const ColorTransform& c,
                            bool mask) {
    const EditTextCharacter& d = field.Definition();
    std::shared_ptr<const Character> font = d.fontId != 0 ? stage_.Find(d.fontId) : nullptr;
    // Same rule as TextField::Layout, so layout.outlines implies a FontCharacter below.
    if (font && font->Kind() != CharacterKind::Font) font.reset();
    const FieldLayout& layout = field.Layout(font);
    // A field costs its glyph count plus one against the frame's work. Once the budget is spent,
    // this and later fields draw nothing.
    work_ -= layout.glyphs + 1;
    if (work_ < 0) return;
    const QRectF box(layout.bounds.xMin, layout.bounds.yMin, static_cast<double>(layout.bounds.Width()),
                     static_cast<double>(layout.bounds.Height()));
    p.save();
    p.setTransform(t);
    // The border's background is white, passed through the color transform, or plain white in a
    // mask.
    if (d.border) p.fillRect(box, mask ? QColor(Qt::white) : c.Apply(Rgba{255, 255, 255, 255}).ToColor());
    // Text is clipped to the field's (possibly grown) bounds.
    p.setClipRect(box, Qt::IntersectClip);
    const Rgba color = mask ? Rgba{255, 255, 255, 255} : c.Apply(d.color);
    if (color.a != 0 && !layout.pieces.empty()) {
        if (layout.outlines) {
            const auto& glyphs = static_cast<const FontCharacter&>(*font).glyphs;
            for (const FieldPiece& piece : layout.pieces) {
                // Glyph paths are in font units: scale to twips, move to the piece's pen position,
                // then apply the field's transform.
                p.setTransform(QTransform::fromScale(layout.glyphScale, layout.glyphScale) *
                               QTransform::fromTranslate(piece.x, piece.y) * t);
                p.fillPath(glyphs[piece.glyph], color.ToColor());
            }
        } else {
            const auto* f = static_cast<const FontCharacter*>(font.get());
            p.setFont(DeviceFace(static_cast<int>(std::lround(d.fontHeight)), f && f->bold, f && f->italic));
            p.setPen(color.ToColor());
            for (const FieldPiece& piece : layout.pieces)
                DeviceText(p, QPointF(piece.x, piece.y), piece.text);
        }
    }
    p.restore();
    // Drawn after restore, so the border is not clipped away, and skipped in masks.
    if (d.border && !mask) {
        // A line of one pixel just inside the field: on whole pixels where
        // the field is not turned.
        p.save();
        QPen pen(c.Apply(Rgba{0, 0, 0, 255}).ToColor());
        pen.setCosmetic(true);
        pen.setWidthF(1.0);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (t.type() <= QTransform::TxScale) {
            const QRectF device = t.mapRect(box);
            p.resetTransform();
            // Round the device box to whole pixels and draw on pixel centres, so the one-pixel
            // line stays sharp and inside the box. Left 10.4 and width 50.3 give a rectangle from
            // 10.5 of width 49, covering pixels 10 to 59.
            p.drawRect(QRectF(std::round(device.left()) + 0.5, std::round(device.top()) + 0.5,
                              std::max(0.0, std::round(device.width()) - 1),
                              std::max(0.0, std::round(device.height()) - 1)));
        } else {
            // Rotated or sheared fields keep the cosmetic pen in field coordinates.
            p.setTransform(t);
            p.drawRect(box);
        }
        p.restore();
    }
}

}  // namespace tolvanix::platform::swf
