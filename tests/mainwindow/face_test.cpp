// The face of the main window: what the strip draws where, the button bar
// and its frame, the scrolling information line, the play-mode tip, the
// play button's looks and dragging the window by the face.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include "core/disc_recognition.h"
#include "core/playback_state.h"
#include "mainwindow/main_form.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/units.h"
#include "platform/widget_events.h"
#include "platform/win/win.h"
#include "support/forms.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

using platform::forms::RGB;
using platform::forms::vbLeftButton;
using platform::forms::vbMiddleButton;
using platform::forms::vbRightButton;

// Each test gets a freshly loaded main form: forms are unloaded before and after, so nothing on
// one test's form carries into the next.
class Face : public ::testing::Test {
  protected:
    void SetUp() override {
        test::UnloadForms();
        form_ = &*kForm;
    }
    void TearDown() override { test::UnloadForms(); }
    // The four frame lines, top, bottom, left, right.
    std::array<Line*, 4> Frame() {
        return {&form_->LineCtlButtonTop, &form_->LineCtlButtonBottom, &form_->LineCtlButtonLeft,
                &form_->LineCtlButtonRight};
    }
    // Fails the test when the lines disagree, so a returned false means all four lines are hidden.
    bool FrameShown() {
        bool all = true, any = false;
        for (Line* l : Frame()) {
            all = all && l->Visible();
            any = any || l->Visible();
        }
        EXPECT_EQ(all, any) << "the four lines show together";
        return all;
    }
    // Colours of the top-left and the bottom-right lines.
    std::pair<std::int32_t, std::int32_t> FrameLook() {
        EXPECT_EQ(form_->LineCtlButtonTop.BorderColor(), form_->LineCtlButtonLeft.BorderColor());
        EXPECT_EQ(form_->LineCtlButtonBottom.BorderColor(), form_->LineCtlButtonRight.BorderColor());
        return {form_->LineCtlButtonTop.BorderColor(), form_->LineCtlButtonBottom.BorderColor()};
    }
    // Calls the control's move handler at (30, 30) with no button or shift held, instead of
    // sending a real Qt event.
    void MoveOver(platform::forms::Control& c) { c.onMouseMove(0, 0, 30, 30); }

    KForm* form_ = nullptr;
};

QRgb Rgb(std::int32_t vb) {
    // Turns a VB colour value into a QRgb, so it can be compared with the grabbed pixels.
    return platform::forms::ColorFromVb(vb).rgb();
}

// The strip as it draws, checked pixel by pixel at the places the design
// gives in twips (15 to a pixel): the first and last pixel of each part and
// the pixel just outside it.
TEST_F(Face, TheStripDrawsEveryPartAtItsPlace) {
    form_->Show();
    // The strip is grabbed as drawn, before any pointer event, so every part is in its initial
    // state.
    const QImage shot = form_->PicPlayFace.widget()->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(368, 40));
    const QRgb face = Rgb(RGB(255, 192, 128));
    const QRgb info = Rgb(RGB(0, 0, 192));
    const QRgb button = Rgb(RGB(255, 128, 128));
    const QRgb volume = Rgb(RGB(0, 192, 0));
    const QRgb thumb = Rgb(RGB(0, 0, 255));
    const QRgb range = Rgb(RGB(255, 128, 255));
    const QRgb track = Rgb(RGB(0, 255, 255));
    struct Probe {
        int x, y;
        QRgb colour;
        const char* what;
    };
    // A pixel is twips divided by 15. For example, the information box starts at (570, 90) twips,
    // which is pixel (38, 6); its 2340 twip width ends at 2910 twips, pixel 194, so 193 is its
    // last column and 194 is the face. Button 0 at 3030+60 and 60+30 twips is pixel (206, 6).
    const Probe probes[] = {
        {37, 6, face, "left of the information box"},
        {38, 6, info, "information box, top left (570, 90)"},
        {193, 17, info, "information box, bottom right (2340 x 180)"},
        {194, 17, face, "right of the information box"},
        {38, 18, face, "below the information box"},
        {197, 11, volume, "volume bar at step 6: top 72 twips"},
        {201, 17, volume, "volume bar, bottom (90 + 180)"},
        // The button box (3030) covers the volume box's last column (3045).
        {202, 17, face, "volume bar's last column under the button box"},
        {197, 10, face, "above the step-6 bar"},
        {203, 15, face, "right of the volume box"},
        {206, 6, button, "button 0 (3030 + 60, 60 + 30)"},
        {217, 17, button, "button 0, bottom right (180 x 180)"},
        {218, 10, face, "between buttons 0 and 1"},
        {222, 6, button, "button 1 (240 twips on)"},
        {361, 6, button, "button 9, right edge"},
        {362, 6, face, "right of button 9"},
        {38, 22, thumb, "the thumb at 0 (570, 300 + 30)"},
        {45, 33, thumb, "the thumb, bottom right (120 x 180)"},
        {38, 21, face, "above the thumb"},
        {46, 24, range, "the part range beside the thumb (60 + 0, 60)"},
        {241, 31, range, "the part range's end (3000 wide, 120 high)"},
        {242, 24, track, "the track after the range"},
        {245, 31, track, "the track's end (3120 x 120)"},
        {246, 27, face, "right of the track"},
        {242, 20, track, "right end mark above the track (3060, 0..240)"},
        {42, 34, track, "left end mark below the track (60)"},
        {100, 34, face, "below the track"},
        {252, 22, button, "time label (3780, 330)"},
        {361, 33, button, "time label, bottom right (1650 x 180)"},
        {251, 27, face, "the hidden A-B flag leaves the face (3690, 330)"},
    };
    // Colours are compared by name, so a failure prints readable hex values instead of raw
    // integers.
    for (const Probe& p : probes)
        EXPECT_EQ(QColor(shot.pixel(p.x, p.y)).name().toStdString(), QColor(p.colour).name().toStdString())
            << p.what;
}

