// Movies another program wrote: ffmpeg's JPEG movies, whose header counts no
// frames and whose one bitmap is defined again in every frame.
#include <gtest/gtest.h>

#include "platform/flash/swf_control.h"
#include "support/test_env.h"
#include "swf_test_util.h"

namespace tolvanix::test {
namespace {

using platform::swf::ReadSwfFile;
using platform::swf::Stage;
using platform::swf::SwfMovie;

// Returns the movie held in the read result, or nullptr when the result holds an error instead, so
// callers can ASSERT on it.
std::shared_ptr<const SwfMovie> Fixture(const QString& name) {
    auto result = ReadSwfFile(FixturePath(name));
    auto* movie = std::get_if<std::shared_ptr<const SwfMovie>>(&result);
    return movie != nullptr ? *movie : nullptr;
}

// Both fixtures declare 0 frames in their header, yet 50 and 75 are expected. The stage size is
// checked in twips, 160 and 120 pixels times kTwips.
TEST(SwfFfmpegMovie, FramesComeFromTheTagsAndTheRateFromTheHeader) {
    const struct {
        const char* name;
        int frames;
    } rows[] = {{"clip.swf", 50}, {"colors.swf", 75}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto movie = Fixture(row.name);
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(movie->HeaderFrameCount(), 0);
        EXPECT_EQ(movie->Main().FrameCount(), row.frames);
        EXPECT_DOUBLE_EQ(movie->FrameRate(), 25);
        EXPECT_EQ(movie->Stage().Width(), 160 * swf::kTwips);
        EXPECT_EQ(movie->Stage().Height(), 120 * swf::kTwips);
    }
}

TEST(SwfFfmpegMovie, EachFrameShowsItsOwnPicture) {
    const auto movie = Fixture("colors.swf");
    ASSERT_NE(movie, nullptr);
    Stage stage(movie);
    // Frames are visited out of order, including backwards from 62 to 0. Each frame's colour must
    // therefore come from that frame's own bitmap definition, not from whatever was shown before.
    const struct {
        int frame;
        QColor colour;
    } rows[] = {{12, swf::kRed}, {37, swf::kGreen}, {62, swf::kBlue},
                {0, swf::kRed},  {74, swf::kBlue},  {30, swf::kGreen}};
    for (const auto& row : rows) {
        stage.GotoFrame(row.frame);
        const QImage image = platform::swf::Renderer(stage).Render(QSize(160, 120));
        // Two corners and the centre must all match the colour within 16 per channel, so the
        // picture has to cover the whole frame.
        for (const QPoint p : {QPoint(5, 5), QPoint(80, 60), QPoint(154, 114)}) {
            EXPECT_TRUE(Near(image.pixelColor(p), row.colour, 16))
                << "frame " << row.frame << " " << ColorText(image.pixelColor(p));
        }
    }
    // Played through from the start, the picture turns green at frame 25.
    stage.GotoFrame(0);
    // 25 Advance calls from frame 0 reach frame 25. A 16x12 render is enough for the single centre
    // probe.
    for (int i = 0; i < 25; ++i) stage.Advance();
    EXPECT_TRUE(Near(platform::swf::Renderer(stage).Render(QSize(16, 12)).pixelColor(8, 6), swf::kGreen, 16));
}

// Loads the same file through the control that hosts movies in a widget, and checks its ready
// state, frame count and a rendered frame.
TEST(SwfFfmpegMovie, TheControlLoadsIt) {
    QWidget host;
    host.resize(160, 120);
    platform::swf::SwfControl control(&host);
    ASSERT_EQ(control.SetMovie(FixturePath("clip.swf")), platform::HResult::Ok);
    // value_or(0) makes a missing value fail the comparison instead of ending the test.
    EXPECT_EQ(control.ReadyState().value_or(0), platform::kFlashReadyLoaded);
    EXPECT_EQ(control.TotalFrames().value_or(0), 50);
    EXPECT_FALSE(control.RenderFrame(QSize(160, 120)).isNull());
}

}  // namespace
}  // namespace tolvanix::test
