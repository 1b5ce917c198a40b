// Drawn frames, checked by their pixels: shapes, gradients, lines, bitmaps,
// text, sprites, buttons, masks, colour transforms and the stage's fit.
#include <gtest/gtest.h>

#include <QPainter>

#include "platform/flash/swf_tags.h"
#include "swf_test_util.h"

namespace tolvanix::test {
namespace {

using namespace swf;
// Coordinates below are written as pixels times T, so 160 * T is 160 px of the stage in the
// movie's own units; widths given without T, as in the hairline test, are in those units.
constexpr int T = kTwips;

// Where no shape covers a pixel, and in the bars around a stage drawn at another aspect, the drawn
// image is expected to be this black.
const QColor kBlack(0, 0, 0);

// Each row names a fixture movie, the frames to step past, the image size and the pixels to probe;
// the fade rows read one movie after 0, 5 and 10 frames and expect black, mid grey and white.
TEST(SwfDraw, FixtureMoviesShowTheirColours) {
    const struct {
        const char* name;
        QByteArray movie;
        int frames;  // advanced before drawing
        QSize size;
        std::vector<Probe> probes;
    } rows[] = {
        {"vector",
         VectorMovie(),
         0,
         {320, 240},
         {{{5, 5}, kNavy},
          {{22, 60}, kRed, 12},
          {{147, 60}, kBlue, 12},
          {{85, 60}, QColor(128, 0, 127), 12},
          {{240, 60}, kWhite, 12},
          {{240, 97}, kGreen, 40},
          {{240, 104}, kNavy},
          {{27, 193}, kOrange},
          {{160, 170}, kWhite},
          {{260, 175}, kYellow, 30}}},
        {"vector, second frame", VectorMovie(), 1, {320, 240}, {{{22, 60}, kNavy}, {{26, 60}, kRed, 12}}},
        {"bitmap clipped and tiled",
         BitmapMovie(),
         0,
         {160, 120},
         {{{5, 5}, kRed},
          {{15, 5}, kBlue},
          {{15, 15}, kRed},
          {{45, 5}, kBlack},
          {{5, 45}, kBlack},
          {{85, 5}, kRed},
          {{95, 5}, kBlue},
          {{125, 5}, kRed},
          {{125, 45}, kRed},
          {{135, 45}, kBlue},
          {{85, 85}, kBlack}}},
        {"text", TextMovie(), 0, {160, 120}, {{{27, 73}, kOrange}, {{45, 73}, kBlack}, {{67, 73}, kOrange}}},
        {"button up state", ButtonMovie(), 0, {160, 120}, {{{80, 60}, kRed}, {{20, 60}, kBlack}}},
        {"mask", MaskMovie(), 0, {160, 120}, {{{40, 60}, kGreen}, {{78, 60}, kGreen}, {{82, 60}, kBlack}}},
        {"jpeg bitmaps",
         JpegMovie(),
         0,
         {160, 120},
         {{{26, 60}, kRed, 12}, {{80, 60}, QColor(0, 128, 0), 16}, {{133, 60}, kBlue, 12}}},
        {"sprite", SpriteMovie(), 0, {160, 120}, {{{80, 60}, kRed}}},
        {"fade, first frame", FadeMovie(), 0, {160, 120}, {{{80, 60}, kBlack}}},
        {"fade, half way",
         FadeMovie(),
         5,
         {160, 120},
         {{{80, 60}, QColor(128, 128, 128), 3}, {{20, 60}, kBlack}}},
        {"fade, last frame", FadeMovie(), 10, {160, 120}, {{{80, 60}, kWhite}}},
    };
    // A fresh player per row, so the frames one row steps past never carry into the next, even
    // where two rows share a movie.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RunningSwf swf(row.movie);
        // ASSERT ends the whole test, not just this row, so a movie that fails to load hides the
        // rows after it.
        ASSERT_TRUE(swf.ok());
        // With zero the first frame is drawn as loaded.
        swf.Advance(row.frames);
        ExpectPixels(swf.Draw(row.size), row.probes);
    }
}

// One red square filling the 160x120 stage.
QByteArray FullStage(QColor c = kRed) {
    MovieWriter m(QSize(160, 120), 12);
    ShapeBuilder s;
    // Rect takes a corner, a width and a height, then the fill index that AddFill returned.
    s.Rect(0, 0, 160 * T, 120 * T, s.AddFill(Fill::SolidColor(c)));
    m.DefineShape(1, s);
    // Place's argument is the depth and Id the character, so character 1 goes to depth 1; the mask
    // test reads them the same way.
    m.PlaceObject2(Tags::Place(1).Id(1));
    m.ShowFrame();
    return m.Finish();
}

// The stage keeps its 4:3 shape: 320x120 scales it by 1 and centres it at x 80 to 240 between
// black bars, 160x240 centres it at y 60 to 180, 640x480 scales it by 4 to fill the image, and
// 16x12 shrinks it to a tenth.
TEST(SwfDraw, TheWholeStageShowsWithItsAspectKeptOnBlack) {
    const struct {
        QSize size;
        std::vector<Probe> probes;
    } rows[] = {
        {{160, 120}, {{{0, 0}, kRed}, {{159, 119}, kRed}}},
        {{320, 120}, {{{79, 60}, kBlack}, {{81, 60}, kRed}, {{238, 60}, kRed}, {{241, 60}, kBlack}}},
        {{160, 240}, {{{80, 59}, kBlack}, {{80, 61}, kRed}, {{80, 178}, kRed}, {{80, 181}, kBlack}}},
        {{640, 480}, {{{0, 0}, kRed}, {{639, 479}, kRed}}},
        {{16, 12}, {{{8, 6}, kRed}}},
    };
    // One player serves every size, so drawing at one size must not change how the next is drawn.
    RunningSwf swf(FullStage());
    ASSERT_TRUE(swf.ok());
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.size.width()) + "x" + std::to_string(row.size.height()));
        const QImage image = swf.Draw(row.size);
        // The image is the size asked for, bars included, not the stage's own size.
        ASSERT_EQ(image.size(), row.size);
        ExpectPixels(image, row.probes);
    }
}