TEST_F(Face, ButtonsCarryTheirCaptionsTipsAndPlaces) {
    const char16_t* captions[] = {u"△", u">", u">>", u"<<", u"|<", u">|", u"<|", u"|>", u"■", u"х"};
    const char16_t* tips[] = {u"打开文件", u"播放",   u"快进",   u"快退", u"还原",
                              u"结束",     u"上一个", u"下一个", u"关闭", u"退出"};
    // Index i of captions and tips belongs to LabCtlButton(i). The buttons stand 240 twips apart
    // from 60, and the first five are centred.
    for (std::int16_t i = 0; i <= 9; ++i) {
        Label& b = form_->LabCtlButton(i);
        EXPECT_EQ(b.Caption(), QString::fromUtf16(captions[i])) << i;
        EXPECT_EQ(b.ToolTipText(), QString::fromUtf16(tips[i])) << i;
        EXPECT_EQ(b.Left(), 60 + 240 * i);
        EXPECT_EQ(b.Alignment(), i <= 4 ? platform::forms::vbCenter : platform::forms::vbLeftJustify) << i;
    }
    // The frame draws above the buttons.
    const QWidget* box = form_->PicBoxCtlButton.widget();
    // Later children paint above earlier siblings, so the top line coming after button 9 in the
    // list means the frame draws over the buttons.
    const auto order = box->children();
    EXPECT_GT(order.indexOf(form_->LineCtlButtonTop.widget()),
              order.indexOf(form_->LabCtlButton(9).widget()));
}

