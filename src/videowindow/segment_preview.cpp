#include "videowindow/segment_preview.h"

#include <QCoreApplication>
#include <QString>

#include "core/graph_build.h"
#include "core/graph_playback.h"
#include "core/open_road.h"
#include "core/play_modes.h"
#include "core/play_tick.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/status_texts.h"
#include "core/step_guard.h"
#include "core/transport.h"
#include "core/utilities.h"
#include "mainwindow/main_form.h"
#include "platform/forms/form.h"
#include "platform/media/filgraph_factory.h"
#include "platform/win/win.h"
#include "videowindow/video_form.h"

namespace tolvanix {

std::int16_t gCurSegment = 0;
std::int32_t gSegOffset = 0;
std::array<std::int32_t, 5> gSegStart{};
std::array<std::int32_t, 5> gSegEnd{};
// Never freed by a static destructor (as the main graph's references): a
// preview still up when the application object goes is let go then, while
// its screens still stand.
std::array<platform::FilgraphPtr, 5>& gPreviewGraphs = *new std::array<platform::FilgraphPtr, 5>;
std::array<std::shared_ptr<platform::IMediaPosition>, 5>& gPreviewPositions =
    *new std::array<std::shared_ptr<platform::IMediaPosition>, 5>;
std::array<std::shared_ptr<platform::IBasicAudio>, 5>& gPreviewAudios =
    *new std::array<std::shared_ptr<platform::IBasicAudio>, 5>;
std::array<std::shared_ptr<platform::IVideoWindow>, 5>& gPreviewWindows =
    *new std::array<std::shared_ptr<platform::IVideoWindow>, 5>;
std::array<std::shared_ptr<platform::IBasicVideo2>, 5>& gPreviewVideos =
    *new std::array<std::shared_ptr<platform::IBasicVideo2>, 5>;
std::array<platform::Hwnd, 5> gPreviewVideoWnds{};

namespace {

[[maybe_unused]] const bool kReleasedWithTheApplication = (qAddPostRoutine(ReleaseSegmentGraphs), true);

namespace win = platform;
using platform::Failed;
using platform::HResult;

constexpr std::int16_t kScreens = 4;
constexpr std::int32_t kTrackInset = 60;  // twips from the bar's left edge to its track

// The last position each screen was read at or sent to; a read that fails
// gives this instead of a jump to 0.
std::array<std::optional<std::int32_t>, 5> gLastGoodMs{};

std::size_t At(std::int16_t i) {
    return static_cast<std::size_t>(i);
}

std::int32_t SelectedStart() {
    return gSegStart.at(At(gCurSegment));
}
std::int32_t SelectedEnd() {
    return gSegEnd.at(At(gCurSegment));
}

// Screen i's graph to ms; the place is remembered as its last good position.
HResult SeekScreen(std::int16_t i, std::int32_t ms) {
    const auto& position = gPreviewPositions.at(At(i));
    if (!position) return HResult::Pointer;
    const HResult hr = position->SetCurrentPosition(ms / 1000.0);
    if (!Failed(hr)) gLastGoodMs.at(At(i)) = ms;
    return hr;
}

// Screen i to its segment start plus offset, never past its segment's end.
HResult SeekScreenToOffset(std::int16_t i, std::int32_t offset) {
    const std::int32_t s = gSegStart.at(At(i)) + offset;
    return SeekScreen(i, BarToPosition(s < gSegEnd.at(At(i)) ? s : gSegEnd.at(At(i))));
}

// Full sound for the selected screen, none for the others. A graph of a
// file without sound has no volume: that is no failure.
HResult SetScreenVolume(std::int16_t i, bool heard) {
    const auto& audio = gPreviewAudios.at(At(i));
    if (!audio) return HResult::Pointer;
    const HResult hr = audio->SetVolume(heard ? 0 : platform::kVolumeSilent);
    return hr == HResult::NotImpl ? HResult::Ok : hr;
}

HResult RunScreen(std::int16_t i) {
    const auto& graph = gPreviewGraphs.at(At(i));
    return graph ? graph->Run() : HResult::Pointer;
}

HResult PauseScreen(std::int16_t i) {
    const auto& graph = gPreviewGraphs.at(At(i));
    return graph ? graph->Pause() : HResult::Pointer;
}

// Builds screen i's graph of the open file into its screen and puts it at
// its place; false at the first step that fails.
bool BuildScreen(std::int16_t i) {
    const std::size_t n = At(i);
    platform::FilgraphPtr graph = platform::TryCreateFilgraphManager();
    if (!graph) return false;
    gPreviewGraphs[n] = graph;
    BuildPreviewGraph(graph, gMediaPath);
    gPreviewPositions[n] = graph;
    gPreviewAudios[n] = graph;
    if (Failed(SetScreenVolume(i, i == gCurSegment))) return false;
    gPreviewWindows[n] = graph;
    gPreviewVideos[n] = graph;
    // A graph without a picture refuses these: the preview cannot show it.
    const win::Hwnd screen = vForm->PicScreen(i).hWnd();
    if (Failed(graph->SetWindowStyle(0)) || Failed(graph->SetOwnerWindow(screen)) ||
        Failed(graph->SetMessageDrainWindow(screen)))
        return false;
    gPreviewVideoWnds[n] =
        win::FindWindowEx(screen, 0, QString(), QString::fromLatin1(platform::kRendererWindowTitle));
    ResizeSegmentVideo(i);
    if (Failed(SeekScreenToOffset(i, gSegOffset))) return false;
    // Its preroll goes on while the next screens are built.
    return !Failed(graph->Prepare());
}

// Steps 5 onwards of the entry; false when a step failed and the preview
// must be left again.
bool EnterPreview() {
    gViewMode = ViewSegments;
    LayoutSegmentScreens();
    const float left = kForm->LabPlayPos.Left();
    gCurSegment = SegmentOfBarPos(RoundToLong(left));
    gSegOffset = RoundToLong(left - SelectedStart());
    ShowSegmentScreens();
    for (std::int16_t i = 1; i <= kScreens; ++i)
        if (!BuildScreen(i)) return false;
    // All four get ready (each wait bounded by the engine) before any
    // runs, so that they start together at the same offset: each is cued
    // at its place first, so the four seek side by side, and the pause
    // waits for them.
    for (std::int16_t i = 1; i <= kScreens; ++i)
        if (Failed(gPreviewGraphs.at(At(i))->Cue())) return false;
    if (!PauseSegmentGraphs() || !RunSegmentGraphs()) return false;
    gPlayState = PlayPlaying;
    ShowPauseButton();
    ShowMediaStatus(kStatusPlaying);
    SetPlayTick(true);
    return true;
}

// A seek waits until the graph has its new picture; screens that run on
// meanwhile would get ahead of the others. They wait paused instead, and
// the seek's caller runs them again together.
void HoldForSeeking() {
    if (gPlayState == PlayPlaying) PauseSegmentGraphs();
}

// The selected screen has reached (or passed) its segment's end: all four
// wait at the ends of theirs.
void ParkAtSelectedEnd() {
    SetSegmentThumb(SelectedEnd());
    ParkSegmentsAtEnd();
    UpdateSegmentTimeLabel();
}

// The screen whose window h is, whatever the view; 0 for none.
std::int16_t ScreenOfWindow(win::Hwnd h) {
    VForm& form = *vForm;
    for (std::int16_t i = 1; i <= kScreens; ++i)
        if (form.PicScreen(i).hWnd() == h) return i;
    return 0;
}

win::LResult HandleScreenMessage(win::Hwnd h, win::Uint msg, win::LParam l, bool* handled) {
    *handled = false;
    VForm& form = *vForm;
    const std::int16_t i = ScreenIndexOfWnd(h);
    // The pointer's height in the video window's client area.
    const float y = form.PicScreen(i).Top() + static_cast<float>(win::HiWordSigned(l));
    if (msg == win::WM_LBUTTONDOWN) {
        // Never passed on: the press activates the video window and, in the
        // frame modes without a title bar, the top band moves it.
        *handled = true;
        win::SetActiveWindow(form.hWnd());
        form.DragFromTopBand(y);
        return 0;
    }
    if (msg == win::WM_LBUTTONDBLCLK && i != gCurSegment) {
        SelectSegmentScreen(i);
        return 0;
    }
    // The rest as on the picture itself.
    PictureMouseMessage(msg, y, handled);
    return 0;
}

}  // namespace

bool InSegmentPreview() {
    return gMediaKind == MediaFile && gViewMode == ViewSegments;
}

// --- the screens and markers ---------------------------------------------------

void InitSegmentRanges() {
    // The four quarters of the 3000-unit bar, as fixed numbers.
    gSegStart = {0, 0, 750, 1500, 2250};
    gSegEnd = {0, 750, 1500, 2250, 3000};
}

void LayoutSegmentScreens() {
    VForm& form = *vForm;
    const std::int32_t w = RoundToLong(form.ScaleWidth()) / 2;
    const std::int32_t h = RoundToLong(form.ScaleHeight()) / 2;
    for (std::int16_t i = 1; i <= kScreens; ++i) {
        const float left = i % 2 == 1 ? 0.0f : static_cast<float>(w);
        const float top = i <= 2 ? 0.0f : static_cast<float>(h);
        form.PicScreen(i).Move(left, top, static_cast<float>(w), static_cast<float>(h));
    }
}

void ShowSegmentScreens() {
    VForm& form = *vForm;
    for (std::int16_t i = 1; i <= kScreens; ++i) form.PicScreen(i).SetVisible(true);
    form.PicVideo.SetVisible(false);
    PlaceSegmentMarkers();
    kForm->ShapeScreenWay.SetVisible(true);
    form.ShapeScreenWay.SetVisible(true);
}

void HideSegmentScreens() {
    VForm& form = *vForm;
    form.PicVideo.SetVisible(true);
    for (std::int16_t i = 1; i <= kScreens; ++i) form.PicScreen(i).SetVisible(false);
    kForm->ShapeScreenWay.SetVisible(false);
    form.ShapeScreenWay.SetVisible(false);
}

void PlaceSegmentMarkers() {
    KForm& main = *kForm;
    VForm& form = *vForm;
    main.ShapeScreenWay.SetLeft(static_cast<float>(SelectedStart() + kTrackInset));
    const float left =
        static_cast<float>(MainToVideoX(RoundToLong(main.ShapeScreenWay.Left() - kTrackInset)) + kTrackInset);
    form.ShapeScreenWay.SetLeft(left);
    // The last marker ends exactly where the range shape does.
    if (gCurSegment == kScreens)
        form.ShapeScreenWay.SetWidth(form.ShapePlayWay.Width() - left + kTrackInset);
    else
        form.ShapeScreenWay.SetWidth(static_cast<float>(TruncToLong(form.ShapePlayWay.Width() / 4)));
}

std::int16_t SegmentOfBarPos(std::int32_t x) {
    for (std::int16_t i = 1; i < kScreens; ++i)
        if (x <= gSegEnd.at(At(i))) return i;
    return kScreens;
}

std::int16_t ScreenIndexOfWnd(win::Hwnd h) {
    if (!InSegmentPreview()) return 1;
    const std::int16_t i = ScreenOfWindow(h);
    return i > 0 ? i : 1;
}

// A failure inside is CallWindowProc's to log, and the message goes on to
// the screen's previous procedure as it arrived.
win::LResult SegmentScreenWndProc(win::Hwnd h, win::Uint msg, win::WParam w, win::LParam l) {
    bool handled = false;
    const win::LResult r = HandleScreenMessage(h, msg, l, &handled);
    if (handled) return r;
    // Each screen gets its own previous procedure.
    const std::int16_t own = ScreenOfWindow(h);
    if (own == 0) return win::DefWindowProc(h, msg, w, l);
    return win::CallWindowProc(gScreenOldWndProcs.at(At(own)), h, msg, w, l);
}

// --- playback --------------------------------------------------------------------

void StartSegmentPreview() {
    if (gMediaKind != MediaFile || gOpenMode != OpenSeekable || gVideoShown != 1 || gViewMode != ViewNormal)
        return;
    // Preparation; each step stands alone. An ended file can be previewed.
    Guarded([] {
        if (gSpeed != 1.0f) SetSpeedMK();
    });
    Guarded([] {
        if (gPlayState == PlayPlaying) PauseGraph();
    });
    Guarded(MuteGraph);
    Guarded([] { SetPlayTick(false); });
    // A file emptied or gone since it was opened: back before the view
    // changes, the file playing on as it did.
    if (IsFileEmpty(gMediaPath)) {
        EndSegmentPreview();
        return;
    }
    if (!GuardedOr(false, EnterPreview)) EndSegmentPreview();
}

void EndSegmentPreview() {
    Guarded([] { SetPlayTick(false); });
    ReleaseSegmentGraphs();
    gCurSegment = 1;
    Guarded([] {
        const float left = kForm->LabPlayPos.Left();
        const std::int32_t p = BarToPosition(RoundToLong(left));
        if (gPlayState == PlayPlaying || gPlayState == PlayPaused) {
            SeekTo(p);
        } else if (gPlayState == PlayEnded && left < gPartEnd) {
            // An inner segment ended: the file plays on from there.
            gPlayState = PlayPlaying;
            SeekTo(p);
            ShowPauseButton();
            ShowMediaStatus(kStatusPlaying);
        }
        // The last segment ended at the file's end: the file stays ended.
    });
    Guarded(HideSegmentScreens);
    Guarded(UnmuteGraph);
    gViewMode = ViewNormal;
    Guarded([] { SetPlayTick(true); });
}

void ReleaseSegmentGraphs() {
    for (std::int16_t i = 1; i <= kScreens; ++i) {
        const std::size_t n = At(i);
        Guarded([n] {
            if (gPreviewGraphs[n]) gPreviewGraphs[n]->Stop();
        });
        gPreviewVideoWnds[n] = 0;
        gPreviewVideos[n].reset();
        gPreviewWindows[n].reset();
        gPreviewAudios[n].reset();
        gPreviewPositions[n].reset();
        gPreviewGraphs[n].reset();
        gLastGoodMs[n].reset();
    }
}

std::optional<std::int32_t> ReadSegmentPosition() {
    if (gCurSegment < 1 || gCurSegment > kScreens) return std::nullopt;
    const auto& position = gPreviewPositions[At(gCurSegment)];
    if (!position) return std::nullopt;
    const auto seconds = position->CurrentPosition();
    if (!seconds) return std::nullopt;
    const std::int32_t ms = MediaSecondsToMs(*seconds);
    gLastGoodMs[At(gCurSegment)] = ms;
    return ms;
}

std::int32_t GetSegmentPosition() {
    if (auto ms = ReadSegmentPosition()) return *ms;
    if (gCurSegment < 1 || gCurSegment > kScreens) return 0;
    return gLastGoodMs[At(gCurSegment)].value_or(0);
}

void UpdateSegmentTimeLabel() {
    gPosition = GetSegmentPosition();
    WritePlayTimeLabel();
}

void SetSegmentThumb(std::int32_t x) {
    if (gBarDragging != 0) return;
    std::int32_t v = x;
    if (v < SelectedStart()) v = SelectedStart();
    if (v > SelectedEnd()) v = SelectedEnd();
    kForm->LabPlayPos.SetLeft(static_cast<float>(v));
    FollowWithVideoMarker();
}

void SegmentPreviewTick() {
    if (gBarDragging != 0 || !InSegmentPreview()) return;
    if (gCurSegment < 1 || gCurSegment > kScreens) return;
    const std::int32_t s = BarToPosition(SelectedStart());
    const std::int32_t e = BarToPosition(SelectedEnd());
    if (gPlayState == PlayPlaying || gPlayState == PlayPaused) {
        // Nothing is decided without a fresh reading: a busy engine must not
        // send the four back to their starts.
        const auto now = ReadSegmentPosition();
        if (!now) return;
        gPosition = *now;
        WritePlayTimeLabel();
        if (gPosition < s) {
            SetSegmentThumb(SelectedStart());
            SeekSegmentsToTime(s);
        } else if (gPosition < e) {
            SetSegmentThumb(PositionToBar(gPosition));
        } else {
            ParkAtSelectedEnd();
            gPlayState = PlayEnded;
            ShowPlayButton();
            ShowMediaStatus(kStatusEnded);
        }
    } else if (gPlayState == PlayEnded) {
        const auto now = ReadSegmentPosition();
        if (!now) return;
        if (*now < e) {
            // Moved back from the end (a step, a seek, a double click).
            RunSegmentGraphs();
            gPlayState = PlayPlaying;
            ShowPauseButton();
            ShowMediaStatus(kStatusPlaying);
        } else if (*now > e) {
            ParkAtSelectedEnd();
        }
    }
}

bool RunSegmentGraphs() {
    bool all = true;
    for (std::int16_t i = 1; i <= kScreens; ++i) all = !Failed(RunScreen(i)) && all;
    return all;
}

bool PauseSegmentGraphs() {
    bool all = true;
    for (std::int16_t i = 1; i <= kScreens; ++i) all = !Failed(PauseScreen(i)) && all;
    return all;
}

void ParkSegmentsAtEnd() {
    for (std::int16_t i = 1; i <= kScreens; ++i) {
        PauseScreen(i);
        SeekScreen(i, BarToPosition(gSegEnd.at(At(i))));
    }
}

void RestartSegments() {
    // All are sought before any runs, so that they restart together.
    HoldForSeeking();
    for (std::int16_t i = 1; i <= kScreens; ++i) SeekScreen(i, BarToPosition(gSegStart.at(At(i))));
    for (std::int16_t i = 1; i <= kScreens; ++i) RunScreen(i);
}

void SelectSegmentScreen(std::int16_t k) {
    if (!InSegmentPreview() || k < 1 || k > kScreens) return;
    Guarded([] { gSegOffset = RoundToLong(kForm->LabPlayPos.Left() - SelectedStart()); });
    for (std::int16_t i = 1; i <= kScreens; ++i) {
        if (i == k) gCurSegment = k;
        SetScreenVolume(i, i == k);
    }
    Guarded(PlaceSegmentMarkers);
    Guarded([] {
        kForm->LabPlayPos.SetLeft(static_cast<float>(SelectedStart() + gSegOffset));
        FollowWithVideoMarker();
    });
    Guarded(UpdateSegmentTimeLabel);
}

void SeekSegmentsToTime(const std::int32_t& position) {
    if (!InSegmentPreview() || gCurSegment < 1 || gCurSegment > kScreens) return;
    const std::int32_t t = position;
    HoldForSeeking();
    gSegOffset = PositionToBar(t) - SelectedStart();
    for (std::int16_t i = 1; i <= kScreens; ++i) {
        if (i == gCurSegment)
            SeekScreen(i, t);
        else
            SeekScreen(i, BarToPosition(gSegStart.at(At(i)) + gSegOffset));
    }
    Guarded(UpdateSegmentTimeLabel);
    if (gPlayState == PlayPlaying || gPlayState == PlayEnded) RunSegmentGraphs();
}

void SeekSegmentsToBar(std::int32_t x) {
    if (!InSegmentPreview()) return;
    if (gCurSegment < 1 || gCurSegment > kScreens || x < SelectedStart() || x > SelectedEnd())
        gCurSegment = SegmentOfBarPos(x);
    gSegOffset = x - SelectedStart();
    HoldForSeeking();
    Guarded(PlaceSegmentMarkers);
    for (std::int16_t i = 1; i <= kScreens; ++i) {
        SetScreenVolume(i, i == gCurSegment);
        SeekScreenToOffset(i, gSegOffset);
    }
    Guarded(UpdateSegmentTimeLabel);
    if (gPlayState == PlayPlaying || gPlayState == PlayEnded) RunSegmentGraphs();
}

void ResizeSegmentVideo(std::int16_t index) {
    Guarded([index] {
        // The screens measure in the video window's pixels.
        const auto& screen = vForm->PicScreen(index);
        win::MoveWindow(gPreviewVideoWnds.at(At(index)), 0, 0, RoundToLong(screen.Width()),
                        RoundToLong(screen.Height()), true);
    });
}

}  // namespace tolvanix
