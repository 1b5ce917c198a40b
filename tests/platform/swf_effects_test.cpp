// Filters and blend modes of placed objects, checked by their pixels, and the
// frame's cap on their work.
#include <gtest/gtest.h>

#include "support/swf_draw_fixtures.h"
#include "support/swf_draw_writer.h"
#include "swf_test_util.h"

namespace tolvanix::test {
namespace {

using namespace swf;
// Opaque black, used as the shadow and bevel colour and as the colour expected where a hidden
// object's shadow covers it.
const QColor kBlack(0, 0, 0);

// The white square of FilterMovie lies at (60,40)-(100,80) on navy.
TEST(SwfEffects, EachFilterChangesItsObjectAsItAsks) {
    // Fully transparent, used for gradient stops that fade out and as the convolution's colour
    // beyond the edge.
    const QColor transparent(0, 0, 0, 0);
    // Each row names its case for SCOPED_TRACE, gives the filter records placed on the square in
    // the order they apply, and lists probes: a point, the colour expected there and, for soft
    // edges, a tolerance.
    const struct {
        const char* name;
        std::vector<QByteArray> filters;
        std::vector<Probe> probes;
    } rows[] = {
        {"drop shadow",
         {filters::DropShadow(kBlack, 4, 45, 4, 1)},
         {{{80, 60}, kWhite}, {{101, 81}, QColor(0, 0, 35), 12}, {{58, 38}, kNavy}}},
        {"drop shadow, knocked out",
         {filters::DropShadow(kBlack, 4, 45, 4, 1, false, true)},
         {{{80, 60}, kNavy}, {{101, 81}, QColor(0, 0, 35), 12}}},
        {"drop shadow, object hidden",
         {filters::DropShadow(kBlack, 4, 45, 4, 1, false, false, true)},
         {{{80, 60}, kBlack}, {{101, 81}, QColor(0, 0, 35), 12}, {{58, 38}, kNavy}}},
        {"inner shadow",
         {filters::DropShadow(kBlack, 4, 45, 4, 1, true)},
         {{{61, 41}, QColor(10, 10, 10), 12}, {{80, 60}, kWhite}, {{58, 38}, kNavy}, {{101, 81}, kNavy}}},
        {"blur",
         {filters::Blur(6, 6, 3)},
         {{{80, 60}, kWhite},
          {{60, 60}, QColor(141, 141, 184), 6},
          {{56, 60}, QColor(42, 42, 122), 6},
          {{40, 60}, kNavy}}},
        {"glow",
         {filters::Glow(kYellow, 8, 2)},
         {{{80, 60}, kWhite}, {{58, 60}, QColor(170, 170, 32), 12}, {{50, 60}, kNavy}}},
        {"inner glow",
         {filters::Glow(kYellow, 8, 2, true)},
         {{{80, 60}, kWhite}, {{61, 60}, QColor(255, 255, 85), 12}, {{58, 60}, kNavy}}},
        {"bevel",
         {filters::Bevel(kBlack, kYellow, 4, 45, 3, 1)},
         {{{61, 60}, QColor(255, 255, 102), 15},
          {{99, 60}, QColor(51, 51, 51), 15},
          {{80, 60}, kWhite},
          {{56, 60}, kNavy}}},
        {"outer bevel",
         {filters::Bevel(kBlack, kYellow, 4, 45, 3, 1, 0)},
         {{{80, 60}, kWhite}, {{61, 60}, kWhite}, {{101, 82}, QColor(0, 0, 73), 15}}},
        {"gradient glow",
         {filters::GradientGlow({{0, transparent}, {255, kRed}}, 8, 0, 0, 3)},
         {{{80, 60}, kWhite}, {{58, 60}, kRed, 10}, {{56, 60}, QColor(28, 0, 64), 12}, {{50, 60}, kNavy}}},
        {"gradient bevel",
         {filters::GradientBevel({{0, kBlue}, {128, transparent}, {255, kYellow}}, 4, 45, 3, 1)},
         {{{61, 60}, QColor(194, 194, 102), 20}, {{99, 60}, QColor(50, 50, 215), 20}, {{80, 60}, kWhite}}},
        {"convolution",
         {filters::Convolution(3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 18, 0, transparent, true, true)},
         {{{80, 60}, QColor(128, 128, 128), 3}, {{60, 60}, QColor(128, 128, 128), 3}, {{58, 60}, kNavy}}},
        {"convolution of the alpha too, transparent beyond",
         {filters::Convolution(3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 18, 0, transparent, false, false)},
         {{{80, 60}, QColor(64, 64, 112), 4}, {{60, 60}, QColor(28, 28, 92), 6}}},
        {"colour matrix",
         {filters::ColorMatrix({0, 0, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0})},
         {{{80, 60}, kYellow}, {{58, 60}, kNavy}}},
        {"two filters in order",
         {filters::ColorMatrix({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}),
          filters::Glow(kYellow, 8, 2)},
         {{{80, 60}, kRed}, {{58, 60}, QColor(170, 170, 32), 12}}},
    };
    // A fresh movie is built for every row, so nothing drawn for one filter can show up in the
    // next row's pixels.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The list keeps the rows' order, and the last row depends on it: the colour matrix first
        // keeps only red, so the square turns red, and only then is the yellow glow drawn around
        // that red shape.
        RunningSwf swf(FilterMovie(filters::List(row.filters)));
        // ASSERT returns from the whole test, so a movie that fails to load also skips every later
        // row.
        ASSERT_TRUE(swf.ok());
        // Draw with no size renders at the 160x120 stage, which is the size all the probe points
        // above assume.
        ExpectPixels(swf.Draw(), row.probes);
    }
}

// The first row's shadow drawn at 320x240 puts the square at (120,80)-(200,160). Each probe is a
// first-row point doubled: (101,81) becomes (202,162) and (58,38) becomes (116,76).
TEST(SwfEffects, FiltersKeepTheirLookAtAnySize) {
    RunningSwf swf(FilterMovie(filters::List({filters::DropShadow(kBlack, 4, 45, 4, 1)})));
    ASSERT_TRUE(swf.ok());
    // Twice the stage: the shadow twice as far and as soft.
    ExpectPixels(swf.Draw(QSize(320, 240)),
                 {{{160, 120}, kWhite}, {{202, 162}, QColor(0, 0, 20), 8}, {{116, 76}, kNavy}});
}

TEST(SwfEffects, EachBlendModeMixesWithWhatLiesBelow) {
    // (0,128,255) over red on the left, over grey (128) on the right.
    const QColor grey(128, 128, 128);
    // mode is the blend-mode byte, alpha the object's alpha and layered whether it is drawn inside
    // a layer. Worked numbers over grey: multiply gives 0*128/255=0, 128*128/255≈64 and
    // 255*128/255=128, so (0,64,128). Subtract gives grey minus object, clamped at 0: (128,0,0).
    const struct {
        const char* name;
        std::uint8_t mode;
        int alpha;
        bool layered;
        QColor overRed, overGrey;
    } rows[] = {
        {"normal", kBlendNormal, 255, false, {0, 128, 255}, {0, 128, 255}},
        {"layer", kBlendLayer, 255, false, {0, 128, 255}, {0, 128, 255}},
        {"multiply", kBlendMultiply, 255, false, {0, 0, 0}, {0, 64, 128}},
        {"screen", kBlendScreen, 255, false, {255, 128, 255}, {128, 192, 255}},
        {"lighten", kBlendLighten, 255, false, {255, 128, 255}, {128, 128, 255}},
        {"darken", kBlendDarken, 255, false, {0, 0, 0}, {0, 128, 128}},
        {"difference", kBlendDifference, 255, false, {255, 128, 255}, {128, 0, 127}},
        {"add", kBlendAdd, 255, false, {255, 128, 255}, {128, 255, 255}},
        {"subtract", kBlendSubtract, 255, false, {255, 0, 0}, {128, 0, 0}},
        {"invert", kBlendInvert, 255, false, {0, 255, 255}, {127, 127, 127}},
        {"overlay", kBlendOverlay, 255, false, {255, 0, 0}, {1, 128, 255}},
        {"hard light", kBlendHardLight, 255, false, {0, 1, 255}, {0, 128, 255}},
        // Within a layer on green: what lies below keeps the object's alpha
        // (three quarters), or loses it.
        {"alpha", kBlendAlpha, 192, true, {192, 63, 0}, {96, 159, 96}},
        {"erase", kBlendErase, 192, true, {63, 192, 0}, {32, 224, 32}},
        // Without a layer there is nothing they act on.
        {"alpha, no layer", kBlendAlpha, 192, false, kRed, grey},
        {"erase, no layer", kBlendErase, 192, false, kRed, grey},
    };
    // Each row gets its own movie, since the mode, the alpha and the layer are all built into it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RunningSwf swf(BlendMovie(row.mode, row.alpha, row.layered));
        ASSERT_TRUE(swf.ok());
        // The first two probes lie under the object, over red and over grey. The last three lie
        // outside it and must keep the background, so a blend that spreads past the object fails
        // them.
        ExpectPixels(swf.Draw(), {{{60, 60}, row.overRed, 4},
                                  {{100, 60}, row.overGrey, 4},
                                  {{20, 60}, kRed, 2},
                                  {{140, 60}, grey, 2},
                                  {{60, 20}, kRed, 2}});
    }
}

