// The video window's three frame modes, full screen and hiding: the style
// bits, the real frame, the system menu and the two settings.
#include "videowindow/frame_modes.h"

#include <algorithm>

#include "videowindow/video_fixture.h"

namespace tolvanix {
namespace {

namespace win = platform;

// Each test reloads the video form through the base fixture's Reload and reads the window two
// ways: the style word and the system menu through the platform layer, and Qt's window flags on
// the real widget, so both views must agree.
class FrameModes : public test::VideoWindowTest {
  protected:
    // The window as an engine's first show leaves it.
    VForm& FirstShow(const char* mode) {
        // The globals are set before ApplyVideoShowMode runs and before Show. The first test
        // expects StoredMode() to still be empty after this path, so it writes no setting.
        gVideoShowMode = mode;
        VForm& form = *vForm;
        gVideoShown = 1;
        ApplyVideoShowMode();
        form.Show();
        return form;
    }
    static bool HasCaption(VForm& f) {
        // The raw style word is masked with WS_CAPTION; any set bit counts as a caption.
        // HasSizingFrame does the same with WS_THICKFRAME.
        return (win::GetWindowLong(f.hWnd(), win::GWL_STYLE) & win::WS_CAPTION) != 0;
    }
    static bool HasSizingFrame(VForm& f) {
        return (win::GetWindowLong(f.hWnd(), win::GWL_STYLE) & win::WS_THICKFRAME) != 0;
    }
    // The system menu's commands, in order.
    static std::vector<win::WParam> MenuCommands(VForm& f) {
        // The false argument, as in Win32's GetSystemMenu, reads the window's current menu instead
        // of reverting it to the default.
        const win::Hmenu m = win::GetSystemMenu(f.hWnd(), false);
        std::vector<win::WParam> ids;
        // The ids are kept in menu order so that a later test can compare whole lists with ==, not
        // just membership.
        for (int i = 0; i < win::GetMenuItemCount(m); ++i) ids.push_back(win::GetMenuItemID(m, i));
        return ids;
    }
    static bool Offers(VForm& f, win::WParam command) {
        // Linear search over the whole menu; true when the command appears anywhere in it.
        const auto ids = MenuCommands(f);
        return std::find(ids.begin(), ids.end(), command) != ids.end();
    }
    // Reads back the persisted mode. The tests compare it with "" to show that a path wrote
    // nothing, or with the mode to show that it did.
    static QString StoredMode() { return GetMySetting(kSectionMySet, "VideoShowModeFlag"); }
};

TEST_F(FrameModes, FirstShowAppliesTheMode) {
    struct Case {
        const char* mode;
        bool caption, sizing, maximize, size;
        Qt::WindowFlags frame;  // what the real window has and lacks
    };
    // One row per mode. For example "S" expects no caption, no sizing frame, neither Maximize nor
    // Size in the menu, and the real window frameless.
    const Case cases[] = {
        {"N", true, true, true, true, Qt::WindowTitleHint},
        {"Y", false, true, false, true, Qt::CustomizeWindowHint},
        {"S", false, false, false, false, Qt::FramelessWindowHint},
    };
    for (const Case& c : cases) {
        // A fresh form for each row, so the styles and menu of the previous mode cannot carry
        // over.
        VForm& form = Reload([] {});
        FirstShow(c.mode);
        EXPECT_EQ(HasCaption(form), c.caption) << c.mode;
        EXPECT_EQ(HasSizingFrame(form), c.sizing) << c.mode;
        EXPECT_EQ(Offers(form, win::SC_MAXIMIZE), c.maximize) << c.mode;
        EXPECT_EQ(Offers(form, win::SC_SIZE), c.size) << c.mode;
        // Close is offered in every mode, including the frameless "S".
        EXPECT_TRUE(Offers(form, win::SC_CLOSE)) << c.mode;
        // (flags & frame) == frame holds only when every bit of the row's frame flag is set on the
        // real widget.
        EXPECT_EQ(form.widget()->windowFlags() & c.frame, c.frame) << c.mode;
        // Qt's title hint must match WS_CAPTION, so the emulated style and the real frame cannot
        // drift apart.
        EXPECT_EQ(form.widget()->windowFlags().testFlag(Qt::WindowTitleHint), c.caption) << c.mode;
        EXPECT_TRUE(form.Visible()) << c.mode;
        // The first show stores nothing.
        EXPECT_EQ(StoredMode(), "") << c.mode;
    }
}

TEST_F(FrameModes, ModeRoutinesChangeTheShownWindow) {
    using Routine = void (*)();
    struct Case {
        const char* from;
        Routine routine;
        const char* to;
        bool caption, sizing, maximize, size;
    };
    // Every ordered pair of distinct modes appears once, so each routine is run from both other
    // modes.
    const Case cases[] = {
        {"N", SetVideoModeSimple, "Y", false, true, false, true},
        {"N", SetVideoModeMinimum, "S", false, false, false, false},
        {"Y", SetVideoModeNormal, "N", true, true, true, true},
        {"Y", SetVideoModeMinimum, "S", false, false, false, false},
        {"S", SetVideoModeNormal, "N", true, true, true, true},
        {"S", SetVideoModeSimple, "Y", false, true, false, true},
    };
    for (const Case& c : cases) {
        // The stored mode is cleared before the window is built, so a later StoredMode() equal to
        // the target proves the routine itself saved it.
        VForm& form = Reload([] { SaveMySetting(kSectionMySet, "VideoShowModeFlag", ""); });
        FirstShow(c.from);
        // A caption set after the first show lets the caption check tell whether the switch put
        // back gVideoCaption (only when going to "N") or left "else" alone.
        form.SetCaption("else");
        // The outer frame's position is taken before the switch; only its top-left is compared
        // afterwards.
        const QRect outer = form.widget()->frameGeometry();
        c.routine();
        const QString row = QString("%1 to %2").arg(c.from, c.to);
        EXPECT_EQ(gVideoShowMode, c.to) << row.toStdString();
        EXPECT_EQ(StoredMode(), c.to) << row.toStdString();
        EXPECT_EQ(HasCaption(form), c.caption) << row.toStdString();
        EXPECT_EQ(HasSizingFrame(form), c.sizing) << row.toStdString();
        EXPECT_EQ(Offers(form, win::SC_MAXIMIZE), c.maximize) << row.toStdString();
        EXPECT_EQ(Offers(form, win::SC_SIZE), c.size) << row.toStdString();
        EXPECT_EQ(form.widget()->windowFlags().testFlag(Qt::WindowTitleHint), c.caption) << row.toStdString();
        // Back to the normal mode the caption returns.
        EXPECT_EQ(form.Caption(), c.to == QString("N") ? gVideoCaption : QString("else"))
            << row.toStdString();
        // The window stays visible and where it was.
        EXPECT_TRUE(form.Visible()) << row.toStdString();
        EXPECT_EQ(form.widget()->frameGeometry().topLeft(), outer.topLeft()) << row.toStdString();
    }
}

TEST_F(FrameModes, ModeRoutinesLeaveAloneWhatTheyMayNotChange) {
    struct Guard {
        const char* why;
        std::int16_t shown, hide, full;
    };
    // Each guard sets the globals that should stop a routine. For example "hidden" (shown 1, hide
    // 1, full 0) must leave mode "Y", store nothing, keep the caption off and the menu unchanged.
    for (const Guard& g : {Guard{"not shown", 0, 0, 0}, Guard{"hidden", 1, 1, 0},
                           Guard{"full screen", 1, 0, 1}, Guard{"same", 1, 0, 0}}) {
        VForm& form = Reload([] {});
        FirstShow("Y");
        const auto menu = MenuCommands(form);
        gVideoShown = g.shown;
        gVideoHide = g.hide;
        gFullScreen = g.full;
        // Only "same" asks for Simple while already in "Y"; every other guard asks for Normal.
        if (QString(g.why) == "same")
            SetVideoModeSimple();
        else
            SetVideoModeNormal();
        EXPECT_EQ(gVideoShowMode, "Y") << g.why;
        EXPECT_EQ(StoredMode(), "") << g.why;
        EXPECT_FALSE(HasCaption(form)) << g.why;
        EXPECT_EQ(MenuCommands(form), menu) << g.why;
        // Reset here so the next iteration's FirstShow does not start hidden or in full screen;
        // FirstShow sets gVideoShown back to 1 itself.
        gFullScreen = gVideoHide = 0;
    }
    // Every change starts from the default menu: Maximize and Size come back.
    VForm& form = Reload([] {});
    FirstShow("Y");
    // Minimum strips Maximize and Size. Going on to Normal shows whether the menu is rebuilt from
    // the default or only patched from the current one.
    SetVideoModeMinimum();
    SetVideoModeNormal();
    EXPECT_TRUE(Offers(form, win::SC_MAXIMIZE));
    EXPECT_TRUE(Offers(form, win::SC_SIZE));
    // An exact count, not just presence, catches items added twice by the rebuild.
    EXPECT_EQ(win::GetMenuItemCount(win::GetSystemMenu(form.hWnd(), false)), 7);
}

TEST_F(FrameModes, FullScreenAndBackKeepTheMode) {
    for (const char* mode : {"N", "Y", "S"}) {
        VForm& form = Reload([] {});
        FirstShow(mode);
        // geometry() is the client area. It is saved so the return from full screen can be
        // compared with it exactly.
        const QRect windowed = form.widget()->geometry();
        // The main form's file list is made visible first, so the check below shows that full
        // screen leaves it shown.
        kForm->ListJustFile.SetVisible(true);
        ToggleFullScreen();
        QCoreApplication::processEvents();  // the window system's answer
        EXPECT_EQ(gFullScreen, 1) << mode;
        EXPECT_FALSE(HasCaption(form)) << mode;
        EXPECT_EQ(form.WindowState(), platform::forms::vbMaximized) << mode;
        // The outer frame must fill the screen's metrics exactly, so no border is left around the
        // picture.
        EXPECT_EQ(form.widget()->frameGeometry().size(),
                  QSize(win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)))
            << mode;
        EXPECT_TRUE(form.Visible()) << mode;
        // The picture and the bar follow the new client area.
        EXPECT_EQ(form.PicVideo.Width(), form.ScaleWidth()) << mode;
        EXPECT_EQ(form.PicBoxCtlBar.Width(), form.ScaleWidth()) << mode;
        EXPECT_TRUE(kForm->ListJustFile.Visible()) << mode;

        ToggleFullScreen();
        QCoreApplication::processEvents();
        EXPECT_EQ(gFullScreen, 0) << mode;
        EXPECT_EQ(form.WindowState(), platform::forms::vbNormal) << mode;
        // Back in the window, the frame is as FirstShowAppliesTheMode expects: a caption only for
        // "N", a sizing frame for "N" and "Y" but not "S".
        EXPECT_EQ(HasCaption(form), QString(mode) == "N") << mode;
        EXPECT_EQ(HasSizingFrame(form), QString(mode) != "S") << mode;
        // Where it was: the same client area, so the frame is where it was too.
        EXPECT_EQ(form.widget()->geometry(), windowed) << mode;
        EXPECT_TRUE(form.Visible()) << mode;
        // Neither direction is stored.
        EXPECT_EQ(StoredMode(), "") << mode;
    }
}

TEST_F(FrameModes, HidingAndFullScreenWhileHidden) {
    // Before any window was shown: full screen does nothing, hiding only
    // flips and stores the flag.
    ToggleFullScreen();
    // The fixture leaves gVideoShown at 0, so the toggle is refused and the flag stays 0.
    EXPECT_EQ(gFullScreen, 0);
    ToggleVideoHide();
    EXPECT_EQ(gVideoHide, 1);
    EXPECT_EQ(GetMySetting(kSectionMySet, "VideoHideFlag"), "Y");
    EXPECT_FALSE(vForm->Visible());
    ToggleVideoHide();
    EXPECT_EQ(gVideoHide, 0);
    EXPECT_EQ(GetMySetting(kSectionMySet, "VideoHideFlag"), "N");
    EXPECT_FALSE(vForm->Visible());

    // Shown, then hidden: full screen only flips; showing again applies it.
    VForm& form = FirstShow("N");
    // Hidden first, so the later full-screen toggle finds the window invisible and only flips
    // gFullScreen.
    ToggleVideoHide();
    EXPECT_FALSE(form.Visible());
    ToggleFullScreen();
    EXPECT_EQ(gFullScreen, 1);
    EXPECT_FALSE(form.Visible());
    // The caption is still there, which shows that full screen was not applied while hidden.
    EXPECT_TRUE(HasCaption(form));
    // gTopmost is set before showing again, so applying the pending full screen must also make the
    // window topmost.
    gTopmost = 1;
    ToggleVideoHide();
    EXPECT_EQ(GetMySetting(kSectionMySet, "VideoHideFlag"), "N");
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.WindowState(), platform::forms::vbMaximized);
    EXPECT_FALSE(HasCaption(form));
    EXPECT_TRUE(win::IsTopmost(form.hWnd()));
    gTopmost = 0;
}

}  // namespace
}  // namespace tolvanix