TEST_F(Face, TheFrameFollowsThePointerAndShowsThePress) {
    EXPECT_FALSE(FrameShown());
    EXPECT_EQ(FrameLook(), std::make_pair(platform::forms::kColorWindow, platform::forms::kColorWindowText));

    // Hovering button 3 puts the frame around it and starts the hover timer.
    MoveOver(form_->LabCtlButton(3));
    EXPECT_TRUE(FrameShown());
    EXPECT_TRUE(form_->TimerHidekFormButtonLine.Enabled());
    // Button 3 starts at 60+240*3 = 780 twips and is 180 wide, so its right edge is 960. Its top
    // is 30 and its bottom 30+180 = 210; the frame lines run along these four edges.
    const float l = 780, t = 30, r = 960, b = 210;
    const float expected[4][4] = {{l, t, r, t}, {l, b, r, b}, {l, t, l, b}, {r, t, r, b}};
    for (int i = 0; i < 4; ++i) {
        Line* line = Frame()[i];
        EXPECT_EQ((std::array{line->X1(), line->Y1(), line->X2(), line->Y2()}),
                  (std::array{expected[i][0], expected[i][1], expected[i][2], expected[i][3]}))
            << line->Name().toStdString();
    }

    // Right and middle presses change nothing.
    for (std::int16_t button : {vbRightButton, vbMiddleButton}) {
        // After these presses the show timer must still be off and the frame must stay raised,
        // with the light colour at top and left.
        form_->LabCtlButton(3).onMouseDown(button, 0, 30, 30);
        EXPECT_FALSE(form_->TimerShowButton.Enabled());
        EXPECT_EQ(FrameLook().first, platform::forms::kColorWindow);
    }
    // A left press sinks it; moving to a neighbour keeps the sunken look
    // until the one-shot timer raises it.
    form_->LabCtlButton(3).onMouseDown(vbLeftButton, 0, 30, 30);
    EXPECT_EQ(FrameLook(), std::make_pair(RGB(0, 0, 0), RGB(255, 255, 255)));
    EXPECT_TRUE(form_->TimerShowButton.Enabled());
    EXPECT_EQ(form_->TimerShowButton.Interval(), 500);
    MoveOver(form_->LabCtlButton(4));
    // Button 4 is at 60+240*4 = 1020, so the frame moves there but keeps the sunken colours until
    // the timer ticks.
    EXPECT_EQ(form_->LineCtlButtonLeft.X1(), 1020);
    EXPECT_EQ(FrameLook(), std::make_pair(RGB(0, 0, 0), RGB(255, 255, 255)));
    // Tick runs the timer's handler once: the frame is raised again and the timer switches itself
    // off.
    form_->TimerShowButton.Tick();
    EXPECT_EQ(FrameLook(), std::make_pair(RGB(255, 255, 255), RGB(0, 0, 0)));
    EXPECT_FALSE(form_->TimerShowButton.Enabled());

    // Moving onto any other part of the face removes it at once.
    for (platform::forms::Control* c : std::initializer_list<platform::forms::Control*>{
             &form_->ImagekForm, &form_->PicPlayFace, &form_->LabVolume, &form_->PicBoxVolume,
             &form_->PicBoxCtlButton, &form_->PicBoxCtlPlay, &form_->LabLocalFlag, &form_->LabPlayTime,
             &form_->PicBoxPlayInfo, &form_->LabPlayInfo, &form_->LabBackWay, &form_->LabPlayPos}) {
        // The frame is put back on button 0 before each control, so each move starts from a shown
        // frame with its timer running.
        MoveOver(form_->LabCtlButton(0));
        ASSERT_TRUE(FrameShown());
        MoveOver(*c);
        EXPECT_FALSE(FrameShown()) << c->Name().toStdString();
        EXPECT_FALSE(form_->TimerHidekFormButtonLine.Enabled()) << c->Name().toStdString();
    }
}

TEST_F(Face, TheFrameGoesOnceThePointerHasLeftTheWindow) {
    form_->Show();
    MoveOver(form_->LabCtlButton(5));
    // The hover timer's tick checks where the cursor is; (900, 600) lies outside the window, so
    // the tick removes the frame.
    QCursor::setPos(form_->widget()->mapToGlobal(QPoint(900, 600)));  // far off the strip
    form_->TimerHidekFormButtonLine.Tick();
    EXPECT_FALSE(FrameShown());
    EXPECT_FALSE(form_->TimerHidekFormButtonLine.Enabled());
}

TEST_F(Face, RealPointerMovesReachTheButtons) {
    form_->Show();
    // No button held: the bar still sees the pointer.
    test::Mouse(form_->LabCtlButton(7).widget(), QEvent::MouseMove, {4, 4}, Qt::NoButton);
    EXPECT_TRUE(FrameShown());
    EXPECT_EQ(form_->LineCtlButtonLeft.X1(), 1740);
}

