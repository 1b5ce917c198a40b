// The transport commands and the position display: play and pause, the
// ten-second steps, restore, to the end, the time label and the markers.
#include <gtest/gtest.h>

#include <exception>

#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/transport.h"
#include "play_fixture.h"
#include "videowindow/segment_preview.h"

namespace tolvanix {
namespace {

using platform::FilterState;

class Transport : public test::PlayFixture {
  protected:
    // A 60 s file playing with the range 6 s .. 30 s.
    void OpenRanged() {
        gPartPlay = 1;
        gPartStart = 300;
        gPartEnd = 1500;
        OpenMediaFile(File("a.mp4", 60.0));
        ASSERT_EQ(gOpenMode, OpenSeekable);
        ASSERT_DOUBLE_EQ(GraphSeconds(), 6.0);
    }
};

TEST_F(Transport, PlayAndPauseToggle) {
    OpenRanged();
    TogglePlayPause();
    EXPECT_EQ(gPlayState, PlayPaused);
    EXPECT_EQ(Info(), "暂停播放 a.mp4");
    EXPECT_EQ(Button(), ">");
    EXPECT_EQ(vForm->LabCtlButton(1).Caption(), ">");
    EXPECT_EQ(RunState(), FilterState::Paused);
    TogglePlayPause();
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Info(), "正在播放 a.mp4");
    EXPECT_EQ(Button(), "||");
    EXPECT_EQ(RunState(), FilterState::Running);

    // Neither in the ended state nor for stand-alone media.
    JumpToEnd();
    TogglePlayPause();
    EXPECT_EQ(gPlayState, PlayEnded);
    EXPECT_EQ(RunState(), FilterState::Paused);
    OpenMediaFile(File("short.mp4", 1.0));
    ASSERT_EQ(gOpenMode, OpenStandalone);
    TogglePlayPause();
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(RunState(), FilterState::Running);
}

TEST_F(Transport, ThePlayTickComesBackOnWhateverFailsInACommand) {
    OpenRanged();
    const struct {
        const char* name;
        void (*command)();
    } commands[] = {
        {"StepForward", StepForward},
        {"StepBackward", StepBackward},
        {"RestorePlayStart", RestorePlayStart},
        {"JumpToEnd", JumpToEnd},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Ticking());
        // A selected segment outside 1..4 makes the command's own lookup
        // fail half-way, after the tick went off.
        gViewMode = ViewSegments;
        gCurSegment = 9;
        bool failed = false;
        try {
            c.command();
        } catch (const std::exception&) {
            failed = true;  // what the handler's barrier would log
        }
        gViewMode = ViewNormal;
        gCurSegment = 1;
        EXPECT_TRUE(failed);
        EXPECT_TRUE(Ticking());
    }
}

TEST_F(Transport, StepsStayInsideTheRange) {
    OpenRanged();
    const struct {
        const char* step;
        double from;  // seconds
        double to;
        std::int16_t state;
        float marker;
    } rows[] = {
        {"forward", 10.0, 20.0, PlayPlaying, 1000},
        {"forward within a step of B", 21.0, 30.0, PlayEnded, 1500},
        {"backward", 20.0, 10.0, PlayPlaying, 500},
        {"backward within a step of A", 15.0, 6.0, PlayPlaying, 300},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.step);
        RestorePlayStart();
        ASSERT_TRUE(MoveGraphTo(r.from));
        Tick();
        if (r.to > r.from)
            StepForward();
        else
            StepBackward();
        EXPECT_DOUBLE_EQ(GraphSeconds(), r.to);
        EXPECT_EQ(gPlayState, r.state);
        EXPECT_EQ(Marker(), r.marker);
        EXPECT_EQ(kForm->TimerUpdatePlayInfo.Enabled(), true);
    }
    // At B: marker, ">" and the ended text.
    EXPECT_EQ(Button(), "||");
    StepForward();
    StepForward();
    StepForward();
    EXPECT_EQ(Info(), "结束播放 a.mp4");
    EXPECT_EQ(Button(), ">");
}

