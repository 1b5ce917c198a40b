// A Flash movie of stream video and sound (ffmpeg's Sorenson and MP3 movie)
// through the open road on our own engine, with the real timers: its picture
// in the player window, its sound at the sink, Ctrl+P pausing and resuming
// both, and the ten-second steps and a drag of the position bar landing on
// the frames they should with the sound following.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>

#include <cmath>
#include <functional>

#include "core/flash_host.h"
#include "core/flash_playback.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/startup.h"
#include "core/transport.h"
#include "core/utilities.h"
#include "e2e/flash_movie_fixture.h"
#include "mainwindow/key_tables.h"
#include "mainwindow/main_form.h"
#include "platform/registry/registry_store.h"
#include "platform/win/window_services.h"
#include "support/sound_probe.h"
#include "support/test_env.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

using platform::forms::vbLeftButton;

// colors_flv1.swf: 30 frames a second; red, green, blue, yellow for six
// seconds each, with tones of 440, 660, 880 and 1100 Hz.
constexpr int kFps = 30;
QColor QuarterColour(int frame) {
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    return colours[std::clamp(frame / (6 * kFps), 0, 3)];
}
double QuarterTone(int frame) {
    return 440 + 220 * std::clamp(frame / (6 * kFps), 0, 3);
}

class FlashAvMovie : public test::FlashMovieTest {
  protected:
    // The tone heard from the movie's time `from` on, over a quarter second,
    // once the sink has got that far.
    double ToneFrom(double from) {
        if (!test::WaitFor([&] { return probe_.HeardUpTo() >= from + 0.3; })) return 0;
        std::vector<float> left;
        int rate = 0;
        for (const auto& chunk : probe_.Chunks()) {
            const double at = static_cast<double>(chunk.pts) / GST_SECOND;
            if (at < from || at > from + 0.25) continue;
            rate = chunk.rate;
            for (std::size_t i = 0; i < chunk.samples.size(); i += 2) left.push_back(chunk.samples[i]);
        }
        return test::ToneFrequency(left, rate);
    }

    test::SoundProbe probe_;  // the sink of every sound output made meanwhile
};

TEST_F(FlashAvMovie, PictureAndSoundPlayPauseAndFollowTheStepsAndADrag) {
    OpenMediaFile(test::FixturePath("colors_flv1.swf"));
    ASSERT_EQ(gOpenMode, OpenSeekable) << Info().toStdString();
    EXPECT_EQ(FlashFramesPerSecond(), kFps);
    EXPECT_EQ(Info(), "正在播放 colors_flv1.swf");
    // The picture and the sound of the first quarter.
    EXPECT_TRUE(test::WaitFor([] { return Near(Middle(), Qt::red); })) << Text(Middle());
    EXPECT_NEAR(ToneFrom(0.3), 440, 9);
    EXPECT_TRUE(test::WaitFor([] { return GetFlashFrame() >= 20; }));

    // Ctrl+P holds both.
    CtrlKey('P');
    ASSERT_EQ(gPlayState, PlayPaused);
    EXPECT_EQ(Info(), "暂停播放 colors_flv1.swf");
    ASSERT_TRUE(test::WaitFor([&] { return probe_.Standing(); })) << "the sound pauses with the movie";
    const std::size_t heard = probe_.Frames();
    const std::int32_t held = GetFlashFrame();
    ASSERT_TRUE(test::WaitForPlayTicks(3));
    EXPECT_EQ(GetFlashFrame(), held) << "a paused movie stands still";
    EXPECT_EQ(probe_.Frames(), heard) << "and is silent";
    // Ctrl+P again: both go on from there.
    const double pausedAt = probe_.HeardUpTo();
    CtrlKey('P');
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_TRUE(test::WaitFor([&] { return GetFlashFrame() > held + 15; }));
    EXPECT_TRUE(test::WaitFor([&] { return probe_.HeardUpTo() > pausedAt + 0.3; }));
    EXPECT_NEAR(probe_.HeardUpTo(), GetFlashFrame() / double(kFps), 0.5) << "picture and sound keep together";

    // Paused, the ten-second steps are 300 frames; the picture shows them and
    // the sound takes up there when the movie plays again.
    CtrlKey('P');
    ASSERT_EQ(gPlayState, PlayPaused);
    UpdatePlayTimeLabel();
    const std::int32_t start = gPosition;
    struct Step {
        void (*step)();
        int frames;
    };
    int expected = start;
    for (const Step& s : {Step{StepForward, 300}, Step{StepForward, 300}, Step{StepBackward, -300}}) {
        s.step();
        expected += s.frames;
        SCOPED_TRACE(expected);
        EXPECT_EQ(GetFlashFrame(), expected);
        EXPECT_TRUE(test::WaitFor([&] { return Near(Middle(), QuarterColour(expected)); })) << Text(Middle());
    }
    probe_.Reset();
    CtrlKey('P');
    EXPECT_NEAR(ToneFrom(expected / double(kFps) + 0.1), QuarterTone(expected), 9);
    CtrlKey('P');

    // The thumb dragged to about 15 s (the blue quarter).
    platform::forms::Label& thumb = kForm->LabPlayPos;
    int x = 0;
    while (x < 3000 && BarToPosition(x) < 15 * kFps) ++x;
    thumb.onMouseDown(vbLeftButton, 0, 0, 90);
    thumb.onMouseMove(vbLeftButton, 0, static_cast<float>(x - thumb.Left()), 90);
    thumb.onMouseUp(vbLeftButton, 0, 0, 90);
    const std::int32_t dragged = GetFlashFrame();
    EXPECT_EQ(dragged, BarToPosition(x));
    EXPECT_NEAR(dragged, 15 * kFps, 30);
    EXPECT_EQ(gPlayState, PlayPaused);
    EXPECT_TRUE(test::WaitFor([] { return Near(Middle(), Qt::blue); })) << Text(Middle());
    probe_.Reset();
    CtrlKey('P');
    EXPECT_NEAR(ToneFrom(dragged / double(kFps) + 0.1), 880, 9);
    EXPECT_TRUE(test::WaitFor([&] { return GetFlashFrame() > dragged + 15; }));
}

}  // namespace
}  // namespace tolvanix