TEST(SwfDraw, ContentOutsideTheStageIsNotShown) {
    MovieWriter m(QSize(160, 120), 12);
    ShapeBuilder s;
    // The rectangle runs from x -100 to 300, past both sides of the stage; drawn at 320x120 the
    // stage sits at x 80 to 240, so x 40 and 300 fall in the bars, where the red would show if it
    // were not cut at the stage's edge.
    s.Rect(-100 * T, 0, 400 * T, 120 * T, s.AddFill(Fill::SolidColor(kRed)));
    m.DefineShape(1, s);
    m.PlaceObject2(Tags::Place(1).Id(1));
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    ExpectPixels(swf.Draw(QSize(320, 120)), {{{40, 60}, kBlack}, {{160, 60}, kRed}, {{300, 60}, kBlack}});
}

// Shape versions 1 to 4 each draw the same red rectangle with a 10 px green outline, so the top
// edge at y 20 is green from 15 to 25 and the left edge at x 20 reaches x 17.
TEST(SwfDraw, EveryShapeVersionDrawsItsFillsAndLines) {
    for (int version = 1; version <= 4; ++version) {
        SCOPED_TRACE(version);
        MovieWriter m(QSize(160, 120), 12);
        ShapeBuilder s(version);
        const int fill = s.AddFill(Fill::SolidColor(kRed));
        const int line = s.AddLine(Line{10 * T, kGreen});
        s.Rect(20 * T, 20 * T, 120 * T, 80 * T, fill, line);
        m.DefineShape(1, s);
        m.PlaceObject2(Tags::Place(1).Id(1));
        m.ShowFrame();
        RunningSwf swf(m.Finish());
        ASSERT_TRUE(swf.ok());
        // The line is centred on the edge: 5 px either side of it.
        ExpectPixels(swf.Draw(), {{{80, 60}, kRed},
                                  {{80, 20}, kGreen},
                                  {{80, 23}, kGreen},
                                  {{80, 27}, kRed},
                                  {{80, 13}, kBlack},
                                  {{17, 60}, kGreen}});
    }
}

