// Playing disc entries and the four disc ticks.
#pragma once

#include <QString>

#include <cstdint>

namespace tolvanix {

// The path of entry index (1-based) of the list (a DiscList): the disc's
// root, the list pattern's folder part and the entry's name; "" when the
// list has no such entry.
QString DiscEntryPath(std::int16_t list, std::int16_t index);
// Releases the graph of the disc entry, empties the disc lists and puts
// the disc state back to its start values.
void CloseCompactDisc();
// Stops the playing disc entry; the disc stays open.
void StopDiscFile();
// Plays entry index of the list (a DiscList) through the filter graph; the
// kind stays MediaDisc. An entry whose file lies outside the disc's root
// (a link leading off the disc) is not opened: it fails as an unplayable
// file does.
void PlayDiscFile(std::int16_t list, std::int16_t index);
// Reads the position and writes the time label.
void ShowDiscPlayTime();
void UpdateMenuFilePlayInfo();
void UpdateMenuFilePlayAllInfo();
void UpdateDiscFilePlayInfo();
void UpdateDiscFilePlayAllInfo();

}  // namespace tolvanix
