/*
 * Builds the basic test movies in memory with MovieWriter, each one small enough that a test can
 * check a frame by its pixels. Square takes pixel arguments and scales them by T into twips.
 * Circle approximates a circle with eight quadratic curves, and SquareGlyph and TriangleGlyph
 * supply the glyph outlines the text movies draw. Each movie defines its characters before any
 * PlaceObject2 that uses them, and ends with Finish. FixtureMovies collects these movies and the
 * drawing fixtures under file names.
 */
#include "support/swf_fixtures.h"

#include <QPainter>

#include <cmath>

#include "support/swf_draw_fixtures.h"

namespace tolvanix::test::swf {

namespace {

constexpr int T = kTwips;
const QSize kSmall(160, 120);

// Plain single-colour images that JpegMovie encodes as its JPEG strips.
QImage Solid(QSize size, QColor c) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

}  // namespace

// A square glyph in font units (1024 to the em), sitting on the baseline.
ShapeBuilder SquareGlyph() {
    ShapeBuilder g(1);
    g.Styles(-1, 1, -1);
    // Font units grow downward, so y -800 lies 800 units above the baseline at y 0.
    g.MoveTo(0, -800);
    g.LineTo(800, -800);
    g.LineTo(800, 0);
    g.LineTo(0, 0);
    g.LineTo(0, -800);
    return g;
}

ShapeBuilder TriangleGlyph() {
    ShapeBuilder g(1);
    g.Styles(-1, 1, -1);
    g.MoveTo(0, 0);
    // Apex at the middle top, with the base on the baseline from 0 to 800.
    g.LineTo(400, -800);
    g.LineTo(800, 0);
    g.LineTo(0, 0);
    return g;
}

// Takes pixels and writes twips, so Square(40,20,80,80,c) covers (40,20)-(120,100) px.
ShapeBuilder Square(int x, int y, int w, int h, QColor c) {
    ShapeBuilder s(3);
    s.Rect(x * T, y * T, w * T, h * T, s.AddFill(Fill::SolidColor(c)));
    return s;
}

// Coordinates are in twips. The path starts at angle 0, and because y points down each 45° arc
// turns clockwise on screen. The last end point rounds back onto the start.
void Circle(ShapeBuilder& shape, int cx, int cy, int r, int fill) {
    shape.Styles(0, fill, -1);
    shape.MoveTo(cx + r, cy);
    for (int i = 0; i < 8; ++i) {
        const double a0 = i * M_PI / 4, a1 = (i + 1) * M_PI / 4, am = (a0 + a1) / 2;
        // The control point of an arc of 45 degrees.
        const double cr = r / std::cos(M_PI / 8);
        // The control point sits at the middle angle at r/cos(22.5°), where the tangents at both
        // ends of the arc meet. For r = 800 that is about 866.
        shape.CurveTo(static_cast<int>(std::lround(cx + cr * std::cos(am))),
                      static_cast<int>(std::lround(cy + cr * std::sin(am))),
                      static_cast<int>(std::lround(cx + r * std::cos(a1))),
                      static_cast<int>(std::lround(cy + r * std::sin(a1))));
    }
}

QByteArray VectorMovie(Compression compression) {
    MovieWriter m(QSize(320, 240), 24);
    m.DefineShape(1, Square(0, 0, 320, 240, kNavy));
    ShapeBuilder linear(3);
    linear.Rect(
        20 * T, 20 * T, 130 * T, 90 * T,
        linear.AddFill(Fill::LinearAcross(20 * T, 20 * T, 130 * T, 90 * T, {{0, kRed}, {255, kBlue}})));
    m.DefineShape(2, linear);
    ShapeBuilder radial(3);
    Circle(radial, 240 * T, 60 * T, 40 * T,
           radial.AddFill(Fill::RadialIn(200 * T, 20 * T, 80 * T, 80 * T, {{0, kWhite}, {255, kGreen}})));
    m.DefineShape(3, radial);
    ShapeBuilder focal(4);
    focal.Rect(170 * T, 130 * T, 130 * T, 90 * T,
               focal.AddFill(Fill::RadialIn(170 * T, 130 * T, 130 * T, 90 * T,
                                            {{0, kYellow}, {128, kRed}, {255, kNavy}}, 0.6, true)));
    m.DefineShape(4, focal);
    ShapeBuilder wave(3);
    // Six curves from x 10 to 310 px along y 230, with control points alternating between 215 and
    // 240.
    wave.Styles(-1, -1, wave.AddLine(Line{4 * T, kYellow}));
    wave.MoveTo(10 * T, 230 * T);
    for (int i = 0; i < 6; ++i)
        wave.CurveTo((35 + 50 * i) * T, (i % 2 ? 240 : 215) * T, (60 + 50 * i) * T, 230 * T);
    m.DefineShape(5, wave);
    m.Tag(10, DefineFont(6, {SquareGlyph(), TriangleGlyph()}));
    TextRecord text;
    text.fontId = 6;
    text.color = kOrange;
    text.x = 20 * T;
    text.y = 200 * T;
    text.height = 20 * T;
    // Alternates the square and triangle glyphs with a 24 px advance.
    for (int i = 0; i < 6; ++i) text.glyphs.push_back({i % 2, 24 * T});
    m.Tag(11, DefineText(7, QTransform(), {text}, false));
    Tags spin;
    m.DefineShape(8, Square(-10, -10, 20, 20, kWhite));
    // The sprite's first frame places square 8 unrotated, and its second turns it 45° about its
    // centre, since the square spans -10..10 px.
    spin.PlaceObject2(Tags::Place(1).Id(8).Matrix(QTransform()));
    spin.ShowFrame();
    spin.PlaceObject2(Tags::Place(1).Matrix(QTransform().rotate(45)).Move());
    spin.ShowFrame();
    m.DefineSprite(9, spin);

    // Depths 1 to 5 hold shapes 1 to 5, with the same numbers.
    for (std::uint16_t depth = 1; depth <= 5; ++depth) m.PlaceObject2(Tags::Place(depth).Id(depth));
    m.PlaceObject2(Tags::Place(6).Id(7));
    m.PlaceObject2(Tags::Place(7).Id(9).Matrix(QTransform::fromTranslate(160 * T, 170 * T)));
    m.ShowFrame();
    // Frame 2 moves only the linear-gradient rectangle 4 px to the right.
    m.PlaceObject2(Tags::Place(2).Matrix(QTransform::fromTranslate(4 * T, 0)).Move());
    m.ShowFrame();
    return m.Finish(compression);
}

QByteArray StopAt20Movie() {
    MovieWriter m(kSmall, 60);
    m.DefineShape(1, Square(0, 40, 20, 20, kRed));
    for (int f = 0; f < 40; ++f) {
        // The square moves 2 px a frame, so it stands at x 40 px in frame index 20, where the stop
        // action halts playback.
        const QTransform at = QTransform::fromTranslate(2 * f * T, 0);
        if (f == 0)
            m.PlaceObject2(Tags::Place(1).Id(1).Matrix(at));
        else
            m.PlaceObject2(Tags::Place(1).Matrix(at).Move());
        if (f == 20) m.DoAction(actions::Stop() + actions::End());
        m.ShowFrame();
    }
    return m.Finish();
}

QByteArray LabelMovie() {
    MovieWriter m(kSmall, 60);
    m.DefineShape(1, Square(0, 0, 160, 120, kRed));
    m.DefineShape(2, Square(0, 0, 160, 120, kBlue));
    for (int f = 0; f < 12; ++f) {
        if (f == 0) m.PlaceObject2(Tags::Place(1).Id(1));
        // At frame index 3, jumps to the label and plays on, so frames 4 to 8 are skipped.
        if (f == 3) m.DoAction(actions::GotoLabel("finale") + actions::Play() + actions::End());
        if (f == 9) {
            m.FrameLabel("finale");
            // Move with a new id swaps the red square at depth 1 for the blue one.
            m.PlaceObject2(Tags::Place(1).Id(2).Move());
        }
        m.ShowFrame();
    }
    return m.Finish();
}

QByteArray FadeMovie() {
    MovieWriter m(kSmall, 30);
    m.DefineShape(1, Square(40, 20, 80, 80, kWhite));
    for (int f = 0; f <= 10; ++f) {
        // The fourth term rises with integer division, 0, 25, 51, 76 … 256, over the eleven
        // frames, so the white square fades in.
        Tags::Place p = Tags::Place(1).Color({256, 256, 256, 256 * f / 10});
        if (f == 0)
            p.Id(1);
        else
            p.Move();
        m.PlaceObject2(p);
        m.ShowFrame();
    }
    return m.Finish();
}

QByteArray BitmapMovie() {
    MovieWriter m(kSmall, 12);
    QImage checker(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) checker.setPixelColor(x, y, (x + y) % 2 ? kBlue : kRed);
    }
    // A 4×4 checker of red and blue pixels, used by both shapes below.
    m.Tag(20, DefineBitsLossless(1, checker, false));
    ShapeBuilder clipped(3);
    clipped.Rect(0, 0, 40 * T, 40 * T, clipped.AddFill(Fill::Bitmap(1, 0, 0, 10 * T, false, false)));
    m.DefineShape(2, clipped);
    ShapeBuilder tiled(3);
    // The right-hand 80 px square at x 80 uses the same bitmap with its first flag set, unlike the
    // left-hand 40 px square.
    tiled.Rect(80 * T, 0, 80 * T, 80 * T, tiled.AddFill(Fill::Bitmap(1, 80 * T, 0, 10 * T, true, false)));
    m.DefineShape(3, tiled);
    m.PlaceObject2(Tags::Place(1).Id(2));
    m.PlaceObject2(Tags::Place(2).Id(3));
    m.ShowFrame();
    return m.Finish();
}

