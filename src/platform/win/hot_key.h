// The global hot key: a key combination that reaches the player while any
// program has the focus. On X11 it is a key grab on the root window of the
// display named by DISPLAY, over a connection of its own. Without X11 (no
// server, or Qt not on the xcb platform, as in offscreen tests) every
// registration fails cleanly with kNoDisplay.
// UI thread only; registering makes a round trip to the X server.
#pragma once

#include <cstdint>

#include "platform/win/messages.h"

namespace tolvanix::platform {

// Modifiers of RegisterHotKey.
inline constexpr Uint MOD_ALT = 0x0001;
inline constexpr Uint MOD_CONTROL = 0x0002;
inline constexpr Uint MOD_SHIFT = 0x0004;
// Modifier byte of WM_SETHOTKEY (high byte of the code).
inline constexpr Uint HOTKEYF_SHIFT = 0x01;
inline constexpr Uint HOTKEYF_CONTROL = 0x02;
inline constexpr Uint HOTKEYF_ALT = 0x04;

enum class HotKeyStatus {
    kOk,
    kNoDisplay,  // no X server to grab on
    kInUse,      // another program holds the combination
    kInvalid,    // a key without an X key code, or a dead window
};

// Press of (modifiers, vk) posts WM_HOTKEY (wParam id, lParam modifiers in
// the low word and vk in the high word) to the window.
HotKeyStatus RegisterHotKey(Hwnd h, int id, Uint modifiers, Uint vk);
bool UnregisterHotKey(Hwnd h, int id);

// What WM_SETHOTKEY does: code = modifier byte << 8 | vk; pressing it sends
// the window WM_SYSCOMMAND SC_HOTKEY, which by default restores and
// activates it. Code 0 removes the key. Answers 1 on success, 2 when the key
// is taken or cannot be grabbed (no X server), -1 for an invalid key, 0 for
// a dead window.
LResult SetActivationHotKey(Hwnd h, std::uint16_t code);

// True when a connection to the X server is open for hot keys.
bool HotKeyDisplayAvailable();

}  // namespace tolvanix::platform
