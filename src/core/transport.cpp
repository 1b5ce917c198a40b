#include "core/transport.h"

#include <algorithm>
#include <array>

#include "core/disc_playback.h"
#include "core/disc_recognition.h"
#include "core/dvd_playback.h"
#include "core/flash_playback.h"
#include "core/graph_playback.h"
#include "core/media_engines.h"
#include "core/open_road.h"
#include "core/play_tick.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/status_texts.h"
#include "core/utilities.h"
#include "mainwindow/main_form.h"
#include "mainwindow/position_bar.h"
#include "videowindow/segment_preview.h"
#include "videowindow/video_form.h"

namespace tolvanix {

namespace {

// The step of the ten-second commands: ten seconds in media units of the
// open kind (a movie's at its own rate), at least one.
std::int32_t StepOfKind() {
    return std::max(1, RoundToLong(10 * EngineOf(gMediaKind).unitsPerSecond()));
}

bool PlayingOrPaused() {
    return gPlayState == PlayPlaying || gPlayState == PlayPaused;
}

// The selected segment's bounds; the preview keeps gCurSegment within 1..4.
std::int32_t SelectedSegStart() {
    return gSegStart.at(static_cast<std::size_t>(gCurSegment));
}
std::int32_t SelectedSegEnd() {
    return gSegEnd.at(static_cast<std::size_t>(gCurSegment));
}

// Both thumbs to x, without the range clamp of SetPlayPosMarker.
void MoveBothMarkers(std::int32_t x) {
    kForm->LabPlayPos.SetLeft(static_cast<float>(x));
    FollowWithVideoMarker();
}

// The current position one step on, never beyond 32 bits.
std::int32_t Offset(std::int32_t position, std::int32_t step) {
    const std::int64_t t = static_cast<std::int64_t>(position) + step;
    if (t > INT32_MAX) return INT32_MAX;
    if (t < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(t);
}

}  // namespace

void TogglePlayPause() {
    if (gOpenMode != OpenSeekable) return;
    if (gMediaKind < MediaFile || gMediaKind > MediaDvd) return;
    if (gPlayState == PlayPlaying) {
        PauseMedia();  // the engine of the open kind
        gPlayState = PlayPaused;
        ShowPlayButton();
        ShowMediaStatus(kStatusPaused);
    } else if (gPlayState == PlayPaused) {
        // The partner of PauseMedia.
        if (InSegmentPreview())
            RunSegmentGraphs();
        else
            EngineOf(gMediaKind).run();
        gPlayState = PlayPlaying;
        ShowPauseButton();
        ShowMediaStatus(kStatusPlaying);
    }
}

void StepForward() {
    if (gOpenMode != OpenSeekable || !PlayingOrPaused()) return;
    if (gMediaKind < MediaFile || gMediaKind > MediaDvd) return;
    const PlayTickHold hold;
    if (InSegmentPreview()) {
        // The selected segment stands in for the range; its end is never
        // passed and the preview does not end here.
        const std::int32_t limit = BarToPosition(SelectedSegEnd());
        const std::int32_t t = Offset(gPosition, 10000);
        if (t < limit) {
            gPosition = t;
            kForm->LabPlayPos.SetLeft(static_cast<float>(PositionToBar(t)));
        } else {
            gPosition = limit;
            kForm->LabPlayPos.SetLeft(static_cast<float>(SelectedSegEnd()));
        }
        FollowWithVideoMarker();
        SeekSegmentsToTime(gPosition);
        UpdateSegmentTimeLabel();
    } else {
        const std::int32_t end = BarToPosition(gPartEnd);
        const std::int32_t t = Offset(gPosition, StepOfKind());
        if (t < end) {
            gPosition = t;
            MoveBothMarkers(PositionToBar(t));
            SeekTo(gPosition);
            UpdatePlayTimeLabel();
        } else {
            JumpToEnd();
        }
    }
}

void StepBackward() {
    if (gOpenMode != OpenSeekable || gPlayState <= PlayStopped) return;
    if (gMediaKind < MediaFile || gMediaKind > MediaDvd) return;
    const PlayTickHold hold;
    if (InSegmentPreview()) {
        const std::int32_t limit = BarToPosition(SelectedSegStart());
        const std::int32_t t = Offset(gPosition, -10000);
        if (limit < t) {
            gPosition = t;
            kForm->LabPlayPos.SetLeft(static_cast<float>(PositionToBar(t)));
        } else {
            gPosition = limit;
            kForm->LabPlayPos.SetLeft(static_cast<float>(SelectedSegStart()));
        }
        FollowWithVideoMarker();
        SeekSegmentsToTime(gPosition);
        UpdateSegmentTimeLabel();
    } else {
        // The play state stays: from the ended state SeekTo sets the media
        // going and the next tick finds it inside the range again.
        const std::int32_t start = BarToPosition(gPartStart);
        const std::int32_t t = Offset(gPosition, -StepOfKind());
        if (start < t) {
            gPosition = t;
            kForm->LabPlayPos.SetLeft(static_cast<float>(PositionToBar(t)));
        } else {
            gPosition = start;
            kForm->LabPlayPos.SetLeft(static_cast<float>(gPartStart));
        }
        FollowWithVideoMarker();
        SeekTo(gPosition);
        UpdatePlayTimeLabel();
    }
}

void RestorePlayStart() {
    if (gMediaKind < MediaFile || gMediaKind > MediaDvd) return;
    const PlayTickHold hold;
    if (InSegmentPreview()) {
        MoveBothMarkers(SelectedSegStart());
        RestartSegments();
        UpdateSegmentTimeLabel();
        gPlayState = PlayPlaying;
        ShowPauseButton();
        ShowMediaStatus(kStatusPlaying);
    } else if (gMediaKind == MediaDvd) {
        if (gOpenMode == OpenSeekable && gPlayState > PlayStopped) {
            PlayDvdTitle(GetDvdCurrentTitle());
        } else if (gOpenMode == OpenStandalone && gPlayState > PlayStopped) {
            ShowDvdMenu(platform::kDvdMenuTitle);
        }
    } else if (gOpenMode == OpenSeekable && gPlayState > PlayStopped) {
        MoveBothMarkers(gPartStart);
        if (gMediaKind == MediaFlash)
            FlashReplayFromPartStart();
        else
            ReplayGraphFromPartStart();
        UpdatePlayTimeLabel();
        gPlayState = PlayPlaying;
        ShowPauseButton();
        ShowMediaStatus(kStatusPlaying);
    } else if (gOpenMode == OpenStandalone && gPlayState > PlayStopped) {
        // Stand-alone media cannot seek back: it is opened again.
        OpenMediaAgain();
    }
}

void JumpToEnd() {
    if (gOpenMode != OpenSeekable || !PlayingOrPaused()) return;
    if (gMediaKind < MediaFile || gMediaKind > MediaDvd) return;
    const PlayTickHold hold;
    if (InSegmentPreview()) {
        MoveBothMarkers(SelectedSegEnd());
        ParkSegmentsAtEnd();
        UpdateSegmentTimeLabel();
    } else {
        MoveBothMarkers(gPartEnd);
        // A seek to the range end halts the media there without restarting it.
        const std::int32_t end = BarToPosition(gPartEnd);
        SeekTo(end);
        switch (gMediaKind) {
            case MediaDisc:
                ShowDiscPlayTime();
                break;
            case MediaDvd:
                // The DVD is not asked again: the label shows the end.
                gPosition = end;
                WritePlayTimeLabel();
                break;
            default:
                UpdatePlayTimeLabel();
                break;
        }
    }
    gPlayState = PlayEnded;
    ShowPlayButton();
    ShowMediaStatus(kStatusEnded);
}

void FollowWithVideoMarker() {
    vForm->LabPlayPos.SetLeft(static_cast<float>(MainToVideoX(RoundToLong(kForm->LabPlayPos.Left()))));
}

void WritePlayTimeLabel() {
    kForm->LabPlayTime.SetCaption(PlayTimeText());
}

void UpdatePlayTimeLabel() {
    if (gMediaKind == MediaFile)
        gPosition = GetGraphPosition();
    else if (gMediaKind == MediaFlash)
        gPosition = GetFlashFrame();
    WritePlayTimeLabel();
}

void SetPlayPosMarker(const std::int32_t& x) {
    if (gBarDragging != 0) return;
    std::int32_t v = x;
    if (v < gPartStart) v = gPartStart;
    if (v > gPartEnd) v = gPartEnd;
    MoveBothMarkers(v);
}

}  // namespace tolvanix