QByteArray SpriteMovie() {
    MovieWriter m(kSmall, 12);
    m.DefineShape(1, Square(0, 0, 160, 120, kRed));
    m.DefineShape(2, Square(0, 0, 160, 120, kGreen));
    m.DefineShape(3, Square(0, 0, 160, 120, kBlue));
    Tags sprite;
    // Three sprite frames replace the occupant of depth 1 in turn: red, then green, then blue.
    for (std::uint16_t id = 1; id <= 3; ++id) {
        if (id == 1)
            sprite.PlaceObject2(Tags::Place(1).Id(id));
        else
            sprite.PlaceObject2(Tags::Place(1).Id(id).Move());
        sprite.ShowFrame();
    }
    m.DefineSprite(4, sprite);
    m.PlaceObject2(Tags::Place(1).Id(4));
    m.ShowFrame();
    return m.Finish();
}

QByteArray TextMovie() {
    MovieWriter m(kSmall, 12);
    m.Tag(48, DefineFont2(1, {SquareGlyph(), TriangleGlyph()}));
    TextRecord r;
    r.fontId = 1;
    r.color = kOrange;
    r.x = 20 * T;
    r.y = 80 * T;
    r.height = 20 * T;
    // Three square glyphs, 20 px high, 40 px apart, from x 20 on the baseline at y 80.
    r.glyphs = {{0, 40 * T}, {0, 40 * T}, {0, 40 * T}};
    m.Tag(33, DefineText(2, QTransform(), {r}, true));
    m.PlaceObject2(Tags::Place(1).Id(2));
    m.ShowFrame();
    return m.Finish();
}