// A version 3 shape with two style tables: the first holds a red square whose hole is cut by a
// second path, the second a blue circle built from curves.
TEST(SwfDraw, ShapesWithNewStyleTablesCurvesAndHoles) {
    MovieWriter m(QSize(160, 120), 12);
    ShapeBuilder s(3);
    // A square with a square hole: the hole's edges have the fill on their left.
    const int red = s.AddFill(Fill::SolidColor(kRed));
    s.Rect(0, 0, 80 * T, 80 * T, red);
    s.Styles(red, 0, -1);
    s.MoveTo(20 * T, 20 * T);
    s.LineTo(60 * T, 20 * T);
    s.LineTo(60 * T, 60 * T);
    s.LineTo(20 * T, 60 * T);
    s.LineTo(20 * T, 20 * T);
    // New tables: the same index now means blue, in a curved shape.
    s.NewStyles();
    // Centred at (120, 40) with radius 30: (120, 68) is 28 px from the centre and inside, while
    // (145, 15) is about 35 px away.
    Circle(s, 120 * T, 40 * T, 30 * T, s.AddFill(Fill::SolidColor(kBlue)));
    m.DefineShape(1, s);
    m.PlaceObject2(Tags::Place(1).Id(1));
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    ExpectPixels(swf.Draw(), {{{10, 10}, kRed},
                              {{40, 40}, kBlack},
                              {{70, 70}, kRed},
                              {{120, 40}, kBlue},
                              {{120, 68}, kBlue},
                              {{145, 15}, kBlack},  // outside the circle, inside its box
                              {{120, 100}, kBlack}});
}

// Four bands of one version 4 shape: the top gradient spans only x 0 to 80, so x 120 must show its
// end colour; the middle one spans the full width with green at its middle stop; the bottom two
// are radial over 40 px boxes.
TEST(SwfDraw, GradientsFollowTheirStopsSpreadAndFocus) {
    MovieWriter m(QSize(160, 120), 12);
    ShapeBuilder s(4);
    // A linear gradient over the left half only, padded beyond it.
    s.Rect(0, 0, 160 * T, 40 * T,
           s.AddFill(Fill::LinearAcross(0, 0, 80 * T, 40 * T, {{0, kRed}, {255, kBlue}})));
    // Three stops.
    s.Rect(
        0, 40 * T, 160 * T, 40 * T,
        s.AddFill(Fill::LinearAcross(0, 40 * T, 160 * T, 40 * T, {{0, kRed}, {128, kGreen}, {255, kBlue}})));
    // A radial one and a focal one, side by side.
    s.Rect(0, 80 * T, 80 * T, 40 * T,
           s.AddFill(Fill::RadialIn(20 * T, 80 * T, 40 * T, 40 * T, {{0, kWhite}, {255, kBlack}})));
    // Same stops as its neighbour, in a box at x 100 to 140, so its centre sits at x 120, the
    // point the last check compares against.
    s.Rect(
        80 * T, 80 * T, 80 * T, 40 * T,
        s.AddFill(Fill::RadialIn(100 * T, 80 * T, 40 * T, 40 * T, {{0, kWhite}, {255, kBlack}}, 0.9, true)));
    m.DefineShape(1, s);
    m.PlaceObject2(Tags::Place(1).Id(1));
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    const QImage image = swf.Draw();
    // The first radial box covers x 20 to 60 and y 80 to 120: white at its centre (40, 100), near
    // black 19 px out at x 59.
    ExpectPixels(image, {{{1, 20}, kRed, 10},
                         {{78, 20}, kBlue, 10},
                         {{120, 20}, kBlue, 2},  // padded
                         {{80, 60}, kGreen, 10},
                         {{1, 60}, kRed, 10},
                         {{158, 60}, kBlue, 10},
                         {{40, 100}, kWhite, 12},
                         {{40 + 19, 100}, kBlack, 20}});
    // The focal point moves the brightest spot towards the edge.
    EXPECT_GT(image.pixelColor(136, 100).red(), image.pixelColor(120, 100).red());
}

