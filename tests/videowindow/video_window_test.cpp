// The video window itself: made hidden on first use, its place from and to
// the settings, its size limits and move clamp, the picture host stretched
// to the client area, and the mouse rules of its two window procedures.
#include <QApplication>
#include <QMimeData>
#include <QUrl>

#include "core/string_table.h"
#include "platform/text/val.h"
#include "platform/widget_events.h"
#include "videowindow/frame_modes.h"
#include "videowindow/video_fixture.h"

namespace tolvanix {
namespace {

using test::VideoWindowTest;
namespace win = platform;

TEST_F(VideoWindowTest, FirstUseMakesItHiddenAndSubclassed) {
    VForm& form = *vForm;
    EXPECT_TRUE(form.IsLoaded());
    EXPECT_FALSE(form.Visible());
    EXPECT_TRUE(form.KeyPreview());
    EXPECT_EQ(form.Caption(), LoadResString(kStrVideoCaption));
    EXPECT_FALSE(form.Icon().isNull());
    EXPECT_EQ(win::GetWindowProc(form.hWnd()), win::WndProcIdOf(VideoWndProc));
    EXPECT_EQ(win::GetWindowProc(form.PicVideo.hWnd()), win::WndProcIdOf(PicVideoWndProc));
    EXPECT_NE(gVideoOldWndProc, 0);
    EXPECT_NE(gPicVideoOldWndProc, 0);
    EXPECT_TRUE(win::AcceptsFiles(form.hWnd()));
    // 500 pixels wide by default, four fifths of it high; the picture host
    // covers the client area and the bar is hidden.
    EXPECT_EQ(form.Width(), 500 * 15);
    EXPECT_EQ(form.Height(), 400 * 15);
    EXPECT_EQ(form.PicVideo.Width(), form.ScaleWidth());
    EXPECT_EQ(form.PicVideo.Height(), form.ScaleHeight());
    EXPECT_FALSE(form.PicBoxCtlBar.Visible());
    EXPECT_EQ(form.LabPlayTime.ToolTipText(), "总时间");

    // Unloading gives the procedures back.
    const win::Hwnd h = form.hWnd();
    const win::WndProcId before = gVideoOldWndProc;
    gVideoCloseStops = 0;
    vForm.Unload();
    EXPECT_EQ(win::GetWindowProc(h), before);
    EXPECT_EQ(gVideoOldWndProc, 0);
}

TEST_F(VideoWindowTest, LoadTakesTheLoopLookAndTheTimeTip) {
    struct Case {
        std::int16_t loop;
        const char* timeFlag;
        std::int32_t range;
        const char* tip;
    };
    for (const Case& c : {Case{1, "M", platform::forms::RGB(255, 0, 0), "剩余时间"},
                          Case{0, "N", platform::forms::RGB(255, 128, 255), "总时间"}}) {
        VForm& form = Reload([&] {
            gLoopPlay = c.loop;
            gTotalTimeFlag = c.timeFlag;
        });
        EXPECT_EQ(form.ShapePlayWay.BackColor(), c.range) << c.loop;
        EXPECT_EQ(form.ShapePlayWay.BorderColor(), c.range) << c.loop;
        EXPECT_EQ(form.LabPlayTime.ToolTipText(), c.tip) << c.timeFlag;
    }
    gLoopPlay = 0;
}

TEST_F(VideoWindowTest, PlaceComesFromTheSettingsThroughTheClamp) {
    // The window is 500 x 400 pixels.
    const float screenW = win::GetSystemMetrics(win::SM_CXSCREEN) * 15.0f;
    const float screenH = win::GetSystemMetrics(win::SM_CYSCREEN) * 15.0f;
    struct Case {
        const char* left;
        const char* top;
        float x, y;  // twips after the load, also what is written back
    };
    const Case cases[] = {
        {"", "", 0, 0},  // never stored
        {"1500", "750.5", 1500, 750.5},
        {"-300", "-15", 0, 0},                               // off the left and top edges
        {"99000", "99000", screenW - 7500, screenH - 6000},  // the right and bottom edges meet the screen's
        {"30x", "abc", 30, 0},                               // the leading number, or 0
    };
    for (const Case& c : cases) {
        VForm& form = Reload([&] {
            SaveMySetting(kSectionMain, kVideoLeftValue, c.left);
            SaveMySetting(kSectionMain, kVideoTopValue, c.top);
        });
        EXPECT_EQ(form.Left(), c.x) << c.left;
        EXPECT_EQ(form.Top(), c.y) << c.top;
        EXPECT_EQ(platform::Val(GetMySetting(kSectionMain, kVideoLeftValue)), c.x) << c.left;
        EXPECT_EQ(platform::Val(GetMySetting(kSectionMain, kVideoTopValue)), c.y) << c.top;
    }
    // Closing writes the place back, whoever closes.
    VForm& form = *vForm;
    form.Move(3000, 1500);
    gVideoCloseStops = 0;
    vForm.Unload();
    EXPECT_EQ(GetMySetting(kSectionMain, kVideoLeftValue), "3000");
    EXPECT_EQ(GetMySetting(kSectionMain, kVideoTopValue), "1500");
}

TEST_F(VideoWindowTest, SizeLimitsAndTheClampInFullScreen) {
    VForm& form = *vForm;
    gVideoMinWidth = 300;
    win::MinMaxInfo info;
    info.maxTrackSize = {1234, 567};
    EXPECT_EQ(win::SendMessage(form.hWnd(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LParam>(&info)),
              0);
    EXPECT_EQ(info.minTrackSize.x, 300);
    EXPECT_EQ(info.minTrackSize.y, 240);
    EXPECT_EQ(info.maxTrackSize.x, 1234);  // left as the system filled it in
    EXPECT_EQ(info.maxTrackSize.y, 567);
    gFullScreen = 1;
    win::SendMessage(form.hWnd(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LParam>(&info));
    EXPECT_EQ(info.maxTrackSize.x, win::GetSystemMetrics(win::SM_CXSCREEN) + 8);
    EXPECT_EQ(info.maxTrackSize.y, win::GetSystemMetrics(win::SM_CYSCREEN) + 8);
    // Full screen is not clamped: the frame may lie past the edges.
    form.Move(-60, -60);
    EXPECT_EQ(form.Left(), -60);
    EXPECT_EQ(form.Top(), -60);
    gFullScreen = 0;
    form.Move(-60, -60);
    EXPECT_EQ(form.Left(), 0);
    EXPECT_EQ(form.Top(), 0);

    // A window wider than the screen ends with its right edge on the
    // screen's: its left edge lies off the screen.
    const int screen = win::GetSystemMetrics(win::SM_CXSCREEN);
    form.Move(3000, 0, (screen + 100) * 15.0f, 400 * 15.0f);
    EXPECT_EQ(form.Left(), -100 * 15);

    // Shown, the window cannot be made smaller than the limit.
    gVideoMinWidth = 250;
    form.Show();
    form.Move(0, 0, 100 * 15, 50 * 15);
    EXPECT_EQ(form.widget()->frameGeometry().size(), QSize(250, 200));
}

TEST_F(VideoWindowTest, PictureHostFollowsTheClientArea) {
    VForm& form = *vForm;
    form.Show();
    form.PicBoxCtlBar.SetVisible(true);
    form.Move(form.Left(), form.Top(), 640 * 15, 480 * 15);
    const QSize client = form.widget()->size();
    ASSERT_EQ(form.widget()->frameGeometry().size(), QSize(640, 480));
    EXPECT_EQ(form.PicVideo.Width(), client.width());
    EXPECT_EQ(form.PicVideo.Height(), client.height());
    EXPECT_EQ(form.PicVideo.widget()->geometry(), QRect(QPoint(0, 0), client));
    // The bar sits along the bottom, full width, and every resize hides it.
    EXPECT_FALSE(form.PicBoxCtlBar.Visible());
    EXPECT_EQ(form.PicBoxCtlBar.widget()->geometry(), QRect(0, client.height() - 20, client.width(), 20));
}

TEST_F(VideoWindowTest, PictureMouseRules) {
    VForm& form = *vForm;
    form.Show();
    QWidget* picture = form.PicVideo.widget();
    const int band = static_cast<int>(form.ScaleHeight() - form.PicBoxCtlBar.Height());

    // The bottom band shows the bar and starts its hide timer; above it
    // both stop; with the setting off the pointer changes nothing.
    gShowCtlBarOnHover = 1;
    test::Mouse(picture, QEvent::MouseMove, {100, band}, Qt::NoButton);
    EXPECT_TRUE(form.PicBoxCtlBar.Visible());
    EXPECT_TRUE(form.TimerHidevFormCtlBar.Enabled());
    test::Mouse(picture, QEvent::MouseMove, {100, band - 1}, Qt::NoButton);
    EXPECT_FALSE(form.PicBoxCtlBar.Visible());
    EXPECT_FALSE(form.TimerHidevFormCtlBar.Enabled());
    gShowCtlBarOnHover = 0;
    test::Mouse(picture, QEvent::MouseMove, {100, band + 5}, Qt::NoButton);
    EXPECT_FALSE(form.PicBoxCtlBar.Visible());

    // The right button never reaches the previous procedure.
    {
        test::VideoWindowTest::Recorder passedOn(gPicVideoOldWndProc);
        // The release pops up the player's menu at the pointer; close it
        // once it is up.
        QString popped;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* menu = QApplication::activePopupWidget()) {
                popped = menu->objectName();
                menu->close();
            }
        });
        closer.start();
        test::Click(picture, {50, 50}, Qt::RightButton);
        closer.stop();
        EXPECT_EQ(popped, "zqMenu");
        EXPECT_FALSE(passedOn.Saw(win::WM_RBUTTONDOWN));
        EXPECT_FALSE(passedOn.Saw(win::WM_RBUTTONUP));
        test::Click(picture, {50, 50}, Qt::LeftButton);
        EXPECT_TRUE(passedOn.Saw(win::WM_LBUTTONDOWN));
        EXPECT_TRUE(passedOn.Saw(win::WM_LBUTTONUP));
    }

