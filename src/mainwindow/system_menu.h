// The main window's system menu: the player's commands after Restore, Move
// and Minimize, kept up to date each time the menu opens.
#pragma once

#include <cstdint>

#include "platform/win/messages.h"

namespace tolvanix {

// The menu and its speed pop-up; 0 when building them failed.
extern platform::Hmenu gSysMenu;
extern platform::Hmenu gSpeedMenu;

// Command numbers of the player's items.
inline constexpr platform::WParam kSysPlay = 20100011;
inline constexpr platform::WParam kSysLoop = 20100021;
inline constexpr platform::WParam kSysSpeedM3 = 20100032;  // to kSysSpeedM3 + 6, slowest first
inline constexpr platform::WParam kSysSpeedK3 = 20100038;
inline constexpr platform::WParam kSysFullScreen = 20100041;
inline constexpr platform::WParam kSysVideoHide = 20100042;
inline constexpr platform::WParam kSysSegments = 20100043;
inline constexpr platform::WParam kSysSavePicture = 20100044;
inline constexpr platform::WParam kSysTopmost = 20100051;
inline constexpr platform::WParam kSysExit = 20100061;

// Adds the player's commands to the main window's system menu.
void BuildSystemMenu();
// Captions, check marks and gray of the items from the state, before the
// menu opens.
void UpdateSystemMenu();
// Runs the operation of a command number; false for any other number.
bool RunSystemMenuCommand(platform::WParam command);

// The speed level (0 slowest three .. 6 fastest three) that gSpeed is at,
// compared in that order; -1 when it is at none of them.
int MatchingSpeedLevel();

}  // namespace tolvanix
