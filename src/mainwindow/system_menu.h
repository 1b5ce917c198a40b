// The main window's system menu and its commands.
#pragma once

namespace tolvanix {

// Adds the player's commands to the main window's system menu.
void BuildSystemMenu();

}  // namespace tolvanix
