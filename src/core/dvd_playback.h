// Playing DVDs.
#pragma once

#include <QString>

#include <cstdint>

namespace tolvanix {

void OpenDvdFolder(const QString& path);
// Stops the DVD and releases the control's objects.
void ReleaseDvd();
// Unloads the DVD host form; errors ignored.
void UnloadDvdHost();
void RunDvd();
void PauseDvd();
// Plays on from the position (whole seconds).
void SeekDvd(std::int32_t seconds);
std::int32_t GetDvdCurrentTitle();
void PlayDvdTitle(std::int32_t title);
void ShowDvdMenu();
// The play tick while a DVD is open.
void DvdPlayTick();
// Sets the DVD's rate to the factor; True when it was set.
bool SetDvdSpeed(float factor);
void RefreshDvdControl();
void ResizeDvdWindow();

}  // namespace tolvanix