// Each row reads the same shadowed movie under a different filter-pixel cap and compares the
// result with a render whose filter list is empty.
TEST(SwfEffects, WhatPassesTheFramesFilterCapIsDrawnPlain) {
    const QByteArray shadow = FilterMovie(filters::List({filters::DropShadow(kBlack, 4, 45, 4, 1)}));
    // The reference is the unfiltered square, drawn once and shared by every row.
    const QImage plain = RunningSwf(FilterMovie(filters::List({}))).Draw();
    const struct {
        const char* name;
        std::int64_t cap;
        bool filtered;
    } rows[] = {
        {"within the cap", 1 << 20, true},
        {"beyond it", 1000, false},
        {"none at all", 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        platform::swf::SwfLimits limits;
        // 1<<20 is 1048576 pixels, enough for the shadow. 1000 is too few, and 0 allows no filter
        // work.
        limits.maxFilterPixels = row.cap;
        RunningSwf swf(shadow, limits);
        ASSERT_TRUE(swf.ok());
        // A Renderer is built straight on the stage, rather than going through swf.Draw, so the
        // budget left after drawing can be read from it.
        platform::swf::Renderer renderer(*swf.stage);
        // Same size as the reference, so the two images can be compared pixel for pixel.
        QImage image(160, 120, QImage::Format_RGB32);
        renderer.Draw(image);
        // The images differ only when the shadow was actually drawn.
        EXPECT_EQ(image != plain, row.filtered);
        // The budget left stays at zero or above, even with a cap of 0 or one the shadow overruns.
        EXPECT_GE(renderer.FilterWorkLeft(), 0);
        // The white square is drawn in every row, so passing the cap drops only the filter, never
        // the object.
        EXPECT_TRUE(Near(image.pixelColor(80, 60), kWhite));
    }
}

}  // namespace
}  // namespace tolvanix::test
