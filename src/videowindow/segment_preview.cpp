#include "videowindow/segment_preview.h"

#include "platform/win/window_proc.h"
#include "videowindow/video_form.h"

namespace tolvanix {

std::int16_t gCurSegment = 1;
std::array<std::int32_t, 5> gSegStart{};
std::array<std::int32_t, 5> gSegEnd{};
std::array<platform::Hwnd, 5> gPreviewVideoWnds{};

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
void LayoutSegmentScreens() {}
void ResizeSegmentVideo(std::int16_t) {}

// Until the preview handles the screens' mouse, every message goes on.
platform::LResult SegmentScreenWndProc(platform::Hwnd h, platform::Uint msg, platform::WParam w,
                                       platform::LParam l) {
    return platform::CallWindowProc(gScreenOldWndProc, h, msg, w, l);
}

}  // namespace tolvanix
