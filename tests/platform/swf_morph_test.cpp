// Shape tweens drawn at their ratios, checked by their pixels: edges, lines
// and every kind of fill between the two ends.
#include <gtest/gtest.h>

#include "support/swf_draw_fixtures.h"
#include "support/swf_draw_writer.h"
#include "swf_test_util.h"

namespace tolvanix::test {
namespace {

using namespace swf;
// Converts pixels to twips, the unit of shape coordinates.
constexpr int T = kTwips;
const QColor kBlack(0, 0, 0);

TEST(SwfMorph, AShapeTweenGoesFromItsStartToItsEnd) {
    const struct {
        int frame;
        std::vector<Probe> probes;
    } rows[] = {
        // A red square (20,40)-(60,80) with a 2 px white line.
        {0, {{{40, 60}, kRed}, {{20, 60}, kWhite, 40}, {{17, 60}, kBlack}, {{100, 60}, kBlack}}},
        // Half way, in place, colour and line: its left edge at x 55.
        {5,
         {{{80, 60}, QColor(128, 0, 128)},
          {{60, 60}, QColor(128, 0, 128)},
          {{55, 60}, QColor(255, 255, 128), 40},
          {{51, 60}, kBlack},
          {{40, 45}, kBlack}}},
        // A blue circle at (120,60) of radius 30 with a 6 px yellow line.
        {10,
         {{{120, 60}, kBlue},
          {{120, 35}, kBlue},
          {{150, 60}, kYellow},
          {{148, 60}, kYellow},
          {{155, 60}, kBlack},
          {{40, 60}, kBlack},
          {{94, 36}, kBlack}}},  // outside the circle, where the square's corner would be
    };
    RunningSwf swf(MorphMovie());
    ASSERT_TRUE(swf.ok());
    // at holds the frame already reached, so each row advances only by the gap: 0 frames, then 5,
    // then 5 more to reach 10.
    int at = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frame);
        swf.Advance(row.frame - at);
        at = row.frame;
        ExpectPixels(swf.Draw(), row.probes);
    }
}

// A full-stage rectangle whose fill goes from `from` to `to`, one frame for
// each ratio.
QByteArray FillTween(const Fill& from, const Fill& to, const std::vector<std::uint16_t>& ratios, bool second,
                     const QByteArray& bitmap = {}) {
    // A 160x120 stage at 12 frames per second.
    MovieWriter m(QSize(160, 120), 12);
    // When a bitmap is given, its tag (code 20, DefineBitsLossless) is written before the morph,
    // so the bitmap fill can find character 1.
    if (!bitmap.isEmpty()) m.Tag(20, bitmap);
    // Only the start shape carries a fill style. The end shape gives just the edges, the same
    // rectangle traced as four lines, because a morph's end edges take their styles from the
    // start.
    ShapeBuilder start(3), end(3);
    start.Rect(0, 0, 160 * T, 120 * T, start.AddFill(from));
    end.MoveTo(0, 0);
    end.LineTo(160 * T, 0);
    end.LineTo(160 * T, 120 * T);
    end.LineTo(0, 120 * T);
    end.LineTo(0, 0);
    // second picks the tag: 84 is DefineMorphShape2, 46 is DefineMorphShape. Both define character
    // 2 with the single fill pair from and to.
    m.Tag(second ? 84 : 46, DefineMorphShape(2, {{from, to}}, {}, start, end, second));
    // One frame per ratio. The first frame places character 2, and later frames only move the
    // placed object with a new ratio, so the same instance is reshaped rather than placed again.
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        Tags::Place p(1);
        p.Ratio(ratios[i]);
        m.PlaceObject2(i == 0 ? p.Id(2) : p.Move());
        m.ShowFrame();
    }
    return m.Finish();
}

// A 2x2 checker with red on one diagonal and blue on the other, stored as lossless bitmap 1. The
// bitmap fills scale it so that each texel becomes one cell.
QByteArray Checker() {
    QImage checker(2, 2, QImage::Format_RGB32);
    checker.setPixelColor(0, 0, kRed);
    checker.setPixelColor(1, 0, kBlue);
    checker.setPixelColor(0, 1, kBlue);
    checker.setPixelColor(1, 1, kRed);
    return DefineBitsLossless(1, checker, false);
}

