#include "mainwindow/key_tables.h"

namespace tolvanix {

// The key tables come with the menus and keys.
void CtrlKeyShortcut(std::int32_t) {}
void AltKeyShortcut(std::int32_t) {}
void DiscMenuKeyShortcut(std::int32_t) {}
void DispatchKeyDown(std::int16_t, std::int16_t) {}

}  // namespace tolvanix
