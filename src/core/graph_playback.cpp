/*
 * Opens a file in the filter graph and drives it afterwards. OpenDirectShowFile closes any Flash
 * window and DVD host, records the path and name, then runs OpenGraph only for a file that exists
 * and is not empty; any false result ends in DirectShowOpenFailed with the tick left on. OpenGraph
 * builds the optional alternate graph and then the main one, takes the position, audio and video
 * interfaces from the main graph object, rejects unusable durations, and sets gOpenMode and
 * gPlayState only after Run succeeds. The later controls touch the graph only for a file or disc
 * entry whose gOpenMode says it is open, and seeks and rate changes only when it is seekable.
 */
#include "core/graph_playback.h"

#include <cmath>

#include "core/dvd_playback.h"
#include "core/flash_playback.h"
#include "core/graph_build.h"
#include "core/open_road.h"
#include "core/play_tick.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/status_texts.h"
#include "core/step_guard.h"
#include "core/transport.h"
#include "core/utilities.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/main_form.h"
#include "platform/media/filgraph_factory.h"
#include "platform/win/window_services.h"
#include "videowindow/frame_modes.h"
#include "videowindow/video_form.h"

namespace tolvanix {

namespace {

using platform::Failed;

// A file is accepted only when it lasts more than 0 and less than 1000
// minutes; up to a second it plays stand-alone.
constexpr std::int32_t kMaxDurationMs = 60'000'000;
constexpr std::int32_t kStandaloneMaxMs = 1000;

// A file and a disc entry are the kinds that play in the filter graph.
bool GraphKind() {
    return gMediaKind == MediaFile || gMediaKind == MediaDisc;
}

// The open of step 4 onwards; false when it failed.
bool OpenGraph(const QString& path) {
    // The alternate graph is built before the main one; if it cannot be made, the whole open
    // fails.
    if (gAltGraphCapture == 1) {
        gAltGraph = platform::TryCreateFilgraphManager();
        if (!gAltGraph) return false;
        BuildGraph(gAltGraph, path);
    }
    gMediaControl = platform::TryCreateFilgraphManager();
    if (!gMediaControl) return false;
    BuildGraph(gMediaControl, path);
    // The position interface is a view of the same graph object as gMediaControl.
    gMediaPosition = gMediaControl;

    auto duration = gMediaPosition->Duration();
    // An unreadable duration fails the open.
    if (!duration) return false;
    const std::int32_t ms = MediaSecondsToMs(*duration);
    // Bounds are exclusive: 0 ms and 60,000,000 ms (1000 minutes) are both rejected, while
    // 59,999,999 ms is accepted.
    if (ms <= 0 || ms >= kMaxDurationMs) return false;
    gDuration = ms;

    InitGraphAudio();
    AttachVideoWindow();

    auto forward = gMediaPosition->CanSeekForward();
    auto backward = gMediaPosition->CanSeekBackward();
    if (!forward || !backward) return false;
    // Either seek direction reported as 0 makes the file stand-alone, as does any length up to
    // 1000 ms: an 800 ms clip stays stand-alone even when it can seek both ways.
    const bool standalone = *forward == 0 || *backward == 0 || gDuration <= kStandaloneMaxMs;
    // Only a seekable file is moved to the range start and has its base rate read; a stand-alone
    // one plays from where the graph starts.
    if (!standalone) {
        SeekGraphToPartStart();
        ReadBaseRate();
    }
    // The file may have gone while the graph was built.
    if (ExistingFile(path).isEmpty()) return false;
    // State and buttons change only after Run succeeds, so a failed Run leaves them to
    // DirectShowOpenFailed.
    if (Failed(gMediaControl->Run())) return false;
    gOpenMode = standalone ? OpenStandalone : OpenSeekable;
    gPlayState = PlayPlaying;
    ShowPauseButton();
    ShowStatus((standalone ? kStatusStandalone : kStatusPlaying) + gMediaName);
    SetPlayTick(true);
    return true;
}

}  // namespace

// Non-finite seconds give 0. Worked example: 1.001 s becomes 1,001,000 µs after rounding, then
// 1001.0, which truncates to 1001 ms.
std::int32_t MediaSecondsToMs(double seconds) {
    if (!std::isfinite(seconds)) return 0;
    return TruncToLong(std::nearbyint(seconds * 1e6) / 1000.0);
}

void OpenDirectShowFile(const QString& path) {
    CloseFlashWindow();
    UnloadDvdHost();
    gFlashWnd = 0;
    gDvdWnd = 0;
    gMediaPath = path;
    gMediaName = GetFileName(path);
    // The conditions short-circuit, so a missing or empty file never gets a graph built.
    const bool opened = GuardedOr(
        false, [&] { return !ExistingFile(path).isEmpty() && !IsFileEmpty(path) && OpenGraph(path); });
    if (opened) return;
    DirectShowOpenFailed(path);
    SetPlayTick(true);
}

void DirectShowOpenFailed(const QString& path) {
    // The graph is released before the video windows close.
    ReleaseGraph();
    CloseVideoWindows();
    gOpenMode = OpenNone;
    gPlayState = PlayStopped;
    ShowPlayButton();
    ShowStatus(kStatusFailed + GetFileName(path));
}

bool GraphStreamFailed() {
    // With no graph open this is false.
    return gMediaControl && gMediaControl->StreamFailed();
}

void EndFailedGraph() {
    DirectShowOpenFailed(gMediaPath);
    SetPlayTick(true);
}

void InitGraphAudio() {
    if (!gMediaControl) return;
    gBasicAudio = gMediaControl;
    // Full level; a graph without sound refuses, which is no error.
    gBasicAudio->SetVolume(0);
}

void AttachVideoWindow() {
    const bool shown = GuardedOr(false, [] {
        // renderer stays 0 unless the window style, owner and message drain all succeed and the
        // renderer's child window is found under PicVideo by its title.
        Hwnd renderer = 0;
        if (gMediaControl) {
            gVideoWindow = gMediaControl;
            gBasicVideo = gMediaControl;
            // A graph without a picture refuses the first of these.
            if (!Failed(gVideoWindow->SetWindowStyle(0))) {
                const Hwnd picture = vForm->PicVideo.hWnd();
                if (!Failed(gVideoWindow->SetOwnerWindow(picture)) &&
                    !Failed(gVideoWindow->SetMessageDrainWindow(picture))) {
                    renderer = platform::FindWindowEx(picture, 0, QString(),
                                                      QString::fromLatin1(platform::kRendererWindowTitle));
                    // gVideoWnd is set only on that path; it stays as it was when any step fails.
                    gVideoWnd = renderer;
                }
            }
        }
        // Any failed step leaves renderer at 0, which counts as a file without a picture.
        if (renderer <= 0) return false;
        int width = 0;
        int height = 0;
        PictureSize(&width, &height);
        // The renderer window is sized to PicVideo's pixel size at the top-left corner.
        platform::MoveWindow(gVideoWnd, 0, 0, width, height, true);
        // The first picture since the window was closed brings it up;
        // later ones keep its place, size, frame and full screen.
        ShowVideoWindowFirstTime();
        return true;
    });
    // No picture: a video window left up by an earlier file goes.
    if (!shown && gVideoShown == 1) CloseVideoWindows();
}

void SeekGraphToPartStart() {
    if (!gMediaPosition) return;
    // BarToPosition gives milliseconds; the graph takes seconds, so 12,500 ms becomes 12.5 s.
    gMediaPosition->SetCurrentPosition(BarToPosition(gPartStart) / 1000.0);
}

void ReadBaseRate() {
    // Cleared first so that an unreadable rate leaves 0, which SetGraphSpeed refuses.
    gBaseRate = 0;
    if (!gMediaPosition) return;
    // The rate is rounded to a whole number, so 1.0 gives 1.
    if (auto rate = gMediaPosition->Rate()) gBaseRate = RoundToLong(*rate);
}

void RunGraph() {
    // Both seekable and stand-alone opens may run and pause; only the seek and rate calls need
    // OpenSeekable.
    if (!GraphKind() || (gOpenMode != OpenSeekable && gOpenMode != OpenStandalone) || !gMediaControl) return;
    gMediaControl->Run();
}

void PauseGraph() {
    if (!GraphKind() || (gOpenMode != OpenSeekable && gOpenMode != OpenStandalone) || !gMediaControl) return;
    gMediaControl->Pause();
}

void SeekGraph(std::int32_t ms) {
    if (!GraphKind() || gOpenMode != OpenSeekable || !gMediaControl || !gMediaPosition) return;
    // The speed goes back to normal without resuming (resume 0); gSpeed changes only when the
    // graph accepted the rate.
    if (gSpeed != 1.0f && SetGraphSpeed(1.0f, 0)) gSpeed = 1.0f;
    // The graph is left paused at the new position; SeekTo is what runs it again when play should
    // resume.
    gMediaControl->Pause();
    gMediaPosition->SetCurrentPosition(ms / 1000.0);
}

void ReplayGraphFromPartStart() {
    if (!GraphKind() || gOpenMode != OpenSeekable || !gMediaControl) return;
    // SeekGraph pauses, so the Run after it is what restarts play.
    SeekGraph(BarToPosition(gPartStart));
    gMediaControl->Run();
}

void ReleaseGraph() {
    // Only the main graph is stopped; the alternate graph is never run.
    if (gMediaControl) gMediaControl->Stop();
    gAltGraph.reset();
    gBasicVideo.reset();
    gVideoWindow.reset();
    gBasicAudio.reset();
    gMediaPosition.reset();
    // The main graph reference goes last, after every interface taken from it; gStillCapture is
    // not touched here.
    gMediaControl.reset();
}

void ResizeVideoWindow() {
    Guarded([&] {
        int width = 0;
        int height = 0;
        PictureSize(&width, &height);
        platform::MoveWindow(gVideoWnd, 0, 0, width, height, true);
    });
}

std::int32_t GetGraphPosition() {
    if (!gMediaPosition) return 0;
    auto position = gMediaPosition->CurrentPosition();
    // An unreadable position reads as 0.
    if (!position) return 0;
    // In double precision: a float holds whole milliseconds only up to
    // 4.66 hours, and a duration beyond that would never be reached.
    return MediaSecondsToMs(*position);
}

bool SetGraphSpeed(float factor, std::int16_t resume) {
    // Refused for a stand-alone open, for a base rate that is unknown (0) or below it, and outside
    // play or pause.
    if (!GraphKind() || gOpenMode != OpenSeekable || gBaseRate <= 0 ||
        (gPlayState != PlayPlaying && gPlayState != PlayPaused) || !gMediaPosition)
        return false;
    // A paused graph is resumed first only when resume is 1.
    if (resume == 1 && gPlayState == PlayPaused) TogglePlayPause();
    // The position interface is checked again after the toggle.
    if (!gMediaPosition) return false;
    // The factor scales the base rate: 1.5 with gBaseRate 1 sets 1.5.
    return !Failed(gMediaPosition->SetRate(static_cast<double>(factor) * gBaseRate));
}

void MuteGraph() {
    // Unmuting restores 0, the same full level InitGraphAudio sets.
    if (gBasicAudio) gBasicAudio->SetVolume(platform::kVolumeSilent);
}

void UnmuteGraph() {
    if (gBasicAudio) gBasicAudio->SetVolume(0);
}

}  // namespace tolvanix
