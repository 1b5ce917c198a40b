// Text fields and device-font texts, checked by their pixels: embedded glyphs
// and the device face, alignment, margins, indent, leading, wrapping,
// auto-size, border and background, clipping, HTML and password text, and
// the text a script gives a field.
#include <gtest/gtest.h>

#include "platform/flash/swf_edit_text.h"
#include "support/swf_draw_fixtures.h"
#include "support/swf_draw_writer.h"
#include "swf_test_util.h"

namespace tolvanix::test {
namespace {

using namespace swf;
constexpr int T = kTwips;

// The box of the pixels of `area` that differ from the background.
QRect Ink(const QImage& image, const QRect& area, QColor background = kNavy) {
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!Near(image.pixelColor(x, y), background, 60)) ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// Rows of the area holding ink, as runs: one a line of text.
int InkLines(const QImage& image, const QRect& area, QColor background = kNavy) {
    int lines = 0;
    bool inLine = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const bool ink = !Ink(image, QRect(area.left(), y, area.width(), 1), background).isEmpty();
        if (ink && !inLine) ++lines;
        inLine = ink;
    }
    return lines;
}

// A square glyph for A, a triangle for B and an empty one for the blank.
std::vector<FontGlyph> Glyphs() {
    return {{u'A', SquareGlyph(), 1024}, {u'B', TriangleGlyph(), 1024}, {u' ', ShapeBuilder(1), 512}};
}

// A 160x120 navy stage with the field (id 2) and the laid-out font (id 1).
QByteArray FieldMovie(const EditText& field) {
    MovieWriter m(QSize(160, 120), 12);
    m.DefineShape(10, Square(0, 0, 160, 120, kNavy));
    m.Tag(48, DefineFontWithLayout(1, Glyphs(), 900, 200));
    m.Tag(37, DefineEditText(2, field));
    m.PlaceObject2(Tags::Place(1).Id(10));
    m.PlaceObject2(Tags::Place(2).Id(2));
    m.ShowFrame();
    return m.Finish();
}

// A field of 20 px embedded glyphs in white over (0,0)-(160,h).
EditText GlyphField(const QByteArray& text, int height = 40) {
    EditText f;
    f.bounds = QRect(0, 0, 160 * T, height * T);
    f.fontId = 1;
    f.height = 20 * T;
    f.color = kWhite;
    f.useOutlines = true;
    f.align = 0;
    f.text = text;
    return f;
}

QImage Drawn(const QByteArray& movie, QSize size = QSize(160, 120)) {
    RunningSwf swf(movie);
    EXPECT_TRUE(swf.ok());
    return swf.ok() ? swf.Draw(size) : QImage();
}

TEST(SwfEditText, TheFixtureShowsEachFieldAsMade) {
    const QImage image = Drawn(TextFieldMovie(), QSize(320, 240));
    ASSERT_FALSE(image.isNull());
    // The bordered field: white ground, black line, its text centred.
    EXPECT_TRUE(Near(image.pixelColor(15, 15), kWhite));
    EXPECT_LT(image.pixelColor(10, 30).lightness(), 60);
    EXPECT_TRUE(Near(image.pixelColor(8, 30), kNavy));
    const QRect title = Ink(image, QRect(12, 12, 296, 36), kWhite);
    ASSERT_FALSE(title.isEmpty());
    EXPECT_NEAR(title.center().x(), 160, 3);
    EXPECT_GE(title.top(), 12);
    // Square, triangle, triangle, square in orange from x 20, 20 px apart.
    for (const QPoint at : {QPoint(27, 72), QPoint(47, 76), QPoint(67, 76), QPoint(87, 72)})
        EXPECT_TRUE(Near(image.pixelColor(at), kOrange)) << at.x();
    for (const QPoint at : {QPoint(18, 72), QPoint(37, 72), QPoint(42, 66), QPoint(100, 72)})
        EXPECT_TRUE(Near(image.pixelColor(at), kNavy)) << at.x();
    // Two characters a line, within the field's width.
    EXPECT_EQ(InkLines(image, QRect(10, 110, 40, 120)), 3);
    EXPECT_TRUE(Ink(image, QRect(50, 110, 110, 120)).isEmpty());
}

TEST(SwfEditText, HtmlShowsItsTextWithoutTheTags) {
    const struct {
        const char* html;
        bool multiline;
        const char* plain;
    } rows[] = {
        {"<p>a &amp; b</p>", true, "a & b"},
        {"x&lt;y&gt;&quot;&apos;", false, "x<y>\"'"},
        {"<font color=\"#FF0000\"><b>bold</b></font>", false, "bold"},
        {"&#38;&#x41;&#X42;", false, "&AB"},
        {"&nbsp;", false, "\u00A0"},
        {"a<br>b<BR/>c", true, "a\nb\nc"},
        {"a<br>b", false, "ab"},
        {"<p>a</p><p>b</p>", true, "a\nb"},
        {"<p align=\"left\">a</p><p>b</p>", false, "ab"},
        {"1 < 2", false, "1 < 2"},
        {"&unknown; &#0; &#xD800; & ;", false, "&unknown; &#0; &#xD800; & ;"},
        {"", false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.html);
        EXPECT_EQ(platform::swf::HtmlToPlain(QString::fromUtf8(row.html), row.multiline),
                  QString::fromUtf8(row.plain));
    }
}

TEST(SwfEditText, HtmlAndPasswordFieldsDrawAsTheTextTheyShow) {
    const auto device = [](const QByteArray& text) {
        EditText f;
        f.bounds = QRect(0, 0, 160 * T, 60 * T);
        f.fontId = 77;  // no such font: the device face
        f.height = 16 * T;
        f.color = kYellow;
        f.multiline = true;
        f.text = text;
        return f;
    };
    EditText html = device("<p>a &amp; b</p><p>c</p>");
    html.html = true;
    EditText password = device("secret");
    password.password = true;
    const QImage plainHtml = Drawn(FieldMovie(device("a & b\nc")));
    const QImage stars = Drawn(FieldMovie(device("******")));
    EXPECT_EQ(Drawn(FieldMovie(html)), plainHtml);
    EXPECT_EQ(Drawn(FieldMovie(password)), stars);
    EXPECT_NE(plainHtml, Drawn(FieldMovie(device("a &amp; b\nc"))));  // the check can fail
}

TEST(SwfEditText, AlignmentMarginsIndentAndLeadingPlaceTheGlyphs) {
    const struct {
        const char* name;
        QByteArray text;
        std::uint8_t align;
        int left, right, indent, leading;  // px
        bool wrap;
        int width;  // of the field, px
        // The left edges of squares expected at (x, y), and places left navy.
        std::vector<QPoint> squares, empty;
    } rows[] = {
        // Baseline 2 + 17.6 px down; squares of 15.6 px, 20 px apart.
        {"left", "AA", 0, 0, 0, 0, 0, false, 160, {{2, 12}, {22, 12}}, {{42, 12}}},
        {"right", "AA", 1, 0, 0, 0, 0, false, 160, {{118, 12}, {138, 12}}, {{110, 12}}},
        {"centre", "AA", 2, 0, 0, 0, 0, false, 160, {{60, 12}, {80, 12}}, {{55, 12}, {100, 12}}},
        {"margins", "AA", 1, 10, 30, 0, 0, false, 160, {{88, 12}}, {{128, 12}}},
        // The indent only on a paragraph's first line.
        {"left margin and indent", "AA AA", 0, 10, 0, 5, 0, true, 60, {{17, 12}, {12, 34}}, {{12, 12}}},
        // The second line 17.6 + 3.9 + 10 px further down.
        {"leading", "A\nA", 0, 0, 0, 0, 10, false, 160, {{2, 12}, {2, 44}}, {{2, 30}}},
        // "AA AA" fills 90 of 96 px: the gap takes the rest; the last line stays.
        {"justify", "AA AA AA", 3, 0, 0, 0, 0, true, 100, {{58, 12}, {2, 34}}, {{52, 12}, {58, 34}}},
        {"wrap", "AA AA AA", 0, 0, 0, 0, 0, true, 100, {{52, 12}, {2, 34}}, {{58, 34}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EditText f = GlyphField(row.text, 80);
        f.bounds.setWidth(row.width * T);
        f.align = row.align;
        f.leftMargin = row.left * T;
        f.rightMargin = row.right * T;
        f.indent = row.indent * T;
        f.leading = row.leading * T;
        f.wordWrap = row.wrap;
        f.multiline = true;
        const QImage image = Drawn(FieldMovie(f));
        for (const QPoint& at : row.squares) {
            EXPECT_TRUE(Near(image.pixelColor(at.x() + 2, at.y() + 2), kWhite)) << at.x() << "," << at.y();
            EXPECT_TRUE(Near(image.pixelColor(at.x() - 2, at.y() + 2), kNavy)) << at.x() << "," << at.y();
        }
        for (const QPoint& at : row.empty)
            EXPECT_TRUE(Near(image.pixelColor(at.x() + 2, at.y() + 2), kNavy)) << at.x() << "," << at.y();
    }
}

TEST(SwfEditText, AutoSizeBorderBackgroundAndClipping) {
    const struct {
        const char* name;
        QByteArray text;
        bool autoSize, wrap;
        std::vector<QPoint> ground, outside;  // white ground, navy beyond the field
        std::vector<QPoint> glyphs, clipped;  // text shown, text cut off
    } rows[] = {
        // The box grows to the 80 px of text and 4 px, and to its height.
        {"auto-size", "AAAA", true, false, {{19, 5}, {80, 5}, {80, 22}}, {{88, 5}, {10, 30}}, {{66, 12}}, {}},
        // With word wrap it keeps its width and grows down, a line a word.
        {"auto-size wrapped", "A A A", true, true, {{30, 40}}, {{45, 5}, {30, 72}}, {{4, 36}, {4, 58}}, {}},
        // A fixed field cuts what does not fit, and keeps its ground.
        {"fixed", "AAAA", false, false, {{19, 5}, {20, 10}}, {{45, 5}, {10, 25}}, {{24, 12}}, {{46, 12}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EditText f = GlyphField(row.text, 20);
        f.bounds.setWidth(40 * T);
        f.color = kOrange;
        f.border = true;
        f.autoSize = row.autoSize;
        f.wordWrap = row.wrap;
        f.multiline = row.wrap;
        const QImage image = Drawn(FieldMovie(f));
        for (const QPoint& at : row.ground)
            EXPECT_TRUE(Near(image.pixelColor(at), kWhite)) << at.x() << "," << at.y();
        for (const QPoint& at : row.outside)
            EXPECT_TRUE(Near(image.pixelColor(at), kNavy)) << at.x() << "," << at.y();
        for (const QPoint& at : row.glyphs)
            EXPECT_TRUE(Near(image.pixelColor(at), kOrange)) << at.x() << "," << at.y();
        for (const QPoint& at : row.clipped)
            EXPECT_FALSE(Near(image.pixelColor(at), kOrange)) << at.x() << "," << at.y();
    }
}

TEST(SwfEditText, GlyphOutlinesOnlyWhenTheFieldAsksForThem) {
    EditText outlines = GlyphField("AB");
    EditText device = outlines;
    device.useOutlines = false;
    EditText face = device;
    face.fontId = 77;  // no such font: the device face
    const QImage withOutlines = Drawn(FieldMovie(outlines));
    const QImage withDevice = Drawn(FieldMovie(device));
    EXPECT_TRUE(Near(withOutlines.pixelColor(10, 12), kWhite));
    EXPECT_NE(withOutlines, withDevice);
    EXPECT_EQ(withDevice, Drawn(FieldMovie(face)));
    EXPECT_FALSE(Ink(withDevice, QRect(0, 0, 160, 40)).isEmpty());
}

// A DefineFont of square glyphs (or none), described by a DefineFontInfo,
// used by a static text and by a field.
QByteArray DescribedFontMovie(bool glyphs, std::optional<std::uint16_t> infoCode, bool wide,
                              bool useOutlines) {
    MovieWriter m(QSize(160, 120), 12, 5);
    m.Tag(10, glyphs ? DefineFont(1, {SquareGlyph(), SquareGlyph()}) : QByteArray("\x01\x00", 2));
    if (infoCode) m.Tag(*infoCode, DefineFontInfo(1, {u'A', u'B'}, wide, *infoCode == 62));
    TextRecord r;
    r.fontId = 1;
    r.color = kWhite;
    r.x = 10 * T;
    r.y = 40 * T;
    r.height = 20 * T;
    r.glyphs = {{0, 20 * T}, {1, 20 * T}};
    m.Tag(11, DefineText(2, QTransform(), {r}, false));
    EditText f;
    f.bounds = QRect(0, 60 * T, 160 * T, 40 * T);
    f.fontId = 1;
    f.height = 20 * T;
    f.color = kWhite;
    f.useOutlines = useOutlines;
    f.text = "AB";
    m.Tag(37, DefineEditText(3, f));
    m.PlaceObject2(Tags::Place(1).Id(2));
    m.PlaceObject2(Tags::Place(2).Id(3));
    m.ShowFrame();
    return m.Finish();
}

TEST(SwfEditText, FontInfoGivesDefineFontItsCharacters) {
    const QColor black(0, 0, 0);
    const QRect text(0, 0, 160, 50), field(0, 60, 160, 40);
    const struct {
        const char* name;
        bool glyphs;
        std::optional<std::uint16_t> info;
        bool wide, useOutlines;
        bool textInk, fieldInk, fieldSquares;
    } rows[] = {
        {"device font, DefineFontInfo", false, 13, false, false, true, true, false},
        {"device font, wide codes", false, 13, true, false, true, true, false},
        {"device font, DefineFontInfo2", false, 62, true, false, true, true, false},
        {"device font without its codes", false, {}, false, false, false, true, false},
        {"outlines, used by the field", true, 13, false, true, true, true, true},
        {"outlines, not used by the field", true, 13, false, false, true, true, false},
        {"outlines without codes: the field has none", true, {}, false, true, true, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage image = Drawn(DescribedFontMovie(row.glyphs, row.info, row.wide, row.useOutlines));
        EXPECT_EQ(!Ink(image, text, black).isEmpty(), row.textInk);
        EXPECT_EQ(!Ink(image, field, black).isEmpty(), row.fieldInk);
        // The field's first square, (2,62.4)-(17.6,78): its corners and middle.
        bool square = true;
        for (const QPoint at : {QPoint(4, 64), QPoint(15, 64), QPoint(4, 76), QPoint(15, 76), QPoint(9, 70)})
            square = square && Near(image.pixelColor(at), kWhite);
        EXPECT_EQ(square, row.fieldSquares);
    }
}

TEST(SwfEditText, AFieldShowsTheTextItIsGiven) {
    RunningSwf swf(FieldMovie(GlyphField("A")));
    ASSERT_TRUE(swf.ok());
    const auto& list = swf.stage->Root().displayList;
    ASSERT_TRUE(list.at(2).field);
    EXPECT_EQ(list.at(2).field->Text(), "A");
    list.at(2).field->SetText("BBA");
    EXPECT_EQ(swf.Draw(), Drawn(FieldMovie(GlyphField("BBA"))));
    EXPECT_NE(swf.Draw(), Drawn(FieldMovie(GlyphField("A"))));
}

}  // namespace
}  // namespace tolvanix::test
