// Playing Flash movies.
#pragma once

#include <QString>

#include <cstdint>

namespace tolvanix {

void OpenFlashFile(const QString& path);
// Drops the movie of the Flash control; errors ignored.
void FlashUnload();
// Moves the Flash player window back into its host form and unloads it.
void CloseFlashWindow();
void FlashPlay();
void FlashPause();
// Goes to the frame and plays on when the play state asks.
void FlashSeek(std::int32_t frame);
void FlashReplayFromPartStart();
// The movie's current frame.
std::int32_t GetFlashFrame();
// Follows the movie when it stopped or started by itself.
void SyncFlashPlayState();
// Fits the player window to PicVideo.
void ResizeFlashWindow();

}  // namespace tolvanix
