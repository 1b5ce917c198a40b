// Recognising optical discs and the disc submenu.
#pragma once

namespace tolvanix {

// Fills the drive list and sets the disc state to its start values.
void InitCompactDisc();

}  // namespace tolvanix
