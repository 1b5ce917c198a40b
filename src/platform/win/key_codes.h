// Keys as the key handlers see them: virtual-key codes (letters 65-90
// whatever the case, digits 48-57, keypad digits 96-105, F1-F12 112-123 ...)
// and the shift state mask 1 Shift, 2 Ctrl, 4 Alt. The keypad is not a
// shift state: keypad digits differ by their code, not by the mask.
#pragma once

#include <Qt>
#include <cstdint>

namespace tolvanix::platform {

inline constexpr std::int16_t kShiftMask = 1;
inline constexpr std::int16_t kCtrlMask = 2;
inline constexpr std::int16_t kAltMask = 4;

// Qt key (with the keypad modifier telling keypad keys apart) to the
// virtual-key code; 0 for keys without one.
int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
// The virtual-key code back to a Qt key (the main-keyboard key for digits;
// keypad codes answer the digit with *keypad set). 0 when unknown.
int QtKeyFromVirtualKey(int vk, bool* keypad = nullptr);
std::int16_t ShiftStateFromQt(Qt::KeyboardModifiers modifiers);
// Mouse buttons as the mouse events name them: 1 left, 2 right, 4 middle;
// the button of a press or release (0 for others), the buttons held.
std::int16_t MouseButtonFromQt(Qt::MouseButton button);
std::int16_t MouseButtonsFromQt(Qt::MouseButtons buttons);
// The state of a modifier key (VK_SHIFT, VK_CONTROL, VK_MENU) now: the high
// bit is set while it is held down. 0 for other keys.
std::int16_t GetKeyState(int vk);

// Virtual-key codes the toolkit itself uses.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_F1 = 0x70;

}  // namespace tolvanix::platform
