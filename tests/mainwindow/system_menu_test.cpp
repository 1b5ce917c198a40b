// The main window's system menu and its procedure: the items as built, the
// captions and states each opening shows, the commands, the move limits and
// the bringing forward of an open file dialog.
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>

#include "mainwindow/menus_fixture.h"
#include "mainwindow/system_menu.h"
#include "mainwindow/window_procs.h"
#include "platform/win/win.h"

namespace tolvanix {
namespace {

using namespace platform;

// Fixture helpers that read system-menu items by command id rather than by position, so they find
// an item wherever it sits; Checked and Grayed each mask one bit out of State's raw flags.
class SystemMenu : public test::MainWindowTest {
  protected:
    static Uint State(WParam command) {
        return GetMenuState(gSysMenu, static_cast<Uint>(command), MF_BYCOMMAND);
    }
    static QString Caption(WParam command) {
        return GetMenuString(gSysMenu, static_cast<Uint>(command), MF_BYCOMMAND);
    }
    static bool Checked(WParam command) { return (State(command) & MF_CHECKED) != 0; }
    static bool Grayed(WParam command) { return (State(command) & MF_GRAYED) != 0; }
    // What the menu shows when it opens.
    static void Open() { SendMessage(kForm->hWnd(), WM_INITMENUPOPUP, gSysMenu, MakeLParam(0, 1)); }
};

TEST_F(SystemMenu, BuiltAfterRestoreMoveAndMinimize) {
    ASSERT_NE(gSysMenu, 0);
    ASSERT_NE(gSpeedMenu, 0);
    const Hwnd h = kForm->hWnd();
    // Asking without revert must hand back the very menu that was built, not a fresh default copy.
    EXPECT_EQ(GetSystemMenu(h, false), gSysMenu);
    // Masking to the two bits keeps the window's other style bits out of the comparison; both must
    // be set.
    EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & (WS_SYSMENU | WS_MINIMIZEBOX), WS_SYSMENU | WS_MINIMIZEBOX);
    struct Item {
        WParam id;  // 0: separator, -2: the speed pop-up
        const char16_t* caption;
    };
    // Listed in position order: the three standard commands first, then the player's own ids in
    // groups split by separators. For the entry marked -2, the pop-up handle is checked instead of
    // an id.
    const Item expected[] = {
        {SC_RESTORE, u"还原(&R)"},
        {SC_MOVE, u"移动(&M)"},
        {SC_MINIMIZE, u"最小化(&N)"},
        {0, u""},
        {20100011, u"播放(&P)"},
        {0, u""},
        {20100021, u"循环播放(&D)"},
        {0, u""},
        {-2, u"播放速度(&S)"},
        {0, u""},
        {20100041, u"全屏显示(&F)"},
        {20100042, u"隐藏视频(&H)"},
        {20100043, u"分段预览(&W)"},
        {20100044, u"保存图像(&B)"},
        {0, u""},
        {20100051, u"最前显示(&T)"},
        {0, u""},
        {20100061, u"退出(&X)"},
    };
    // The count is checked first so that the loop below, which walks by position, cannot read past
    // the end of the menu.
    ASSERT_EQ(GetMenuItemCount(gSysMenu), static_cast<int>(std::size(expected)));
    for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
        SCOPED_TRACE(i);
        // Read by position, because separators carry no command id to look up.
        const Uint state = GetMenuState(gSysMenu, static_cast<Uint>(i), MF_BYPOSITION);
        // A separator only needs its flag; it has no caption or id to compare.
        if (expected[i].id == 0) {
            EXPECT_TRUE(state & MF_SEPARATOR);
            continue;
        }
        EXPECT_EQ(GetMenuString(gSysMenu, static_cast<Uint>(i), MF_BYPOSITION),
                  QString::fromUtf16(expected[i].caption));
        // The speed entry is compared by its sub-menu handle, since a pop-up item is found through
        // GetSubMenu, not by an id.
        if (expected[i].id == -2) {
            EXPECT_EQ(GetSubMenu(gSysMenu, i), gSpeedMenu);
        } else {
            EXPECT_EQ(GetMenuItemID(gSysMenu, i), expected[i].id);
            EXPECT_EQ(state & (MF_CHECKED | MF_GRAYED | MF_DISABLED), 0u) << "enabled, unchecked when built";
        }
    }
    const char16_t* speeds[] = {u"慢三(&2)", u"慢二(&3)", u"慢一(&4)", u"正常(&5)",
                                u"快一(&6)", u"快二(&7)", u"快三(&8)"};
    ASSERT_EQ(GetMenuItemCount(gSpeedMenu), 7);
    for (int i = 0; i < 7; ++i) {
        // The speed ids run on from 20100032 without gaps, so position i holds id 20100032 + i;
        // for example, position 3 holds 20100035.
        EXPECT_EQ(GetMenuItemID(gSpeedMenu, i), 20100032 + i);
        EXPECT_EQ(GetMenuString(gSpeedMenu, static_cast<Uint>(i), MF_BYPOSITION),
                  QString::fromUtf16(speeds[i]));
    }
}

