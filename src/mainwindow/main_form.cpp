#include "mainwindow/main_form.h"

#include <unistd.h>

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <utility>

#include "core/dvd_playback.h"
#include "core/flash_playback.h"
#include "core/graph_playback.h"
#include "core/open_road.h"
#include "core/play_tick.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/startup.h"
#include "core/status_texts.h"
#include "core/step_guard.h"
#include "core/string_table.h"
#include "core/utilities.h"
#include "dialogs/about_box.h"
#include "dialogs/associations_dialog.h"
#include "dialogs/custom_types_dialog.h"
#include "dialogs/goto_dialog.h"
#include "dialogs/part_dialog.h"
#include "dialogs/properties_dialog.h"
#include "dialogs/regist_form.h"
#include "dialogs/settings_dialog.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/key_tables.h"
#include "mainwindow/system_menu.h"
#include "mainwindow/window_procs.h"
#include "platform/devices/devices.h"
#include "platform/ipc/ipc.h"
#include "platform/text/number_text.h"
#include "platform/text/val.h"
#include "platform/win/win.h"
#include "videowindow/segment_preview.h"
#include "videowindow/video_form.h"

namespace tolvanix {

platform::WndProcId gMainOldWndProc = 0;
platform::WndProcId gFaceOldWndProc = 0;
platform::WndProcId gListOldWndProc = 0;

platform::forms::FormHolder<KForm> kForm;

namespace {

using platform::forms::RGB;

// A second start that handed its file over (or had none to hand over)
// ends here at once: nothing of the close sequence runs, nothing is saved.
[[noreturn]] void EndProcessNow(int code) {
    std::fflush(nullptr);
    ::_exit(code);
}

}  // namespace

KForm::KForm() : Form("kForm") {
    SetBorderStyle(platform::forms::vbBSNone);
    SetCaption(LoadResString(kStrChineseName));
    SetKeyPreview(true);
    SetBackColor(RGB(255, 192, 128));
    Move(0, 0, kFormWidth, kCompactHeight);

    DesignFace();
    DesignPlayList();

    PicPlayList.Move(0, 630, 5520, 1800);
    PicPlayList.SetBackColor(RGB(0, 128, 128));
    PicPlayList.SetBorderStyle(0);
    ListFullFile.Move(-2000, 1200, 1200, 300);
    ListFullFile.SetEnabled(false);

    TimerUpdatePlayInfo.SetEnabled(false);
    TimerUpdatePlayInfo.SetInterval(200);
    TimerUpdatePlayInfo.onTimer = [] { TimerUpdatePlayInfo_Timer(); };
    TimerLeftMoveInfo.SetInterval(50);
    TimerShowButton.SetEnabled(false);
    TimerShowButton.SetInterval(500);
    TimerHidekFormButtonLine.SetEnabled(false);
    TimerHidekFormButtonLine.SetInterval(500);
    TimerFlashLocalColor.SetEnabled(false);
    TimerFlashLocalColor.SetInterval(500);
    TimerAfterDialog.SetEnabled(false);
    TimerAfterDialog.SetInterval(50);
    // Keys go to the shortcut tables before the control with the focus
    // gets them too.
    onKeyDown = [](std::int16_t& code, std::int16_t shift) { DispatchKeyDown(code, shift); };

    // Never seen: left of the window's visible area.
    PicDDE.Move(-2000, 0, 300, 300);
    ListMyRecentFile.Move(-2000, 300, 1200, 300);
    ImagekFormMyICO.Move(-2000, 600, 240, 240);
    ImagekFormMyPic.Move(-2000, 900, 420, 420);

    onLoad = [this] { Form_Load(); };
    onQueryUnload = [this](std::int16_t& cancel, std::int16_t mode) { Form_QueryUnload(cancel, mode); };
    onUnload = [this](std::int16_t& cancel) { Form_Unload(cancel); };
}

KForm::~KForm() = default;

QString KForm::LinkTopic() const {
    return linkSource_ && linkSource_->Listening() ? QString::fromLatin1(platform::kDdeTopic) : QString();
}

void KForm::StartLinkSource() {
    // Only the player that holds the instance lock serves hand-overs; it
    // may then take over a socket a crashed player left behind.
    if (linkSource_ || !platform::HoldsInstanceLock()) return;
    auto source = std::make_unique<platform::DdeServer>(
        platform::DdeSocketPath(platform::kDdeApplication, platform::kDdeTopic),
        platform::DdeService(platform::kDdeApplication, platform::kDdeTopic), ::geteuid());
    if (!source->Listen()) return;
    QObject::connect(source.get(), &platform::DdeServer::LinkExecute, source.get(),
                     [this](const QStringList& commands) {
                         std::int16_t cancel = 0;
                         Raise("LinkExecute", [&] { LinkExecute(commands, cancel); });
                     });
    linkSource_ = std::move(source);
}

void KForm::StopLinkSource() {
    linkSource_.reset();
}

void KForm::Form_Load() {
    // Steps 1 to 4 share one guard: a failure skips the rest of them and
    // the load goes on with the system menu.
    Guarded([&] {
        // 1. Hand-over to a running player; this start then ends at once.
        const QString line = Command();
        if (!line.isEmpty() && platform::AnotherInstanceRunning()) {
            const QString p = CommandLinePath(line);
            int code = 1;
            // Only an absolute path of an existing file is handed over: a
            // relative one would mean another folder to the other player.
            if (p.startsWith(u'/') && !ExistingFile(p).isEmpty()) {
                StopLinkSource();
                if (SendDDECommand(p)) {
                    code = 0;
                } else {
                    qCWarning(platform::lcIpc, "the running player did not take \"%s\"", qUtf8Printable(p));
                }
            }
            EndProcessNow(code);
        }
        StartLinkSource();
        // 2. Defaults and settings, in this order.
        InitPlayerDefaults();
        LoadMySet();
        ApplyMySet();
        ResetPlayState(CloseIdle);
        SetCompactRegion();
        // 3. Subclassing, then drops on the face and the play list.
        gMainOldWndProc = platform::SetWindowProc(hWnd(), MainWndProc);
        gFaceOldWndProc = platform::SetWindowProc(PicPlayFace.hWnd(), FaceWndProc);
        gListOldWndProc = platform::SetWindowProc(PicPlayList.hWnd(), ListWndProc);
        platform::DragAcceptFiles(PicPlayFace.hWnd(), true);
        platform::DragAcceptFiles(PicPlayList.hWnd(), true);
        // 4. Ctrl+J activates the main window from anywhere.
        platform::SendMessage(hWnd(), platform::WM_SETHOTKEY, kActivationHotKey, 0);
    });
    BuildSystemMenu();
    PlaceMainWindow();
    if (gTopmost == 1) SetFormTopmost(*this, kTrue);
    LoadMyRecentFile();
    gLastOpenDir = ListMyRecentFile.ListCount() > 0 ? GetFileFolder(ListMyRecentFile.List(0)) : gAppDir;
    RegistDeviceNotify();
    closingSettingsDue_ = true;
}

void KForm::LinkExecute(const QString& command, std::int16_t& cancel) {
    LinkExecute(QStringList{command}, cancel);
}

void KForm::LinkExecute(const QStringList& commands, std::int16_t&) {
    // Acknowledged in every case (the server has done so already); a missing
    // file changes nothing. The window is not brought to the front.
    const bool due = !handOvers_.isEmpty();
    for (const QString& command : commands) {
        if (!ExistingFile(command).isEmpty()) handOvers_.append(command);
    }
    if (due || handOvers_.isEmpty()) return;
    // While a dialog is up its opener has parked the play modes and puts
    // them back when it closes: open after that, not inside the dialog, so
    // that the modes stay the ones this open sets. What arrives meanwhile
    // joins the open that waits.
    RunWhenNoDialog([this] { OpenHandOvers(); });
}

void KForm::OpenHandOvers() {
    const QStringList commands = std::exchange(handOvers_, {});
    if (commands.isEmpty()) return;
    // Each open stops the one before it, so of hand-overs that come
    // together only the last playable one is opened; those it replaces
    // leave what their opens would have left, their recent entries. The
    // ones after it open nothing.
    qsizetype last = commands.size() - 1;
    while (last > 0 && !IsPlayableToOpen(commands[last])) --last;
    for (qsizetype i = 0; i < last; ++i) {
        if (IsPlayableToOpen(commands[i]) && GetFileExt(commands[i]) != u"IFO") AddRecentFile(commands[i]);
    }
    for (qsizetype i = last; i < commands.size(); ++i) {
        ShowLoading(commands[i]);
        OpenMediaFile(commands[i]);
    }
}

void KForm::DropFaceFiles(platform::Hdrop drop) {
    Guarded([&] {
        if (platform::DragQueryFile(drop, platform::kDragQueryCount, nullptr) == 0) return;
        // The whole path of the first file: cutting it to a fixed buffer
        // would name another file.
        QString path;
        platform::DragQueryFile(drop, 0, &path);
        const qsizetype nul = path.indexOf(QChar(0));
        if (nul >= 0) path.truncate(nul);
        if (!path.startsWith(u'/') || ExistingFile(path).isEmpty() || !IsPlayableToOpen(path)) return;
        ShowLoading(path);
        OpenMediaFile(path);
    });
    platform::DragFinish(drop);
    Refresh();
}

void KForm::SaveClosingSettings() {
    // Before the load has read the recent list, writing it would empty it.
    if (!closingSettingsDue_) return;
    closingSettingsDue_ = false;
    // One write for all of them: a player ended meanwhile leaves the old
    // place or the new one, never half of each.
    SettingsBatch batch;
    Guarded([this] {
        SaveMySetting(kSectionMain, "zqLeft", platform::SingleToText(Left()));
        SaveMySetting(kSectionMain, "zqTop", platform::SingleToText(Top()));
    });
    Guarded([] { SaveMySetting(kSectionMySet, "VideoTopFlag", gTopmost == 1 ? "Y" : "N"); });
    Guarded([] {
        if (gSaveRecentOnExit == 1) SaveMyRecentFile();
    });
}

void KForm::Form_QueryUnload(std::int16_t&, std::int16_t) {
    // Nothing here cancels the close. Each step stands alone.
    SaveClosingSettings();
    // A disc entry's disc stays as it is: only its graph is released.
    Guarded([] {
        if (gOpenMode > 0) StopEngineByKind(DiscStop::GraphOnly);
    });
    Guarded([] {
        aForm.Unload();
        cForm.Unload();
        eForm.Unload();
        gForm.Unload();
        lForm.Unload();
        sForm.Unload();
    });
    Guarded([] {
        CloseFlashWindow();
        UnloadDvdHost();
    });
    Guarded([] {
        // The video window's own closing must not close the media now.
        gVideoCloseStops = 0;
        vForm.Unload();
        bForm.Unload();
        rForm.Unload();
    });
}

void KForm::Form_Unload(std::int16_t&) {
    Guarded([this] {
        if (deviceNotify_ != 0) platform::UnregisterDeviceNotification(deviceNotify_);
        deviceNotify_ = 0;
    });
    Guarded([this] {
        if (gMainOldWndProc) platform::SetWindowProcId(hWnd(), gMainOldWndProc);
        if (gFaceOldWndProc) platform::SetWindowProcId(PicPlayFace.hWnd(), gFaceOldWndProc);
        if (gListOldWndProc) platform::SetWindowProcId(PicPlayList.hWnd(), gListOldWndProc);
        gMainOldWndProc = gFaceOldWndProc = gListOldWndProc = 0;
    });
    StopLinkSource();
    // With the main window gone the program ends.
    EndEventLoop();
}

void ExitPlayer() {
    kForm.Unload();
}

void SaveSettingsAtExit() {
    KForm* form = kForm.IfLoaded();
    if (form == nullptr) return;
    SettingsBatch batch;
    form->SaveClosingSettings();
    // The video window's close would have written its place next.
    if (VForm* video = vForm.IfLoaded()) Guarded([video] { video->SaveWindowPlace(); });
    form->StopLinkSource();
}

void RegistDeviceNotify() {
    // Drives mounted and unmounted reach MainWndProc as WM_DEVICECHANGE.
    KForm& form = *kForm;
    if (form.deviceNotify_ == 0) form.deviceNotify_ = platform::RegisterDeviceNotification(form.hWnd());
}

bool SendDDECommand(const QString& text) {
    return platform::SendDdeExecute(platform::DdeSocketPath(platform::kDdeApplication, platform::kDdeTopic),
                                    platform::DdeService(platform::kDdeApplication, platform::kDdeTopic),
                                    text) == platform::DdeResult::Accepted;
}

void PlaceMainWindow() {
    KForm& form = *kForm;
    // Screen in pixels; 15 twips per pixel, fixed.
    const double w = platform::GetSystemMetrics(platform::SM_CXSCREEN);
    const double h = platform::GetSystemMetrics(platform::SM_CYSCREEN);
    const QString left = GetMySetting(kSectionMain, "zqLeft");
    const QString top = GetMySetting(kSectionMain, "zqTop");
    const std::int32_t lx = RoundToLong(platform::Val(left)) / 15;
    const std::int32_t ty = RoundToLong(platform::Val(top)) / 15;
    if (lx < w - 226 && ty < h - 19 && ty >= -9 && lx >= -9) {
        form.SetLeft(static_cast<float>(platform::Val(left)));
        form.SetTop(static_cast<float>(platform::Val(top)));
    } else {
        form.SetLeft(static_cast<float>((w - 236) * 15 / 2));
        form.SetTop(static_cast<float>((h - 29) * 15 / 2));
    }
    SettingsBatch batch;
    SaveMySetting(kSectionMain, "zqLeft", platform::SingleToText(form.Left()));
    SaveMySetting(kSectionMain, "zqTop", platform::SingleToText(form.Top()));
}

}  // namespace tolvanix
