#include "core/flash_playback.h"

#include <cmath>

#include "core/dvd_playback.h"
#include "core/flash_host.h"
#include "core/open_road.h"
#include "core/play_tick.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/status_texts.h"
#include "core/step_guard.h"
#include "core/utilities.h"
#include "mainwindow/main_form.h"
#include "platform/forms/units.h"
#include "platform/win/window_services.h"
#include "videowindow/video_form.h"

namespace tolvanix {

namespace {

// A movie is accepted only with more than 0 and fewer than 720000 frames;
// up to 15 frames it plays stand-alone.
constexpr std::int32_t kMaxFrames = 720000;
constexpr std::int32_t kStandaloneMaxFrames = 15;
// A seekable movie's duration stops this many frames short of its end, so
// the play range ends before the timeline halts on its last frame.
constexpr std::int32_t kFramesShortOfEnd = 3;

// The unload path: one blank, which the control never opens as a file.
const QString kNoMovie = QStringLiteral(" ");

bool SeekableMovie() {
    return gMediaKind == MediaFlash && gOpenMode == OpenSeekable;
}

// The control of the loaded host form, or null: with no host form there is
// no movie, and nothing loads the form just to find that out.
ShockwaveFlashControl* LoadedControl() {
    FForm* host = fForm.IfLoaded();
    return host != nullptr ? &host->zqSWF : nullptr;
}

// The host form at (0, 0) with PicVideo's size; its resize fits the control
// and with it the player window.
void FitHostToPicture() {
    int width = 0;
    int height = 0;
    PictureSize(&width, &height);
    fForm->Move(0, 0, platform::forms::PixelsToTwips(width), platform::forms::PixelsToTwips(height));
}

// The movie's own rate for every frame count shown or stepped as time; a
// rate the control cannot give counts as the usual 12.
double ReadFrameRate(ShockwaveFlashControl& control) {
    const double rate = GuardedOr(0.0, [&] { return control.FrameRate(); });
    return std::isfinite(rate) && rate > 0 ? rate : kFlashFramesPerSecond;
}

void PlayStandalone(std::int32_t duration) {
    gDuration = duration;
    gVideoShown = 1;
    gOpenMode = OpenStandalone;
    gPlayState = PlayPlaying;
    ShowPauseButton();
    ShowMediaStatus(kStatusStandalone);
}

// Steps 4 to 9 of the open, each on the control just loaded; false, or a
// raised error, when the movie cannot play.
bool OpenMovie(const QString& path) {
    ShockwaveFlashControl& control = fForm->zqSWF;
    control.SetMovie(path);
    // Loaded at once, or not at all: there is no waiting for it.
    if (control.ReadyState() != platform::kFlashReadyLoaded) return false;
    const std::int32_t frames = control.TotalFrames();
    if (frames <= 0 || frames >= kMaxFrames) return false;
    gFlashFrameRate = ReadFrameRate(control);

    const Hwnd picture = vForm->PicVideo.hWnd();
    if (platform::GetParent(gFlashWnd) != picture) {
        platform::SetParent(gFlashWnd, picture);
        FitHostToPicture();
    }
    ShowVideoWindowFirstTime();

    if (gFlashSelfMode != 0 || frames <= kStandaloneMaxFrames) {
        // The file may have gone while the movie loaded.
        if (ExistingFile(path).isEmpty()) return false;
        // The movie runs as the control started it: no frame is chosen.
        PlayStandalone(gFlashSelfMode != 0 ? frames : 0);
        return true;
    }
    gDuration = frames - kFramesShortOfEnd;
    control.GotoFrame(BarToPosition(gPartStart));
    if (!control.IsPlaying()) {
        if (ExistingFile(path).isEmpty()) return false;
        control.Play();
    }
    gOpenMode = OpenSeekable;
    gVideoShown = 1;
    if (control.Playing()) {
        gPlayState = PlayPlaying;
        ShowPauseButton();
        ShowMediaStatus(kStatusPlaying);
    } else {
        gPlayState = PlayPaused;
        ShowPlayButton();
        ShowMediaStatus(kStatusPaused);
    }
    return true;
}

}  // namespace

void OpenFlashFile(const QString& path) {
    Guarded(UnloadDvdHost);
    gDvdWnd = 0;
    gMediaPath = path;
    gMediaName = GetFileName(gMediaPath);
    const bool opened = GuardedOr(false, [] {
        // A missing or empty file fails before the control is touched.
        return !ExistingFile(gMediaPath).isEmpty() && !IsFileEmpty(gMediaPath) && OpenMovie(gMediaPath);
    });
    if (!opened) FlashOpenFailed(gMediaPath);
    SetPlayTick(true);
}

void FlashOpenFailed(const QString& path) {
    FlashUnload();
    CloseVideoWindows();
    gOpenMode = OpenNone;
    gPlayState = PlayStopped;
    ShowPlayButton();
    ShowStatus(kStatusFailed + GetFileName(path));
}

void FlashPlay() {
    if (!SeekableMovie()) return;
    Guarded([] {
        if (ShockwaveFlashControl* control = LoadedControl()) control->Play();
    });
}

void FlashPause() {
    if (!SeekableMovie()) return;
    Guarded([] {
        if (ShockwaveFlashControl* control = LoadedControl()) control->Stop();
    });
}

void FlashSeek(std::int32_t frame) {
    if (!SeekableMovie()) return;
    Guarded([frame] {
        if (ShockwaveFlashControl* control = LoadedControl()) control->GotoFrame(frame);
    });
}

void FlashReplayFromPartStart() {
    if (!SeekableMovie()) return;
    ShockwaveFlashControl* control = LoadedControl();
    if (control == nullptr) return;
    Guarded([control] { control->GotoFrame(BarToPosition(gPartStart)); });
    Guarded([control] { control->Play(); });
}

void FlashUnload() {
    Guarded([] {
        if (ShockwaveFlashControl* control = LoadedControl()) control->SetMovie(kNoMovie);
    });
}

std::int32_t GetFlashFrame() {
    return GuardedOr<std::int32_t>(0, []() -> std::int32_t {
        ShockwaveFlashControl* control = LoadedControl();
        return control != nullptr ? control->FrameNum() : 0;
    });
}

void SyncFlashPlayState() {
    Guarded([] {
        ShockwaveFlashControl* control = LoadedControl();
        if (control == nullptr) return;
        // Only a change is shown: the status text is not rewritten while
        // the state already agrees.
        if (control->Playing()) {
            if (gPlayState == PlayPlaying) return;
            gPlayState = PlayPlaying;
            ShowPauseButton();
            ShowMediaStatus(kStatusPlaying);
        } else {
            if (gPlayState == PlayPaused) return;
            gPlayState = PlayPaused;
            ShowPlayButton();
            ShowMediaStatus(kStatusPaused);
        }
    });
}

void CloseFlashWindow() {
    // gFlashWnd stays: the form's unload gives its procedure back, and the
    // callers clear it afterwards.
    Guarded([] {
        FForm* host = fForm.IfLoaded();
        if (host != nullptr && gVideoShown == 1 && gFlashWnd > 0)
            platform::SetParent(gFlashWnd, host->hWnd());
    });
    Guarded([] { fForm.Unload(); });
}

void ResizeFlashWindow() {
    Guarded([] {
        if (fForm.IsLoaded()) FitHostToPicture();
    });
}

}  // namespace tolvanix
