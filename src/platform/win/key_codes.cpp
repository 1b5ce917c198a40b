/*
 * Translates between Qt keys and modifiers and the virtual-key codes, shift masks and mouse-button
 * masks that the key and mouse handlers use. Letters, digits and function keys go by arithmetic on
 * their ranges. Other keys are looked up in two tables, and the keypad table comes first when the
 * keypad modifier is set. GetKeyState asks Qt for the modifiers held at the moment of the call,
 * not those carried by an event.
 */
#include "platform/win/key_codes.h"

#include <QGuiApplication>

#include <array>

namespace tolvanix::platform {
namespace {

struct KeyRow {
    int qt;
    int vk;
};

// Keys outside the letter, digit and function-key ranges.
constexpr std::array<KeyRow, 37> kKeyTable{{
    {Qt::Key_Backspace, 0x08},    {Qt::Key_Tab, 0x09},         {Qt::Key_Backtab, 0x09},
    {Qt::Key_Clear, 0x0C},        {Qt::Key_Return, 0x0D},      {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},        {Qt::Key_Control, 0x11},     {Qt::Key_Alt, 0x12},
    {Qt::Key_Pause, 0x13},        {Qt::Key_CapsLock, 0x14},    {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},        {Qt::Key_PageUp, 0x21},      {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},          {Qt::Key_Home, 0x24},        {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},           {Qt::Key_Right, 0x27},       {Qt::Key_Down, 0x28},
    {Qt::Key_Print, 0x2C},        {Qt::Key_Insert, 0x2D},      {Qt::Key_Delete, 0x2E},
    {Qt::Key_Help, 0x2F},         {Qt::Key_NumLock, 0x90},     {Qt::Key_ScrollLock, 0x91},
    {Qt::Key_Semicolon, 0xBA},    {Qt::Key_Equal, 0xBB},       {Qt::Key_Comma, 0xBC},
    {Qt::Key_Minus, 0xBD},        {Qt::Key_Period, 0xBE},      {Qt::Key_Slash, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},    {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_Backslash, 0xDC},
    {Qt::Key_BracketRight, 0xDD},
}};

// Keypad keys other than digits.
constexpr std::array<KeyRow, 6> kKeypadTable{{
    {Qt::Key_Asterisk, 0x6A},
    {Qt::Key_Plus, 0x6B},
    {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},
    {Qt::Key_Slash, 0x6F},
    {Qt::Key_Enter, 0x0D},
}};

}  // namespace

int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Key_5 answers 0x35, or 0x65 with the keypad modifier. Key_C answers 0x43, and F3 answers
    // 0x72.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return (keypad ? VK_NUMPAD0 : 0x30) + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 0x41 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
    // Searched before the main table, so that keypad minus answers 0x6D and not 0xBD, the code of
    // the main-keyboard minus.
    if (keypad) {
        for (const KeyRow& r : kKeypadTable)
            if (r.qt == qtKey) return r.vk;
    }
    for (const KeyRow& r : kKeyTable)
        if (r.qt == qtKey) return r.vk;
    return 0;
}

int QtKeyFromVirtualKey(int vk, bool* keypad) {
    if (keypad != nullptr) *keypad = false;
    if (vk >= 0x30 && vk <= 0x39) return Qt::Key_0 + (vk - 0x30);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
        if (keypad != nullptr) *keypad = true;
        return Qt::Key_0 + (vk - VK_NUMPAD0);
    }
    if (vk >= 0x41 && vk <= 0x5A) return Qt::Key_A + (vk - 0x41);
    if (vk >= VK_F1 && vk <= VK_F1 + 23) return Qt::Key_F1 + (vk - VK_F1);
    for (const KeyRow& r : kKeypadTable) {
        // Keypad Enter shares 0x0D with Return. So 0x0D is left to the main table, which answers
        // Key_Return without setting the keypad flag.
        if (r.vk == vk && r.vk != 0x0D) {
            if (keypad != nullptr) *keypad = true;
            return r.qt;
        }
    }
    // Where two Qt keys share a code, the first row wins: 0x09 gives Key_Tab, not Key_Backtab.
    for (const KeyRow& r : kKeyTable)
        if (r.vk == vk) return r.qt;
    return 0;
}

std::int16_t ShiftStateFromQt(Qt::KeyboardModifiers modifiers) {
    std::int16_t s = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) s |= kShiftMask;
    if (modifiers.testFlag(Qt::ControlModifier)) s |= kCtrlMask;
    if (modifiers.testFlag(Qt::AltModifier)) s |= kAltMask;
    // Shift with Alt gives 1 | 4 = 5.
    return s;
}

std::int16_t MouseButtonFromQt(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

// Unlike MouseButtonFromQt, this combines several buttons: left and middle held together give 5.
std::int16_t MouseButtonsFromQt(Qt::MouseButtons buttons) {
    std::int16_t mask = 0;
    if (buttons & Qt::LeftButton) mask |= 1;
    if (buttons & Qt::RightButton) mask |= 2;
    if (buttons & Qt::MiddleButton) mask |= 4;
    return mask;
}

std::int16_t GetKeyState(int vk) {
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    bool down = false;
    if (vk == VK_SHIFT) down = held.testFlag(Qt::ShiftModifier);
    if (vk == VK_CONTROL) down = held.testFlag(Qt::ControlModifier);
    if (vk == VK_MENU) down = held.testFlag(Qt::AltModifier);
    // Only the high bit is set, so the 16-bit answer is negative while the key is held and 0
    // otherwise.
    return down ? static_cast<std::int16_t>(0x8000) : 0;
}

}  // namespace tolvanix::platform
