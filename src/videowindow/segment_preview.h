// The four-screen segment preview of a file: the main bar cut into four
// fixed quarters, four graphs of the open file playing them side by side on
// the screens PicScreen(1..4) of the video window, one of them selected
// (heard, and the source of gPosition, both thumbs, the time label and the
// green markers). The main graph stays open behind it, paused and silent.
//
// Written here only: the segment tables (once, at start-up), the preview's
// graphs and gCurSegment/gSegOffset. While the preview is up it also writes
// gPosition, gPlayState, both thumbs, the markers and the time label.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/media/filgraph.h"
#include "platform/win/messages.h"

namespace tolvanix {

// The fixed quarters of the main bar, 1-based, in main bar units. At rest
// 0 before the first preview, 1 after one has ended.
extern std::int16_t gCurSegment;               // the selected screen 1..4
extern std::int32_t gSegOffset;                // the thumb's distance from its segment's start
extern std::array<std::int32_t, 5> gSegStart;  // 0, 750, 1500, 2250
extern std::array<std::int32_t, 5> gSegEnd;    // 750, 1500, 2250, 3000

// The preview's graphs, one per screen, 1-based; empty outside the preview.
// Each interface array holds the same graph object as gPreviewGraphs. None
// of them is freed at exit.
extern std::array<platform::FilgraphPtr, 5>& gPreviewGraphs;
extern std::array<std::shared_ptr<platform::IMediaPosition>, 5>& gPreviewPositions;
extern std::array<std::shared_ptr<platform::IBasicAudio>, 5>& gPreviewAudios;
extern std::array<std::shared_ptr<platform::IVideoWindow>, 5>& gPreviewWindows;
extern std::array<std::shared_ptr<platform::IBasicVideo2>, 5>& gPreviewVideos;
// The picture windows of the four preview graphs, 1-based; 0 when absent.
extern std::array<platform::Hwnd, 5> gPreviewVideoWnds;

// A file shown in the four-screen preview (MediaFile in ViewSegments).
bool InSegmentPreview();

// --- the screens and markers ---------------------------------------------------

// Fills the segment tables; once, with the start-up defaults.
void InitSegmentRanges();
// Places the four screens over the quarters of the video window's client
// area (an odd last pixel column or row stays uncovered).
void LayoutSegmentScreens();
// Shows the screens and both markers and hides the picture host.
void ShowSegmentScreens();
// Shows the picture host again and hides the four screens and both markers.
void HideSegmentScreens();
// Both bars' green markers over the selected segment; visibility untouched.
void PlaceSegmentMarkers();
// The segment a main bar position falls in: the first whose end is not
// below x (a boundary belongs to the lower one), 1 and 4 beyond the ends.
std::int16_t SegmentOfBarPos(std::int32_t x);
// The screen 1..4 a window belongs to in the preview; 1 otherwise.
std::int16_t ScreenIndexOfWnd(platform::Hwnd h);
// The preview screens' window procedure (one for all four).
platform::LResult SegmentScreenWndProc(platform::Hwnd h, platform::Uint msg, platform::WParam w,
                                       platform::LParam l);

// --- playback --------------------------------------------------------------------

// Enters the preview (a seekable file with its picture shown, in the normal
// view); when it cannot start, the file goes on as before.
void StartSegmentPreview();
// Leaves it: back to one picture at the selected screen's place.
void EndSegmentPreview();
// The play tick while the preview is up.
void SegmentPreviewTick();
// Pause or run all four graphs, so that they stay together even when one of
// them fails; false when any failed.
bool PauseSegmentGraphs();
bool RunSegmentGraphs();
// The selected screen to t (ms), the others to the same offset in theirs.
void SeekSegmentsToTime(const std::int32_t& position);
// Every screen to the offset of bar position x, selecting the segment that
// holds x when it lies outside the selected one.
void SeekSegmentsToBar(std::int32_t x);
// gPosition from the selected screen, and the time label.
void UpdateSegmentTimeLabel();
// Every screen back to the start of its own segment, running.
void RestartSegments();
// Every screen paused at the end of its own segment.
void ParkSegmentsAtEnd();
// Stops and releases the four preview graphs; failures skipped.
void ReleaseSegmentGraphs();
// Makes screen k the selected one: sound, markers, thumbs and time label
// move to it; no graph is sought.
void SelectSegmentScreen(std::int16_t k);
// Both thumbs to x, held to the selected segment; nothing while a thumb is
// dragged.
void SetSegmentThumb(std::int32_t x);
// The selected screen's position in ms; a read that fails gives the last
// good one (0 when there never was one).
std::int32_t GetSegmentPosition();
// The same, but nothing when the read failed.
std::optional<std::int32_t> ReadSegmentPosition();
// Fits screen i's picture window to the screen.
void ResizeSegmentVideo(std::int16_t index);

}  // namespace tolvanix
