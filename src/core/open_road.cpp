/*
 * Turns a chosen path into an open media engine picked by extension: IFO goes to the DVD control,
 * SWF to Flash, and anything else to the filter graph. When an engine's component is missing, the
 * open ends in CloseMediaAndVideo with a code that decides the status text and the look. Stopping
 * (StopCurrentMedia) and closing (CloseMedia) both release the engine through StopEngineByKind and
 * reset the shared state (gMediaKind, gOpenMode, gPlayState, positions, rate). Closing also resets
 * the look according to its code. Most steps run one by one under Guarded. The file also keeps the
 * recent list, the play-list marks and mode, clamped seeking within the play range, and the
 * open-file dialog.
 */
#include "core/open_road.h"

#include <vector>

#include "core/component_readiness.h"
#include "core/disc_playback.h"
#include "core/disc_recognition.h"
#include "core/dvd_playback.h"
#include "core/flash_playback.h"
#include "core/graph_build.h"
#include "core/graph_playback.h"
#include "core/media_engines.h"
#include "core/play_tick.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/startup.h"
#include "core/status_texts.h"
#include "core/step_guard.h"
#include "core/transport.h"
#include "core/utilities.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/main_form.h"
#include "mainwindow/position_bar.h"
#include "mainwindow/window_procs.h"
#include "platform/forms/common_dialog.h"
#include "platform/win/window_proc.h"
#include "platform/win/window_services.h"
#include "videowindow/frame_modes.h"
#include "videowindow/segment_preview.h"
#include "videowindow/video_form.h"

