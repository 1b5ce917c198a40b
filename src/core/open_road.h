// Opening a file by its kind, closing and resetting what is open, the
// recent list, the play-list marks, seeking inside the play range and the
// open-file dialog.
#pragma once

#include <QString>

#include <cstdint>

namespace tolvanix {

// The opens take their path by value: a caller may hand in gMediaPath,
// which the stop before the open clears.
// Opens a playable file: type test, stop what is open, open by kind,
// recent entry, single-file mode.
void OpenMediaFile(QString path);
// The same without the type test and without the recent entry.
void OpenMediaFileAnyType(QString path);
// Chooses the engine by extension and opens, or closes with a component code.
void OpenMediaByKind(QString path);
// How a disc entry's engine goes: with its disc (the graph released and the
// disc lists emptied), as every stop and close does, or its graph alone, as
// at the program's end.
enum class DiscStop { CloseDisc, GraphOnly };
// Stops and releases the engine of gMediaKind, the segment preview's
// graphs and screens first when it is up.
void StopEngineByKind(DiscStop disc);
// Stops and releases the open media before a new open; keeps the windows,
// the modes and the range.
void StopCurrentMedia();
// Opens the open media again after its engine is released: a disc entry as
// the entry it is, so that it keeps its disc list, anything else by kind.
void OpenMediaAgain();
// Stops, releases, resets by code (a CloseReason) and shows the code's look.
void CloseMedia(std::int16_t code);
// CloseMedia and unloads the video window.
void CloseMediaAndVideo(std::int16_t code);
// The user's close.
void CloseMediaCommand();
// Puts the Flash window back, unloads the DVD host and the video window.
void CloseVideoWindows();
// The engines' first show of the video window, only while gVideoShown is
// 0: gVideoShown becomes 1, the frame mode applies, and the window shows
// (topmost when that is set) unless the user hid it.
void ShowVideoWindowFirstTime();
// PicVideo's size in pixels, each side rounded to a whole number.
void PictureSize(int* width, int* height);
// Closes the modal dialog recorded in gDialogWnd.
void CloseOpenDialog();
// Puts the path at the top of the recent list.
void AddRecentFile(const QString& path);
// Seeks inside the play range (media units), resuming as the play state asks.
void SeekTo(std::int32_t position);
// Pauses the engine without changing gPlayState.
void PauseMedia();
// Marks the playing row of the play list and scrolls it into view.
void MarkPlayListItem(std::int32_t row);
void ClearPlayListMarks();
void SetSinglePlayMode();
void SetListPlayMode();
// The open-file dialog; opens the chosen file.
void ShowOpenFileDialog();

}  // namespace tolvanix