TEST_F(Face, TheExitButtonClosesTheWindowAndTheOpenButtonDropsTheFrameFirst) {
    MoveOver(form_->LabCtlButton(0));
    // The open dialog comes up with the frame gone already.
    bool shown = false, frameWhileUp = true;
    // The script runs while the dialog is up. It records whether the frame shows at that moment,
    // then rejects the dialog so that the press handler can return.
    platform::forms::SetFileDialogScript([&](QFileDialog* d) {
        shown = true;
        frameWhileUp = FrameShown();
        d->reject();
    });
    form_->LabCtlButton(0).onMouseDown(vbLeftButton, 0, 30, 30);
    // The script is cleared so that later dialogs are not answered by it.
    platform::forms::SetFileDialogScript({});
    EXPECT_TRUE(shown);
    EXPECT_FALSE(frameWhileUp);
    EXPECT_FALSE(FrameShown());
    EXPECT_FALSE(form_->TimerHidekFormButtonLine.Enabled());

    form_->LabCtlButton(9).onMouseDown(vbLeftButton, 0, 30, 30);
    // A left press on button 9 unloads the main form.
    EXPECT_FALSE(kForm.IsLoaded());
}

TEST_F(Face, TheInformationLineScrollsThroughAndComesBackFromTheRight) {
    ASSERT_TRUE(form_->TimerLeftMoveInfo.Enabled());
    EXPECT_EQ(form_->TimerLeftMoveInfo.Interval(), 50);
    for (const QString& text :
         {QStringLiteral("正在播放 a.mp3"),
          QStringLiteral("正在播放 一个很长很长很长很长很长很长很长很长的文件名字.mkv"), QString()}) {
        Label& line = form_->LabPlayInfo;
        line.SetCaption(text);
        // Starting from left 0 makes the tick count depend only on the width. For example, 100
        // twips takes ceil(100/15) = 7 ticks, which ends at -105, the first left where left+width
        // is no longer above 0. An empty text of width 0 takes none.
        line.SetLeft(0);
        const float width = line.Width();
        // Sized to its text: a long text is wider than the box.
        if (text.size() > 30) {
            EXPECT_GT(width, form_->PicBoxPlayInfo.Width());
        }
        int ticks = 0;
        // The cap of 10000 ticks keeps a timer that never moves the line from hanging the test.
        while (line.Left() + width > 0 && ticks < 10000) {
            const float before = line.Left();
            form_->TimerLeftMoveInfo.Tick();
            ++ticks;
            ASSERT_EQ(line.Left(), before - 15) << "one pixel a tick";
        }
        // Every pixel of the text went by before it starts again.
        EXPECT_EQ(ticks, static_cast<int>(std::ceil(width / 15))) << text.toStdString();
        // Once the text is fully gone, the next tick puts it at 2340, the box's width, and the
        // tick after that moves it 15 twips as before.
        form_->TimerLeftMoveInfo.Tick();
        EXPECT_EQ(line.Left(), 2340) << "again from the box's right edge";
        form_->TimerLeftMoveInfo.Tick();
        EXPECT_EQ(line.Left(), 2325);
    }
}

TEST_F(Face, ThePlayModeTipNamesTheMode) {
    struct Case {
        // plain is the expected tip with gLoopPlay 0, loop the one with gLoopPlay 1; an empty
        // string means no tip.
        std::int16_t kind, openMode, listPlay, cdPlayAll, fromMenu;
        bool discList;  // root and pattern set
        const char16_t* plain;
        const char16_t* loop;
    };
    const Case cases[] = {
        {MediaFile, OpenSeekable, ListModeList, 0, 0, true, u"播放列表", u"循环列表"},
        {MediaFlash, OpenSeekable, ListModeSingle, 0, 0, true, u"播放文件", u"循环文件"},
        {MediaDisc, OpenSeekable, 0, 1, DiscListFiles, false, u"", u""},
        {MediaDisc, OpenSeekable, 0, 1, DiscListFiles, true, u"播放所有", u"循环所有"},
        {MediaDisc, OpenSeekable, 0, 0, DiscListFiles, true, u"播放文件", u"循环文件"},
        {MediaDisc, OpenSeekable, 0, 0, DiscListMenu, true, u"播放目录", u"循环目录"},
        {MediaDvd, OpenSeekable, 0, 0, 0, true, u"播放所有", u"循环所有"},
        {MediaDvd, OpenStandalone, 0, 0, 0, true, u"播放菜单", u"播放菜单"},
        {MediaDvd, OpenNone, 0, 0, 0, true, u"", u""},
        {MediaNone, OpenNone, ListModeList, 1, 0, true, u"", u""},
    };
    for (const Case& c : cases) {
        gMediaKind = c.kind;
        gOpenMode = c.openMode;
        gListPlay = c.listPlay;
        gCdPlayAll = c.cdPlayAll;
        gDiscFromMenuList = c.fromMenu;
        gDiscRoot = c.discList ? QStringLiteral("/media/cd/") : QString();
        gDiscFilePattern = c.discList ? QStringLiteral("MPEGAV/*.DAT") : QString();
        for (std::int16_t loop : {0, 1}) {
            gLoopPlay = loop;
            // Each of the two controls gets its own copy on a move over it.
            form_->PicBoxPlayInfo.SetToolTipText(QStringLiteral("stale"));
            form_->LabPlayInfo.SetToolTipText(QStringLiteral("stale"));
            MoveOver(form_->LabPlayInfo);
            const QString expected = QString::fromUtf16(loop ? c.loop : c.plain);
            EXPECT_EQ(form_->LabPlayInfo.ToolTipText(), expected)
                << c.kind << "/" << c.openMode << "/" << loop;
            EXPECT_EQ(form_->PicBoxPlayInfo.ToolTipText(), QStringLiteral("stale"));
            MoveOver(form_->PicBoxPlayInfo);
            EXPECT_EQ(form_->PicBoxPlayInfo.ToolTipText(), expected);
        }
    }
    // Puts back the globals the cases set, so later tests start with no disc list and the idle
    // play state.
    gCdPlayAll = gLoopPlay = 0;
    gDiscRoot.clear();
    gDiscFilePattern.clear();
    ResetPlayState(CloseIdle);
}