QByteArray ButtonMovie() {
    MovieWriter m(kSmall, 12);
    m.DefineShape(1, Square(40, 30, 80, 60, kRed));
    m.DefineShape(2, Square(40, 30, 80, 60, kGreen));
    // By the format's state bits, the up state shows red, and the over and hit states show green.
    m.Tag(34, DefineButton2(3, {{0x01, 1, 1}, {0x02 | 0x08, 2, 2}}));
    m.PlaceObject2(Tags::Place(1).Id(3));
    m.ShowFrame();
    return m.Finish();
}

QByteArray PlayButtonMovie() {
    MovieWriter m(kSmall, 12);
    m.DefineShape(1, Square(0, 0, 160, 120, kNavy));
    m.DefineShape(2, Square(60, 40, 40, 40, kGreen));
    m.DefineShape(3, Square(60, 40, 40, 40, kYellow));
    m.DefineShape(4, Square(60, 40, 40, 40, kOrange));
    m.DefineShape(5, Square(0, 0, 160, 120, kBlue));
    // Up, over and down show green, yellow and orange, the hit area is green at depth 2, and
    // releasing the button plays the movie.
    m.Tag(34, DefineButton2(6, {{0x01, 2, 1}, {0x02, 3, 1}, {0x04, 4, 1}, {0x08, 2, 2}},
                            {{button::kRelease, 0, actions::Play() + actions::End()}}));
    m.PlaceObject2(Tags::Place(1).Id(1));
    m.PlaceObject2(Tags::Place(2).Id(6));
    // Frame 1 stops, so frame 2, which removes the button and turns the background blue, is
    // reached only after a click.
    m.DoAction(actions::Stop() + actions::End());
    m.ShowFrame();
    m.RemoveObject2(2);
    m.PlaceObject2(Tags::Place(1).Id(5).Move());
    for (int f = 1; f < 10; ++f) m.ShowFrame();
    return m.Finish();
}

