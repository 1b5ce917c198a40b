// Recognising optical discs and the disc submenu.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace tolvanix {

enum DiscList : std::int16_t { DiscListFiles = 0, DiscListMenu = 1 };

// --- DiscState (gCdPlayAll lives with the play modes it is parked with) ------
extern QString gDiscRoot;                    // root of the open disc; empty: none open
extern QString gDiscFilePattern;             // disc-file list pattern under the root; empty: none
extern QString gDiscMenuPattern;             // menu-file list pattern under the root; empty: none
extern std::int16_t gDiscFromMenuList;       // DiscList of the current (or last) entry
extern std::int16_t gDiscMenuFileIndex;      // 1-based
extern std::int16_t gDiscFileIndex;          // 1-based
extern std::array<QString, 24> gDiscDrives;  // 1-based; the optical drives

// The disc's entry lists: bare file names in the order the file search
// found them; entry n of a list is item n - 1. The menus are drawn from them.
extern QStringList gDiscFileEntries;  // the disc-file list (a DVD's titles while one is open)
extern QStringList gDiscMenuEntries;  // the menu-file list

// Fills the drive list and sets the disc state to its start values.
void InitCompactDisc();
// Recognises the disc mounted at the drive root and opens it.
void OpenCompactDisc(const QString& drive);
// Brings the pop-up menu's disc submenu up to date before it opens.
void UpdateOpenDiscMenu();

}  // namespace tolvanix
