#include "core/open_road.h"

namespace tolvanix {

// The open road's bodies come with it; until then nothing opens.
void OpenMediaFile(const QString&) {}
void OpenMediaFileAnyType(const QString&) {}
void OpenMediaByKind(const QString&) {}
void StopCurrentMedia() {}
void CloseMedia(std::int16_t) {}
void CloseMediaAndVideo(std::int16_t) {}
void CloseMediaCommand() {}
void CloseVideoWindows() {}
void CloseOpenDialog() {}
void AddRecentFile(const QString&) {}
void SeekTo(std::int32_t) {}
void PauseMedia() {}
void MarkPlayListItem(std::int32_t) {}
void ClearPlayListMarks() {}
void SetSinglePlayMode() {}
void SetListPlayMode() {}
void ShowOpenFileDialog() {}

}  // namespace tolvanix
