#include "videowindow/segment_preview.h"

namespace tolvanix {

std::int16_t gCurSegment = 1;
std::array<std::int32_t, 5> gSegStart{};
std::array<std::int32_t, 5> gSegEnd{};

// The segment preview comes with its own work; until then it never starts
// (gViewMode stays ViewNormal), so none of these is reached.
void InitSegmentRanges() {}
void StartSegmentPreview() {}
void EndSegmentPreview() {}
void SegmentPreviewTick() {}
void PauseSegmentGraphs() {}
void RunSegmentGraphs() {}
void SeekSegmentsToTime(const std::int32_t&) {}
void SeekSegmentsToBar(std::int32_t) {}
void UpdateSegmentTimeLabel() {}
void RestartSegments() {}
void ParkSegmentsAtEnd() {}
void ReleaseSegmentGraphs() {}
void HideSegmentScreens() {}

}  // namespace tolvanix
