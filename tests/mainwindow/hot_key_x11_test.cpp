// The global hot key of the main window on a real X server: Ctrl+J pressed
// in another program brings the minimised strip back and activates it, as
// often as it is sent away. The test starts this same executable again
// under Xvfb on the xcb platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <functional>

#include "mainwindow/key_tables.h"
#include "mainwindow/menus_fixture.h"
#include "platform/win/win.h"
#include "support/wait_for.h"
#include "support/x11_child.h"
#include "support/xlib_calls.h"

namespace tolvanix {
namespace {

using test::WaitFor;

constexpr const char* kChildVariable = "TOLVANIX_HOTKEY_CHILD";

bool RunsAsChild() {
    return test::RunsAsX11Child(kChildVariable);
}

using XCalls = test::XlibCalls;

class HotKeyChild : public test::MainWindowTest {};

TEST_F(HotKeyChild, CtrlJBringsTheMinimisedStripBack) {
    if (!RunsAsChild()) GTEST_SKIP() << "runs only under Xvfb, started by HotKeyOnX11";
    XCalls x;
    ASSERT_TRUE(x.Load());
    void* other = x.openDisplay(nullptr);  // another program on the same server
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(platform::HotKeyDisplayAvailable());
    KForm& form = *kForm;
    ASSERT_TRUE(WaitFor([&] { return form.widget()->isVisible(); }));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        DispatchKeyDown('J', platform::kAltMask);  // Alt+J sends it away
        ASSERT_TRUE(WaitFor([&] { return form.WindowState() == platform::forms::vbMinimized; }));
        x.Press(other, test::kXkControlL, test::kXkJ);
        EXPECT_TRUE(WaitFor([&] { return form.WindowState() != platform::forms::vbMinimized; }))
            << "Ctrl+J did not restore the strip";
        EXPECT_TRUE(WaitFor([&] { return platform::GetActiveWindow() == form.hWnd(); }))
            << "Ctrl+J did not activate the strip";
    }
    x.closeDisplay(other);
}

TEST(HotKeyOnX11, TheMainWindowAnswersCtrlJ) {
    if (RunsAsChild()) GTEST_SKIP() << "the parent case";
    test::RunX11Child(kChildVariable, QStringLiteral("HotKeyChild.*"), 1);
}

}  // namespace
}  // namespace tolvanix
