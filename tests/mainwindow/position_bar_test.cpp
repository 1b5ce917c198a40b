// The main window's position bar, driven in twips: the thumb drag and its
// limits, double clicks, the part range set with the mouse and its
// invariants, the A-B flag, the time tip and the video window's mirror.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <random>

#include "core/open_road.h"
#include "core/play_fixture.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "mainwindow/main_form.h"
#include "mainwindow/position_bar.h"
#include "platform/widget_events.h"
#include "support/forms.h"
#include "videowindow/segment_preview.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

using platform::forms::RGB;
using platform::forms::vbLeftButton;
using platform::forms::vbMiddleButton;
using platform::forms::vbRightButton;

constexpr std::int16_t kShift = 1, kCtrl = 2, kAlt = 4;

class PositionBar : public ::testing::Test {
  protected:
    void SetUp() override {
        test::UnloadForms();
        form_ = &*kForm;
        // A seekable file of ten seconds, playing.
        gMediaKind = MediaFile;
        gOpenMode = OpenSeekable;
        gPlayState = PlayPlaying;
        gDuration = 10000;
        gPosition = 0;
        gTotalTimeFlag = kTimeTotal;
        // The video window's bar has a width of its own, set by its layout.
        vForm->Refresh();
        ASSERT_NE(gVideoBarWidth, gBarWidth);
    }
    void TearDown() override {
        ResetPlayState(CloseIdle);
        gBarDragging = kFalse;
        gTotalTimeFlag = kTimeTotal;
        test::UnloadForms();
    }
    Label& Thumb() { return form_->LabPlayPos; }
    // A main-bar place on the video window's bar, truncated.
    static float Video(double x) {
        return static_cast<float>(static_cast<std::int64_t>(x) * gVideoBarWidth / gBarWidth);
    }
    Label& Track() { return form_->LabBackWay; }
    void SetRange(std::int32_t start, std::int32_t end) {
        gPartStart = start;
        gPartEnd = end;
        form_->ShapePlayWay.SetLeft(static_cast<float>(start + 60));
        form_->ShapePlayWay.SetWidth(static_cast<float>(end - start));
        MirrorPartStartOnVideoBar();
        MirrorPartWidthOnVideoBar();
    }
    void Press(Label& c, std::int16_t button, float x, std::int16_t shift = 0) {
        c.onMouseDown(button, shift, x, 90);
    }
    void Move(Label& c, float x) { c.onMouseMove(vbLeftButton, 0, x, 90); }
    void Release(Label& c, float x) { c.onMouseUp(vbLeftButton, 0, x, 90); }
    // The shape of both bars agrees with the range.
    void ExpectRangeShown() {
        EXPECT_EQ(form_->ShapePlayWay.Left(), gPartStart + 60);
        EXPECT_EQ(form_->ShapePlayWay.Width(), gPartEnd - gPartStart);
        EXPECT_EQ(vForm->ShapePlayWay.Left(), Video(gPartStart) + 60);
        EXPECT_EQ(vForm->ShapePlayWay.Width(), Video(gPartEnd - gPartStart));
    }

    KForm* form_ = nullptr;
};

