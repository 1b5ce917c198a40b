// The only file that includes Xlib: its macros (None, Bool, Status,
// KeyPress, ...) break Qt headers, so every Qt header comes first and no
// Qt header may follow the X11 ones.
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <map>
#include <utility>
#include <vector>

#include "platform/win/handle_table.h"
#include "platform/win/hot_key.h"
#include "platform/win/window_proc.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tolvanix::platform {
namespace {

struct Registration {
    Hwnd window = 0;
    int id = 0;
    Uint modifiers = 0;  // MOD_* bits
    Uint vk = 0;
    bool activation = false;  // made by WM_SETHOTKEY
    KeyCode keycode = 0;
    unsigned int xmods = 0;
};

// Lock keys change the modifier state of a key press, so every key is
// grabbed once per combination of Caps Lock and Num Lock.
constexpr unsigned int kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

int g_grabError = 0;
int CatchGrabError(Display*, XErrorEvent* e) {
    g_grabError = e->error_code;
    return 0;
}

KeySym KeySymFromVirtualKey(Uint vk) {
    if (vk >= 0x41 && vk <= 0x5A) return XK_a + (vk - 0x41);
    if (vk >= 0x30 && vk <= 0x39) return XK_0 + (vk - 0x30);
    if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
    switch (vk) {
        case 0x20:
            return XK_space;
        case 0x0D:
            return XK_Return;
        case 0x1B:
            return XK_Escape;
        case 0x25:
            return XK_Left;
        case 0x26:
            return XK_Up;
        case 0x27:
            return XK_Right;
        case 0x28:
            return XK_Down;
        default:
            return NoSymbol;
    }
}

unsigned int XModsFrom(Uint modifiers) {
    unsigned int m = 0;
    if (modifiers & MOD_ALT) m |= Mod1Mask;
    if (modifiers & MOD_CONTROL) m |= ControlMask;
    if (modifiers & MOD_SHIFT) m |= ShiftMask;
    return m;
}

class X11HotKeys {
  public:
    static X11HotKeys& Instance() {
        static X11HotKeys keys;
        return keys;
    }

    bool Available() { return Open(); }

    HotKeyStatus Add(Registration r) {
        if (!Open()) return HotKeyStatus::kNoDisplay;
        const KeySym sym = KeySymFromVirtualKey(r.vk);
        if (sym == NoSymbol) return HotKeyStatus::kInvalid;
        r.keycode = XKeysymToKeycode(display_, sym);
        if (r.keycode == 0) return HotKeyStatus::kInvalid;
        r.xmods = XModsFrom(r.modifiers);
        if (!Grab(r.keycode, r.xmods)) return HotKeyStatus::kInUse;
        regs_.emplace_back(r);
        return HotKeyStatus::kOk;
    }

    bool Remove(Hwnd window, int id, bool activation) {
        for (auto it = regs_.begin(); it != regs_.end(); ++it) {
            if (it->window == window && it->id == id && it->activation == activation) {
                Ungrab(it->keycode, it->xmods);
                regs_.erase(it);
                return true;
            }
        }
        return false;
    }

  private:
    X11HotKeys() = default;
    // The notifier belongs to the application and goes with it; the
    // connection closes with the process.
    ~X11HotKeys() = default;

    bool Open() {
        if (display_ != nullptr) return true;
        if (triedOpen_) return false;
        triedOpen_ = true;
        // Only a program that shows its windows on X11 grabs keys there: an
        // offscreen run (the tests) must not take keys from the desktop it
        // happens to be started from.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
        if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) return false;
        root_ = DefaultRootWindow(display_);
        notifier_ = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read,
                                        QCoreApplication::instance());
        QObject::connect(notifier_, &QSocketNotifier::activated, [this] { Drain(); });
        return true;
    }

    bool Grab(KeyCode code, unsigned int mods) {
        XSync(display_, False);
        g_grabError = 0;
        auto* previous = XSetErrorHandler(CatchGrabError);
        for (unsigned int lock : kLockVariants)
            XGrabKey(display_, code, mods | lock, root_, False, GrabModeAsync, GrabModeAsync);
        XSync(display_, False);
        XSetErrorHandler(previous);
        if (g_grabError != 0) {
            Ungrab(code, mods);
            return false;
        }
        return true;
    }

    void Ungrab(KeyCode code, unsigned int mods) {
        auto* previous = XSetErrorHandler(CatchGrabError);
        for (unsigned int lock : kLockVariants) XUngrabKey(display_, code, mods | lock, root_);
        XSync(display_, False);
        XSetErrorHandler(previous);
    }

    void Drain() {
        while (display_ != nullptr && XPending(display_) > 0) {
            XEvent ev;
            XNextEvent(display_, &ev);
            if (ev.type != KeyPress) continue;
            const unsigned int mods = ev.xkey.state & (ShiftMask | ControlMask | Mod1Mask);
            // Copy: a handler may register or remove keys.
            const auto regs = regs_;
            for (const Registration& r : regs) {
                if (r.keycode != ev.xkey.keycode || r.xmods != mods) continue;
                if (r.activation)
                    SendMessage(r.window, WM_SYSCOMMAND, SC_HOTKEY, r.window);
                else
                    PostMessage(r.window, WM_HOTKEY, r.id,
                                MakeLParam(static_cast<int>(r.modifiers), static_cast<int>(r.vk)));
            }
        }
    }

    Display* display_ = nullptr;
    ::Window root_ = 0;
    bool triedOpen_ = false;
    QPointer<QSocketNotifier> notifier_;
    std::vector<Registration> regs_;
};

Uint ModifiersFromHotKeyByte(Uint byte) {
    Uint m = 0;
    if (byte & HOTKEYF_SHIFT) m |= MOD_SHIFT;
    if (byte & HOTKEYF_CONTROL) m |= MOD_CONTROL;
    if (byte & HOTKEYF_ALT) m |= MOD_ALT;
    return m;
}

}  // namespace

HotKeyStatus RegisterHotKey(Hwnd h, int id, Uint modifiers, Uint vk) {
    if (!IsWindow(h)) return HotKeyStatus::kInvalid;
    return X11HotKeys::Instance().Add(Registration{h, id, modifiers, vk, false, 0, 0});
}

bool UnregisterHotKey(Hwnd h, int id) {
    return X11HotKeys::Instance().Remove(h, id, false);
}

LResult SetActivationHotKey(Hwnd h, std::uint16_t code) {
    if (!IsWindow(h)) return 0;
    // One activation key per window: a new code replaces the old one.
    X11HotKeys::Instance().Remove(h, 0, true);
    if (code == 0) return 1;
    const Uint vk = code & 0xFFu;
    if (KeySymFromVirtualKey(vk) == NoSymbol) return -1;
    const HotKeyStatus s = X11HotKeys::Instance().Add(
        Registration{h, 0, ModifiersFromHotKeyByte((code >> 8) & 0xFFu), vk, true, 0, 0});
    switch (s) {
        case HotKeyStatus::kOk:
            return 1;
        case HotKeyStatus::kInvalid:
            return -1;
        default:
            return 2;
    }
}

bool HotKeyDisplayAvailable() {
    return X11HotKeys::Instance().Available();
}

}  // namespace tolvanix::platform