// The widths are in movie units, not pixels, so all four lines are thin; each must still light row
// 60 and none may reach row 57.
TEST(SwfDraw, HairlinesAreOnePixelAndThinLinesNeverVanish) {
    for (const int width : {0, 2, 10, 30}) {
        SCOPED_TRACE(width);
        MovieWriter m(QSize(160, 120), 12);
        ShapeBuilder s(3);
        s.Styles(-1, -1, s.AddLine(Line{width, kWhite}));
        // Half a pixel down puts the line's centre inside row 60 rather than on the border between
        // rows 59 and 60, so a one-pixel line lights that row alone.
        s.MoveTo(10 * T, 60 * T + T / 2);
        s.LineTo(150 * T, 60 * T + T / 2);
        m.DefineShape(1, s);
        m.PlaceObject2(Tags::Place(1).Id(1));
        m.ShowFrame();
        RunningSwf swf(m.Finish());
        ASSERT_TRUE(swf.ok());
        const QImage image = swf.Draw();
        // Row 60 must be lit whatever the width, a width of 0 included.
        EXPECT_GT(image.pixelColor(80, 60).red(), 100);
        EXPECT_EQ(image.pixelColor(80, 57), kBlack);
    }
}

// A white 40x40 square at the origin, placed with the matrix and colour.
QByteArray Placed(const Tags::Place& place) {
    MovieWriter m(QSize(160, 120), 12);
    ShapeBuilder s;
    s.Rect(0, 0, 40 * T, 40 * T, s.AddFill(Fill::SolidColor(kWhite)));
    m.DefineShape(1, s);
    m.PlaceObject2(place);
    m.ShowFrame();
    return m.Finish();
}

// Each row places Placed's white 40 px square; the quarter turn maps (x, y) to (80 - y, x),
// putting the square at x 40 to 80 and y 0 to 40, and the shear maps (x, y) to (x + y, y), so row
// 38 is covered from x 38 to 78.
TEST(SwfDraw, MatricesAndColourTransformsOfPlacements) {
    const struct {
        const char* name;
        Tags::Place place;
        std::vector<Probe> probes;
    } rows[] = {
        {"moved",
         Tags::Place(1).Id(1).Matrix(QTransform::fromTranslate(100 * T, 60 * T)),
         {{{120, 80}, kWhite}, {{20, 20}, kBlack}}},
        {"scaled",
         Tags::Place(1).Id(1).Matrix(QTransform::fromScale(3, 2)),
         {{{110, 70}, kWhite}, {{125, 60}, kBlack}}},
        {"turned a quarter",
         Tags::Place(1).Id(1).Matrix(QTransform().translate(80 * T, 0).rotate(90)),
         {{{60, 20}, kWhite}, {{100, 20}, kBlack}}},
        {"sheared",
         Tags::Place(1).Id(1).Matrix(QTransform(1, 0, 1, 1, 0, 0)),
         {{{70, 38}, kWhite}, {{5, 38}, kBlack}}},
        {"multiplied", Tags::Place(1).Id(1).Color({256, 128, 0, 256}), {{{20, 20}, QColor(255, 128, 0)}}},
        {"added",
         Tags::Place(1).Id(1).Color({0, 0, 0, 256}, {40, 80, 120, 0}),
         {{{20, 20}, QColor(40, 80, 120)}}},
        {"half transparent",
         Tags::Place(1).Id(1).Color({256, 256, 256, 128}),
         {{{20, 20}, QColor(128, 128, 128), 2}}},
        {"transparent", Tags::Place(1).Id(1).Color({256, 256, 256, 0}), {{{20, 20}, kBlack}}},
    };
    // The colour rows give RGBA multipliers, where 256 keeps a channel, then additions: white
    // times 128/256 gives green 128, and alpha 128 over black gives grey 128.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RunningSwf swf(Placed(row.place));
        ASSERT_TRUE(swf.ok());
        ExpectPixels(swf.Draw(), row.probes);
    }
}

// The inner placement moves the square 10 px and keeps only red; the outer moves the sprite by 60,
// 40 and halves red, so the square lands at x 70 to 110, y 50 to 90, in red 128.
TEST(SwfDraw, SpritesPassTheirTransformsToWhatTheyHold) {
    MovieWriter m(QSize(160, 120), 12);
    ShapeBuilder s;
    s.Rect(0, 0, 40 * T, 40 * T, s.AddFill(Fill::SolidColor(kWhite)));
    m.DefineShape(1, s);
    Tags inner;
    inner.PlaceObject2(
        Tags::Place(1).Id(1).Matrix(QTransform::fromTranslate(10 * T, 10 * T)).Color({256, 0, 0, 256}));
    inner.ShowFrame();
    m.DefineSprite(2, inner);
    m.PlaceObject2(
        Tags::Place(1).Id(2).Matrix(QTransform::fromTranslate(60 * T, 40 * T)).Color({128, 256, 256, 256}));
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    ExpectPixels(swf.Draw(), {{{90, 70}, QColor(128, 0, 0), 2}, {{65, 45}, kBlack}, {{115, 95}, kBlack}});
}

