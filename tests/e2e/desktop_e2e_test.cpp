// The real player on a real desktop: Xvfb with a window manager (icewm and
// openbox, which treat requests in their own ways), keys pressed and the
// mouse moved as a user would, and the windows read back from the X server.
// The three frame modes of the video window, full screen and back, hiding
// and showing, topmost, and dragging the strip: the window always ends as
// the player's state says, whatever the window manager did with a request.
#include <gtest/gtest.h>

#include <QProcess>

#include "support/desktop.h"
#include "support/wait_for.h"

namespace tolvanix {
namespace {

using test::Desktop;
using test::WaitFor;
using test::XWindow;

// One window manager a run: each test's cases run under both.
class OnDesktop : public ::testing::TestWithParam<const char*> {
  protected:
    static QString Manager() { return QString::fromLatin1(GetParam()); }
};

// "N" has a title bar and a frame, "Y" a frame (the manager's border, for
// sizing) and no title bar, "S" no frame at all.
TEST_P(OnDesktop, FrameModesFullScreenAndBack) {
    const struct {
        const char* mode;
        bool titleBar, border;
    } modes[] = {{"N", true, true}, {"Y", false, true}, {"S", false, false}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        Desktop desk(Manager());
        ASSERT_TRUE(desk.Start(m.mode));
        XWindow w;
        EXPECT_TRUE(WaitFor([&] {
            w = desk.Video();
            return w.viewable && w.width == 500 && w.height == 400 && w.TitleBar() == m.titleBar &&
                   w.Bordered() == m.border;
        })) << w.Describe();
        if (QLatin1String(m.mode) == QLatin1String("S")) {
            EXPECT_TRUE(w.Frameless()) << w.Describe();
        }
        const XWindow windowed = w;
        EXPECT_TRUE(windowed.FrameOnScreen()) << windowed.Describe();
        // Full screen: the whole screen, without a frame, whatever the mode.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            desk.CtrlKey("f");
            EXPECT_TRUE(WaitFor([&] {
                w = desk.Video();
                return w.viewable && w.CoversScreen() && !w.TitleBar();
            })) << w.Describe();
            // And back where it was: the same client area in the frame of
            // the mode, that frame (its title bar too) on the screen.
            desk.CtrlKey("f");
            EXPECT_TRUE(WaitFor([&] {
                w = desk.Video();
                return w.viewable && w.SameClientArea(windowed) && w.TitleBar() == m.titleBar &&
                       w.Bordered() == m.border && w.FrameOnScreen() && !w.state.contains("FULLSCREEN");
            })) << w.Describe()
                << "\nbefore: " << windowed.Describe();
        }
        EXPECT_EQ(test::Terminate(desk.Player()), 0);
    }
}

TEST_P(OnDesktop, HidingAndShowingAgain) {
    Desktop desk(Manager());
    ASSERT_TRUE(desk.Start("N"));
    XWindow w;
    ASSERT_TRUE(WaitFor([&] {
        w = desk.Video();
        return w.viewable && w.width == 500 && w.height == 400 && w.TitleBar();
    })) << w.Describe();
    const XWindow windowed = w;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        desk.CtrlKey("h");
        EXPECT_TRUE(WaitFor([&] { return !(w = desk.Video()).viewable; })) << w.Describe();
        EXPECT_EQ(desk.Home().Get("Tolvanix\\MySet", "VideoHideFlag"), "Y");
        desk.CtrlKey("h");
        // Shown again where it was hidden, with its frame.
        EXPECT_TRUE(WaitFor([&] {
            w = desk.Video();
            return w.viewable && w.SameClientArea(windowed) && w.TitleBar();
        })) << w.Describe()
            << "\nbefore: " << windowed.Describe();
        EXPECT_EQ(desk.Home().Get("Tolvanix\\MySet", "VideoHideFlag"), "N");
    }
    // Full screen asked while hidden is what the window shows with again.
    desk.CtrlKey("h");
    EXPECT_TRUE(WaitFor([&] { return !(w = desk.Video()).viewable; })) << w.Describe();
    desk.CtrlKey("f");
    desk.CtrlKey("h");
    EXPECT_TRUE(WaitFor([&] {
        w = desk.Video();
        return w.viewable && w.CoversScreen();
    })) << w.Describe();
    desk.CtrlKey("f");
    // Back where it was, in its own size, with its frame.
    EXPECT_TRUE(WaitFor([&] {
        w = desk.Video();
        return w.viewable && w.SameClientArea(windowed) && w.TitleBar();
    })) << w.Describe()
        << "\nbefore: " << windowed.Describe();
    EXPECT_EQ(test::Terminate(desk.Player()), 0);
}

TEST_P(OnDesktop, TopmostAndTheStripsDrag) {
    Desktop desk(Manager());
    ASSERT_TRUE(desk.Start("N"));
    XWindow strip, video;
    for (const bool above : {true, false}) {
        SCOPED_TRACE(above);
        desk.CtrlKey("t");
        EXPECT_TRUE(WaitFor([&] {
            strip = desk.Strip();
            video = desk.Video();
            return strip.viewable && video.viewable && strip.state.contains("_NET_WM_STATE_ABOVE") == above &&
                   video.state.contains("_NET_WM_STATE_ABOVE") == above;
        })) << strip.Describe()
            << "\n"
            << video.Describe();
    }
    // The strip follows the face dragged with the left button (a press
    // beside the logo, on the face itself), and its buttons answer the mouse
    // right after.
    ASSERT_TRUE(WaitFor([&] { return (strip = desk.Strip()).viewable && strip.x == 600 && strip.y == 500; }))
        << strip.Describe();
    test::ExpectDragThenHover(desk);
    strip = desk.Strip();
    EXPECT_EQ(test::Terminate(desk.Player()), 0);
    // Its place is kept, in twips.
    EXPECT_EQ(desk.Home().Get("Tolvanix", "zqLeft"), QString::number(strip.x * 15));
    EXPECT_EQ(desk.Home().Get("Tolvanix", "zqTop"), QString::number(strip.y * 15));
}

// A quick right click on the picture (press and release delivered together)
// opens the pop-up menu at the pointer, its first item "打开文件(&O)..." just
// below and right of it; a second one, a few pixels on, lands on that item
// and picks nothing: the menu stays up with nothing chosen.
TEST_P(OnDesktop, AQuickRightClickOnThePictureChoosesNothing) {
    for (const char* mode : {"N", "Y", "S"}) {
        SCOPED_TRACE(mode);
        Desktop desk(Manager());
        ASSERT_TRUE(desk.Start(mode));
        XWindow w;
        ASSERT_TRUE(WaitFor([&] { return (w = desk.Video()).viewable && w.width == 500; })) << w.Describe();
        // Room for the whole menu below and right of the pointer.
        const int x = w.x + 150, y = w.y + 60;
        desk.Click(x, y, 3);
        ASSERT_TRUE(WaitFor([&] { return desk.PopupMenuShown(); }));
        desk.Click(x + 6, y + 10, 3);
        // The menu's own key for "隐藏视频(&H)": it reaches the menu only if
        // no item was chosen before it, and shows that the clicks were taken.
        desk.Tool("xdotool", {"key", "h"});
        EXPECT_TRUE(WaitFor([&] {
            return !desk.Video().viewable && desk.Home().Get("Tolvanix\\MySet", "VideoHideFlag") == "Y";
        }));
        EXPECT_FALSE(desk.Named(QStringLiteral("打开文件")).Exists());
        EXPECT_EQ(test::Terminate(desk.Player()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, OnDesktop, ::testing::Values("icewm", "openbox"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
}  // namespace tolvanix