QByteArray MaskMovie() {
    MovieWriter m(kSmall, 12);
    m.DefineShape(1, Square(0, 0, 80, 120, kWhite));
    m.DefineShape(2, Square(0, 0, 160, 120, kGreen));
    // The white left half at depth 1 clips up to depth 2, so the green shape shows only over x 0
    // to 80 px.
    m.PlaceObject2(Tags::Place(1).Id(1).ClipDepth(2));
    m.PlaceObject2(Tags::Place(2).Id(2));
    m.ShowFrame();
    return m.Finish();
}

QByteArray JpegMovie() {
    MovieWriter m(kSmall, 12);
    const QSize part(53, 120);
    m.Tag(21, DefineBitsJpeg2(1, Jpeg(Solid(part, kRed)), true));
    m.Tag(35,
          DefineBitsJpeg3(2, Jpeg(Solid(part, kGreen)), QByteArray(part.width() * part.height(), char(128))));
    const auto [tables, image] = SplitJpeg(Jpeg(Solid(part, kBlue)));
    m.Tag(8, tables);
    // The blue strip's DefineBits body is the two-byte little-endian id 3 followed by the image,
    // with its tables in the separate tag 8.
    m.Tag(6, QByteArray("\x03\x00", 2) + image);
    for (std::uint16_t i = 0; i < 3; ++i) {
        // Strips at x 0, 53 and 106 px use bitmaps 1 to 3, shapes 10 to 12 and depths 1 to 3. At
        // 159 px wide in all, they leave the last column uncovered.
        const int x = 53 * i * T;
        ShapeBuilder s(3);
        s.Rect(x, 0, part.width() * T, part.height() * T, s.AddFill(Fill::Bitmap(i + 1, x, 0, T, false)));
        m.DefineShape(10 + i, s);
        m.PlaceObject2(Tags::Place(static_cast<std::uint16_t>(i + 1)).Id(static_cast<std::uint16_t>(10 + i)));
    }
    m.ShowFrame();
    return m.Finish();
}

std::vector<std::pair<QString, QByteArray>> FixtureMovies() {
    std::vector<std::pair<QString, QByteArray>> movies{{"vector.swf", VectorMovie()},
                                                       {"vector-zlib.swf", VectorMovie(Compression::Zlib)},
                                                       {"vector-lzma.swf", VectorMovie(Compression::Lzma)},
                                                       {"stop20.swf", StopAt20Movie()},
                                                       {"label.swf", LabelMovie()},
                                                       {"fade.swf", FadeMovie()},
                                                       {"bitmap.swf", BitmapMovie()},
                                                       {"sprite.swf", SpriteMovie()},
                                                       {"text.swf", TextMovie()},
                                                       {"button.swf", ButtonMovie()},
                                                       {"play-button.swf", PlayButtonMovie()},
                                                       {"mask.swf", MaskMovie()},
                                                       {"jpeg.swf", JpegMovie()}};
    // The drawing fixtures come after the basic movies in the list.
    for (auto& movie : DrawFixtureMovies()) movies.push_back(std::move(movie));
    return movies;
}

}  // namespace tolvanix::test::swf
