#include "mainwindow/system_menu.h"

namespace tolvanix {

// Will add the player's commands to the system menu; comes with the system
// menu and key tables.
void BuildSystemMenu() {}

}  // namespace tolvanix
