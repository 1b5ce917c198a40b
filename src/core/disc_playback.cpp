#include "core/disc_playback.h"

#include <QFileInfo>

#include "core/disc_recognition.h"
#include "core/graph_playback.h"
#include "core/open_road.h"
#include "core/play_tick.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/status_texts.h"
#include "core/step_guard.h"
#include "core/transport.h"
#include "core/utilities.h"
#include "mainwindow/main_form.h"
#include "videowindow/video_form.h"

namespace tolvanix {

namespace {

const QStringList& EntriesOf(std::int16_t list) {
    return list == DiscListMenu ? gDiscMenuEntries : gDiscFileEntries;
}

const QString& PatternOf(std::int16_t list) {
    return list == DiscListMenu ? gDiscMenuPattern : gDiscFilePattern;
}

std::int16_t& IndexOf(std::int16_t list) {
    return list == DiscListMenu ? gDiscMenuFileIndex : gDiscFileIndex;
}

// False for a file that the links of the disc lead off it.
bool StaysOnDisc(const QString& path) {
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty()) return true;  // missing: the open itself fails on it
    const QString root = QFileInfo(gDiscRoot).canonicalFilePath();
    return !root.isEmpty() && file.startsWith(AddBackslash(root));
}

// The guards every disc tick shares: no drag, a disc entry of this list,
// play-all as the tick wants it.
bool TickApplies(std::int16_t list, std::int16_t playAll) {
    return gBarDragging == 0 && gMediaKind == MediaDisc && !PatternOf(list).isEmpty() &&
           gDiscFromMenuList == list && gCdPlayAll == playAll;
}

void StartEntry(std::int16_t list, std::int16_t k) {
    StopDiscFile();
    ShowLoading(DiscEntryPath(list, k));
    PlayDiscFile(list, k);
    IndexOf(list) = k;
}

void RestAtRangeStart() {
    if (kForm->LabPlayPos.Left() != static_cast<float>(gPartStart)) SetPlayPosMarker(gPartStart);
    ShowPauseButton();
}

void ShowNoTime() {
    kForm->LabPlayTime.SetCaption(QStringLiteral("0:00/0:00"));
}

// The time label of an entry that cannot be followed: a failed one
// ("0:00/0:00") or a stand-alone one (its live position). False for any
// other entry.
bool ShowUnfollowedTime() {
    if (gOpenMode == OpenNone) {
        ShowNoTime();
        return true;
    }
    if (gOpenMode == OpenStandalone) {
        ShowDiscPlayTime();
        return true;
    }
    return false;
}

void SingleListTick(std::int16_t list) {
    if (!TickApplies(list, 0)) return;
    if (ShowUnfollowedTime()) {
        // A failed or stand-alone entry rests at the range start with "||".
        RestAtRangeStart();
    } else if (gOpenMode == OpenSeekable) {
        FollowAlone();
    }
}

void PlayAllTick(std::int16_t list) {
    if (!TickApplies(list, 1) || EntriesOf(list).isEmpty()) return;
    const std::int16_t index = IndexOf(list);
    const auto count = EntriesOf(list).size();
    // Moves on: the next entry, or entry 1 after the last with loop on.
    // Answers false when nothing was started.
    const auto moveOn = [&](bool alone) {
        if (index < count) {
            StartEntry(list, static_cast<std::int16_t>(index + 1));
            return true;
        }
        if (gLoopPlay == 1 && (alone || count > 1)) {
            StartEntry(list, 1);
            return true;
        }
        return false;
    };
    if (ShowUnfollowedTime()) {
        // A failed or stand-alone entry is left at the next tick; the last
        // one (or the only one) rests.
        if (!moveOn(false)) RestAtRangeStart();
    } else if (gOpenMode == OpenSeekable) {
        if (gPlayState == PlayPlaying || gPlayState == PlayPaused) {
            // A one-entry list is opened again with loop on.
            if (FollowPosition() && !moveOn(true)) JumpToEnd();
        } else if (gPlayState == PlayEnded) {
            if (!moveOn(true)) ApplyEndedStateRules();
        }
    }
}

}  // namespace

QString DiscEntryPath(std::int16_t list, std::int16_t index) {
    const QStringList& entries = EntriesOf(list);
    if (gDiscRoot.isEmpty() || index < 1 || index > entries.size()) return {};
    return AddBackslash(AddBackslash(gDiscRoot) + GetFileFolder(PatternOf(list))) + entries.at(index - 1);
}

void CloseCompactDisc() {
    Guarded(ReleaseGraph);
    ClearMyDiscFile();
    ClearMyMenuFile();
    ResetDiscState();
}

void StopDiscFile() {
    if (gMediaKind != MediaDisc) return;
    Guarded(ReleaseGraph);
    Guarded([] {
        // Set directly, also while the marker is dragged.
        kForm->LabPlayPos.SetLeft(static_cast<float>(gPartStart));
        vForm->LabPlayPos.SetLeft(static_cast<float>(MainToVideoX(RoundToLong(kForm->LabPlayPos.Left()))));
    });
    Guarded(ShowPlayButton);
    Guarded([] { kForm->LabPlayTime.SetCaption(QString()); });
    gMediaPath.clear();
    gMediaName.clear();
    gOpenMode = OpenNone;
    gPlayState = PlayStopped;
    gDuration = 0;
    gGrabberReady = 0;
    gBaseRate = 0;
    gSpeed = 1.0f;
    Guarded([] { SetPlayTick(false); });
}

void PlayDiscFile(std::int16_t list, std::int16_t index) {
    const QString path = DiscEntryPath(list, index);
    Guarded([] {
        kForm->Refresh();
        if (gVideoShown == 1 && gVideoHide == 0) vForm->Refresh();
    });
    if (!StaysOnDisc(path)) {
        gMediaPath = path;
        gMediaName = GetFileName(path);
        DirectShowOpenFailed(path);
        SetPlayTick(true);
        return;
    }
    OpenDirectShowFile(path);
}

void ShowDiscPlayTime() {
    gPosition = GetGraphPosition();
    WritePlayTimeLabel();
}

void UpdateMenuFilePlayInfo() {
    SingleListTick(DiscListMenu);
}

void UpdateMenuFilePlayAllInfo() {
    PlayAllTick(DiscListMenu);
}

void UpdateDiscFilePlayInfo() {
    SingleListTick(DiscListFiles);
}

void UpdateDiscFilePlayAllInfo() {
    PlayAllTick(DiscListFiles);
}

}  // namespace tolvanix
