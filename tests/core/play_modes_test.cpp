// The play modes and speeds: the seven speed levels and the rate each sets,
// loop and part play with their looks, and the segment-preview toggle.
#include <gtest/gtest.h>

#include <cstring>

#include <QColor>
#include <QImage>

#include "core/open_road.h"
#include "core/play_modes.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/transport.h"
#include "platform/forms/units.h"
#include "play_fixture.h"

namespace tolvanix {
namespace {

using platform::FilterState;
using platform::forms::RGB;

using SpeedCommand = void (*)();

const struct {
    std::int16_t level;
    SpeedCommand command;
    const char* name;
} kSpeeds[] = {
    {SpeedM3, SetSpeedM3, "M3"}, {SpeedM2, SetSpeedM2, "M2"}, {SpeedM1, SetSpeedM1, "M1"},
    {SpeedMK, SetSpeedMK, "MK"}, {SpeedK1, SetSpeedK1, "K1"}, {SpeedK2, SetSpeedK2, "K2"},
    {SpeedK3, SetSpeedK3, "K3"},
};

TEST(SpeedLevels, FactorsOfEachStepRoundedToTwoDecimals) {
    const struct {
        float step;
        float levels[7];  // M3 M2 M1 MK K1 K2 K3
    } rows[] = {
        {0.3f, {0.53f, 0.63f, 0.77f, 1.0f, 1.3f, 1.6f, 1.9f}},  // 0.63 from exactly 0.625
        {0.5f, {0.4f, 0.5f, 0.67f, 1.0f, 1.5f, 2.0f, 2.5f}},
        {0.2f, {0.63f, 0.71f, 0.83f, 1.0f, 1.2f, 1.4f, 1.6f}},  // M3 also from exactly 0.625
        {0.1f, {0.77f, 0.83f, 0.91f, 1.0f, 1.1f, 1.2f, 1.3f}},
    };
    const float saved = gSpeedStep;
    for (const auto& r : rows) {
        gSpeedStep = r.step;
        for (int i = 0; i < 7; ++i) {
            const float f = SpeedLevelFactor(kSpeeds[i].level);
            // Bit for bit: the menus compare gSpeed with these exactly.
            EXPECT_EQ(std::memcmp(&f, &r.levels[i], sizeof f), 0)
                << "step " << r.step << " level " << kSpeeds[i].name << ": " << f;
        }
    }
    gSpeedStep = saved;
}

class PlayModes : public test::PlayFixture {};

TEST_F(PlayModes, EachSpeedSetsItsRateOnTheGraph) {
    gSpeedStep = 0.3f;
    platform::SimulatedFile twice;
    twice.baseRate = 2.0;  // the graph's own rate: every level is twice as fast
    OpenMediaFile(File("a.mp4", 60.0, twice));
    ASSERT_EQ(gBaseRate, 2);
    for (const auto& s : kSpeeds) {
        if (s.level == SpeedMK) continue;
        s.command();
        const float level = SpeedLevelFactor(s.level);
        EXPECT_EQ(gSpeed, level) << s.name;
        EXPECT_DOUBLE_EQ(Rate(), static_cast<double>(level) * 2) << s.name;
        SetSpeedMK();
        EXPECT_EQ(gSpeed, 1.0f) << s.name;
        EXPECT_DOUBLE_EQ(Rate(), 2.0) << s.name;
    }
}

TEST_F(PlayModes, SpeedChangesWhereTheyApply) {
    OpenMediaFile(File("a.mp4", 60.0));
    // From pause: resumes at the new speed.
    TogglePlayPause();
    SetSpeedK1();
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Info(), "正在播放 a.mp4");
    EXPECT_EQ(RunState(), FilterState::Running);
    EXPECT_EQ(gSpeed, SpeedLevelFactor(SpeedK1));

    // The level already in force does nothing, not even resume.
    TogglePlayPause();
    SetSpeedK1();
    EXPECT_EQ(gPlayState, PlayPaused);
    EXPECT_EQ(RunState(), FilterState::Paused);
    TogglePlayPause();

    // Any seek brings the normal speed back.
    StepForward();
    EXPECT_EQ(gSpeed, 1.0f);
    EXPECT_DOUBLE_EQ(Rate(), 1.0);

    // Nothing in the ended state or for stand-alone media.
    JumpToEnd();
    SetSpeedK3();
    EXPECT_EQ(gSpeed, 1.0f);
    EXPECT_DOUBLE_EQ(Rate(), 1.0);
    OpenMediaFile(File("short.mp4", 1.0));
    SetSpeedM1();
    EXPECT_EQ(gSpeed, 1.0f);
    EXPECT_DOUBLE_EQ(Rate(), 1.0);