TEST_F(PositionBar, TheDraggedThumbStaysInTheRangeAndShowsItsTime) {
    SetRange(300, 2700);
    Thumb().SetLeft(1500);
    Press(Thumb(), vbLeftButton, 40);  // 40 twips inside the thumb
    EXPECT_EQ(gBarDragging, kTrue);
    EXPECT_EQ(form_->mGrabX, 40);
    EXPECT_EQ(gPlayState, PlayPlaying) << "paused for the drag, still playing by the state";
    struct Step {
        float x;  // pointer offset in the thumb's own twips, as it moves
        float left;
        std::int32_t position;
        const char* time;
    };
    const Step steps[] = {
        {640, 2100, 7000, "0:07/0:10"},      // 600 to the right, keeping the grab offset
        {-160, 1900, 6333, "0:06/0:10"},     // back 200
        {1000.5f, 2700, 9000, "0:09/0:10"},  // past the range's end: held at it
        {-5000, 300, 1000, "0:01/0:10"},     // past its start
        {45, 305, 1016, "0:01/0:10"},
    };
    for (const Step& s : steps) {
        Move(Thumb(), s.x);
        EXPECT_EQ(Thumb().Left(), s.left) << s.x;
        EXPECT_EQ(gPosition, s.position) << s.x;
        EXPECT_EQ(form_->LabPlayTime.Caption(), s.time) << s.x;
        EXPECT_EQ(vForm->LabPlayTime.Caption(), s.time) << "the video window's label copies it";
        EXPECT_EQ(vForm->LabPlayPos.Left(), Video(std::nearbyint(s.left)));
    }
    Release(Thumb(), 0);
    EXPECT_EQ(gBarDragging, kFalse);
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(gPosition, 1016);

    // A paused media stays paused; the time shows what remains when asked.
    gPlayState = PlayPaused;
    gTotalTimeFlag = kTimeRemaining;
    Press(Thumb(), vbLeftButton, 0);
    Move(Thumb(), 1195);  // 305 + 1195 = 1500: 5 s in, 5 s to go
    EXPECT_EQ(form_->LabPlayTime.Caption(), "0:05/0:05");
    Release(Thumb(), 0);
    EXPECT_EQ(gPlayState, PlayPaused);
    EXPECT_EQ(gBarDragging, kFalse);
}

TEST_F(PositionBar, OnlyALeftPressOnSeekableMediaDragsTheThumb) {
    struct Case {
        std::int16_t button, openMode, playState;
        bool drags;
    };
    const Case cases[] = {
        {vbLeftButton, OpenSeekable, PlayPlaying, true},
        {vbLeftButton, OpenSeekable, PlayEnded, true},
        {vbLeftButton, OpenSeekable, PlayPaused, true},
        {vbRightButton, OpenSeekable, PlayPlaying, false},
        {vbMiddleButton, OpenSeekable, PlayPlaying, false},
        {vbLeftButton, OpenStandalone, PlayPlaying, false},
        {vbLeftButton, OpenNone, PlayPlaying, false},
        {vbLeftButton, OpenSeekable, PlayStopped, false},
    };
    for (const Case& c : cases) {
        gOpenMode = c.openMode;
        gPlayState = c.playState;
        Thumb().SetLeft(1000);
        Press(Thumb(), c.button, 60);
        Move(Thumb(), 360);
        EXPECT_EQ(gBarDragging, c.drags ? kTrue : kFalse) << c.button << c.openMode << c.playState;
        EXPECT_EQ(Thumb().Left(), c.drags ? 1300 : 1000);
        Release(Thumb(), 360);
        EXPECT_EQ(gBarDragging, kFalse);
        EXPECT_EQ(gPlayState, c.playState);
    }
}

// The release can go missing (it lands on another window, a dialog comes
// up): the drag still ends, so the ticks and the media are not left held.
TEST_F(PositionBar, ADragWhoseReleaseIsLostStillEnds) {
    form_->Show();
    QWidget* thumb = Thumb().widget();
    struct Case {
        const char* how;
        std::function<void()> lose;
    };
    const Case cases[] = {
        {"the pointer comes back with the button up",
         [thumb] {
             test::Mouse(thumb, QEvent::MouseMove, {20, 4}, Qt::NoButton);
         }},
        {"the window loses the activation",
         [thumb] {
             QEvent off(QEvent::WindowDeactivate);
             QCoreApplication::sendEvent(thumb, &off);
         }},
    };
    for (const Case& c : cases) {
        gPlayState = PlayPlaying;
        Thumb().SetLeft(600);
        test::Mouse(thumb, QEvent::MouseButtonPress, {2, 4});
        test::Mouse(thumb, QEvent::MouseMove, {42, 4});  // 40 pixels on, button held
        ASSERT_EQ(gBarDragging, kTrue) << c.how;
        EXPECT_EQ(Thumb().Left(), 1200);
        c.lose();
        EXPECT_EQ(gBarDragging, kFalse) << c.how;
        EXPECT_EQ(gPlayState, PlayPlaying) << c.how;
        EXPECT_EQ(gPosition, 4000) << c.how;
        // Later moves over the thumb move nothing.
        test::Mouse(thumb, QEvent::MouseMove, {60, 4}, Qt::NoButton);
        EXPECT_EQ(Thumb().Left(), 1200) << c.how;
    }
}