namespace tolvanix {

namespace {

using platform::forms::RGB;

// The recent list holds at most this many paths.
constexpr int kRecentMax = 20;
constexpr std::int32_t kLocalFlagColour = RGB(255, 192, 128);
constexpr float kIdleVideoBarWidth = 4200;

// Both play buttons offer play, the marker goes to the range start and the
// time label empties.
void ShowStoppedLook() {
    ShowPlayButton();
    SetPlayPosMarker(gPartStart);
    kForm->LabPlayTime.SetCaption(QString());
}

// Resets both range bars to the full width, hides the local flag and stops its colour timer,
// selects the single-file button and stops the tick.
void ShowIdleLook() {
    KForm& form = *kForm;
    ShowStatus(gIdleInfoText);
    form.ShapePlayWay.SetBackColor(kRangeColour);
    form.ShapePlayWay.SetBorderColor(kRangeColour);
    form.ShapePlayWay.SetLeft(60);
    form.ShapePlayWay.SetWidth(static_cast<float>(gBarWidth));
    gVideoBarWidth = static_cast<std::int32_t>(kIdleVideoBarWidth);
    VForm& video = *vForm;
    video.ShapePlayWay.SetBackColor(kRangeColour);
    video.ShapePlayWay.SetBorderColor(kRangeColour);
    video.ShapePlayWay.SetLeft(60);
    video.ShapePlayWay.SetWidth(kIdleVideoBarWidth);
    form.LabLocalFlag.SetBackColor(kLocalFlagColour);
    form.LabLocalFlag.SetVisible(false);
    form.TimerFlashLocalColor.SetEnabled(false);
    form.Option1.SetValue(true);
    form.Option2.SetValue(false);
    SetPlayTick(false);
}

// Codes without a message, such as CloseIdle, give an empty text.
QString CloseText(std::int16_t code) {
    switch (code) {
        case CloseNoDirectShow:
            return QStringLiteral("无法构建FilgraphManager");
        case CloseNoFlash:
            return QStringLiteral("无法构建ShockwaveFlash");
        case CloseNoDvd:
            return QStringLiteral("无法构建MSVidWebDVD");
        case CloseDiscEjected:
            return QStringLiteral("光碟设备已弹出无法播放");
        case CloseDeviceRemoved:
            return QStringLiteral("移动存储设备已拆除无法播放");
        default:
            return {};
    }
}

void RepaintWindows() {
    kForm->Refresh();
    // The video form is repainted only while it is shown and the user has not hidden it.
    if (gVideoShown == 1 && gVideoHide == 0) vForm->Refresh();
}

std::vector<platform::forms::FileFilter> OpenFilters() {
    // The first entry combines all media patterns with IFO; the dialog's filterIndex 1 selects it.
    std::vector<platform::forms::FileFilter> filters{{QStringLiteral("媒体文件"), gMediaPatterns + ";*.IFO"}};
    const char* const single[] = {"CDA", "MID", "MP3", "WAV", "WMA", "ASF",
                                  "AVI", "DAT", "FLV", "MKV", "MP4", "MPG"};
    for (const char* ext : single)
        filters.push_back(
            {QString::fromLatin1(ext) + QStringLiteral(" 文件"), "*." + QString::fromLatin1(ext)});
    filters.push_back({QStringLiteral("Real文件"), QStringLiteral("*.RM;*.RMVB")});
    filters.push_back({QStringLiteral("WMV 文件"), QStringLiteral("*.WMV")});
    filters.push_back({QStringLiteral("SWF 文件"), QStringLiteral("*.SWF")});
    filters.push_back({QStringLiteral("DVD 文件"), QStringLiteral("*.IFO")});
    filters.push_back({QStringLiteral("所有文件"), QStringLiteral("*.*")});
    return filters;
}

}  // namespace

void OpenMediaFile(QString path) {
    if (!IsPlayableToOpen(path)) return;
    // Something is stopped only when gOpenMode is above 0, that is, when something is open.
    if (gOpenMode > 0) StopCurrentMedia();
    OpenMediaByKind(path);
    // Whether or not the open succeeded.
    if (GetFileExt(path) != u"IFO") AddRecentFile(path);
    SetSinglePlayMode();
    ClearPlayListMarks();
}

void OpenMediaFileAnyType(QString path) {
    if (gOpenMode > 0) StopCurrentMedia();
    OpenMediaByKind(path);
    SetSinglePlayMode();
    ClearPlayListMarks();
}

void OpenMediaByKind(QString path) {
    // The "正在载入 " a caller has just put up is seen while the open blocks.
    Guarded(RepaintWindows);
    const QString ext = GetFileExt(path);
    std::int16_t code = CloseIdle;
    // gMediaKind is set before the component check, so a failed check still leaves the kind of the
    // attempt.
    if (ext == u"IFO") {
        gMediaKind = MediaDvd;
        if (CheckMSVidControl()) return OpenDvdFolder(path);
        code = CloseNoDvd;
    } else if (ext == u"SWF") {
        gMediaKind = MediaFlash;
        if (CheckFlashControl()) return OpenFlashFile(path);
        code = CloseNoFlash;
    } else {
        gMediaKind = MediaFile;
        if (CheckDirectShow()) return OpenDirectShowFile(path);
        code = CloseNoDirectShow;
    }
    // The path and name are recorded before the close with the component code.
    gMediaPath = path;
    gMediaName = GetFileName(path);
    CloseMediaAndVideo(code);
}

void StopEngineByKind(DiscStop disc) {
    // The segment preview's graphs and screens go before the main engine.
    if (InSegmentPreview()) {
        ReleaseSegmentGraphs();
        HideSegmentScreens();
    }
    // A disc entry stopped with CloseDisc goes through CloseCompactDisc; with GraphOnly it falls
    // to the engine row, which for a disc is ReleaseGraph.
    if (gMediaKind == MediaDisc && disc == DiscStop::CloseDisc)
        CloseCompactDisc();
    else
        EngineOf(gMediaKind).release();
}

void OpenMediaAgain() {
    // The path is copied first, as the release may clear what is open.
    const QString path = gMediaPath;
    EngineOf(gMediaKind).release();
    if (gMediaKind == MediaDisc)
        PlayDiscFile(gDiscFromMenuList,
                     gDiscFromMenuList == DiscListMenu ? gDiscMenuFileIndex : gDiscFileIndex);
    else
        OpenMediaByKind(path);
}

void StopCurrentMedia() {
    // A drag running now has nothing left to seek; the marker must move.
    Guarded(CancelThumbDrag);
    // Each step is guarded separately, so the state fields below are reset even when the stop or
    // the look fails.
    Guarded([] { StopEngineByKind(DiscStop::CloseDisc); });
    Guarded(ShowStoppedLook);
    gMediaKind = MediaNone;
    gMediaPath.clear();
    gMediaName.clear();
    gOpenMode = OpenNone;
    gPlayState = PlayStopped;
    gDuration = 0;
    gPosition = 0;
    gViewMode = ViewNormal;
    // With the grabber flag at 0, gStillCapture is no longer consulted.
    gGrabberReady = 0;
    gBaseRate = 0;
    gSpeed = 1.0f;
    Guarded([] { SetPlayTick(false); });
}

void CloseMedia(std::int16_t code) {
    Guarded(CancelThumbDrag);
    // The engine is stopped only when something is open, but the Flash window and DVD host are put
    // away in every case.
    if (gOpenMode > 0) Guarded([] { StopEngineByKind(DiscStop::CloseDisc); });
    Guarded(CloseFlashWindow);
    Guarded(UnloadDvdHost);
    ResetPlayState(code);
    // After the reset, so the marker goes to 0 for the idle close.
    Guarded(ShowStoppedLook);
    Guarded([code] {
        // CloseIdle shows the idle look; a missing component shows its text and keeps the tick on;
        // an ejected disc or removed device first closes any open dialog, then shows its text;
        // other codes change nothing more.
        switch (code) {
            case CloseIdle:
                ShowIdleLook();
                break;
            case CloseNoDirectShow:
            case CloseNoFlash:
            case CloseNoDvd:
                ShowStatus(CloseText(code));
                SetPlayTick(true);
                break;
            case CloseDiscEjected:
            case CloseDeviceRemoved:
                CloseOpenDialog();
                ShowStatus(CloseText(code));
                break;
            default:
                break;
        }
    });
}

void CloseMediaAndVideo(std::int16_t code) {
    Guarded([code] { CloseMedia(code); });
    // gVideoCloseStops is 0 only while the video form unloads and goes back to 1 afterwards.
    gVideoCloseStops = 0;
    Guarded([] { vForm.Unload(); });
    gVideoCloseStops = 1;
}

void CloseMediaCommand() {
    CloseMediaAndVideo(CloseIdle);
}

void CloseVideoWindows() {
    Guarded(CloseFlashWindow);
    Guarded(UnloadDvdHost);
    gVideoCloseStops = 0;
    Guarded([] { vForm.Unload(); });
    gVideoCloseStops = 1;
    // With gVideoShown at 0, the next picture brings the window up again through
    // ShowVideoWindowFirstTime.
    gVideoShown = 0;
    gFullScreen = 0;
    gVideoWnd = 0;
    gFlashWnd = 0;
    gDvdWnd = 0;
}

void ShowVideoWindowFirstTime() {
    // Only the first call since gVideoShown was cleared does anything.
    if (gVideoShown != 0) return;
    gVideoShown = 1;
    ApplyVideoShowMode();
    if (gVideoHide == 0) {
        vForm->SetVisible(true);
        if (gTopmost == 1) SetFormTopmost(*vForm, kTrue);
    } else {
        vForm->SetVisible(false);
    }
}

void PictureSize(int* width, int* height) {
    VForm& form = *vForm;
    const float perPixel = form.UnitsPerPixel();
    *width = RoundToLong(form.PicVideo.Width() / perPixel);
    *height = RoundToLong(form.PicVideo.Height() / perPixel);
}

void CloseOpenDialog() {
    // With no dialog recorded, nothing is closed.
    if (gDialogWnd == 0) return;
    // A file dialog opened from the dialog closes first, so the dialog never
    // goes while the handler that opened the file dialog still waits on it;
    // the dialog itself is freed only once its own modal loop has ended.
    Guarded([] {
        if (const platform::Hwnd inner = platform::forms::ActiveFileDialog(); inner != 0)
            platform::SendMessage(inner, platform::WM_CLOSE, 0, 0);
    });
    Guarded([] { platform::SendMessage(gDialogWnd, platform::WM_CLOSE, 0, 0); });
}

void AddRecentFile(const QString& path) {
    ListBox& list = kForm->ListMyRecentFile;
    // Linux paths are case-sensitive: the same file is the same text.
    const int found = ListFindPath(list.items(), path);
    if (found >= 0) list.RemoveItem(found);
    // When 20 entries remain, the last one (index 19) goes, so the list never exceeds kRecentMax.
    if (list.ListCount() >= kRecentMax) list.RemoveItem(kRecentMax - 1);
    list.AddItem(path, 0);
}

void SeekTo(std::int32_t p) {
    // Only a seekable open past the stopped state may seek, and only a file, Flash movie, disc
    // entry or DVD.
    if (gOpenMode != OpenSeekable || gPlayState <= PlayStopped || gMediaKind < MediaFile ||
        gMediaKind > MediaDvd)
        return;
    const PlayTickHold hold;
    const std::int32_t s = BarToPosition(gPartStart);
    const std::int32_t e = BarToPosition(gPartEnd);
    std::int32_t target = p;
    bool resume = gPlayState == PlayPlaying || gPlayState == PlayEnded;
    // The target is clamped to the range. With a range of 10,000 to 50,000 ms, a request of 5,000
    // goes to 10,000 and resumes if playing or ended; a request of 60,000 goes to 50,000 and stays
    // paused.
    if (p <= s) {
        target = s;
    } else if (p >= e) {
        target = e;
        resume = false;
    }
    Guarded([&] {
        const MediaEngine& engine = EngineOf(gMediaKind);
        engine.seek(target);
        if (resume) engine.run();
    });
}

void PauseMedia() {
    if (gOpenMode != OpenSeekable || gPlayState <= PlayStopped) return;
    // During the segment preview, its graphs pause instead of the engine.
    if (InSegmentPreview())
        PauseSegmentGraphs();
    else
        EngineOf(gMediaKind).pause();
}

void MarkPlayListItem(std::int32_t row) {
    ListBox& list = kForm->ListJustFile;
    // Item data 1 marks the playing row and 0 marks every other row.
    for (int r = 0; r < list.ListCount(); ++r) list.SetItemData(r, r == row ? 1 : 0);
    const std::int32_t rows = gListRows > 0 ? gListRows : 1;
    const std::int32_t offset = row - list.TopIndex();
    // The list scrolls only when the row lies outside the visible page.
    if (offset >= rows || offset < 0) {
        // The first row of the page of `rows` rows that holds the row.
        std::int32_t top = rows * ((row + 1) / rows);
        if ((row + 1) % rows == 0) top -= rows;
        list.SetTopIndex(top);
    }
    list.Refresh();
}

void ClearPlayListMarks() {
    ListBox& list = kForm->ListJustFile;
    for (int r = 0; r < list.ListCount(); ++r) list.SetItemData(r, 0);
    list.Refresh();
}

// The flag changes before the buttons: their click handlers act only when
// it still differs, so this change triggers nothing further.
void SetSinglePlayMode() {
    gListPlay = ListModeSingle;
    kForm->Option1.SetValue(true);
    kForm->Option2.SetValue(false);
}

void SetListPlayMode() {
    gListPlay = ListModeList;
    kForm->Option1.SetValue(false);
    kForm->Option2.SetValue(true);
}

void ShowOpenFileDialog() {
    Guarded([] {
        // The dialog is owned by the active window only when that window is the main form or a
        // loaded video form; otherwise it has no owner.
        const Hwnd active = platform::GetActiveWindow();
        Hwnd owner = 0;
        if (active != 0 && active == kForm->hWnd()) {
            owner = active;
        } else if (VForm* video = vForm.IfLoaded(); video && active != 0 && active == video->hWnd()) {
            owner = active;
        }
        platform::forms::FileDialogRequest request;
        request.title = QStringLiteral("打开文件");
        request.filters = OpenFilters();
        request.filterIndex = 1;
        // A last folder that no longer exists falls back to the application folder.
        request.initialFolder = ExistingFolder(gLastOpenDir).isEmpty() ? gAppDir : gLastOpenDir;
        request.owner = owner;
        request.centre = true;
        gOpenDialogKind = DialogOpen;
        request.onInit = [](Hwnd dialog) { OpenDialogHook(dialog); };

        const platform::forms::FileDialogAnswer answer =
            ShowModalFileDialog(request, FileDialogKind::Open, PlayModes::Parked);
        // A cancelled dialog or an empty answer opens nothing and keeps the last folder.
        if (!answer.ok || answer.files.isEmpty()) return;
        // Only the first chosen file is opened.
        const QString path = answer.files.front();
        if (path.isEmpty()) return;
        ShowLoading(path);
        if (IsPlayableToOpen(path)) {
            OpenMediaFile(path);
        } else {
            // Any file the user picks is tried; it gets no recent entry.
            OpenMediaFileAnyType(path);
        }
        // The folder is remembered whether or not the open succeeded.
        gLastOpenDir = GetFileFolder(path);
    });
}

}  // namespace tolvanix