    // A refused rate leaves the speed as it was.
    platform::SimulatedFile refusing;
    refusing.refuseRate = true;
    OpenMediaFile(File("stubborn.mp4", 60.0, refusing));
    SetSpeedM2();
    EXPECT_EQ(gSpeed, 1.0f);
}

TEST_F(PlayModes, TheClockRunsAtTheChosenSpeed) {
    gSpeedStep = 0.5f;
    OpenMediaFile(File("a.mp4", 60.0));
    SetSpeedK3();  // 2.5 times
    Play(2000);
    EXPECT_DOUBLE_EQ(GraphSeconds(), 5.0);
    EXPECT_EQ(TimeText(), "0:05/1:00");
}

// The colour the range shape really paints, in its middle.
QColor PaintedColour(const platform::forms::Shape& shape) {
    const QImage shot = shape.widget()->grab().toImage();
    return shot.isNull() ? QColor() : shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

TEST_F(PlayModes, LoopColoursTheRangeOnBothBars) {
    const QColor red(255, 0, 0), pink(255, 128, 255);
    const struct {
        const char* what;
        void (*step)();
        QColor colour;
    } steps[] = {
        {"loop on", ToggleLoopPlay, red},
        {"loop off", ToggleLoopPlay, pink},
        {"loop on again", ToggleLoopPlay, red},
        {"the idle look", [] { CloseMediaAndVideo(CloseIdle); }, pink},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.step();
        EXPECT_EQ(PaintedColour(kForm->ShapePlayWay), s.colour);
        EXPECT_EQ(PaintedColour(vForm->ShapePlayWay), s.colour);
        EXPECT_EQ(kForm->ShapePlayWay.BorderColor(), vForm->ShapePlayWay.BorderColor());
    }
    gLoopPlay = 0;
}

TEST_F(PlayModes, PartPlayOffGivesTheWholeBarBack) {
    (void)*vForm;  // its layout sets the video bar's width once
    gVideoBarWidth = 4200;
    TogglePartPlay();
    EXPECT_EQ(gPartPlay, 1);
    EXPECT_EQ(gPartEditable, 1);
    EXPECT_TRUE(kForm->LabLocalFlag.Visible());
    EXPECT_TRUE(kForm->TimerFlashLocalColor.Enabled());

    // Nothing open: the marker goes back to 0.
    gPartStart = 900;
    gPartEnd = 2100;
    SetPlayPosMarker(1200);
    TogglePartPlay();
    EXPECT_EQ(gPartPlay, 0);
    EXPECT_EQ(gPartEditable, 0);
    EXPECT_FALSE(kForm->LabLocalFlag.Visible());
    EXPECT_EQ(kForm->LabLocalFlag.BackColor(), RGB(255, 128, 255));
    EXPECT_FALSE(kForm->TimerFlashLocalColor.Enabled());
    EXPECT_EQ(gPartStart, 0);
    EXPECT_EQ(gPartEnd, 3000);
    EXPECT_EQ(kForm->ShapePlayWay.Left(), 60);
    EXPECT_EQ(kForm->ShapePlayWay.Width(), 3000);
    EXPECT_EQ(vForm->ShapePlayWay.Left(), 60);
    EXPECT_EQ(vForm->ShapePlayWay.Width(), 4200);
    EXPECT_EQ(Marker(), 0);

    // With media open the marker stays where the media is.
    OpenMediaFile(File("a.mp4", 30.0));
    TogglePartPlay();
    gPartStart = 900;
    Play(10000);  // the tick brings the media to A, then on by 10 s
    const float marker = Marker();
    ASSERT_GT(marker, 900);
    TogglePartPlay();
    EXPECT_EQ(gPartStart, 0);
    EXPECT_EQ(Marker(), marker);
}

TEST_F(PlayModes, TheSegmentPreviewEndsLoopAndPartPlay) {
    // What the preview needs of the open file, without its screens.
    gMediaKind = MediaFile;
    gOpenMode = OpenSeekable;
    gVideoShown = 1;
    ToggleLoopPlay();
    TogglePartPlay();
    gPartStart = 300;
    SetListPlayMode();
    ToggleSegmentPreview();
    EXPECT_EQ(gLoopPlay, 0);
    EXPECT_EQ(kForm->ShapePlayWay.BackColor(), RGB(255, 128, 255));
    EXPECT_EQ(gPartPlay, 0);
    EXPECT_EQ(gPartStart, 0);
    EXPECT_EQ(gListPlay, ListModeSingle);

    // In the preview neither mode can be switched on.
    gViewMode = ViewSegments;
    ToggleLoopPlay();
    TogglePartPlay();
    EXPECT_EQ(gLoopPlay, 0);
    EXPECT_EQ(gPartPlay, 0);
    gViewMode = ViewNormal;
    gMediaKind = MediaNone;
    gOpenMode = OpenNone;
}

}  // namespace
}  // namespace tolvanix
