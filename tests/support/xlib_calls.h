// The few Xlib and XTest calls the X11 tests make as "another program" on
// the same X server, looked up at run time so that no X11 header meets the
// Qt headers.
#pragma once

#include <dlfcn.h>

namespace tolvanix::test {

inline constexpr unsigned long kXkControlL = 0xFFE3;
inline constexpr unsigned long kXkAltL = 0xFFE9;
inline constexpr unsigned long kXkF5 = 0xFFC2;
inline constexpr unsigned long kXkJ = 0x006A;
inline constexpr unsigned long kXkK = 0x006B;
inline constexpr unsigned int kXControlMask = 1u << 2;

struct XlibCalls {
    using Display = void;
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    unsigned char (*keysymToKeycode)(Display*, unsigned long) = nullptr;
    int (*flush)(Display*) = nullptr;
    int (*sync)(Display*, int) = nullptr;
    unsigned long (*defaultRoot)(Display*) = nullptr;
    int (*grabKey)(Display*, int, unsigned int, unsigned long, int, int, int) = nullptr;
    int (*fakeKey)(Display*, unsigned int, int, unsigned long) = nullptr;

    bool Load() {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW);
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (x11 == nullptr || xtst == nullptr) return false;
        openDisplay = reinterpret_cast<decltype(openDisplay)>(dlsym(x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype(closeDisplay)>(dlsym(x11, "XCloseDisplay"));
        keysymToKeycode = reinterpret_cast<decltype(keysymToKeycode)>(dlsym(x11, "XKeysymToKeycode"));
        flush = reinterpret_cast<decltype(flush)>(dlsym(x11, "XFlush"));
        sync = reinterpret_cast<decltype(sync)>(dlsym(x11, "XSync"));
        defaultRoot = reinterpret_cast<decltype(defaultRoot)>(dlsym(x11, "XDefaultRootWindow"));
        grabKey = reinterpret_cast<decltype(grabKey)>(dlsym(x11, "XGrabKey"));
        fakeKey = reinterpret_cast<decltype(fakeKey)>(dlsym(xtst, "XTestFakeKeyEvent"));
        return openDisplay && closeDisplay && keysymToKeycode && flush && sync && defaultRoot && grabKey &&
               fakeKey;
    }

    // Presses modifier + key on the X server as a keyboard would.
    void Press(Display* dpy, unsigned long modifier, unsigned long key) {
        const unsigned int m = keysymToKeycode(dpy, modifier);
        const unsigned int k = keysymToKeycode(dpy, key);
        fakeKey(dpy, m, 1, 0);
        fakeKey(dpy, k, 1, 0);
        fakeKey(dpy, k, 0, 0);
        fakeKey(dpy, m, 0, 0);
        flush(dpy);
    }
};

}  // namespace tolvanix::test