// Ratio 32768 of 65535 is about half way. For linear stops, black-to-white becoming white-to-black
// gives grey, about 128, at both ends. For radial stops, white becoming green gives (128,255,128)
// at the centre.
TEST(SwfMorph, FillsOfEveryKindMoveBetweenTheirEnds) {
    const QColor grey(128, 128, 128);
    const struct {
        const char* name;
        Fill from, to;
        QByteArray bitmap;
        // Probes at ratio 0, half way and 65535.
        std::vector<Probe> start, half, end;
    } rows[] = {
        {"solid",
         Fill::SolidColor(kRed),
         Fill::SolidColor(QColor(0, 0, 255, 0)),
         {},
         {{{80, 60}, kRed}},
         {{{80, 60}, QColor(64, 0, 64), 4}},  // half red, half transparent on black
         {{{80, 60}, kBlack}}},
        {"linear stops",
         Fill::LinearAcross(0, 0, 160 * T, 120 * T, {{0, kBlack}, {255, kWhite}}),
         Fill::LinearAcross(0, 0, 160 * T, 120 * T, {{0, kWhite}, {255, kBlack}}),
         {},
         {{{2, 60}, kBlack, 12}, {{157, 60}, kWhite, 12}},
         {{{2, 60}, grey}, {{157, 60}, grey}},
         {{{2, 60}, kWhite, 12}, {{157, 60}, kBlack, 12}}},
        {"linear matrix",
         Fill::LinearAcross(0, 0, 40 * T, 120 * T, {{0, kRed}, {255, kBlue}}),
         Fill::LinearAcross(120 * T, 0, 40 * T, 120 * T, {{0, kRed}, {255, kBlue}}),
         {},
         {{{60, 60}, kBlue, 4}, {{100, 60}, kBlue, 4}},
         {{{40, 60}, kRed, 4}, {{120, 60}, kBlue, 4}},  // across 60..100 half way
         {{{60, 60}, kRed, 4}, {{100, 60}, kRed, 4}}},
        {"radial stops",
         Fill::RadialIn(0, 0, 160 * T, 120 * T, {{0, kWhite}, {255, kBlack}}),
         Fill::RadialIn(0, 0, 160 * T, 120 * T, {{0, kGreen}, {255, kBlack}}),
         {},
         {{{80, 60}, kWhite, 12}},
         {{{80, 60}, QColor(128, 255, 128), 12}},
         {{{80, 60}, kGreen, 12}}},
        {"bitmap matrix",
         Fill::Bitmap(1, 0, 0, 10 * T, true, false),
         Fill::Bitmap(1, 0, 0, 30 * T, true, false),
         Checker(),
         // Cells of 10 px, then 20, then 30.
         {{{5, 5}, kRed}, {{15, 5}, kBlue}, {{25, 5}, kRed}},
         {{{15, 5}, kRed}, {{25, 5}, kBlue}},
         {{{25, 5}, kRed}, {{35, 5}, kBlue}}},
    };
    for (const auto& row : rows) {
        // Every fill is checked under both tag versions, so both readers must interpolate it the
        // same way.
        for (const bool second : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (second ? ", DefineMorphShape2" : ""));
            RunningSwf swf(FillTween(row.from, row.to, {0, 32768, 65535}, second, row.bitmap));
            ASSERT_TRUE(swf.ok());
            ExpectPixels(swf.Draw(), row.start);
            // Each Advance moves to the next frame and so to the next ratio, 32768 and then 65535.
            swf.Advance();
            ExpectPixels(swf.Draw(), row.half);
            swf.Advance();
            ExpectPixels(swf.Draw(), row.end);
        }
    }
}

// The radial fill's focal point moves from -0.9 to 0.9, so the white spot lies to the left at the
// start and to the right at the end. The red channels at x 30 and x 130 must differ by more than
// 40, one way round and then the other.
TEST(SwfMorph, AFocalPointMovesAcrossItsGradient) {
    RunningSwf swf(FillTween(Fill::RadialIn(0, 0, 160 * T, 120 * T, {{0, kWhite}, {255, kBlack}}, -0.9, true),
                             Fill::RadialIn(0, 0, 160 * T, 120 * T, {{0, kWhite}, {255, kBlack}}, 0.9, true),
                             {0, 65535}, true));
    ASSERT_TRUE(swf.ok());
    const QImage start = swf.Draw();
    swf.Advance();
    const QImage end = swf.Draw();
    EXPECT_GT(start.pixelColor(30, 60).red(), start.pixelColor(130, 60).red() + 40);
    EXPECT_GT(end.pixelColor(130, 60).red(), end.pixelColor(30, 60).red() + 40);
}

// The line grows from 2 to 20 px while going from red to green. At ratio 32768 it is (2+20)/2 = 11
// px wide and (128,128,0).
TEST(SwfMorph, LineWidthsAndColoursOfBothVersions) {
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "DefineMorphShape2" : "DefineMorphShape");
        MovieWriter m(QSize(160, 120), 12);
        ShapeBuilder start(3), end(3);
        start.Styles(-1, -1, start.AddLine(Line{2 * T, kRed}));
        start.MoveTo(10 * T, 60 * T);
        start.LineTo(150 * T, 60 * T);
        end.MoveTo(10 * T, 60 * T);
        end.LineTo(150 * T, 60 * T);
        // No fill pairs and a single line pair, under either tag code.
        m.Tag(second ? 84 : 46,
              DefineMorphShape(1, {}, {MorphLine{2 * T, 20 * T, kRed, kGreen}}, start, end, second));
        m.PlaceObject2(Tags::Place(1).Id(1).Ratio(32768));
        m.ShowFrame();
        RunningSwf swf(m.Finish());
        ASSERT_TRUE(swf.ok());
        // 11 px wide half way, in the colour half way.
        ExpectPixels(swf.Draw(), {{{80, 60}, QColor(128, 128, 0)},
                                  {{80, 55}, QColor(128, 128, 0), 40},
                                  {{80, 52}, kBlack},
                                  {{80, 68}, kBlack}});
    }
}

}  // namespace
}  // namespace tolvanix::test
