// The global hot key and the window shape on a real X server. The test
// starts this same executable again under Xvfb on the xcb platform, where
// the X11Child cases run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <functional>

#include "platform/win/win.h"
#include "support/wait_for.h"
#include "support/x11_child.h"
#include "support/xlib_calls.h"

using namespace tolvanix::platform;

namespace {

using tolvanix::test::WaitFor;

// Set in the child's environment. Its presence tells each case whether it runs as the parent or
// the child.
constexpr const char* kChildVariable = "TOLVANIX_X11_CHILD";

bool RunsAsChild() {
    return tolvanix::test::RunsAsX11Child(kChildVariable);
}

using tolvanix::test::kXControlMask;
using tolvanix::test::kXkAltL;
using tolvanix::test::kXkControlL;
using tolvanix::test::kXkF5;
using tolvanix::test::kXkJ;
using tolvanix::test::kXkK;
using XCalls = tolvanix::test::XlibCalls;

// A second display connection acts as another program: it sends the key presses and makes the
// competing key grab.
TEST(X11Child, HotKeysFireAndAKeyHeldElsewhereIsRefused) {
    if (!RunsAsChild()) GTEST_SKIP() << "runs only under Xvfb, started by X11Desktop";
    XCalls x;
    ASSERT_TRUE(x.Load());
    void* other = x.openDisplay(nullptr);  // another program on the same server
    ASSERT_NE(other, nullptr);

    QWidget win;
    win.setGeometry(10, 10, 200, 100);
    win.show();
    const Hwnd h = HandleOf(&win);
    std::vector<std::pair<Uint, WParam>> got;
    // The procedure already installed is saved so that the recorder can forward every message to
    // it.
    const WndProcId previous = GetWindowProc(h);
    SetWindowProcId(h, RegisterWndProc([&](Hwnd hh, Uint m, WParam w, LParam l) -> LResult {
                        if (m == WM_HOTKEY || m == WM_SYSCOMMAND) got.emplace_back(m, w);
                        return CallWindowProc(previous, hh, m, w, l);
                    }));

    ASSERT_TRUE(HotKeyDisplayAvailable());
    // Id 7 on Alt+F5 must arrive as WM_HOTKEY with WParam 7. WM_SETHOTKEY answers 1 here, and the
    // key it sets arrives as WM_SYSCOMMAND with SC_HOTKEY.
    EXPECT_EQ(RegisterHotKey(h, 7, MOD_ALT, 0x74 /* F5 */), HotKeyStatus::kOk);
    EXPECT_EQ(SendMessage(h, WM_SETHOTKEY, 0x24A /* Ctrl+J */, 0), 1);

    x.Press(other, kXkAltL, kXkF5);
    // Key events travel through the X server, so the test polls for them instead of checking at
    // once.
    ASSERT_TRUE(WaitFor([&] { return !got.empty(); })) << "no WM_HOTKEY";
    EXPECT_EQ(got[0].first, WM_HOTKEY);
    EXPECT_EQ(got[0].second, 7);

    got.clear();
    x.Press(other, kXkControlL, kXkJ);
    ASSERT_TRUE(WaitFor([&] { return !got.empty(); })) << "no activation";
    EXPECT_EQ(got[0].first, WM_SYSCOMMAND);
    EXPECT_EQ(got[0].second, SC_HOTKEY);

    // Ctrl+K held by the other program: the grab is refused, cleanly.
    x.grabKey(other, x.keysymToKeycode(other, kXkK), kXControlMask, x.defaultRoot(other), 0, 1, 1);
    // The sync makes the server apply the other program's grab before this process asks for the
    // same key.
    x.sync(other, 0);
    // With the key already held elsewhere, RegisterHotKey answers kInUse and WM_SETHOTKEY answers
    // 2.
    EXPECT_EQ(RegisterHotKey(h, 8, MOD_CONTROL, 0x4B /* K */), HotKeyStatus::kInUse);
    EXPECT_EQ(SendMessage(h, WM_SETHOTKEY, 0x24B, 0), 2);
    EXPECT_EQ(RegisterHotKey(h, 9, MOD_CONTROL, 0x15D /* no X key */), HotKeyStatus::kInvalid);
    // Unregistering id 7 succeeds once and fails the second time, because the id is gone.
    EXPECT_TRUE(UnregisterHotKey(h, 7));
    EXPECT_FALSE(UnregisterHotKey(h, 7));
    x.closeDisplay(other);
}

// A red frameless strip at (40, 40), shaped by a rounded region. The at helper reads the
// screenshot relative to the window's origin.
TEST(X11Child, RoundedRegionShowsInAScreenshot) {
    if (!RunsAsChild()) GTEST_SKIP() << "runs only under Xvfb, started by X11Desktop";
    QWidget strip(nullptr, Qt::FramelessWindowHint);
    strip.setAutoFillBackground(true);
    QPalette p = strip.palette();
    p.setColor(QPalette::Window, QColor(255, 0, 0));
    strip.setPalette(p);
    strip.setGeometry(40, 40, 368, 40);
    const Hwnd h = HandleOf(&strip);
    ASSERT_TRUE(SetWindowRgn(h, CreateRoundRectRgn(0, 0, 368, 40, 11, 11), true));
    strip.show();

    QScreen* screen = QGuiApplication::primaryScreen();
    QImage shot;
    const auto at = [&](int x, int y) { return shot.pixelColor(40 + x, 40 + y); };
    // Screenshots are taken repeatedly until the middle pixel turns red, since mapping and
    // painting happen asynchronously.
    ASSERT_TRUE(WaitFor([&] {
        shot = screen->grabWindow(0).toImage();
        return !shot.isNull() && at(184, 20) == QColor(255, 0, 0);
    })) << "the window never showed";
    EXPECT_EQ(at(184, 0), QColor(255, 0, 0)) << "the top edge in the middle is inside";
    EXPECT_EQ(at(0, 20), QColor(255, 0, 0)) << "the left edge in the middle is inside";
    EXPECT_NE(at(0, 0), QColor(255, 0, 0)) << "the top-left corner is cut off";
    EXPECT_NE(at(367, 39), QColor(255, 0, 0)) << "the bottom-right corner is cut off";
    EXPECT_NE(at(1, 1), QColor(255, 0, 0));
}

// Starts this executable again with the marker variable set and the filter X11Child.*, which
// selects the two X11Child cases. The child runs under Xvfb with the screen given as 800x600x24.
TEST(X11Desktop, HotKeyAndWindowShapeOnARealXServer) {
    if (RunsAsChild()) GTEST_SKIP() << "the parent case";
    tolvanix::test::RunX11Child(kChildVariable, QStringLiteral("X11Child.*"), 2,
                                QStringLiteral("800x600x24"));
}

}  // namespace
