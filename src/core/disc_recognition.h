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
// The entry file names of the two disc lists, entry 1 at [0]; the pop-up
// menu's MyDiscFile and MyMenuFile items are drawn from them. Filled by the
// disc open, emptied with the disc.
extern QStringList gDiscFileEntries;
extern QStringList gDiscMenuEntries;

// Fills the drive list and sets the disc state to its start values.
void InitCompactDisc();
// Recognises the disc mounted at the drive root and opens it.
void OpenCompactDisc(const QString& drive);
// Brings the pop-up menu's disc submenu up to date before it opens.
void UpdateOpenDiscMenu();

}  // namespace tolvanix
