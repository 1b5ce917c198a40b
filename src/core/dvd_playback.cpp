#include "core/dvd_playback.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <stdexcept>

#include "core/disc_recognition.h"
#include "core/dvd_host.h"
#include "core/flash_playback.h"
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
#include "platform/devices/disc_files.h"
#include "platform/media/filgraph_factory.h"
#include "platform/text/val.h"
#include "platform/win/guard.h"
#include "platform/win/window_services.h"
#include "videowindow/frame_modes.h"
#include "videowindow/video_form.h"

namespace tolvanix {

std::shared_ptr<platform::IMSVidWebDVD>& gWebDvd = *new std::shared_ptr<platform::IMSVidWebDVD>;
std::shared_ptr<platform::IMSVidVideoRenderer2>& gDvdRenderer =
    *new std::shared_ptr<platform::IMSVidVideoRenderer2>;
platform::FilgraphPtr& gDvdVobGraph = *new platform::FilgraphPtr;

namespace {

using platform::Failed;
using platform::HResult;
using platform::Result;

const QString kVmgIfo = QStringLiteral("VIDEO_TS.IFO");
const QString kVmgVob = QStringLiteral("VIDEO_TS.VOB");

constexpr std::int16_t kTitleMenu = platform::kDvdMenuTitle;

// A title ends this many seconds before its length.
constexpr std::int32_t kTitleTailSeconds = 10;

// A failure of the control (or of a step that needs it) inside one of the
// routines below; each routine decides what a failure of its own means.
struct DvdError : std::runtime_error {
    DvdError() : std::runtime_error("DVD control") {}
};

void Check(HResult hr) {
    if (Failed(hr)) throw DvdError();
}

template <typename T>
T Need(Result<T> r) {
    if (!r) throw DvdError();
    return std::move(r).value();
}

platform::IMSVidCtl& Control() {
    return mForm->zqDVD();
}

// The control's DVD input, fetched anew; gWebDvd keeps its old value when
// the control cannot give it.
platform::IMSVidWebDVD& ReReadWebDvd() {
    std::shared_ptr<platform::IMSVidWebDVD> input = Need(Control().InputActive());
    if (!input) throw DvdError();
    gWebDvd = std::move(input);
    return *gWebDvd;
}

platform::IMSVidWebDVD& HeldWebDvd() {
    if (!gWebDvd) throw DvdError();
    return *gWebDvd;
}

// A 32-bit count or title as the 16-bit value the player keeps; one that
// does not fit is a failure.
std::int16_t To16(std::int32_t v) {
    if (v < INT16_MIN || v > INT16_MAX) throw DvdError();
    return static_cast<std::int16_t>(v);
}

QString TitleName(std::int32_t title) {
    return kDvdTitlePrefix + QString::number(title);
}

QString PartStartTimeCode() {
    return FormatTimeCode(BarToPosition(gPartStart));
}

// Title play or menu play as the disc now shows. Menu play has no position
// control and counts as playing.
void EnterMenuPlay() {
    gOpenMode = OpenStandalone;
    gPlayState = PlayPlaying;
    gSpeed = 1.0f;
    gMediaName = kDvdMenuName;
    ShowMediaStatus(kStatusPlaying);
}

// --- the bounded fallback between a title and the title menu ------------------
//
// A title that cannot be reached shows the title menu, and a title menu that
// cannot be shown plays title 1. A disc that refuses both would send the
// two to each other for ever: each command gets one fallback, and when the
// fallback is refused too the DVD stays open in menu play and nothing more
// is tried.
bool gFallingBack = false;
bool gFallbackRefused = false;

template <typename Other>
void FallBack(Other other) {
    if (gFallingBack) {
        // The fallback itself failed: it gets none of its own.
        gFallbackRefused = true;
        return;
    }
    gFallingBack = true;
    gFallbackRefused = false;
    if (!Guarded(other)) gFallbackRefused = true;
    gFallingBack = false;
    if (gFallbackRefused) {
        gFallbackRefused = false;
        Guarded(EnterMenuPlay);
    }
}

// --- the open ------------------------------------------------------------------

// The file of the folder under the name it has there, found without regard
// to case (a disc may show "video_ts.ifo"); the upper-case name when none.
QString FileOfFolder(const QString& folder, const QString& name) {
    if (!ExistingFile(folder + name).isEmpty()) return folder + name;
    const QStringList found = platform::FindFilesIgnoringCase(folder, name, 1);
    return folder + (found.isEmpty() ? name : found.first());
}

// The folder holds both of its files, and neither is empty.
bool FolderHoldsDvd(const QString& path) {
    const QString folder = AddBackslash(GetFileFolder(path));
    const QString ifo = FileOfFolder(folder, kVmgIfo);
    const QString vob = FileOfFolder(folder, kVmgVob);
    return !ExistingFile(path).isEmpty() && !ExistingFile(ifo).isEmpty() && !ExistingFile(vob).isEmpty() &&
           !IsFileEmpty(ifo) && !IsFileEmpty(vob);
}

// The host to PicVideo's size. A hidden window gets its resize event only
// when it shows; the control is fitted now, as it would be on the screen.
void FitHostToPicture() {
    int width = 0;
    int height = 0;
    PictureSize(&width, &height);
    MForm& host = *mForm;
    platform::MoveWindow(host.hWnd(), 0, 0, width, height, true);
    if (!host.widget()->isVisible()) host.FitControl();
}

// Into PicVideo, unless a DVD opened before left it there. Placed before it
// shows, so it never appears as a window of its own.
void PlaceHost() {
    MForm& host = *mForm;
    const Hwnd picture = vForm->PicVideo.hWnd();
    if (platform::GetParent(host.hWnd()) == picture) return;
    if (platform::SetParent(host.hWnd(), picture) == 0 && platform::GetParent(host.hWnd()) != picture)
        throw DvdError();
    platform::ShowWindow(host.hWnd(), platform::SW_SHOWNOACTIVATE);
    gDvdWnd = host.hWnd();
    FitHostToPicture();
}

// Title play of the current title from the start of the play range: the
// end of the open, of a title change and of the tick's switch from menu play.
void StartTitlePlayAtPartStart() {
    gDuration = GetDvdTitleLength();
    Check(HeldWebDvd().PlayAtTime(PartStartTimeCode()));
}

bool OpenSteps(const QString& folder) {
    RenderDvdVob(FileOfFolder(folder, kVmgVob));
    Check(Control().Build());
    ReReadWebDvd();
    Check(gWebDvd->SetDvdDirectory(GetFileFolder(gMediaPath)));
    if (GetDvdControlState() < 0 || GetDvdTitleCount() <= 0) return false;
    PlaceHost();
    ShowVideoWindowFirstTime();
    FillDvdTitleMenu();
    ReadDvdBaseRate();
    // The folder may have gone while the disc was read.
    if (ExistingFile(gMediaPath).isEmpty()) return false;
    Check(Control().Run());
    if (GetDvdCurrentTitle() > 0) {
        StartTitlePlayAtPartStart();
        gOpenMode = OpenSeekable;
        gPlayState = PlayPlaying;
        ShowPauseButton();
        gMediaName = TitleName(GetDvdCurrentTitle());
        ShowMediaStatus(kStatusPlaying);
    } else {
        gOpenMode = OpenStandalone;
        gPlayState = PlayPlaying;
        ShowPauseButton();
        gMediaName = kDvdMenuName;
        ShowMediaStatus(kStatusPlaying);
    }
    return true;
}

// --- the tick -----------------------------------------------------------------

// At the end of a title (or of the part range): the next title, title 1
// again with loop, else the end. False when neither title follows.
bool PlayFollowingTitle(std::int16_t c) {
    if (c < GetDvdTitleCount()) {
        PlayDvdTitle(c + 1);
        return true;
    }
    if (gLoopPlay == 1) {
        PlayDvdTitle(1);
        return true;
    }
    return false;
}

void TickTitlePlay() {
    const std::int32_t a = BarToPosition(gPartStart);
    const std::int32_t b = BarToPosition(gPartEnd);
    const std::int16_t c = GetDvdCurrentTitle();
    if (c <= 0 || gDuration <= 0) {
        ShowDvdMenu(kTitleMenu);
        return;
    }
    switch (gPlayState) {
        case PlayPlaying:
        case PlayPaused:
            UpdateDvdTimeLabel();
            if (gPosition < a) {
                SetPlayPosMarker(gPartStart);
                SeekTo(a);
            } else if (gPosition >= b) {
                if (!PlayFollowingTitle(c)) JumpToEnd();
            } else {
                SetPlayPosMarker(PositionToBar(gPosition));
            }
            break;
        case PlayEnded:
            if (PlayFollowingTitle(c)) break;
            // The range or the loop mode changed while it stood at the end.
            if (gPosition < b) {
                RunDvd();
                gPlayState = PlayPlaying;
                ShowPauseButton();
                ShowMediaStatus(kStatusPlaying);
            } else if (gPosition > b) {
                SetPlayPosMarker(gPartEnd);
                SeekTo(b);
                UpdatePlayTimeLabel();
            }
            break;
        default:
            break;
    }
}

void TickNoTitle() {
    kForm->LabPlayTime.SetCaption(QStringLiteral("0:00/0:00"));
    if (kForm->LabPlayPos.Left() != static_cast<float>(gPartStart)) SetPlayPosMarker(gPartStart);
    ShowPauseButton();
}

// A title started in menu play (from the disc's own menu or a title item):
// title play from the start of the range. The control's failures here are
// trapped step by step: the title is current whatever they say, so title
// play it is, and the tick goes on.
void SwitchToTitlePlay() {
    SetPlayPosMarker(gPartStart);
    gMediaName = TitleName(GetDvdCurrentTitle());
    ShowMediaStatus(kStatusPlaying);
    gOpenMode = OpenSeekable;
    Guarded([] { Check(Control().Run()); });
    gPlayState = PlayPlaying;
    gDuration = GetDvdTitleLength();
    Guarded([] { Check(HeldWebDvd().PlayAtTime(PartStartTimeCode())); });
    ShowPauseButton();
}

}  // namespace

// --- the open -----------------------------------------------------------------

void OpenDvdFolder(const QString& path) {
    CloseFlashWindow();
    gFlashWnd = 0;
    gMediaPath = path;
    const bool opened = GuardedOr(false, [] {
        return FolderHoldsDvd(gMediaPath) && OpenSteps(AddBackslash(GetFileFolder(gMediaPath)));
    });
    if (!opened) DvdOpenFailed(gMediaPath);
    SetPlayTick(true);
}

void DvdOpenFailed(const QString& path) {
    Guarded(ReleaseDvd);
    Guarded(CloseVideoWindows);
    gOpenMode = OpenNone;
    gPlayState = PlayStopped;
    ShowPlayButton();
    gMediaName = GetFileName(path);
    ShowMediaStatus(kStatusFailed);
}

void RenderDvdVob(const QString& path) {
    gDvdVobGraph.reset();
    gDvdVobGraph = platform::TryCreateFilgraphManager();
    if (!gDvdVobGraph) return;
    // The graph is never run, sought or read: rendering it waits until the
    // open is over, so that it never holds the open up.
    std::weak_ptr<platform::FilgraphManager> made = gDvdVobGraph;
    QTimer::singleShot(0, QCoreApplication::instance(), [made, path] {
        platform::RunGuarded(QStringLiteral("VIDEO_TS.VOB graph"), [&] {
            const platform::FilgraphPtr graph = made.lock();
            if (graph && graph == gDvdVobGraph) graph->RenderFile(path);
        });
    });
}

void FillDvdTitleMenu() {
    const std::int32_t count = Need(HeldWebDvd().TitlesAvailable());
    // The title items' indexes are 16-bit, as every disc list's.
    if (count > kMaxDiscEntries) throw DvdError();
    QStringList titles;
    for (std::int32_t i = 1; i <= count; ++i) titles << TitleName(i);
    gDiscFileEntries = titles;
}

void ReadDvdBaseRate() {
    gBaseRate = GuardedOr<std::int32_t>(0, [] { return RoundToLong(Need(ReReadWebDvd().Rate())); });
}

// --- the readers ----------------------------------------------------------------

std::int16_t GetDvdControlState() {
    return GuardedOr<std::int16_t>(-1, []() -> std::int16_t {
        const std::int32_t state = Need(Control().State());
        if (state >= platform::kVidStateStopped && state <= platform::kVidStateRunning)
            return static_cast<std::int16_t>(state);
        return -1;
    });
}

std::int16_t GetDvdTitleCount() {
    return GuardedOr<std::int16_t>(0, [&]() -> std::int16_t {
        const std::int32_t count = Need(ReReadWebDvd().TitlesAvailable());
        return count > 0 ? To16(count) : 0;
    });
}

std::int16_t GetDvdCurrentTitle() {
    return GuardedOr<std::int16_t>(0, []() -> std::int16_t {
        platform::IMSVidWebDVD& dvd = ReReadWebDvd();
        const std::int32_t count = Need(dvd.TitlesAvailable());
        const std::int32_t title = Need(dvd.CurrentTitle());
        return count > 0 && title >= 1 && title <= count ? To16(title) : 0;
    });
}

std::int32_t GetDvdTitleLength() {
    return GuardedOr<std::int32_t>(0, [&]() -> std::int32_t {
        const double x = platform::Val(ParseTimeCode(Need(ReReadWebDvd().TotalTitleTime())));
        const std::int32_t seconds = TruncToLong(x);
        return seconds - kTitleTailSeconds > 0 ? seconds - kTitleTailSeconds : 0;
    });
}

std::int32_t GetDvdPosition() {
    return GuardedOr<std::int32_t>(
        0, [&]() -> std::int32_t { return Need(ReReadWebDvd().CurrentPosition()) / 100; });
}

// --- titles and menus -------------------------------------------------------------

void PlayDvdTitle(std::int32_t n) {
    const bool played = Guarded([n] {
        platform::IMSVidWebDVD& dvd = ReReadWebDvd();
        const std::int32_t t = Need(dvd.TitlesAvailable());
        std::int32_t target = n;
        if (n < 1)
            target = 1;
        else if (n > t)
            target = t;
        Check(dvd.PlayTitle(target));
        if (GetDvdCurrentTitle() != target) {
            FallBack([] { ShowDvdMenu(kTitleMenu); });
            return;
        }
        SetPlayPosMarker(gPartStart);
        gMediaName = TitleName(GetDvdCurrentTitle());
        ShowMediaStatus(kStatusPlaying);
        Check(Control().Run());
        gPlayState = PlayPlaying;
        gSpeed = 1.0f;
        StartTitlePlayAtPartStart();
        ShowPauseButton();
    });
    if (!played) FallBack([] { ShowDvdMenu(kTitleMenu); });
}

void ShowDvdMenu(std::int16_t menuId) {
    switch (menuId) {
        case platform::kDvdMenuTitle:
        case platform::kDvdMenuRoot:
            ShowDvdTitleMenu(menuId);
            break;
        case platform::kDvdMenuSubpicture:
        case platform::kDvdMenuAudio:
        case platform::kDvdMenuAngle:
        case platform::kDvdMenuChapter:
            ShowDvdOtherMenu(menuId);
            break;
        default:
            break;
    }
}

void ShowDvdTitleMenu(std::int16_t menuId) {
    platform::IMSVidWebDVD* dvd = GuardedOr<platform::IMSVidWebDVD*>(nullptr, [] { return &ReReadWebDvd(); });
    if (dvd == nullptr) return;
    const bool shown = Guarded([dvd, menuId] {
        Check(dvd->ShowMenu(menuId));
        if (GetDvdCurrentTitle() == 0) EnterMenuPlay();
    });
    if (!shown) FallBack([] { PlayDvdTitle(1); });
}

void ShowDvdOtherMenu(std::int16_t menuId) {
    Guarded([menuId] { HeldWebDvd().ShowMenu(menuId); });
}

// --- transport -------------------------------------------------------------------

void RunDvd() {
    if (gMediaKind != MediaDvd || gOpenMode != OpenSeekable) return;
    Guarded([] { Control().Run(); });
}

void PauseDvd() {
    if (gMediaKind != MediaDvd || gOpenMode != OpenSeekable) return;
    Guarded([] { Control().Pause(); });
}

void SeekDvd(std::int32_t seconds) {
    if (gMediaKind != MediaDvd || gOpenMode != OpenSeekable) return;
    // Each step goes on whatever the one before it did.
    Guarded([] {
        if (gSpeed != 1.0f && SetDvdSpeed(1.0f, 0)) gSpeed = 1.0f;
    });
    Guarded([] { Control().Pause(); });
    Guarded([] { ReReadWebDvd(); });
    Guarded([seconds] { HeldWebDvd().PlayAtTime(FormatTimeCode(seconds)); });
}

bool SetDvdSpeed(float factor, std::int16_t resume) {
    if (gMediaKind != MediaDvd || gOpenMode != OpenSeekable || gBaseRate <= 0 ||
        (gPlayState != PlayPlaying && gPlayState != PlayPaused))
        return false;
    return Guarded([factor, resume] {
        if (resume == 1 && gPlayState == PlayPaused) TogglePlayPause();
        Check(HeldWebDvd().SetRate(static_cast<double>(factor) * gBaseRate));
    });
}

void UpdateDvdTimeLabel() {
    gPosition = GetDvdPosition();
    WritePlayTimeLabel();
}

void DvdPlayTick() {
    if (gBarDragging == kTrue || gMediaKind != MediaDvd) return;
    switch (gOpenMode) {
        case OpenSeekable:
            TickTitlePlay();
            break;
        case OpenStandalone:
            if (GetDvdCurrentTitle() > 0)
                SwitchToTitlePlay();
            else
                TickNoTitle();
            break;
        case OpenNone:
            TickNoTitle();
            break;
        default:
            break;
    }
}

// --- release and the host ---------------------------------------------------------

void ReleaseDvd() {
    Guarded(ClearMyDiscFile);
    gDvdVobGraph.reset();
    gWebDvd.reset();
    gDvdRenderer.reset();
    Guarded([] { Control().Stop(); });
    Guarded([] { Control().Decompose(); });
}

void UnloadDvdHost() {
    Guarded([] { mForm.Unload(); });
}

void ResizeDvdWindow() {
    Guarded(FitHostToPicture);
}

void RefreshDvdControl() {
    // Nothing to repaint while the host is not loaded.
    Guarded([] {
        if (MForm* host = mForm.IfLoaded()) host->zqDVD().Refresh();
    });
}

}  // namespace tolvanix
