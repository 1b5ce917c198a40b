// The play-list menu (hosted by bForm, popped up over the play-list panel):
// inserting and appending files chosen in a multi-select dialog, removing
// the selected row, emptying the list. Nothing here starts or stops
// playback.
#pragma once

#include <cstdint>

namespace tolvanix {

inline constexpr std::int16_t kAddAppend = -1;
inline constexpr std::int16_t kAddInsert = 0;

// Asks for files and appends them (kAddAppend) or inserts them before the
// selected row (kAddInsert).
void AddFilesToPlayList(std::int16_t mode);
// Removes the selected row.
void RemovePlayListItem();
// Empties the play list.
void ClearPlayList();

}  // namespace tolvanix
