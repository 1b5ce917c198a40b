// The video window around a playing file on the simulated engine: the first
// show in the stored frame mode, the picture stretched to the picture host,
// the control bar's drag seeking the graph once, and who may close the media
// by closing the window.
#include <QWidget>

#include <algorithm>
#include <vector>

#include "core/open_road.h"
#include "core/settings_store.h"
#include "core/simulated_player.h"
#include "core/utilities.h"
#include "platform/widget_events.h"
#include "platform/win/win.h"
#include "videowindow/frame_modes.h"

namespace tolvanix {
namespace {

namespace win = platform;

class VideoPlayback : public test::SimulatedPlayer {
  protected:
    void TearDown() override {
        gFullScreen = 0;
        gVideoHide = 0;
        gVideoShowMode = kShowNormal;
        SimulatedPlayer::TearDown();
    }
    // A seekable file of 20 s, open and playing.
    void OpenFile() {
        const QString path = AddFile("a.mp4", {.duration = 20.0});
        OpenMediaFile(path);
        ASSERT_EQ(gOpenMode, OpenSeekable);
        ASSERT_EQ(gPlayState, PlayPlaying);
    }
    static QRect Picture() {
        QWidget* w = win::WidgetOf(gVideoWnd);
        return w != nullptr ? w->geometry() : QRect();
    }
    static QRect Host() { return QRect(QPoint(0, 0), vForm->PicVideo.widget()->size()); }
};

TEST_F(VideoPlayback, FirstShowTakesTheStoredModeAndFillsThePicture) {
    gVideoShowMode = kShowMinimal;
    OpenFile();
    VForm& form = *vForm;
    ASSERT_GT(gVideoWnd, 0);
    EXPECT_EQ(gVideoShown, 1);
    EXPECT_TRUE(form.Visible());
    EXPECT_TRUE(form.widget()->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(win::GetParent(gVideoWnd), form.PicVideo.hWnd());
    EXPECT_EQ(Picture(), Host());
    // Every size of the window stretches the picture to the whole host.
    for (const int width : {640, 333, 500}) {
        form.Move(form.Left(), form.Top(), width * 15.0f, width * 12.0f);
        EXPECT_EQ(Picture(), Host()) << width;
        EXPECT_EQ(Host().size(), form.widget()->size()) << width;
    }
    // Full screen too.
    ToggleFullScreen();
    QCoreApplication::processEvents();
    EXPECT_EQ(Picture(), Host());
    EXPECT_EQ(Host().width(), win::GetSystemMetrics(win::SM_CXSCREEN));
}

TEST_F(VideoPlayback, AMoveRepaintsThePictureFirst) {
    OpenFile();
    std::vector<win::Uint> seen;
    const win::WndProcId previous = win::GetWindowProc(gVideoWnd);
    const win::WndProcId recorder =
        win::RegisterWndProc([&](win::Hwnd h, win::Uint m, win::WParam w, win::LParam l) {
            seen.push_back(m);
            return win::CallWindowProc(previous, h, m, w, l);
        });
    win::SetWindowProcId(gVideoWnd, recorder);
    vForm->Move(1500, 1500);
    win::SetWindowProcId(gVideoWnd, previous);
    EXPECT_NE(std::find(seen.begin(), seen.end(), win::WM_PAINT), seen.end());
}

TEST_F(VideoPlayback, HiddenSettingKeepsTheWindowAwayWhileTheFilePlays) {
    ToggleVideoHide();
    OpenFile();
    EXPECT_EQ(gVideoShown, 1);
    EXPECT_FALSE(vForm->Visible());
    ToggleVideoHide();
    EXPECT_TRUE(vForm->Visible());
    EXPECT_EQ(Picture(), Host());
}

TEST_F(VideoPlayback, ADragSeeksTheGraphOnceAtTheRelease) {
    OpenFile();
    VForm& form = *vForm;
    KForm& main = *kForm;
    QWidget* thumb = form.LabPlayPos.widget();
    test::Mouse(thumb, QEvent::MouseButtonPress, {4, 5});
    EXPECT_EQ(MainGraph()->RunState(), win::FilterState::Paused);
    // Half way along the track: the file's middle.
    const float to = static_cast<float>(gVideoBarWidth) / 2;
    const QPoint at{static_cast<int>((to - form.LabPlayPos.Left() + 60) / 15), 5};
    test::Mouse(thumb, QEvent::MouseMove, at);
    const std::int32_t dragged = gPosition;
    EXPECT_NEAR(dragged, 10000, 100);
    EXPECT_EQ(form.LabPlayPos.Left(), MainToVideoX(RoundToLong(main.LabPlayPos.Left())));
    EXPECT_EQ(main.LabPlayTime.Caption(), FormatPlayTime(gPosition) + "/0:20");
    // Still where it was until the release.
    EXPECT_LT(*gMediaPosition->CurrentPosition(), 1.0);
    test::Mouse(thumb, QEvent::MouseButtonRelease, at);
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(MainGraph()->RunState(), win::FilterState::Running);
    EXPECT_NEAR(*gMediaPosition->CurrentPosition(), dragged / 1000.0, 0.001);
}

TEST_F(VideoPlayback, ButtonsRunTheTransport) {
    OpenFile();
    VForm& form = *vForm;
    const auto press = [&](std::int16_t i) {
        test::Mouse(form.LabCtlButton(i).widget(), QEvent::MouseButtonPress, {2, 2});
        test::Mouse(form.LabCtlButton(i).widget(), QEvent::MouseButtonRelease, {2, 2});
    };
    press(1);
    EXPECT_EQ(gPlayState, PlayPaused);
    EXPECT_EQ(form.LabCtlButton(1).Caption(), ">");
    EXPECT_EQ(MainGraph()->RunState(), win::FilterState::Paused);
    press(1);
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(form.LabCtlButton(1).Caption(), "||");
    press(2);  // ten seconds on
    EXPECT_NEAR(*gMediaPosition->CurrentPosition(), 10.0, 0.01);
    press(3);  // and back
    EXPECT_NEAR(*gMediaPosition->CurrentPosition(), 0.0, 0.01);
    press(5);  // to the end
    EXPECT_EQ(gPlayState, PlayEnded);
    press(4);  // back to the start, playing
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_NEAR(*gMediaPosition->CurrentPosition(), 0.0, 0.01);
    // Each press left the pressed look, raised again by its timer.
    EXPECT_TRUE(form.TimerShowButton.Enabled());
    form.TimerShowButton.Tick();
    EXPECT_FALSE(form.TimerShowButton.Enabled());
}

TEST_F(VideoPlayback, ThePlayTickMovesBothThumbs) {
    OpenFile();
    KForm& main = *kForm;
    VForm& form = *vForm;
    for (int step = 1; step <= 3; ++step) {
        media_->AdvanceMs(3000);
        main.TimerUpdatePlayInfo.Tick();
        EXPECT_EQ(main.LabPlayPos.Left(), PositionToBar(3000 * step)) << step;
        EXPECT_EQ(form.LabPlayPos.Left(), MainToVideoX(RoundToLong(main.LabPlayPos.Left()))) << step;
        EXPECT_EQ(form.LabPlayTime.Caption(), FormatPlayTime(3000 * step) + "/0:20") << step;
        EXPECT_EQ(form.LabPlayTime.Caption(), main.LabPlayTime.Caption()) << step;
    }
    // A resize keeps the video thumb where the main one is.
    form.Move(form.Left(), form.Top(), 700 * 15.0f, form.Height());
    EXPECT_EQ(form.LabPlayPos.Left(), MainToVideoX(RoundToLong(main.LabPlayPos.Left())));
}

TEST_F(VideoPlayback, OnlyTheUsersCloseClosesTheMedia) {
    OpenFile();
    // The program's own unload leaves the file playing.
    CloseVideoWindows();
    EXPECT_FALSE(vForm.IsLoaded());
    EXPECT_EQ(gVideoCloseStops, 1);
    EXPECT_EQ(gOpenMode, OpenSeekable);
    EXPECT_FALSE(gMediaPath.isEmpty());

    const QString again = gMediaPath;  // the open clears gMediaPath first
    OpenMediaFile(again);
    VForm& form = *vForm;
    ASSERT_TRUE(form.Visible());
    form.Move(1500, 1200);
    form.widget()->close();  // the close box
    EXPECT_FALSE(vForm.IsLoaded());
    EXPECT_EQ(gOpenMode, OpenNone);
    EXPECT_EQ(gMediaKind, MediaNone);
    EXPECT_EQ(gVideoShown, 0);
    EXPECT_EQ(GetMySetting(kSectionMain, kVideoLeftValue), "1500");
    EXPECT_EQ(GetMySetting(kSectionMain, kVideoTopValue), "1200");
}

}  // namespace
}  // namespace tolvanix