TEST_F(Face, ThePlayButtonOfBothWindowsOffersPauseWhilePlaying) {
    // Each call sets the play button of both windows, the main one and the video one.
    ShowPauseButton();
    for (Label* b : {&form_->LabCtlButton(1), &vForm->LabCtlButton(1)}) {
        EXPECT_EQ(b->Caption(), "||");
        EXPECT_EQ(b->ToolTipText(), "暂停");
    }
    ShowPlayButton();
    for (Label* b : {&form_->LabCtlButton(1), &vForm->LabCtlButton(1)}) {
        EXPECT_EQ(b->Caption(), ">");
        EXPECT_EQ(b->ToolTipText(), "播放");
    }
}

// The face, the logo, the volume box and the time label drag the window;
// the information line and the buttons do not.
TEST_F(Face, TheFaceDragsTheWindowAndTheLogoMinimisesIt) {
    form_->Show();
    QWidget* top = form_->widget();
    struct Case {
        platform::forms::Control* by;
        bool drags;
    };
    const Case cases[] = {{&form_->PicPlayFace, true},  {&form_->LabPlayTime, true},
                          {&form_->PicBoxVolume, true}, {&form_->ImagekForm, true},
                          {&form_->LabPlayInfo, false}, {&form_->LabCtlButton(2), false}};
    for (const Case& c : cases) {
        // Each case starts from the same window position, so the offset measured afterwards comes
        // from this press alone.
        top->move(200, 200);
        const QPoint start = top->frameGeometry().topLeft();
        QCursor::setPos(start + QPoint(20, 20));
        const QPoint from = QCursor::pos();
        // The move and the release are posted before the press so they are already queued when a
        // drag starts: the pointer moves 30, 12 pixels with the left button held, then the release
        // ends it.
        QCoreApplication::postEvent(
            top, new QMouseEvent(QEvent::MouseMove, QPointF(1, 1), QPointF(from + QPoint(30, 12)),
                                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            top, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(from + QPoint(30, 12)),
                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        // Controls with no press handler are skipped, so only the queued events are left to run.
        if (c.by->onMouseDown) c.by->onMouseDown(vbLeftButton, 0, 30, 30);
        // Drain runs whatever events are still queued; for controls that do not drag, the window
        // must stay where it was.
        test::Drain();
        EXPECT_EQ(top->frameGeometry().topLeft() - start, c.drags ? QPoint(30, 12) : QPoint(0, 0))
            << c.by->Name().toStdString();
    }
    // A double click on the logo minimises the window, apart from the drag that a press on it
    // starts.
    form_->ImagekForm.onDblClick();
    EXPECT_EQ(form_->WindowState(), platform::forms::vbMinimized);
}

}  // namespace
}  // namespace tolvanix