TEST_F(SystemMenu, EachOpeningShowsTheState) {
    struct Case {
        const char* what;
        std::function<void()> state;
        WParam item;
        const char16_t* caption;
        bool checked, grayed;
    };
    // The captions after an opening differ from those at build for segments (&Q against &W) and
    // topmost (&W against &T), so these rows confirm that each opening rewrites those captions.
    // The play caption switches with the play state.
    const Case cases[] = {
        {"nothing open", [] {}, kSysPlay, u"播放(&P)", false, false},
        {"seekable file plays", [] { Opened(MediaFile, OpenSeekable); }, kSysPlay, u"暂停(&P)", false, false},
        {"seekable file paused", [] { Opened(MediaFile, OpenSeekable, PlayPaused); }, kSysPlay, u"播放(&P)",
         false, false},
        {"file stand-alone", [] { Opened(MediaFile, OpenStandalone); }, kSysPlay, u"暂停(&P)", false, false},
        {"disc entry stand-alone", [] { Opened(MediaDisc, OpenStandalone); }, kSysPlay, u"暂停(&P)", false,
         false},
        {"Flash stand-alone", [] { Opened(MediaFlash, OpenStandalone); }, kSysPlay, u"播放(&P)", false,
         false},
        {"DVD stand-alone", [] { Opened(MediaDvd, OpenStandalone); }, kSysPlay, u"播放(&P)", false, false},
        {"loop on", [] { gLoopPlay = 1; }, kSysLoop, u"循环播放(&D)", true, false},
        {"loop off", [] { gLoopPlay = 0; }, kSysLoop, u"循环播放(&D)", false, false},
        {"full screen, no video", [] { gFullScreen = 1; }, kSysFullScreen, u"全屏显示(&F)", true, true},
        {"video shown", [] { gVideoShown = 1; }, kSysFullScreen, u"全屏显示(&F)", false, false},
        {"video hidden by setting", [] { gVideoHide = 1; }, kSysVideoHide, u"隐藏视频(&H)", true, false},
        {"segments of a seekable file with picture",
         [] {
             // The segments item is checked only when all three hold: a seekable file, a shown
             // picture and the segments view mode. The next row drops only the mode and so stays
             // unchecked but enabled.
             Opened(MediaFile, OpenSeekable);
             gVideoShown = 1;
             gViewMode = ViewSegments;
         },
         kSysSegments, u"分段预览(&Q)", true, false},
        {"segments: seekable file, one picture",
         [] {
             Opened(MediaFile, OpenSeekable);
             gVideoShown = 1;
         },
         kSysSegments, u"分段预览(&Q)", false, false},
        {"segments: a disc entry",
         [] {
             // Even with a picture and the segments mode, a disc entry grays the item.
             Opened(MediaDisc, OpenSeekable);
             gVideoShown = 1;
             gViewMode = ViewSegments;
         },
         kSysSegments, u"分段预览(&Q)", false, true},
        {"segments: no picture", [] { Opened(MediaFile, OpenSeekable); }, kSysSegments, u"分段预览(&Q)",
         false, true},
        {"picture of a seekable file",
         [] {
             Opened(MediaFile, OpenSeekable);
             gVideoShown = 1;
         },
         kSysSavePicture, u"保存图像(&B)", false, false},
        {"picture of a stand-alone file without grabber",
         [] {
             // A stand-alone file grays picture saving until gGrabberReady is set, as the next row
             // shows. A stand-alone Flash movie needs no grabber.
             Opened(MediaFile, OpenStandalone);
             gVideoShown = 1;
         },
         kSysSavePicture, u"保存图像(&B)", false, true},
        {"picture of a stand-alone file with grabber",
         [] {
             Opened(MediaFile, OpenStandalone);
             gGrabberReady = 1;
             gVideoShown = 1;
         },
         kSysSavePicture, u"保存图像(&B)", false, false},
        {"picture of a stand-alone Flash movie",
         [] {
             Opened(MediaFlash, OpenStandalone);
             gVideoShown = 1;
         },
         kSysSavePicture, u"保存图像(&B)", false, false},
        {"picture while hidden",
         [] {
             // Hiding the video grays picture saving even for a seekable file with a picture.
             Opened(MediaFile, OpenSeekable);
             gVideoShown = 1;
             gVideoHide = 1;
         },
         kSysSavePicture, u"保存图像(&B)", false, true},
        {"topmost", [] { gTopmost = 1; }, kSysTopmost, u"最前显示(&W)", true, false},
        {"not topmost", [] { gTopmost = 0; }, kSysTopmost, u"最前显示(&W)", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same base, so a flag set by an earlier case cannot change a
        // later result. gVideoHide and gTopmost are cleared here because cases set them.
        ResetPlayState(CloseIdle);
        gVideoHide = 0;
        gTopmost = 0;
        // The state is set before Open, because the WM_INITMENUPOPUP handling reads it at that
        // moment.
        c.state();
        Open();
        EXPECT_EQ(Caption(c.item), QString::fromUtf16(c.caption));
        EXPECT_EQ(Checked(c.item), c.checked);
        EXPECT_EQ(Grayed(c.item), c.grayed);
    }
    // Checked after all the openings, so that none of them has touched the exit caption.
    EXPECT_EQ(Caption(kSysExit), "退出(&X)") << "never rewritten";
}

TEST_F(SystemMenu, OnlyItsOwnMenuIsUpdated) {
    // With loop on, any update of the system menu would check the loop item, so an unchanged mark
    // proves that the speed menu's opening did not update it.
    gLoopPlay = 1;
    SendMessage(kForm->hWnd(), WM_INITMENUPOPUP, gSpeedMenu, 0);
    EXPECT_FALSE(Checked(kSysLoop));
    Open();
    EXPECT_TRUE(Checked(kSysLoop));
}

TEST_F(SystemMenu, TheSpeedMarkFollowsTheFirstMatchingLevel) {
    // With a step of 0.3 the levels are 1/1.9, 1/1.6, 1/1.3, 1, 1.3, 1.6 and 1.9, matching the
    // cases below.
    gSpeedStep = 0.3f;
    // Before any match the build's state stands: no speed item marked.
    gSpeed = 0.61f;
    // At 0.61, a value that matches no level, the opening leaves every speed item as it was built:
    // unmarked.
    Open();
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(Checked(kSysSpeedM3 + i));
    struct Case {
        float speed;
        int level;  // -1: the marks stay as they were
    };
    // 1/1.9, 1/1.6 and 1/1.3 written with two decimals; 1.3, 1.6, 1.9.
    const Case cases[] = {{0.53f, 0}, {0.63f, 1}, {0.77f, 2}, {1.0f, 3},     {1.3f, 4},
                          {0.6f, -1}, {1.6f, 5},  {1.9f, 6},  {0.5263f, -1}, {1.0001f, -1}};
    // Holds the most recent matched level. A speed that matches nothing leaves the earlier mark;
    // for example, 0.6 after 1.3 keeps level 4 marked.
    int last = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        gSpeed = c.speed;
        // 0.5263 lies closer to 1/1.9 than 0.53 does, yet it matches nothing, and 1.0001 misses
        // level 3. So only the listed two-decimal values match.
        EXPECT_EQ(MatchingSpeedLevel(), c.level);
        Open();
        if (c.level >= 0) last = c.level;
        for (int i = 0; i < 7; ++i) EXPECT_EQ(Checked(kSysSpeedM3 + i), i == last) << i;
    }
}