// Tag 20 rows keep no alpha and tag 36 rows do, each with direct pixels and with a colour table;
// the half-transparent white pixel shows as grey 128 over black only where alpha is kept, and as
// plain white otherwise.
TEST(SwfDraw, LosslessBitmapsOfEveryLayout) {
    QImage source(2, 2, QImage::Format_ARGB32);
    source.setPixelColor(0, 0, kRed);
    source.setPixelColor(1, 0, kGreen);
    source.setPixelColor(0, 1, kBlue);
    source.setPixelColor(1, 1, QColor(255, 255, 255, 128));  // half transparent, with alpha
    const struct {
        const char* name;
        std::uint16_t code;
        QByteArray payload;
        bool alpha;
    } rows[] = {
        {"24-bit", 20, DefineBitsLossless(1, source, false), false},
        {"24-bit with alpha", 36, DefineBitsLossless(1, source, true), true},
        {"colour table", 20, DefineBitsLosslessIndexed(1, source, false), false},
        {"colour table with alpha", 36, DefineBitsLosslessIndexed(1, source, true), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MovieWriter m(QSize(160, 120), 12);
        // The bitmap tag is written raw with the row's code, as character 1, which the bitmap fill
        // below names.
        m.Tag(row.code, row.payload);
        ShapeBuilder s(3);
        s.Rect(0, 0, 40 * T, 40 * T, s.AddFill(Fill::Bitmap(1, 0, 0, 20 * T, false, false)));
        m.DefineShape(2, s);
        m.PlaceObject2(Tags::Place(1).Id(2));
        m.ShowFrame();
        RunningSwf swf(m.Finish());
        ASSERT_TRUE(swf.ok());
        // The probes expect each source pixel to cover one 20 px quarter of the 40 px square.
        ExpectPixels(swf.Draw(), {{{10, 10}, kRed},
                                  {{30, 10}, kGreen},
                                  {{10, 30}, kBlue},
                                  {{30, 30}, row.alpha ? QColor(128, 128, 128) : kWhite, 2}});
    }
}

// The shape is defined once against bitmap 0; each frame then defines bitmap 0 again, places the
// shape, shows the frame and removes it, so a frame's colour can come only from the bitmap defined
// last.
TEST(SwfDraw, ABitmapDefinedAgainReplacesTheOldOneInTheShapesThatFillWithIt) {
    // As ffmpeg writes its JPEG movies: one shape, the bitmap again each frame.
    MovieWriter m(QSize(160, 120), 12);
    QImage red(4, 4, QImage::Format_RGB32), blue(4, 4, QImage::Format_RGB32);
    red.fill(kRed);
    blue.fill(kBlue);
    ShapeBuilder s(3);
    s.Rect(0, 0, 160 * T, 120 * T, s.AddFill(Fill::Bitmap(0, 0, 0, 40 * T, false)));
    m.DefineShape(1, s);
    for (const QImage& image : {red, blue, red}) {
        m.Tag(21, DefineBitsJpeg2(0, Jpeg(image), true));
        m.PlaceObject2(Tags::Place(1).Id(1));
        m.ShowFrame();
        m.RemoveObject(1, 1);
    }
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    // Frames are drawn in the order red, blue, red; Advance after each draw steps to the frame
    // whose bitmap comes next.
    for (const QColor& c : {kRed, kBlue, kRed}) {
        ExpectPixels(swf.Draw(), {{{80, 60}, c, 12}});
        swf.Advance();
    }
}

TEST(SwfDraw, FontsOfEveryVersionScaleTheirGlyphsToTheTextHeight) {
    // The same square glyph, in 1024 units to the em (20480 for DefineFont3).
    const auto glyph = [](int em) {
        ShapeBuilder g(1);
        g.Styles(-1, 1, -1);
        // 800 units at 1024 to the em and 16000 at 20480; the square sits on the baseline, from
        // (0, -a) to (a, 0).
        const int a = em * 800 / 1024;
        g.MoveTo(0, -a);
        g.LineTo(a, -a);
        g.LineTo(a, 0);
        g.LineTo(0, 0);
        g.LineTo(0, -a);
        return g;
    };
    // The last row writes the DefineFont2 payload under code 75 with outlines 20 times larger, so
    // its pixels match only if code 75 reads glyphs at 20480 to the em.
    const struct {
        const char* name;
        std::uint16_t code;
        QByteArray font;
    } rows[] = {
        {"DefineFont", 10, DefineFont(1, {glyph(1024)})},
        {"DefineFont2", 48, DefineFont2(1, {glyph(1024)})},
        {"DefineFont3", 75, DefineFont2(1, {glyph(20480)})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MovieWriter m(QSize(160, 120), 12);
        m.Tag(row.code, row.font);
        TextRecord r;
        r.fontId = 1;
        r.color = kYellow;
        r.x = 10 * T;
        r.y = 100 * T;
        r.height = 64 * T;                              // the glyph: 50 px a side
        r.glyphs = {{0, 60 * T}, {0, 60 * T}, {7, 0}};  // glyph 7 does not exist
        m.Tag(11, DefineText(2, QTransform(), {r}, false));
        m.PlaceObject2(Tags::Place(1).Id(2));
        m.ShowFrame();
        RunningSwf swf(m.Finish());
        ASSERT_TRUE(swf.ok());
        // From baseline y 100 the first glyph covers x 10 to 60 and y 50 to 100, the second, 60 px
        // on, x 70 to 120, leaving x 60 to 70 empty; the missing glyph must add nothing.
        ExpectPixels(swf.Draw(), {{{12, 52}, kYellow},
                                  {{58, 98}, kYellow},
                                  {{62, 75}, kBlack},
                                  {{12, 47}, kBlack},
                                  {{72, 75}, kYellow}});
    }
}

// The mask circle at (60, 60), radius 40, clips the green ground and a blue strip moved to x 80 to
// 120; (90, 60) is 30 px from its centre and blue, while (90, 10), about 58 px away, is black
// although both cover it.
TEST(SwfDraw, MasksCutWhatTheyCoverAndNothingElse) {
    MovieWriter m(QSize(160, 120), 12);
    ShapeBuilder mask, green, blue;
    Circle(mask, 60 * T, 60 * T, 40 * T, mask.AddFill(Fill::SolidColor(kWhite)));
    green.Rect(0, 0, 160 * T, 120 * T, green.AddFill(Fill::SolidColor(kGreen)));
    blue.Rect(120 * T, 0, 40 * T, 120 * T, blue.AddFill(Fill::SolidColor(kBlue)));
    m.DefineShape(1, mask);
    m.DefineShape(2, green);
    m.DefineShape(3, blue);
    // Depths 2 and 3 under the mask at 1; depth 4 above it.
    m.PlaceObject2(Tags::Place(1).Id(1).ClipDepth(3));
    m.PlaceObject2(Tags::Place(2).Id(2));
    m.PlaceObject2(Tags::Place(3).Id(3).Matrix(QTransform::fromTranslate(-40 * T, 0)));
    m.PlaceObject2(Tags::Place(4).Id(3));
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    // The mask's own white never shows, and the blue at depth 4 keeps x 120 to 160.
    ExpectPixels(swf.Draw(), {{{40, 60}, kGreen},
                              {{90, 60}, kBlue},
                              {{90, 10}, kBlack},  // covered, outside the mask
                              {{10, 10}, kBlack},
                              {{130, 60}, kBlue}});  // above the masked depths
}

TEST(SwfDraw, NothingIsDrawnForUndefinedOrVideoCharactersWithoutADecoder) {
    MovieWriter m(QSize(160, 120), 12);
    // The video tag, code 60, defines character 5, which the placement below uses.
    BitWriter video;
    video.U16(5);
    video.U16(2);
    video.U16(160);
    video.U16(120);
    video.U8(0);
    video.U8(2);  // Sorenson H.263
    m.Tag(60, video.Data());
    m.PlaceObject2(Tags::Place(1).Id(5).Ratio(0));
    m.PlaceObject2(Tags::Place(2).Id(77));  // never defined
    m.ShowFrame();
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    // Neither character draws anything, yet the movie loads, so the centre stays black.
    ExpectPixels(swf.Draw(), {{{80, 60}, kBlack}});
}

}  // namespace
}  // namespace tolvanix::test
