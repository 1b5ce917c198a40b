/*
 * Builds the SWF test movies and single-tag seeds for the drawing tests. Small helpers lay out two
 * glyphs, an eight-edged square and an eight-curve circle, and SquareToCircle pairs the square and
 * circle into a morph tag body. Each *Movie function drives one MovieWriter in a fixed order:
 * define shapes, fonts and fields, place them by number with Place, call ShowFrame once per frame,
 * then Finish to get the bytes. DrawFixtureMovies names each finished movie for a file.
 * DrawTagSeeds returns lone tag bodies, each prefixed by a kind byte, and the filter seeds also
 * carry a blend mode in that byte.
 */
#include "support/swf_draw_fixtures.h"

#include <cmath>

#include "support/swf_draw_writer.h"

namespace tolvanix::test::swf {

namespace {

// Pixel-sized numbers given to SquareToCircle, EditText bounds and placement matrices are
// multiplied by T, while Square takes its numbers without it.
constexpr int T = kTwips;
// The stage size shared by the morph, filter and blend movies.
const QSize kSmall(160, 120);

// A square glyph (A) and a triangle (B), 1024 units to the em.
std::vector<FontGlyph> LaidGlyphs() {
    return {{u'A', SquareGlyph(), 1024}, {u'B', TriangleGlyph(), 1024}};
}

// The square of eight straight edges, two a side, clockwise from (x, y).
void EightSidedSquare(ShapeBuilder& s, int x, int y, int size) {
    // Splitting each side at its middle gives eight edges, as many as the circle's eight curves
    // the square morphs into. h is an integer half, so for an odd size of 5 the midpoints fall at
    // 2 from the corner.
    const int h = size / 2;
    s.MoveTo(x, y);
    s.LineTo(x + h, y);
    s.LineTo(x + size, y);
    s.LineTo(x + size, y + h);
    s.LineTo(x + size, y + size);
    s.LineTo(x + h, y + size);
    s.LineTo(x, y + size);
    s.LineTo(x, y + h);
    s.LineTo(x, y);
}

// A circle of eight curves from its top left, clockwise, fill 1 inside.
void CircleFromTopLeft(ShapeBuilder& s, int cx, int cy, int r) {
    // Each point is rounded to whole units on its own. With y growing downward, growing angles run
    // clockwise on screen. For r 30 the start at 225 degrees is (cx - 21.21, cy - 21.21), rounded
    // to (cx - 21, cy - 21).
    const auto at = [&](double a, double radius) {
        return std::pair{static_cast<int>(std::lround(cx + radius * std::cos(a))),
                         static_cast<int>(std::lround(cy + radius * std::sin(a)))};
    };
    const double first = 5 * M_PI / 4;
    const auto [x0, y0] = at(first, r);
    s.MoveTo(x0, y0);
    for (int i = 0; i < 8; ++i) {
        // Curve i runs from angle a0 to a0 + 45 degrees. Its control point lies on the bisector at
        // r / cos 22.5 degrees, where the end tangents meet: about 32.47 for r 30. The eighth
        // curve ends at first + 2π, back on the start point.
        const double a0 = first + i * M_PI / 4;
        // The control point of an arc of 45 degrees.
        const auto [cxi, cyi] = at(a0 + M_PI / 8, r / std::cos(M_PI / 8));
        const auto [xi, yi] = at(a0 + M_PI / 4, r);
        s.CurveTo(cxi, cyi, xi, yi);
    }
}

// A tween from a square at (x, y) of `size` twips to a circle centred at
// (cx, cy) of radius r: eight straight edges against eight curves.
QByteArray SquareToCircle(std::uint16_t id, int x, int y, int size, QColor from, int cx, int cy, int r,
                          QColor to, const MorphLine& line, bool second) {
    // Only the start shape gets styles; the end shape holds edges only. Both fill colours and the
    // line's change come from the pair list and the MorphLine handed to DefineMorphShape.
    ShapeBuilder start(3), end(3);
    const int fill = start.AddFill(Fill::SolidColor(from));
    const int stroke = start.AddLine(Line{line.startWidth, line.startColor});
    start.Styles(0, fill, stroke);
    EightSidedSquare(start, x, y, size);
    // Both run clockwise from their top left.
    CircleFromTopLeft(end, cx, cy, r);
    // second is passed through as given: EffectsMovie writes the body as tag 46 with false and as
    // tag 84 with true, and DrawTagSeeds marks the two with kinds 0 and 1.
    return DefineMorphShape(id, {{Fill::SolidColor(from), Fill::SolidColor(to)}}, {line}, start, end, second);
}

}  // namespace

QByteArray MorphMovie() {
    MovieWriter m(kSmall, 12);
    m.Tag(46, SquareToCircle(1, 20 * T, 40 * T, 40 * T, kRed, 120 * T, 60 * T, 30 * T, kBlue,
                             MorphLine{2 * T, 6 * T, kWhite, kYellow}, false));
    // Eleven frames, f from 0 to 10. The ratio steps by a tenth of 65535 in integer arithmetic, so
    // f 5 gives 32767 and f 10 gives exactly 65535. Only frame 0 names character 1; later frames
    // Move the same place and change only its ratio.
    for (int f = 0; f <= 10; ++f) {
        Tags::Place p(1);
        p.Ratio(static_cast<std::uint16_t>(65535 * f / 10));
        if (f == 0)
            p.Id(1);
        else
            p.Move();
        m.PlaceObject2(p);
        m.ShowFrame();
    }
    return m.Finish();
}

QByteArray TextFieldMovie() {
    MovieWriter m(QSize(320, 240), 12);
    // A full-stage navy backdrop at place 1, beneath the fields placed at 2 to 6.
    m.DefineShape(10, Square(0, 0, 320, 240, kNavy));
    m.PlaceObject2(Tags::Place(1).Id(10));
    m.Tag(48, DefineFontWithLayout(1, LaidGlyphs(), 900, 200));
    m.Tag(48, DefineFont2(7, {}));  // a device font: no glyphs
    EditText title;
    title.bounds = QRect(10 * T, 10 * T, 300 * T, 40 * T);
    title.height = 20 * T;
    title.fontId = 7;
    title.color = QColor(0, 0, 0);
    title.border = true;
    title.align = 2;
    title.text = QStringLiteral("青柚播放器").toUtf8();
    m.Tag(37, DefineEditText(2, title));
    EditText glyphs;
    glyphs.bounds = QRect(10 * T, 60 * T, 300 * T, 40 * T);
    glyphs.fontId = 1;
    glyphs.height = 20 * T;
    glyphs.color = kOrange;
    glyphs.useOutlines = true;
    glyphs.align = 0;
    glyphs.leftMargin = 8 * T;
    glyphs.text = "ABBA";
    m.Tag(37, DefineEditText(3, glyphs));
    EditText wrapped;
    // Forty pixels wide for six wide characters, so with wordWrap and multiline on, the text has
    // to break across lines.
    wrapped.bounds = QRect(10 * T, 110 * T, 40 * T, 120 * T);
    wrapped.fontId = 7;
    wrapped.height = 16 * T;
    wrapped.color = kWhite;
    wrapped.wordWrap = wrapped.multiline = true;
    wrapped.text = QStringLiteral("田中田中田中").toUtf8();
    m.Tag(37, DefineEditText(4, wrapped));
    EditText html;
    html.bounds = QRect(170 * T, 110 * T, 140 * T, 40 * T);
    html.fontId = 7;
    html.height = 16 * T;
    html.color = kYellow;
    html.html = html.multiline = true;
    html.text = "<p>a &amp; b</p>";
    m.Tag(37, DefineEditText(5, html));
    EditText password;
    password.bounds = QRect(170 * T, 160 * T, 140 * T, 40 * T);
    password.fontId = 7;
    password.height = 16 * T;
    password.color = kGreen;
    password.password = true;
    password.text = "secret";
    m.Tag(37, DefineEditText(6, password));
    // Each field goes to the place number equal to its character id, all in the single frame.
    for (std::uint16_t id = 2; id <= 6; ++id) m.PlaceObject2(Tags::Place(id).Id(id));
    m.ShowFrame();
    return m.Finish();
}

QByteArray FilterMovie(const QByteArray& filterList) {
    MovieWriter m(kSmall, 12);
    m.DefineShape(1, Square(0, 0, 160, 120, kNavy));
    m.DefineShape(2, Square(0, 0, 40, 40, kWhite));
    m.PlaceObject2(Tags::Place(1).Id(1));
    // The 40 by 40 white square is moved to (60, 40), which centres it on the 160 by 120 stage:
    // (160 - 40) / 2 = 60 and (120 - 40) / 2 = 40. PlaceObject3 is used wherever a filter list or
    // blend mode is set.
    m.PlaceObject3(
        Tags::Place(2).Id(2).Matrix(QTransform::fromTranslate(60 * T, 40 * T)).Filters(filterList));
    m.ShowFrame();
    return m.Finish();
}

QByteArray BlendMovie(std::uint8_t mode, int alpha, bool layered) {
    MovieWriter m(kSmall, 12);
    // Red left half and grey right half. The third square spans x 40 to 120, so the blended square
    // covers both halves, and its colour carries the given alpha.
    m.DefineShape(1, Square(0, 0, 80, 120, kRed));
    m.DefineShape(2, Square(80, 0, 80, 120, QColor(128, 128, 128)));
    m.DefineShape(3, Square(40, 30, 80, 60, QColor(0, 128, 255, alpha)));
    // The same three placements are built as a sprite's frame, but they are used only in the
    // layered case.
    Tags scene;
    scene.PlaceObject2(Tags::Place(1).Id(1));
    scene.PlaceObject2(Tags::Place(2).Id(2));
    scene.PlaceObject3(Tags::Place(3).Id(3).Blend(mode));
    scene.ShowFrame();
    // In the layered case the scene runs inside sprite 5 over a full-stage green backdrop, and the
    // sprite itself gets the layer blend. DrawFixtureMovies chooses this case for the alpha and
    // erase modes.
    if (layered) {
        m.DefineShape(4, Square(0, 0, 160, 120, kGreen));
        m.DefineSprite(5, scene);
        m.PlaceObject2(Tags::Place(1).Id(4));
        m.PlaceObject3(Tags::Place(2).Id(5).Blend(kBlendLayer));
    } else {
        m.PlaceObject2(Tags::Place(1).Id(1));
        m.PlaceObject2(Tags::Place(2).Id(2));
        m.PlaceObject3(Tags::Place(3).Id(3).Blend(mode));
    }
    m.ShowFrame();
    return m.Finish();
}

QByteArray EffectsMovie() {
    MovieWriter m(QSize(640, 480), 24);
    m.DefineShape(1, Square(0, 0, 640, 480, kNavy));
    m.Tag(46, SquareToCircle(2, 20 * T, 20 * T, 120 * T, kRed, 240 * T, 80 * T, 60 * T, kBlue,
                             MorphLine{2 * T, 8 * T, kWhite, kYellow}, false));
    // The second morph goes through tag 84 with second set. Its outline narrows from 4 to 1 units
    // of T, while the first morph's outline widens from 2 to 8.
    m.Tag(84, SquareToCircle(3, 340 * T, 20 * T, 100 * T, kGreen, 560 * T, 90 * T, 50 * T, kOrange,
                             MorphLine{4 * T, 1 * T, kYellow, kWhite}, true));
    {
        // A gradient that turns and changes its colours.
        ShapeBuilder start(3), end(3);
        // The gradient keeps its stop positions but turns 30 degrees and changes from red-yellow
        // to blue-green. Meanwhile the square grows from 100 to 160 and moves 40 to the right,
        // with an empty line list.
        const Fill a = Fill::LinearAcross(20 * T, 200 * T, 200 * T, 100 * T, {{0, kRed}, {255, kYellow}});
        Fill b = Fill::LinearAcross(20 * T, 200 * T, 200 * T, 100 * T, {{0, kBlue}, {255, kGreen}});
        b.matrix = b.matrix * QTransform().rotate(30);
        start.Styles(0, start.AddFill(a), -1);
        EightSidedSquare(start, 20 * T, 200 * T, 100 * T);
        EightSidedSquare(end, 60 * T, 200 * T, 160 * T);
        m.Tag(46, DefineMorphShape(4, {{a, b}}, {}, start, end));
    }
    // Centred on the origin, so the sprite's 30-degree rotation turns it about its own centre.
    m.DefineShape(5, Square(-30, -30, 60, 60, kWhite));
    ShapeBuilder disc(3);
    Circle(disc, 0, 0, 40 * T, disc.AddFill(Fill::SolidColor(kOrange)));
    m.DefineShape(6, disc);
    // Two frames: first the square as placed, then the same place turned 30 degrees.
    Tags turning;
    turning.PlaceObject2(Tags::Place(1).Id(5));
    turning.ShowFrame();
    turning.PlaceObject2(Tags::Place(1).Matrix(QTransform().rotate(30)).Move());
    turning.ShowFrame();
    m.DefineSprite(7, turning);
    m.Tag(48, DefineFontWithLayout(8, LaidGlyphs(), 900, 200));
    m.Tag(48, DefineFont2(12, {}));  // a device font
    EditText title;
    title.bounds = QRect(260 * T, 200 * T, 360 * T, 40 * T);
    title.fontId = 12;
    title.height = 24 * T;
    title.color = kWhite;
    title.align = 2;
    title.text = QStringLiteral("青柚播放器 Flash").toUtf8();
    m.Tag(37, DefineEditText(9, title));
    EditText body;
    body.bounds = QRect(260 * T, 250 * T, 360 * T, 100 * T);
    body.fontId = 12;
    body.height = 14 * T;
    body.color = kNavy;
    body.align = 2;
    body.wordWrap = body.multiline = true;
    body.border = true;
    body.text = QStringLiteral(
                    "动画短片里的文字框：自动换行，居中，边框和底色。Text fields wrap their words at the "
                    "width of the field and keep within its bounds.")
                    .toUtf8();
    m.Tag(37, DefineEditText(10, body));
    EditText glyphs;
    glyphs.bounds = QRect(260 * T, 360 * T, 360 * T, 40 * T);
    glyphs.fontId = 8;
    glyphs.height = 30 * T;
    glyphs.color = kGreen;
    glyphs.useOutlines = true;
    glyphs.text = "ABBAABBAAB";
    m.Tag(37, DefineEditText(11, glyphs));

    const QByteArray shadow = filters::List({filters::DropShadow(QColor(0, 0, 0, 200), 8, 45, 6, 1)});
    const QByteArray glow = filters::List({filters::Glow(kYellow, 10, 2)});
    const QByteArray bevel = filters::List({filters::Bevel(QColor(0, 0, 0), kWhite, 6, 45, 4, 1)});
    const QByteArray blur = filters::List({filters::Blur(8, 8, 2)});
    // The ratio 65535 * f / 23 reaches 65535 exactly on the last of the 24 frames. The spinning
    // sprite moves 4 units of T right per frame, from x 80 to x 172.
    for (int f = 0; f < 24; ++f) {
        const auto ratio = static_cast<std::uint16_t>(65535 * f / 23);
        const QTransform spin = QTransform::fromTranslate((80 + 4 * f) * T, 400 * T);
        // Frame 0 places all eleven objects. Later frames Move only the three morphs at places 2
        // to 4 and the sprite at place 5, leaving the rest as first placed.
        if (f == 0) {
            m.PlaceObject2(Tags::Place(1).Id(1));
            m.PlaceObject3(Tags::Place(2).Id(2).Ratio(ratio).Filters(shadow));
            m.PlaceObject2(Tags::Place(3).Id(3).Ratio(ratio));
            m.PlaceObject2(Tags::Place(4).Id(4).Ratio(ratio));
            m.PlaceObject3(Tags::Place(5).Id(7).Matrix(spin).Filters(blur));
            m.PlaceObject3(
                Tags::Place(6).Id(6).Matrix(QTransform::fromTranslate(200 * T, 400 * T)).Filters(bevel));
            m.PlaceObject3(Tags::Place(7).Id(9).Filters(glow));
            m.PlaceObject2(Tags::Place(8).Id(10));
            m.PlaceObject2(Tags::Place(9).Id(11));
            // Shape 6 and shape 5 are placed a second time under screen and multiply blends, with
            // no filters.
            m.PlaceObject3(Tags::Place(10)
                               .Id(6)
                               .Matrix(QTransform::fromTranslate(560 * T, 200 * T))
                               .Blend(kBlendScreen));
            m.PlaceObject3(Tags::Place(11)
                               .Id(5)
                               .Matrix(QTransform::fromTranslate(480 * T, 100 * T))
                               .Blend(kBlendMultiply));
        } else {
            m.PlaceObject2(Tags::Place(2).Ratio(ratio).Move());
            m.PlaceObject2(Tags::Place(3).Ratio(ratio).Move());
            m.PlaceObject2(Tags::Place(4).Ratio(ratio).Move());
            m.PlaceObject2(Tags::Place(5).Matrix(spin).Move());
        }
        m.ShowFrame();
    }
    return m.Finish();
}

std::vector<std::pair<QString, QByteArray>> DrawFixtureMovies() {
    // Each pair is a file name and the finished movie bytes. The filter files differ only in the
    // list handed to FilterMovie.
    std::vector<std::pair<QString, QByteArray>> movies{
        {"morph.swf", MorphMovie()},
        {"text-fields.swf", TextFieldMovie()},
        {"effects.swf", EffectsMovie()},
        {"filter-shadow.swf",
         FilterMovie(filters::List({filters::DropShadow(QColor(0, 0, 0), 4, 45, 4, 1)}))},
        {"filter-blur.swf", FilterMovie(filters::List({filters::Blur(6, 6, 3)}))},
        {"filter-glow.swf", FilterMovie(filters::List({filters::Glow(kYellow, 8, 2, true)}))},
        {"filter-bevel.swf", FilterMovie(filters::List({filters::Bevel(kNavy, kYellow, 4, 45, 3, 1, 2)}))},
        {"filter-gradient-glow.swf", FilterMovie(filters::List({filters::GradientGlow(
                                         {{0, QColor(0, 0, 0, 0)}, {255, kRed}}, 8, 0, 0, 3)}))},
        {"filter-gradient-bevel.swf",
         FilterMovie(filters::List({filters::GradientBevel(
             {{0, kBlue}, {128, QColor(0, 0, 0, 0)}, {255, kYellow}}, 4, 45, 3, 1)}))},
        {"filter-convolution.swf",
         FilterMovie(filters::List({filters::Convolution(3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 18, 0,
                                                         QColor(0, 0, 0, 0), true, true)}))},
        {"filter-color-matrix.swf", FilterMovie(filters::List({filters::ColorMatrix(
                                        {0, 0, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0})}))},
    };
    // One blend file per mode number from kBlendNormal through kBlendHardLight, named by that
    // number, with the blended square at alpha 192.
    for (std::uint8_t mode = kBlendNormal; mode <= kBlendHardLight; ++mode)
        movies.emplace_back(QString("blend-%1.swf").arg(mode),
                            BlendMovie(mode, 192, mode == kBlendAlpha || mode == kBlendErase));
    return movies;
}

std::vector<std::pair<QString, QByteArray>> DrawTagSeeds() {
    // Both morph seeds put these two bytes between the kind byte and the tag body.
    const QByteArray half("\x80\x00", 2);
    std::vector<std::pair<QString, QByteArray>> seeds{
        {"morph", QByteArray(1, 0) + half +
                      SquareToCircle(1, 20 * T, 40 * T, 40 * T, kRed, 120 * T, 60 * T, 30 * T, kBlue,
                                     MorphLine{2 * T, 6 * T, kWhite, kYellow}, false)},
        {"morph2", QByteArray(1, 1) + half +
                       SquareToCircle(1, 20 * T, 40 * T, 40 * T, kRed, 120 * T, 60 * T, 30 * T, kBlue,
                                      MorphLine{2 * T, 6 * T, kWhite, kYellow}, true)},
    };
    // One EditText is reused for all three field seeds, and each seed keeps the earlier changes
    // that were not undone. So the password seed still has font 2 and autoSize, with html turned
    // back off.
    EditText field;
    field.bounds = QRect(10 * T, 10 * T, 140 * T, 100 * T);
    field.fontId = 1;
    field.height = 20 * T;
    field.color = kWhite;
    field.useOutlines = true;
    field.wordWrap = field.multiline = field.border = true;
    field.align = 3;
    field.indent = 2 * T;
    field.leading = 3 * T;
    field.text = "AA AAA A AAAA AA";
    seeds.emplace_back("field-outlines", QByteArray(1, 2) + DefineEditText(3, field));
    field.fontId = 2;
    field.useOutlines = false;
    field.html = true;
    field.autoSize = true;
    field.text = QStringLiteral("<p align=\"center\">青柚 &amp; <b>AB</b></p><p>&#x41;&lt;</p>").toUtf8();
    seeds.emplace_back("field-html", QByteArray(1, 2) + DefineEditText(3, field));
    field.html = false;
    field.password = true;
    seeds.emplace_back("field-password", QByteArray(1, 2) + DefineEditText(3, field));
    const std::vector<QByteArray> lists = {
        filters::List({filters::DropShadow(QColor(0, 0, 0), 4, 45, 4, 1)}),
        filters::List({filters::Blur(6, 6, 3), filters::Glow(kYellow, 8, 2, true)}),
        filters::List({filters::Bevel(kNavy, kYellow, 4, 45, 3, 1, 2)}),
        filters::List({filters::GradientGlow({{0, QColor(0, 0, 0, 0)}, {255, kRed}}, 8, 0, 0, 3)}),
        filters::List(
            {filters::GradientBevel({{0, kBlue}, {128, QColor(0, 0, 0, 0)}, {255, kYellow}}, 4, 45, 3, 1)}),
        filters::List({filters::Convolution(3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 18, 0, QColor(0, 0, 0, 0),
                                            false, false)}),
        filters::List({filters::ColorMatrix({0, 0, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0})}),
    };
    // The blend mode in the kind's upper bits: each of them with some list.
    for (int mode = kBlendNormal; mode <= kBlendHardLight; ++mode) {
        // The kind byte holds 3 in its low two bits and the mode above them, so mode 2 gives 3 | 8
        // = 11. The seven lists are cycled by mode % 7, so mode 8 gets the blur-and-glow list
        // again.
        seeds.emplace_back(QString("filters-%1").arg(mode),
                           QByteArray(1, static_cast<char>(3 | (mode << 2))) + lists[mode % lists.size()]);
    }
    return seeds;
}

}  // namespace tolvanix::test::swf