TEST_F(PositionBar, ADragWhoseMediaClosedMeanwhileLetsTheTicksGo) {
    Press(Thumb(), vbLeftButton, 10);
    ASSERT_EQ(gBarDragging, kTrue);
    ResetPlayState(CloseIdle);  // closed under the pointer
    Release(Thumb(), 10);
    EXPECT_EQ(gBarDragging, kFalse);
    EXPECT_EQ(gPlayState, PlayStopped);
}

TEST_F(PositionBar, DoubleClicksJumpInsideTheRange) {
    SetRange(600, 2400);
    struct Case {
        float trackX;  // offset of the last move over the track
        float left;
        std::int32_t position;
    };
    const Case cases[] = {
        {1560, 1500, 5000},  // inside: the bar unit under the pointer
        {200, 600, 2000},    // left of the range: its start
        {3100, 2400, 8000},  // right of it: its end
        {660, 600, 2000},   {2460.9f, 2400, 8000},
    };
    for (const Case& c : cases) {
        Track().onMouseMove(0, 0, c.trackX, 60);
        Track().onDblClick();
        EXPECT_EQ(Thumb().Left(), c.left) << c.trackX;
        EXPECT_EQ(gPosition, c.position) << c.trackX;
        EXPECT_EQ(vForm->LabPlayPos.Left(), Video(c.left));
        EXPECT_EQ(form_->LabPlayTime.Caption(), FormatPlayTime(c.position) + "/0:10");
        EXPECT_EQ(gBarDragging, kFalse);
    }
    // On the thumb: its centre moves to the point pressed.
    Thumb().SetLeft(1000);
    Press(Thumb(), vbLeftButton, 100);
    Release(Thumb(), 100);
    Thumb().onDblClick();
    EXPECT_EQ(Thumb().Left(), 1040);
    EXPECT_EQ(gBarDragging, kFalse);
    // Nothing while the media cannot seek.
    gOpenMode = OpenStandalone;
    Track().onMouseMove(0, 0, 2000, 60);
    Track().onDblClick();
    EXPECT_EQ(Thumb().Left(), 1040);
}

TEST_F(PositionBar, TheRangeIsSetWithTheMouseWhileEditable) {
    struct Case {
        std::int32_t start, end;  // before
        std::int16_t button;
        float x;  // track offset
        std::int32_t newStart, newEnd;
    };
    const Case cases[] = {
        {0, 3000, vbLeftButton, 61, 0, 3000},      // just inside the bar: 0
        {0, 3000, vbLeftButton, 1000, 939, 3000},  // the multiple of 3 not above 940
        {0, 3000, vbLeftButton, 10, 0, 3000},      // left of the bar: 0
        {0, 3000, vbRightButton, 1000, 0, 942},    // the multiple of 3 not below 940
        {0, 3000, vbRightButton, 3500, 0, 3000},   // beyond the bar: its end
        {0, 900, vbLeftButton, 1000, 0, 900},      // a start at or after the end: nothing
        {0, 900, vbLeftButton, 963, 0, 900},
        {939, 3000, vbRightButton, 990, 939, 3000},  // an end at or before the start: nothing
        {939, 3000, vbRightButton, 1000, 939, 942},
        {0, 1001, vbLeftButton, 1061, 999, 1001},  // an end the dialog left off the multiples
        {300, 600, vbMiddleButton, 400, 300, 600},
    };
    gPartEditable = 1;
    for (const Case& c : cases) {
        SetRange(c.start, c.end);
        Press(Track(), c.button, c.x);
        EXPECT_EQ(gPartStart, c.newStart) << c.button << " at " << c.x;
        EXPECT_EQ(gPartEnd, c.newEnd) << c.button << " at " << c.x;
        if (c.newStart != c.start || c.newEnd != c.end) ExpectRangeShown();
    }
    // Fixed while not editable.
    gPartEditable = 0;
    SetRange(0, 3000);
    Press(Track(), vbLeftButton, 1000);
    Press(Track(), vbRightButton, 1000);
    EXPECT_EQ(gPartStart, 0);
    EXPECT_EQ(gPartEnd, 3000);
}

