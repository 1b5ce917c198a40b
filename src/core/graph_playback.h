// Playing files through the filter graph: open, run, pause, seek, rate,
// position, mute and release.
#pragma once

#include <QString>

#include <cstdint>

namespace tolvanix {

void OpenDirectShowFile(const QString& path);
void DirectShowOpenFailed(const QString& path);
// True when the open graph stopped on a stream error while it played.
bool GraphStreamFailed();
// A graph that failed while playing ends as a file that failed to open:
// nothing open, stopped, ">" and "无法播放 " + its name; the tick stays on,
// so that in list mode the next tick moves on as from a row that failed.
void EndFailedGraph();
void InitGraphAudio();
void AttachVideoWindow();
void SeekGraphToPartStart();
void ReadBaseRate();
void RunGraph();
void PauseGraph();
// Pauses, seeks to ms and resets the speed to normal.
void SeekGraph(std::int32_t ms);
void ReplayGraphFromPartStart();
// Stops the main graph and releases the alternate graph and every
// reference of the main graph; failures ignored.
void ReleaseGraph();
// Fits the picture window to PicVideo.
void ResizeVideoWindow();
// The graph's position in whole ms.
std::int32_t GetGraphPosition();
// Whole milliseconds of an engine time in seconds. The seconds are first
// taken to whole microseconds: 1.001 s times 1000 is 1000.9999... in binary
// floating point and would truncate to a millisecond short.
std::int32_t MediaSecondsToMs(double seconds);
// Sets the rate factor x gBaseRate; True when it was set.
bool SetGraphSpeed(float factor, std::int16_t resume);
void MuteGraph();
void UnmuteGraph();

}  // namespace tolvanix
