#include "core/play_tick.h"

#include "core/disc_playback.h"
#include "core/disc_recognition.h"
#include "core/dvd_playback.h"
#include "core/flash_playback.h"
#include "core/graph_playback.h"
#include "core/media_engines.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/status_texts.h"
#include "core/step_guard.h"
#include "core/transport.h"
#include "core/utilities.h"
#include "mainwindow/main_form.h"
#include "videowindow/segment_preview.h"

namespace tolvanix {

std::int16_t gPlayListIndex = -1;

namespace {

// The marker's place on the main bar, compared with the range in bar units.
float MarkerLeft() {
    return kForm->LabPlayPos.Left();
}

std::int32_t RangeStart() {
    return BarToPosition(gPartStart);
}
std::int32_t RangeEnd() {
    return BarToPosition(gPartEnd);
}

void ResumeFromEnd() {
    // No seek: whoever moved the marker has set the position already.
    EngineOf(gMediaKind).run();
    gPlayState = PlayPlaying;
    ShowPauseButton();
    ShowMediaStatus(kStatusPlaying);
}

void ParkAtEnd() {
    SetPlayPosMarker(gPartEnd);
    SeekTo(RangeEnd());  // a seek to the range end leaves the media halted there
    UpdatePlayTimeLabel();
}

bool TicksFileOrFlash() {
    return gMediaKind == MediaFile || gMediaKind == MediaFlash;
}

// A file whose graph broke while it played would otherwise read as ended
// at every tick (and with loop restart the broken graph again): it ends as
// a file that failed to open. Answers true when it did.
bool EndedByStreamError() {
    if (gMediaKind != MediaFile || gOpenMode == OpenNone || !GraphStreamFailed()) return false;
    EndFailedGraph();
    return true;
}

void ShowNoTime() {
    kForm->LabPlayTime.SetCaption(QStringLiteral("0:00/0:00"));
}

QStringList PlayListPaths() {
    return kForm->ListFullFile.items();
}

// The current row of the play list: the first row holding the open path.
std::int16_t FindPlayListRow() {
    return ListFindPath(PlayListPaths(), gMediaPath);
}

void StartPlayListRow(int row) {
    const QString path = kForm->ListFullFile.List(row);
    StopCurrentMedia();
    ShowLoading(path);
    OpenMediaByKind(path);  // switches the tick on again
    MarkPlayListItem(row);
    AddRecentFile(path);
}

// Moves on from the current row: the next row, row 0 after the last one
// with loop (when wrapAlone, also in a one-row list). Answers false at the
// last row when nothing was started.
bool AdvancePlayList(bool wrapAlone) {
    gPlayListIndex = FindPlayListRow();
    if (gPlayListIndex < 0) {
        StartPlayListRow(0);
        return true;
    }
    const int count = kForm->ListFullFile.ListCount();
    if (gPlayListIndex < count - 1) {
        StartPlayListRow(gPlayListIndex + 1);
        return true;
    }
    if (gLoopPlay == 1 && (wrapAlone || count > 1)) {
        StartPlayListRow(0);
        return true;
    }
    return false;
}

}  // namespace

void SetPlayTick(bool on) {
    kForm->TimerUpdatePlayInfo.SetEnabled(on);
}

PlayTickHold::PlayTickHold() {
    Guarded([] { SetPlayTick(false); });
}

PlayTickHold::~PlayTickHold() {
    Guarded([] { SetPlayTick(true); });
}

void ApplyEndedStateRules() {
    const float m = MarkerLeft();
    if (m < static_cast<float>(gPartEnd)) {
        ResumeFromEnd();
    } else if (m > static_cast<float>(gPartEnd)) {
        ParkAtEnd();
    } else {
        const std::int32_t p = EngineOf(gMediaKind).position();
        const std::int32_t end = RangeEnd();
        if (p < end)
            ResumeFromEnd();
        else if (p > end)
            ParkAtEnd();
    }
}

bool FollowPosition() {
    if (gMediaKind == MediaDisc)
        ShowDiscPlayTime();
    else
        UpdatePlayTimeLabel();
    if (gPosition < RangeStart()) {
        SetPlayPosMarker(gPartStart);
        SeekTo(RangeStart());  // plays on only when the state is playing
    } else if (gPosition >= RangeEnd()) {
        return true;
    } else {
        SetPlayPosMarker(PositionToBar(gPosition));
    }
    if (gMediaKind == MediaFlash) SyncFlashPlayState();
    return false;
}

void TimerUpdatePlayInfo_Timer() {
    switch (gMediaKind) {
        case MediaFile:
        case MediaFlash:
            if (gMediaKind == MediaFile && gViewMode == ViewSegments)
                SegmentPreviewTick();
            else if (gListPlay == ListModeList)
                UpdateListPlayInfo();
            else
                UpdateSinglePlayInfo();
            break;
        case MediaDisc:
            if (gDiscFromMenuList != 0) {
                if (gCdPlayAll == 1)
                    UpdateMenuFilePlayAllInfo();
                else
                    UpdateMenuFilePlayInfo();
            } else {
                if (gCdPlayAll == 1)
                    UpdateDiscFilePlayAllInfo();
                else
                    UpdateDiscFilePlayInfo();
            }
            break;
        case MediaDvd:
            DvdPlayTick();
            break;
        default:
            break;
    }
}

void FollowAlone() {
    if (gPlayState == PlayPlaying || gPlayState == PlayPaused) {
        if (FollowPosition()) {
            if (gLoopPlay == 1)
                RestorePlayStart();
            else
                JumpToEnd();
        }
    } else if (gPlayState == PlayEnded) {
        if (gLoopPlay == 1)
            RestorePlayStart();
        else
            ApplyEndedStateRules();
    }
}

namespace {

// The time of media whose end the tick does not look for: stand-alone media
// shows its live position, a failed open no time. Answers whether the media
// is one of these.
bool ShowUnfollowedTime() {
    if (gOpenMode == OpenStandalone)
        UpdatePlayTimeLabel();
    else if (gOpenMode == OpenNone)
        ShowNoTime();
    else
        return false;
    return true;
}

}  // namespace

void UpdateSinglePlayInfo() {
    if (gBarDragging != 0 || !TicksFileOrFlash() || gListPlay != ListModeSingle) return;
    if (EndedByStreamError()) return;
    if (gOpenMode == OpenSeekable) {
        FollowAlone();
        return;
    }
    if (!ShowUnfollowedTime()) return;
    // Stand-alone and failed files rest at the range start with "||".
    if (MarkerLeft() != static_cast<float>(gPartStart)) SetPlayPosMarker(gPartStart);
    ShowPauseButton();
}

void UpdateListPlayInfo() {
    if (gBarDragging != 0 || !TicksFileOrFlash() || gListPlay != ListModeList) return;
    if (kForm->ListFullFile.ListCount() == 0) return;
    if (EndedByStreamError()) return;  // the next tick leaves the row as a failed one
    // Media that is not in the list (its row deleted, or list mode chosen
    // while another file played) gives way to row 0, whatever its state.
    gPlayListIndex = FindPlayListRow();
    if (gPlayListIndex < 0) {
        StartPlayListRow(0);
        return;
    }
    if (gOpenMode == OpenSeekable) {
        if (gPlayState == PlayPlaying || gPlayState == PlayPaused) {
            if (FollowPosition() && !AdvancePlayList(true)) JumpToEnd();
        } else if (gPlayState == PlayEnded) {
            if (!AdvancePlayList(true)) ApplyEndedStateRules();
        }
        return;
    }
    if (!ShowUnfollowedTime()) return;
    // A failed or stand-alone row is left at the next tick; at the end of
    // the list it rests at the range end with ">", and a one-row list is
    // not opened again.
    if (AdvancePlayList(false)) return;
    if (MarkerLeft() != static_cast<float>(gPartEnd)) SetPlayPosMarker(gPartEnd);
    ShowPlayButton();
}

}  // namespace tolvanix
