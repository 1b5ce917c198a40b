// The global hot key of the main window on a real X server: Ctrl+J pressed
// in another program brings the minimised strip back and activates it, as
// often as it is sent away. The test starts this same executable again
// under Xvfb on the xcb platform.
#include <dlfcn.h>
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

namespace tolvanix {
namespace {

using test::WaitFor;

constexpr const char* kChildVariable = "TOLVANIX_HOTKEY_CHILD";

bool RunsAsChild() {
    return test::RunsAsX11Child(kChildVariable);
}

// The few Xlib and XTest calls needed, looked up at run time so that no X11
// header meets the Qt headers.
struct XCalls {
    void* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(void*) = nullptr;
    unsigned char (*keysymToKeycode)(void*, unsigned long) = nullptr;
    int (*flush)(void*) = nullptr;
    int (*fakeKey)(void*, unsigned int, int, unsigned long) = nullptr;

    bool Load() {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW);
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (x11 == nullptr || xtst == nullptr) return false;
        openDisplay = reinterpret_cast<decltype(openDisplay)>(dlsym(x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype(closeDisplay)>(dlsym(x11, "XCloseDisplay"));
        keysymToKeycode = reinterpret_cast<decltype(keysymToKeycode)>(dlsym(x11, "XKeysymToKeycode"));
        flush = reinterpret_cast<decltype(flush)>(dlsym(x11, "XFlush"));
        fakeKey = reinterpret_cast<decltype(fakeKey)>(dlsym(xtst, "XTestFakeKeyEvent"));
        return openDisplay && closeDisplay && keysymToKeycode && flush && fakeKey;
    }

    void PressCtrlJ(void* dpy) {
        const unsigned int ctrl = keysymToKeycode(dpy, 0xFFE3);
        const unsigned int j = keysymToKeycode(dpy, 0x006A);
        fakeKey(dpy, ctrl, 1, 0);
        fakeKey(dpy, j, 1, 0);
        fakeKey(dpy, j, 0, 0);
        fakeKey(dpy, ctrl, 0, 0);
        flush(dpy);
    }
};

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
        x.PressCtrlJ(other);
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