TEST_F(Transport, StepBackFromTheEndPlaysAgain) {
    OpenRanged();
    JumpToEnd();
    ASSERT_EQ(gPlayState, PlayEnded);
    ASSERT_DOUBLE_EQ(GraphSeconds(), 30.0);
    StepBackward();
    EXPECT_DOUBLE_EQ(GraphSeconds(), 20.0);
    EXPECT_EQ(RunState(), FilterState::Running);
    EXPECT_EQ(gPlayState, PlayEnded);  // until the tick sees it inside the range
    Play(200);
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Info(), "正在播放 a.mp4");
    EXPECT_EQ(Button(), "||");
}

TEST_F(Transport, RestoreAndJumpToEnd) {
    OpenRanged();
    Play(4000);
    JumpToEnd();
    EXPECT_EQ(gPlayState, PlayEnded);
    EXPECT_DOUBLE_EQ(GraphSeconds(), 30.0);
    EXPECT_EQ(RunState(), FilterState::Paused);
    EXPECT_EQ(Marker(), 1500);
    EXPECT_EQ(TimeText(), "0:30/1:00");

    RestorePlayStart();
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_DOUBLE_EQ(GraphSeconds(), 6.0);
    EXPECT_EQ(RunState(), FilterState::Running);
    EXPECT_EQ(Marker(), 300);
    EXPECT_EQ(Info(), "正在播放 a.mp4");
    EXPECT_EQ(Button(), "||");
    EXPECT_TRUE(kForm->TimerUpdatePlayInfo.Enabled());

    // Stand-alone media cannot seek back: it is opened again.
    OpenMediaFile(File("short.mp4", 1.0));
    ASSERT_EQ(gOpenMode, OpenStandalone);
    Play(600);
    const std::weak_ptr<platform::SimulatedGraph> first = Graph();
    RestorePlayStart();
    EXPECT_TRUE(first.expired());  // released and opened again
    EXPECT_EQ(GraphSeconds(), 0.0);
    EXPECT_EQ(Info(), "独立播放 short.mp4");
}

TEST_F(Transport, TheTimeLabelInTotalOrRemainingForm) {
    // A disc entry: the label is written from the state, not the engine.
    gMediaKind = MediaDisc;
    const struct {
        const char* flag;
        std::int32_t duration;
        std::int32_t position;
        const char* text;
    } rows[] = {
        {"N", 120500, 65999, "1:05/2:00"}, {"M", 120500, 65999, "1:05/0:55"},
        {"m", 120500, 65999, "1:05/2:00"},  // only "M" asks for the rest
        {"M", 60000, 61000, "1:01/0:00"},   // past the end: nothing remains
        {"M", 0, 0, "0:00/0:00"},
    };
    for (const auto& r : rows) {
        gTotalTimeFlag = r.flag;
        gDuration = r.duration;
        gPosition = r.position;
        UpdatePlayTimeLabel();
        EXPECT_EQ(TimeText(), r.text) << r.flag << " " << r.position;
    }
}

TEST_F(Transport, TheMarkerStaysInTheRangeOnBothBars) {
    (void)*vForm;  // its layout sets the video bar's width once
    gPartStart = 600;
    gPartEnd = 2400;
    gVideoBarWidth = 4200;
    const struct {
        std::int32_t x;
        float main;
        float video;
    } rows[] = {
        {0, 600, 840}, {1001, 1001, 1401}, {2400, 2400, 3360}, {2999, 2400, 3360}, {-5, 600, 840},
    };
    for (const auto& r : rows) {
        SetPlayPosMarker(r.x);
        EXPECT_EQ(Marker(), r.main) << r.x;
        EXPECT_EQ(vForm->LabPlayPos.Left(), r.video) << r.x;
    }
    gBarDragging = kTrue;
    SetPlayPosMarker(1000);
    EXPECT_EQ(Marker(), 600);
    gBarDragging = kFalse;
}

}  // namespace
}  // namespace tolvanix