TEST_F(SystemMenu, RestoreKeepsTheWindowOnTopAndTheSystemCommandsWork) {
    const Hwnd h = kForm->hWnd();
    gTopmost = 0;
    // A restore with gTopmost at 0 must leave the window in the normal z-order. With 1, the
    // restore must put it back on top.
    SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsTopmost(h));
    gTopmost = 1;
    SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(IsTopmost(h));
    // The player's commands pass on as well; Minimize still works.
    SendMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(kForm->WindowState(), forms::vbMinimized);
    // The player's own exit id also arrives through WM_SYSCOMMAND and unloads the form.
    SendMessage(h, WM_SYSCOMMAND, kSysExit, 0);
    EXPECT_FALSE(kForm.IsLoaded()) << "退出 ends the player";
}

TEST_F(SystemMenu, MovesStayOnTheScreen) {
    const Hwnd h = kForm->hWnd();
    Rect screen, work;
    // The screen and work area that hold a 368 by 40 rectangle at the origin; the expected
    // positions below use that window size.
    ASSERT_TRUE(GetScreenOfRect(Rect{0, 0, 368, 40}, &screen, &work));
    const int w = screen.right - screen.left;
    struct Case {
        int x, y, expectX, expectY;
    };
    // Left and top are held at least 10 pixels in, and the right edge 10 pixels short of the
    // screen. The bottom may reach the work area's lower edge. For example, x = w gives w - 368 -
    // 10.
    const Case cases[] = {
        {0, 0, 10, 10},
        {-500, -500, 10, 10},
        {10, 10, 10, 10},
        {200, 100, 200, 100},
        {w, 100, w - 368 - 10, 100},                // 10 pixels short of the right edge
        {100, work.bottom, 100, work.bottom - 40},  // the lower edge on the work area
        {w - 378, work.bottom - 40, w - 378, work.bottom - 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        ASSERT_TRUE(SetWindowPos(h, 0, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
        Rect r;
        // The position is read back from the window itself, so any clamping applied during the
        // move is what gets compared.
        ASSERT_TRUE(GetWindowRect(h, &r));
        EXPECT_EQ(r.left, c.expectX);
        EXPECT_EQ(r.top, c.expectY);
    }
    // Wider than the screen allows: the right-edge limit wins.
    WindowPos wide{h, 0, 0, 0, w, 40, 0};
    // The procedure is called directly with a width of w. The right-edge limit gives w - w - 10 =
    // -10, which overrides the 10-pixel left margin.
    MainWndProc(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LParam>(&wide));
    EXPECT_EQ(wide.x, -10);
}

TEST_F(SystemMenu, AnOpenFileDialogIsBroughtForward) {
    QWidget dialog;
    dialog.show();
    const Hwnd h = kForm->hWnd();
    // The main window is made active first, so a change of active window can only come from the
    // message.
    SetActiveWindow(h);
    // The message brings forward the window named in gCommonDialogWnd.
    gCommonDialogWnd = HandleOf(&dialog);
    EXPECT_EQ(SendMessage(h, WM_ACTIVATE_COMMON_DIALOG, 0, 0), 0);
    EXPECT_EQ(GetActiveWindow(), HandleOf(&dialog));
    // Not while the main window is minimised.
    SetActiveWindow(h);
    // Once the main window is minimised, the same message leaves the dialog inactive.
    kForm->SetWindowState(forms::vbMinimized);
    SendMessage(h, WM_ACTIVATE_COMMON_DIALOG, 0, 0);
    EXPECT_NE(GetActiveWindow(), HandleOf(&dialog));
}

}  // namespace
}  // namespace tolvanix