// Any sequence of clicks keeps 0 <= start < end <= 3000 with marks on
// multiples of 3, and both bars showing the range.
TEST_F(PositionBar, ClicksNeverBreakTheRange) {
    gPartEditable = 1;
    SetRange(0, 3000);
    std::mt19937 random(20100);
    std::uniform_real_distribution<float> at(-300, 3400);
    for (int i = 0; i < 400; ++i) {
        Press(Track(), i % 3 == 0 ? vbRightButton : vbLeftButton, at(random));
        ASSERT_LE(0, gPartStart);
        ASSERT_LT(gPartStart, gPartEnd);
        ASSERT_LE(gPartEnd, 3000);
        ASSERT_EQ(gPartStart % 3, 0);
        ASSERT_EQ(gPartEnd % 3, 0);
        ASSERT_EQ(form_->ShapePlayWay.Left(), gPartStart + 60);
        ASSERT_EQ(form_->ShapePlayWay.Width(), gPartEnd - gPartStart);
    }
}

TEST_F(PositionBar, CtrlClickOnTheFlagPutsTheRangeAtTheThumb) {
    struct Case {
        std::int16_t button, shift, playState, editable;
        std::int32_t duration;
        std::int32_t newStart, newEnd;
    };
    const Case cases[] = {
        {vbLeftButton, kCtrl, PlayPlaying, 1, 10000, 999, 2400},
        {vbRightButton, kCtrl, PlayPlaying, 1, 10000, 300, 1002},
        {vbLeftButton, kCtrl, PlayPaused, 1, 10000, 300, 2400},  // paused: nothing
        {vbLeftButton, 0, PlayPlaying, 1, 10000, 300, 2400},     // without Ctrl
        {vbLeftButton, kCtrl | kShift, PlayPlaying, 1, 10000, 300, 2400},
        {vbLeftButton, kCtrl | kAlt, PlayPlaying, 1, 10000, 300, 2400},
        {vbLeftButton, kCtrl, PlayPlaying, 0, 10000, 300, 2400},  // not editable
        {vbLeftButton, kCtrl, PlayPlaying, 1, 0, 300, 2400},      // no duration
        {vbMiddleButton, kCtrl, PlayPlaying, 1, 10000, 300, 2400},
    };
    for (const Case& c : cases) {
        SetRange(300, 2400);
        Thumb().SetLeft(1001);
        gPlayState = c.playState;
        gPartEditable = c.editable;
        gDuration = c.duration;
        Press(form_->LabLocalFlag, c.button, 30, c.shift);
        EXPECT_EQ(gPartStart, c.newStart) << c.button << "/" << c.shift << "/" << c.playState;
        EXPECT_EQ(gPartEnd, c.newEnd) << c.button << "/" << c.shift << "/" << c.playState;
        ExpectRangeShown();
    }
    // A start at the end (or an end at the start) is refused.
    gPlayState = PlayPlaying;
    gDuration = 10000;
    gPartEditable = 1;
    SetRange(300, 999);
    Press(form_->LabLocalFlag, vbLeftButton, 30, kCtrl);
    EXPECT_EQ(gPartStart, 300);
}

TEST_F(PositionBar, TheFlagSwitchesEditingAndFlashesMeanwhile) {
    Label& flag = form_->LabLocalFlag;
    const std::int32_t pink = RGB(255, 128, 255), cyan = RGB(0, 255, 255);
    gPartEditable = 0;
    flag.onDblClick();
    EXPECT_EQ(gPartEditable, 1);
    EXPECT_TRUE(form_->TimerFlashLocalColor.Enabled());
    EXPECT_EQ(form_->TimerFlashLocalColor.Interval(), 500);
    EXPECT_EQ(flag.BackColor(), pink);
    form_->TimerFlashLocalColor.Tick();
    EXPECT_EQ(flag.BackColor(), cyan);
    form_->TimerFlashLocalColor.Tick();
    EXPECT_EQ(flag.BackColor(), pink);
    form_->TimerFlashLocalColor.Tick();
    flag.onDblClick();
    EXPECT_EQ(gPartEditable, 0);
    EXPECT_FALSE(form_->TimerFlashLocalColor.Enabled());
    EXPECT_EQ(flag.BackColor(), pink) << "steady pink while fixed";
    form_->TimerFlashLocalColor.Tick();
    EXPECT_EQ(flag.BackColor(), pink);
}

