// Recognising optical discs and the disc submenu.
//
// A disc is read through its root: the mount point of its drive (or, for an
// audio CD, the folder of its track files). Folder and file masks under the
// root match without regard to case, and the patterns keep the folder names
// as the disc has them, so that an entry's path is always the root, the
// pattern's folder part and the entry's name.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace tolvanix {

struct ZqMenu;

enum DiscList : std::int16_t { DiscListFiles = 0, DiscListMenu = 1 };

// The most entries a disc list holds (its indexes are 16-bit).
inline constexpr int kMaxDiscEntries = 32767;

// --- DiscState (gCdPlayAll lives with the play modes it is parked with) ------
// At rest (InitCompactDisc, CloseCompactDisc): roots and patterns empty,
// gDiscFromMenuList DiscListMenu, both indexes 1. Written by the disc open
// (disc_recognition.cpp), the entry changes (disc_playback.cpp, prev_next.cpp,
// the disc keys) and the DVD open, which lists its titles in gDiscFileEntries.
extern QString gDiscRoot;                    // root of the open disc, with "/"; empty: none open
extern QString gDiscFilePattern;             // disc-file list pattern under the root; empty: none
extern QString gDiscMenuPattern;             // menu-file list pattern under the root; empty: none
extern std::int16_t gDiscFromMenuList;       // DiscList of the current (or last) entry
extern std::int16_t gDiscMenuFileIndex;      // 1-based
extern std::int16_t gDiscFileIndex;          // 1-based
extern std::array<QString, 24> gDiscDrives;  // 1-based, "D:".."Z:"; [0] unused
// The entry file names of the two disc lists, entry 1 at [0]; the pop-up
// menu's MyDiscFile and MyMenuFile items are drawn from them. Filled by the
// disc open (a DVD's titles "Title-1", ... by the DVD open), emptied with
// the disc.
extern QStringList gDiscFileEntries;
extern QStringList gDiscMenuEntries;

// Fills the drive list and sets the disc state to its start values.
void InitCompactDisc();
// The disc state (roots, patterns, list choice, indexes, play-all) back to
// its start values; the lists are left to their clears.
void ResetDiscState();
// Recognises the disc of a drive and opens it. The drive is a drive
// caption ("D:"), whose medium is made readable first, or a disc's root.
void OpenCompactDisc(const QString& drive);
// True when the folder exists under the drive's root and holds at least one
// entry that matches the mask (both without regard to case).
bool DiscFileExists(const QString& drive, const QString& folder, const QString& mask);
// Fill a cleared list from the search of the pattern under the drive's
// root, up to kMaxDiscEntries names.
void LoadMyDiscFile(const QString& drive, const QString& pattern);
void LoadMyMenuFile(const QString& drive, const QString& pattern);
// Empty the drive items of the submenu, and the two entry lists.
void ClearMyDisc();
void ClearMyDisc(ZqMenu& m);
void ClearMyDiscFile();
void ClearMyMenuFile();
// Brings the pop-up menu's disc submenu up to date before it opens.
void UpdateOpenDiscMenu();
void UpdateOpenDiscMenu(ZqMenu& m);
// Installs the clicks of the disc submenu's drive, play-all and entry items.
void WireDiscMenu(ZqMenu& m);

}  // namespace tolvanix
