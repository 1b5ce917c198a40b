// The video window's control bar, driven in its own units (twips along its
// track, 0 to gVideoBarWidth): its layout from the window's width, the
// mirror of the main bar, thumb drags and double clicks that move both
// thumbs and write the time label, the track's tool tip, the button frame
// and the hide timer.
#include "videowindow/video_bar.h"

#include <QCursor>
#include <QWidget>

#include "core/open_road.h"
#include "core/transport.h"
#include "mainwindow/position_bar.h"
#include "platform/widget_events.h"
#include "videowindow/segment_preview.h"
#include "videowindow/video_fixture.h"

namespace tolvanix {
namespace {

using platform::forms::RGB;

class VideoBar : public test::VideoWindowTest {
  protected:
    void SetUp() override {
        VideoWindowTest::SetUp();
        // A hidden window has no frame: its client area is its whole size.
        SizeWindow(500);
    }
    void TearDown() override {
        gOpenMode = OpenNone;
        gPlayState = PlayStopped;
        gMediaKind = MediaNone;
        gViewMode = ViewNormal;
        gBarDragging = kFalse;
        gPartStart = 0;
        gPartEnd = 3000;
        gTotalTimeFlag = kTimeTotal;
        VideoWindowTest::TearDown();
    }
    static VForm& SizeWindow(int pixels) {
        VForm& form = *vForm;
        form.Move(0, 0, pixels * 15.0f, form.Height());
        return form;
    }
    // A seekable file of 3:20 that plays, over the whole bar.
    static void OpenSeekableFile(std::int16_t state = PlayPlaying) {
        gMediaKind = MediaFile;
        gOpenMode = OpenSeekable;
        gPlayState = state;
        gDuration = 200000;
        gPartStart = 0;
        gPartEnd = 3000;
        gViewMode = ViewNormal;
    }
    static QString TimeText() { return FormatPlayTime(gPosition) + "/" + FormatPlayTime(gDuration); }
    // Both bars show the same place.
    static void ExpectBarsAgree(const char* row) {
        KForm& main = *kForm;
        VForm& video = *vForm;
        EXPECT_EQ(video.LabPlayPos.Left(), MainToVideoX(RoundToLong(main.LabPlayPos.Left()))) << row;
        EXPECT_EQ(gPosition, BarToPosition(RoundToLong(main.LabPlayPos.Left()))) << row;
        // The main window copies every text of its time label into this one.
        EXPECT_EQ(video.LabPlayTime.Caption(), main.LabPlayTime.Caption()) << row;
    }
    // The thumb's widget, pressed at twips x inside it and moved to twips
    // `to` of the track (the thumb's left edge plus the grab offset).
    static QWidget* Thumb() { return vForm->LabPlayPos.widget(); }
    static QPoint Twips(float x) { return {static_cast<int>(x / 15), 5}; }
};

TEST_F(VideoBar, LayoutFollowsTheWindowWidth) {
    struct Case {
        int width;                   // client pixels
        float time, buttons, track;  // lefts and the track box's width, pixels
        std::int32_t travel;         // gVideoBarWidth
    };
    const Case cases[] = {
        {500, 385, 274, 268, 3900},
        {300, 185, 74, 68, 900},
        // Narrower than the buttons and the label leave room for: the track
        // has no length, yet the travel never reaches 0.
        {240, 125, 14, 8, 1},
        {200, 85, -26, 0, 1},
    };
    for (const Case& c : cases) {
        VForm& form = SizeWindow(c.width);
        EXPECT_EQ(form.PicBoxCtlBar.Width(), c.width) << c.width;
        EXPECT_EQ(form.PicBoxCtlBar.Top(), form.ScaleHeight() - 20) << c.width;
        EXPECT_EQ(form.LabPlayTime.Left(), c.time) << c.width;
        EXPECT_EQ(form.PicBoxCtlButton.Left(), c.buttons) << c.width;
        EXPECT_EQ(form.PicBoxCtlPlay.Width(), c.track) << c.width;
        EXPECT_EQ(form.LabBackWay.Width(), c.track * 15) << c.width;
        EXPECT_EQ(form.LinePlayRight.X1(), c.track * 15 - 60) << c.width;
        EXPECT_EQ(gVideoBarWidth, c.travel) << c.width;
        // The conversions back to the main bar stay defined.
        EXPECT_EQ(VideoToMainX(c.travel), 3000) << c.width;
    }
}

TEST_F(VideoBar, LayoutMirrorsTheMainBar) {
    KForm& main = *kForm;
    main.LabPlayPos.SetLeft(1500);
    main.ShapePlayWay.Move(660, 60, 1200, 120);
    main.ShapeScreenWay.Move(810, 60, 750, 120);
    for (const int width : {700, 300, 500}) {
        VForm& form = SizeWindow(width);
        EXPECT_EQ(form.LabPlayPos.Left(), MainToVideoX(1500)) << width;
        EXPECT_EQ(form.ShapePlayWay.Left(), MainToVideoX(600) + 60) << width;
        EXPECT_EQ(form.ShapePlayWay.Width(), MainToVideoX(1200)) << width;
        EXPECT_EQ(form.ShapeScreenWay.Left(), MainToVideoX(750) + 60) << width;
        EXPECT_EQ(form.ShapeScreenWay.Width(), TruncToLong(form.ShapePlayWay.Width() / 4)) << width;
        // The thumb keeps its relative place on the track.
        EXPECT_NEAR(form.LabPlayPos.Left() / gVideoBarWidth, 0.5, 0.001) << width;
    }
}

TEST_F(VideoBar, DraggingTheThumbMovesBothThumbsAndTheLabel) {
    struct Case {
        const char* row;
        std::int32_t partStart, partEnd;
        std::int16_t segment;   // 0: not in the segment preview
        float to;               // twips on the track where the thumb's left edge is dragged
        std::int32_t mainLeft;  // where the main thumb ends, -1: under the pointer
    };
    const Case cases[] = {
        {"inside", 0, 3000, 0, 1500, -1},
        {"past the end", 0, 3000, 0, 6000, 3000},
        {"before a part start", 600, 2400, 0, -600, 600},
        {"past a part end", 600, 2400, 0, 3600, 2400},
        {"inside a part", 600, 2400, 0, 1950, -1},
        {"past a segment end", 0, 3000, 2, 3600, 1500},
        {"before a segment start", 0, 3000, 2, 0, 750},
    };
    VForm& form = *vForm;
    KForm& main = *kForm;
    for (const Case& c : cases) {
        OpenSeekableFile();
        gPartStart = c.partStart;
        gPartEnd = c.partEnd;
        gSegStart = {0, 0, 750, 1500, 2250};
        gSegEnd = {0, 750, 1500, 2250, 3000};
        if (c.segment != 0) {
            gViewMode = ViewSegments;
            gCurSegment = c.segment;
        }
        main.LabPlayPos.SetLeft(static_cast<float>(c.partStart));
        form.LabPlayPos.SetLeft(static_cast<float>(MainToVideoX(c.partStart)));
        // Pressed 60 twips into the thumb, moved so that its left edge would
        // be at `to`.
        test::Mouse(Thumb(), QEvent::MouseButtonPress, Twips(60));
        EXPECT_EQ(gBarDragging, kTrue) << c.row;
        EXPECT_EQ(gDragSavedState, PlayPlaying) << c.row;
        const float grabbed = form.LabPlayPos.Left();
        const QPoint at = Twips(c.to - grabbed + 60);
        test::Mouse(Thumb(), QEvent::MouseMove, at);
        // The left edge the pointer asks for, in whole twips of the track.
        const double n = at.x() * 15.0 + grabbed - 60;
        const std::int32_t expected = c.mainLeft >= 0 ? c.mainLeft : VideoToMainX(RoundToLong(n));
        EXPECT_EQ(main.LabPlayPos.Left(), expected) << c.row;
        ExpectBarsAgree(c.row);
        EXPECT_EQ(main.LabPlayTime.Caption(), TimeText()) << c.row;
        test::Mouse(Thumb(), QEvent::MouseButtonRelease, at);
        EXPECT_EQ(gBarDragging, kFalse) << c.row;
        EXPECT_EQ(gPlayState, PlayPlaying) << c.row;
        gViewMode = ViewNormal;
    }
}

TEST_F(VideoBar, WhatADragNeeds) {
    VForm& form = *vForm;
    KForm& main = *kForm;
    // Paused and ended media come back to their state after the drag.
    for (const std::int16_t state : {PlayPaused, PlayEnded}) {
        OpenSeekableFile(state);
        test::Mouse(Thumb(), QEvent::MouseButtonPress, Twips(60));
        gPlayState = PlayPlaying;  // what the drag restores comes from the press
        test::Mouse(Thumb(), QEvent::MouseMove, Twips(900));
        test::Mouse(Thumb(), QEvent::MouseButtonRelease, Twips(900));
        EXPECT_EQ(gPlayState, state);
        EXPECT_EQ(gBarDragging, kFalse);
    }
    // No drag with the right button, while stopped or while not seekable;
    // the later moves and the release do nothing either.
    struct Refused {
        const char* row;
        std::int16_t open, state;
        Qt::MouseButton button;
    };
    for (const Refused& r : {Refused{"right button", OpenSeekable, PlayPlaying, Qt::RightButton},
                             Refused{"stopped", OpenSeekable, PlayStopped, Qt::LeftButton},
                             Refused{"stand-alone", OpenStandalone, PlayPlaying, Qt::LeftButton}}) {
        OpenSeekableFile(r.state);
        gOpenMode = r.open;
        main.LabPlayPos.SetLeft(300);
        form.LabPlayPos.SetLeft(static_cast<float>(MainToVideoX(300)));
        gPosition = 4321;
        test::Mouse(Thumb(), QEvent::MouseButtonPress, Twips(60), r.button);
        EXPECT_EQ(gBarDragging, kFalse) << r.row;
        test::Mouse(Thumb(), QEvent::MouseMove, Twips(1500), r.button);
        test::Mouse(Thumb(), QEvent::MouseButtonRelease, Twips(1500), r.button);
        EXPECT_EQ(main.LabPlayPos.Left(), 300) << r.row;
        EXPECT_EQ(gPosition, 4321) << r.row;
        EXPECT_EQ(gPlayState, r.state) << r.row;
    }
}

// However the drag ends, the ticks go again: the marker follows the play
// position and the hide timer may take the bar away.
TEST_F(VideoBar, EveryEndOfADragLetsTheTicksGo) {
    VForm& form = *vForm;
    const struct {
        const char* how;
        void (*end)(VForm&);
    } cases[] = {
        {"the release", [](VForm&) { test::Mouse(Thumb(), QEvent::MouseButtonRelease, Twips(900)); }},
        {"another window takes the mouse",
         [](VForm&) {
             QEvent off(QEvent::WindowDeactivate);
             QCoreApplication::sendEvent(Thumb(), &off);
         }},
        {"the window hides (Ctrl+H)", [](VForm& f) { f.Hide(); }},
        {"the release after the media closed",
         [](VForm&) {
             ResetPlayState(CloseIdle);
             test::Mouse(Thumb(), QEvent::MouseButtonRelease, Twips(900));
         }},
        {"the media closes and no release comes", [](VForm&) { CloseMedia(CloseIdle); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        form.Show();
        form.PicBoxCtlBar.SetVisible(true);  // the bar is up while its thumb is held
        OpenSeekableFile();
        test::Mouse(Thumb(), QEvent::MouseButtonPress, Twips(60));
        test::Mouse(Thumb(), QEvent::MouseMove, Twips(900));
        ASSERT_EQ(gBarDragging, kTrue);
        c.end(form);
        EXPECT_EQ(gBarDragging, kFalse);
        EXPECT_FALSE(ThumbDragRuns());
        // The marker moves again, as the play tick moves it.
        const std::int32_t at = gPartStart + 300;
        SetPlayPosMarker(at);
        EXPECT_EQ(kForm->LabPlayPos.Left(), at);
        // A later release is nobody's drag.
        test::Mouse(Thumb(), QEvent::MouseButtonRelease, Twips(900));
        EXPECT_EQ(gBarDragging, kFalse);
    }
}

TEST_F(VideoBar, DoubleClicksCentreTheThumbOnThePoint) {
    VForm& form = *vForm;
    KForm& main = *kForm;
    QWidget* track = form.LabBackWay.widget();
    struct Case {
        const char* row;
        std::int32_t partStart, partEnd;
        float x;                // twips on the track
        std::int32_t mainLeft;  // -1: under the point
    };
    for (const Case& c : {Case{"inside", 0, 3000, 2250, -1}, Case{"left of the part", 900, 2100, 300, 900},
                          Case{"right of the part", 900, 2100, 3600, 2100}}) {
        OpenSeekableFile();
        gPartStart = c.partStart;
        gPartEnd = c.partEnd;
        test::Mouse(track, QEvent::MouseMove, Twips(c.x), Qt::NoButton);
        test::Mouse(track, QEvent::MouseButtonDblClick, Twips(c.x));
        test::Mouse(track, QEvent::MouseButtonRelease, Twips(c.x));
        const std::int32_t expected = c.mainLeft >= 0 ? c.mainLeft : VideoToMainX(RoundToLong(c.x - 60));
        EXPECT_EQ(main.LabPlayPos.Left(), expected) << c.row;
        ExpectBarsAgree(c.row);
        EXPECT_EQ(main.LabPlayTime.Caption(), TimeText()) << c.row;
        EXPECT_EQ(gBarDragging, kFalse) << c.row;
        // The thumb's centre lands on the point clicked, within a unit's
        // rounding.
        if (c.mainLeft < 0) {
            EXPECT_NEAR(form.LabPlayPos.Left() + 60, c.x, 2) << c.row;
        }
    }

    // On the thumb: first a drag that does not move, then the jump to the
    // point pressed.
    OpenSeekableFile();
    main.LabPlayPos.SetLeft(1000);
    form.LabPlayPos.SetLeft(static_cast<float>(MainToVideoX(1000)));
    const float before = form.LabPlayPos.Left();
    test::DoubleClick(Thumb(), Twips(105));
    EXPECT_EQ(main.LabPlayPos.Left(), VideoToMainX(RoundToLong(before + 105 - 60)));
    ExpectBarsAgree("thumb");
    EXPECT_EQ(gBarDragging, kFalse);
    // Nothing while nothing seekable plays.
    gPlayState = PlayStopped;
    test::Mouse(track, QEvent::MouseMove, Twips(600), Qt::NoButton);
    test::Mouse(track, QEvent::MouseButtonDblClick, Twips(600));
    EXPECT_EQ(main.LabPlayPos.Left(), VideoToMainX(RoundToLong(before + 105 - 60)));
}

TEST_F(VideoBar, RemainingTimeCountsTheWholeSecondsShown) {
    KForm& main = *kForm;
    OpenSeekableFile();
    gDuration = 100100;  // shown as 1:40
    gTotalTimeFlag = kTimeRemaining;
    QWidget* track = vForm->LabBackWay.widget();
    test::Mouse(track, QEvent::MouseMove, Twips(1275), Qt::NoButton);
    test::Mouse(track, QEvent::MouseButtonDblClick, Twips(1275));
    // 0:31.16 into the file: 1:40 - 0:31 = 1:09, where the milliseconds
    // would give 1:08.
    ASSERT_EQ(gPosition, 31164);
    EXPECT_EQ(main.LabPlayTime.Caption(), "0:31/1:09");
}

TEST_F(VideoBar, TrackToolTipGivesTheTimeUnderThePointer) {
    VForm& form = *vForm;
    OpenSeekableFile();
    QWidget* track = form.LabBackWay.widget();
    struct Case {
        float x;
        const char* tip;
    };
    ASSERT_EQ(gVideoBarWidth, 3900);
    for (const Case& c : {Case{30, "0:00"}, Case{60, "0:00"}, Case{2010, "1:40"}, Case{3960, "3:20"}}) {
        test::Mouse(track, QEvent::MouseMove, Twips(c.x), Qt::NoButton);
        EXPECT_EQ(form.LabBackWay.ToolTipText(), c.tip) << c.x;
    }
    gFullScreen = 1;
    test::Mouse(track, QEvent::MouseMove, Twips(2010), Qt::NoButton);
    EXPECT_EQ(form.LabBackWay.ToolTipText(), "");
}

TEST_F(VideoBar, ButtonFrame) {
    VForm& form = *vForm;
    const auto lines = {&form.LineCtlButtonTop, &form.LineCtlButtonBottom, &form.LineCtlButtonLeft,
                        &form.LineCtlButtonRight};
    EXPECT_EQ(form.LabCtlButton(1).Caption(), ">");
    EXPECT_EQ(form.LabCtlButton(7).ToolTipText(), "下一个");
    for (auto* l : lines) EXPECT_FALSE(l->Visible());

    // Hovered: the frame lies on the button's edges.
    platform::forms::Label& b = form.LabCtlButton(3);
    test::Mouse(b.widget(), QEvent::MouseMove, {2, 2}, Qt::NoButton);
    for (auto* l : lines) EXPECT_TRUE(l->Visible());
    EXPECT_EQ(form.LineCtlButtonTop.Y1(), b.Top());
    EXPECT_EQ(form.LineCtlButtonBottom.Y1(), b.Top() + b.Height());
    EXPECT_EQ(form.LineCtlButtonLeft.X1(), b.Left());
    EXPECT_EQ(form.LineCtlButtonRight.X1(), b.Left() + b.Width());

    // Pressed with nothing open: the pressed look for 500 ms, then raised.
    test::Mouse(b.widget(), QEvent::MouseButtonPress, {2, 2}, Qt::RightButton);
    EXPECT_FALSE(form.TimerShowButton.Enabled());
    test::Mouse(b.widget(), QEvent::MouseButtonPress, {2, 2});
    EXPECT_EQ(form.LineCtlButtonTop.BorderColor(), RGB(0, 0, 0));
    EXPECT_EQ(form.LineCtlButtonRight.BorderColor(), RGB(255, 255, 255));
    EXPECT_TRUE(form.TimerShowButton.Enabled());
    form.TimerShowButton.Tick();
    EXPECT_EQ(form.LineCtlButtonTop.BorderColor(), RGB(255, 255, 255));
    EXPECT_EQ(form.LineCtlButtonRight.BorderColor(), RGB(0, 0, 0));
    EXPECT_FALSE(form.TimerShowButton.Enabled());

    // Anywhere else on the bar the frame goes.
    for (QWidget* elsewhere :
         {form.LabPlayTime.widget(), form.PicBoxCtlButton.widget(), form.LabBackWay.widget(),
          form.PicBoxCtlPlay.widget(), form.LabPlayPos.widget()}) {
        test::Mouse(b.widget(), QEvent::MouseMove, {2, 2}, Qt::NoButton);
        test::Mouse(elsewhere, QEvent::MouseMove, {1, 1}, Qt::NoButton);
        for (auto* l : lines) EXPECT_FALSE(l->Visible()) << elsewhere->objectName().toStdString();
    }
}

TEST_F(VideoBar, HideTimerWaitsForThePointerAndTheDrag) {
    VForm& form = *vForm;
    form.Show();
    form.PicBoxCtlBar.SetVisible(true);
    form.TimerHidevFormCtlBar.SetEnabled(true);
    // Over the bar or any other part of the window, the bar stays.
    for (QWidget* over : {form.LabPlayTime.widget(), form.PicVideo.widget()}) {
        QCursor::setPos(over->mapToGlobal(QPoint(3, 3)));
        form.TimerHidevFormCtlBar.Tick();
        EXPECT_TRUE(form.PicBoxCtlBar.Visible()) << over->objectName().toStdString();
        EXPECT_TRUE(form.TimerHidevFormCtlBar.Enabled());
    }
    // Outside it, only a drag keeps the bar.
    QCursor::setPos(form.widget()->frameGeometry().bottomRight() + QPoint(50, 50));
    form.TimerHidevFormCtlBar.SetEnabled(true);
    form.VideoShowPressButton(2);
    gBarDragging = kTrue;
    form.TimerHidevFormCtlBar.Tick();
    EXPECT_TRUE(form.PicBoxCtlBar.Visible());
    EXPECT_TRUE(form.TimerHidevFormCtlBar.Enabled());
    gBarDragging = kFalse;
    form.TimerHidevFormCtlBar.Tick();
    EXPECT_FALSE(form.PicBoxCtlBar.Visible());
    EXPECT_FALSE(form.TimerHidevFormCtlBar.Enabled());
    EXPECT_FALSE(form.LineCtlButtonTop.Visible());
}

}  // namespace
}  // namespace tolvanix