    // A left press in the top 24 pixels moves the window, but only in the
    // frame modes without a title bar.
    struct Drag {
        const char* mode;
        int y;
        bool moves;
    };
    for (const Drag& d :
         {Drag{"Y", 24, true}, Drag{"S", 0, true}, Drag{"Y", 25, false}, Drag{"N", 10, false}}) {
        gVideoShowMode = d.mode;
        test::VideoWindowTest::Recorder formPassedOn(gVideoOldWndProc);
        test::VideoWindowTest::Recorder picturePassedOn(gPicVideoOldWndProc);
        test::Mouse(picture, QEvent::MouseButtonPress, {60, d.y});
        test::Mouse(picture, QEvent::MouseButtonRelease, {60, d.y});
        EXPECT_EQ(formPassedOn.Saw(win::WM_NCLBUTTONDOWN), d.moves) << d.mode << " " << d.y;
        EXPECT_TRUE(picturePassedOn.Saw(win::WM_LBUTTONDOWN)) << d.mode;
    }
}

TEST_F(VideoWindowTest, DoubleClickActivatesTheMainWindowWhenSet) {
    VForm& form = *vForm;
    KForm& main = *kForm;
    main.Show();
    for (const std::int16_t flag : {0, 1}) {
        gDblClickActivatesMain = flag;
        form.Show();
        ASSERT_EQ(win::GetActiveWindow(), form.hWnd());
        test::DoubleClick(form.PicVideo.widget(), {40, 100});
        EXPECT_EQ(win::GetActiveWindow() == main.hWnd(), flag == 1) << flag;
    }
}

TEST_F(VideoWindowTest, FormMessages) {
    VForm& form = *vForm;
    form.Show();
    // A drop is handed to the main window, which always finishes it.
    const win::Hdrop drop = win::MakeDrop({"/nonexistent/a.mp4"});
    EXPECT_EQ(win::SendMessage(form.hWnd(), win::WM_DROPFILES, drop, 0), 0);
    EXPECT_EQ(win::OpenDropCount(), 0);

    // The open file dialog comes to the front, unless none is open or this
    // window is minimized.
    QWidget dialog;
    dialog.show();
    {
        test::VideoWindowTest::Recorder passedOn(gVideoOldWndProc);
        win::SetActiveWindow(form.hWnd());
        gCommonDialogWnd = 0;
        win::SendMessage(form.hWnd(), win::WM_ACTIVATE_COMMON_DIALOG, 0, 0);
        EXPECT_TRUE(passedOn.Saw(win::WM_ACTIVATE_COMMON_DIALOG));
        EXPECT_EQ(win::GetActiveWindow(), form.hWnd());
        passedOn.seen.clear();
        gCommonDialogWnd = win::HandleOf(&dialog);
        win::SendMessage(form.hWnd(), win::WM_ACTIVATE_COMMON_DIALOG, 0, 0);
        EXPECT_FALSE(passedOn.Saw(win::WM_ACTIVATE_COMMON_DIALOG));
        EXPECT_EQ(win::GetActiveWindow(), gCommonDialogWnd);
        gCommonDialogWnd = 0;
    }
    // Restoring the window keeps it topmost when that is set.
    gTopmost = 1;
    win::SendMessage(form.hWnd(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
    EXPECT_TRUE(win::IsTopmost(form.hWnd()));
    gTopmost = 0;
}

TEST_F(VideoWindowTest, KeysGoToTheKeyTables) {
    VForm& form = *vForm;
    gVideoShown = 1;
    form.Show();
    // Ctrl+F: full screen and back; Ctrl+H hides the window.
    test::Key(form.widget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(gFullScreen, 1);
    test::Key(form.CommGetFocus.widget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(gFullScreen, 0);
    // Ctrl with Shift is in no table; nothing while a dialog is up.
    test::Key(form.widget(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(gFullScreen, 0);
    gDialogWnd = kForm->hWnd();
    test::Key(form.widget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(gFullScreen, 0);
    gDialogWnd = 0;
    test::Key(form.widget(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(gVideoHide, 1);
    EXPECT_FALSE(form.Visible());
}

TEST_F(VideoWindowTest, EscLeavesFullScreenOnly) {
    VForm& form = *vForm;
    gVideoShown = 1;
    form.Show();
    ToggleFullScreen();
    ASSERT_EQ(gFullScreen, 1);
    test::Key(form.widget(), Qt::Key_Escape);
    EXPECT_EQ(gFullScreen, 0);
    EXPECT_EQ(form.WindowState(), platform::forms::vbNormal);
    test::Key(form.widget(), Qt::Key_Escape);
    EXPECT_EQ(gFullScreen, 0);
}

}  // namespace
}  // namespace tolvanix