TEST_F(PositionBar, TheTrackTellsTheTimeUnderThePointer) {
    gDuration = 600000;  // ten minutes
    struct Case {
        float x;
        const char* tip;
    };
    const Case cases[] = {{0, "0:00"}, {59, "0:00"}, {1560, "5:00"}, {3060, "10:00"}, {3119, "10:00"}};
    for (const Case& c : cases) {
        Track().onMouseMove(0, 0, c.x, 60);
        EXPECT_EQ(Track().ToolTipText(), c.tip) << c.x;
        EXPECT_EQ(form_->mLastTrackX, static_cast<std::int32_t>(c.x));
    }
    ResetPlayState(CloseIdle);
    Track().onMouseMove(0, 0, 1560, 60);
    EXPECT_EQ(Track().ToolTipText(), "");
}

TEST_F(PositionBar, InTheFourScreenPreviewTheDragStaysInTheSegment) {
    const auto starts = gSegStart, ends = gSegEnd;
    gViewMode = ViewSegments;
    gCurSegment = 2;
    gSegStart[2] = 750;
    gSegEnd[2] = 1500;
    SetRange(0, 3000);
    Thumb().SetLeft(1000);
    Press(Thumb(), vbLeftButton, 0);
    Move(Thumb(), 2000);
    EXPECT_EQ(Thumb().Left(), 1500);
    Move(Thumb(), -2000);
    EXPECT_EQ(Thumb().Left(), 750);
    Release(Thumb(), 0);
    EXPECT_EQ(gBarDragging, kFalse);
    // A double click is held by the part range only.
    Track().onMouseMove(0, 0, 2560, 60);
    Track().onDblClick();
    EXPECT_EQ(Thumb().Left(), 2500);
    gSegStart = starts;
    gSegEnd = ends;
    gCurSegment = 1;
}

}  // namespace
}  // namespace tolvanix

namespace tolvanix {
namespace {

// The bar on a file that really plays (the simulated engine): a drag
// pauses the graph and seeks it on the release; a lost release still
// seeks and lets the media run on.
class PositionBarPlaying : public test::PlayFixture {};

TEST_F(PositionBarPlaying, TheDragPausesTheMediaAndTheReleaseSeeksIt) {
    OpenMediaFile(File("a.mp4", 60.0));
    ASSERT_EQ(gOpenMode, OpenSeekable);
    ASSERT_EQ(RunState(), platform::FilterState::Running);
    Label& thumb = kForm->LabPlayPos;
    for (bool lost : {false, true}) {
        const float from = thumb.Left();
        thumb.onMouseDown(vbLeftButton, 0, 60, 90);
        EXPECT_EQ(RunState(), platform::FilterState::Paused) << lost;
        thumb.onMouseMove(vbLeftButton, 0, 60 + 1500 - from, 90);  // the thumb to 1500: 30 s
        EXPECT_EQ(thumb.Left(), 1500);
        kForm->TimerUpdatePlayInfo.Tick();  // the tick leaves a dragged thumb alone
        EXPECT_EQ(thumb.Left(), 1500);
        if (lost)
            thumb.onLostCapture();
        else
            thumb.onMouseUp(vbLeftButton, 0, 60, 90);
        EXPECT_EQ(gBarDragging, kFalse);
        EXPECT_EQ(gPlayState, PlayPlaying);
        EXPECT_EQ(RunState(), platform::FilterState::Running) << lost;
        EXPECT_DOUBLE_EQ(GraphSeconds(), 30.0) << lost;
        thumb.SetLeft(600);
        SeekTo(BarToPosition(600));
    }
}

TEST_F(PositionBarPlaying, WithNothingOpenARangeStartTakesTheThumbAlong) {
    ASSERT_EQ(gMediaKind, MediaNone);
    gPartEditable = 1;
    kForm->LabBackWay.onMouseDown(vbLeftButton, 0, 1000, 60);
    EXPECT_EQ(gPartStart, 939);
    EXPECT_EQ(kForm->LabPlayPos.Left(), 939);
    kForm->LabBackWay.onMouseDown(vbRightButton, 0, 2000, 60);
    EXPECT_EQ(gPartEnd, 1941);
    EXPECT_EQ(kForm->LabPlayPos.Left(), 939) << "an end moves only the end";
}

}  // namespace
}  // namespace tolvanix
