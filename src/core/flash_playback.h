// Playing Flash movies on the control of the hidden host form fForm
// (core/flash_host.h). Positions and durations are frames, counted from 0
// as the control's FrameNum and GotoFrame count them; the movie's own rate
// (FlashFramesPerSecond) turns them into time.
//
// Every operation but the open swallows the control's errors and leaves
// the playback state as it was.
#pragma once

#include <QString>

#include <cstdint>

namespace tolvanix {

// Opens the movie seekable, or stand-alone when it is short or the
// stand-alone setting is on; a failure ends in FlashOpenFailed. The play
// tick is switched on either way.
void OpenFlashFile(const QString& path);
// The failure ending of the open: "无法播放 " with the file's name.
void FlashOpenFailed(const QString& path);
// Drops the movie of the Flash control; errors ignored.
void FlashUnload();
// Moves the Flash player window back into its host form and unloads it.
void CloseFlashWindow();
// Play, halt, and go to a frame: only for a seekable movie.
void FlashPlay();
void FlashPause();
// Goes to the frame; never restarts play (callers that want play to go on
// call FlashPlay after it).
void FlashSeek(std::int32_t frame);
// Goes to the frame of the range start and plays.
void FlashReplayFromPartStart();
// The movie's current frame; 0 on any error.
std::int32_t GetFlashFrame();
// Follows the movie when it stopped or started by itself.
void SyncFlashPlayState();
// Fits the host form, and with it the player window, to PicVideo.
void ResizeFlashWindow();

}  // namespace tolvanix
