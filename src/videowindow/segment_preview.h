// The four-screen segment preview of a file.
#pragma once

#include <array>
#include <cstdint>

#include "platform/win/messages.h"

namespace tolvanix {

extern std::int16_t gCurSegment;               // the selected screen 1..4
extern std::array<std::int32_t, 5> gSegStart;  // 1-based, main bar units
extern std::array<std::int32_t, 5> gSegEnd;

// The picture windows of the four preview graphs, 1-based; 0 when absent.
extern std::array<platform::Hwnd, 5> gPreviewVideoWnds;

// Fills the segment tables with their start values.
void InitSegmentRanges();
void StartSegmentPreview();
void EndSegmentPreview();
// The play tick while the preview is up.
void SegmentPreviewTick();
void PauseSegmentGraphs();
void RunSegmentGraphs();
void SeekSegmentsToTime(const std::int32_t& position);
void SeekSegmentsToBar(std::int32_t x);
void UpdateSegmentTimeLabel();
void RestartSegments();
void ParkSegmentsAtEnd();
// Stops and releases the four preview graphs.
void ReleaseSegmentGraphs();
// Shows the picture host again and hides the four screens.
void HideSegmentScreens();
// Places the four screens over the quarters of the video window's client area.
void LayoutSegmentScreens();
// Fits screen i's picture window to the screen.
void ResizeSegmentVideo(std::int16_t index);
// The preview screens' window procedure (one for all four).
platform::LResult SegmentScreenWndProc(platform::Hwnd h, platform::Uint msg, platform::WParam w,
                                       platform::LParam l);

}  // namespace tolvanix
