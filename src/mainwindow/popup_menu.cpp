/*
 * Builds the player's pop-up command menu, wires each item to its command, and refreshes the
 * menu's marks before each display. The ZqMenu constructor hides the design placeholders, checks
 * normal speed and stereo as defaults, and hooks the items, most of them through Wire.
 * PreparePopupMenu reads the shared playback globals (gMediaKind, gSpeed, gChannelMode and others)
 * into checks, enabled states and the play item's caption, with each step in its own Guarded call.
 * It also rebuilds the recent-file submenu from the main window's recent list. zqMenu_Click must
 * run before zqControlMenu, because the pop-up only shows what the last preparation set.
 */
#include "mainwindow/popup_menu.h"

#include "core/disc_recognition.h"
#include "core/open_road.h"
#include "core/play_modes.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/sound_control.h"
#include "core/status_texts.h"
#include "core/step_guard.h"
#include "core/transport.h"
#include "core/utilities.h"
#include "dialogs/regist_form.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/key_tables.h"
#include "mainwindow/main_form.h"
#include "mainwindow/system_menu.h"
#include "platform/forms/errors.h"
#include "videowindow/frame_modes.h"

namespace tolvanix {

namespace {

// Every item but those of the disc submenu repaints the main window at
// once before its operation runs.
void Wire(Menu& item, void (*run)()) {
    // The command is a plain function pointer copied into the lambda, so each item keeps its own
    // command. Refresh comes first so the window repaints before a dialog opens or the state
    // changes.
    item.onClick = [run] {
        kForm->Refresh();
        run();
    };
}

// The index is a control-array index, so the path is whatever caption FillMyRecentFileMenu last
// gave that item. Item 1 holds list entry 0, item 2 holds entry 1, and so on.
void RecentFileClick(ZqMenu& m, std::int16_t index) {
    const QString path = m.MyRecentFile(index).Caption();
    KForm& form = *kForm;
    form.Refresh();
    ShowLoading(path);
    // Whatever its type now, and without moving it in the recent list.
    OpenMediaFileAnyType(path);
}

// Clears the in-memory list first and then the stored copy, by deleting the key and writing an
// empty entry under kSectionMyFile. The submenu itself is not touched here; the next
// FillMyRecentFileMenu finds the list empty and hides the items.
void EmptyRecentClick() {
    kForm->Refresh();
    kForm->ListMyRecentFile.Clear();
    DeleteMyFileKey();
    SaveMySetting(kSectionMyFile, QString(), QString());
}

}  // namespace

// Returns true only so that it can initialise the designedN_ members. Member initialisers run in
// declaration order, so item 1 takes its place between the members declared around it.
bool ZqMenu::DesignFirst(ControlArray<Menu>& array, Menu* parent, const char* name) {
    Menu& first = array.Design(1, parent, QString::fromLatin1(name), QStringLiteral(" "));
    first.SetVisible(false);
    return true;
}

ZqMenu::ZqMenu(RForm* form) : zqMenu(form, QStringLiteral("zqMenu"), QString()) {
    // zqMenu is never shown in the menu bar; it is only popped up by zqControlMenu.
    zqMenu.SetVisible(false);
    zqMenu.onClick = [this] { PreparePopupMenu(*this); };
    // JG111 stays hidden until FillMyRecentFileMenu finds at least one recent file. The disc
    // separators and DVD items are left for UpdateOpenDiscMenu to show.
    JG111.SetVisible(false);
    for (Menu* m : {&JG131, &JG132, &JG133, &JG134, &DVDMenuRoot, &DVDMenuTitle, &DVDMenuChapter,
                    &DVDMenuSubTitle, &DVDMenuAudio, &DVDMenuAngle})
        m->SetVisible(false);
    // These defaults hold until PreparePopupMenu finds a matching speed level or a channel mode in
    // range.
    SpeedMK.SetChecked(true);
    ChannelStereo.SetChecked(true);

    Wire(OpenFile, ShowOpenFileDialog);
    // The index is captured rather than the path, so a click reads the caption that item has at
    // click time.
    MyRecentFile.Wire([this](Menu& item, std::int16_t index) {
        item.onClick = [this, index] { RecentFileClick(*this, index); };
    });
    // Assigned directly rather than through Wire, because EmptyRecentClick refreshes the window
    // itself.
    EmptyRecent.onClick = EmptyRecentClick;
    WireDiscMenu(*this);
    Wire(OpenList, [] { kForm->TogglePlayListPanel(); });
    Wire(MediaAttrib, ShowMediaProperties);
    Wire(MediaInit, CloseMediaCommand);
    Wire(MediaPlay, TogglePlayPause);
    Wire(MediaGoto, ShowGotoDialog);
    Wire(MediaLoop, ToggleLoopPlay);
    Wire(MediaPart, TogglePartPlay);
    Wire(MediaSetPart, ShowSetPartDialog);
    Wire(SpeedM3, SetSpeedM3);
    Wire(SpeedM2, SetSpeedM2);
    Wire(SpeedM1, SetSpeedM1);
    Wire(SpeedMK, SetSpeedMK);
    Wire(SpeedK1, SetSpeedK1);
    Wire(SpeedK2, SetSpeedK2);
    Wire(SpeedK3, SetSpeedK3);
    Wire(VideoFull, ToggleFullScreen);
    Wire(VideoHide, ToggleVideoHide);
    Wire(VideoView, ToggleSegmentPreview);
    Wire(VideoBitmap, SavePictureCommand);
    Wire(VideoTop, ToggleTopmost);
    Wire(ChannelStereo, SetChannelStereo);
    Wire(ChannelLeft, SetChannelLeft);
    Wire(ChannelRight, SetChannelRight);
    Wire(VolumeUp, StepVolumeUp);
    Wire(VolumeDown, StepVolumeDown);
    Wire(VolumeMute, ToggleMute);
    Wire(zqSetup, ShowSetupDialog);
    Wire(zqConnect, ShowConnectDialog);
    Wire(zqExtend, ShowExtendDialog);
    Wire(zqRegist, ShowRegistDialog);
    Wire(zqAbout, ShowAboutDialog);
    Wire(zqHelp, ShowHelp);
    Wire(zqUnload, ExitPlayer);
}

ZqMenu::~ZqMenu() = default;

// Item 1 is the design item and is never unloaded. Its caption is reset so that no path from an
// earlier fill remains on it.
void InitMyRecentFileMenu(ZqMenu& m) {
    m.MyRecentFile(1).SetCaption(QStringLiteral(" "));
    // Items 2, 3, ... go until the first index that is not loaded.
    for (std::int16_t i = 2; m.MyRecentFile.Exists(i); ++i) m.MyRecentFile.Unload(i);
}

// With three recent entries, item 1 takes List(0), and items 2 and 3 are loaded to take List(1)
// and List(2). With none, item 1 and its separator are hidden, leaving only EmptyRecent in the
// submenu.
void FillMyRecentFileMenu(ZqMenu& m) {
    InitMyRecentFileMenu(m);
    const ListBox& recent = kForm->ListMyRecentFile;
    const int n = recent.ListCount();
    if (n == 0) {
        m.MyRecentFile(1).SetVisible(false);
        m.JG111.SetVisible(false);
        return;
    }
    for (std::int16_t i = 1; i <= n; ++i) {
        Menu& item = i > 1 ? m.MyRecentFile.Load(i) : m.MyRecentFile(1);
        item.SetCaption(recent.List(i - 1));
        // Case counts: these are the same file only when the paths are equal.
        item.SetChecked((gMediaKind == MediaFile || gMediaKind == MediaFlash) &&
                        gListPlay == ListModeSingle && item.Caption() == gMediaPath);
        // A reused item 1 may have been hidden by an earlier empty fill, so every item is shown
        // again.
        item.SetVisible(true);
    }
    m.JG111.SetVisible(true);
}

// Each step reads the globals and writes only its own items, so the steps do not depend on each
// other's order.
void PreparePopupMenu(ZqMenu& m) {
    Guarded([&] { m.OpenList.SetChecked(gListPanelShown == 1); });
    Guarded([&] { FillMyRecentFileMenu(m); });
    Guarded([] { UpdateOpenDiscMenu(); });
    Guarded([&] {
        // Enabled only for file, flash or disc media whose path ExistingFile turns into a
        // non-empty string.
        m.MediaAttrib.SetEnabled(
            (gMediaKind == MediaFile || gMediaKind == MediaFlash || gMediaKind == MediaDisc) &&
            !ExistingFile(gMediaPath).isEmpty());
    });
    Guarded([&] {
        // The caption reads 暂停 only while seekable media is playing. A paused, stopped or
        // standalone-mode state shows 播放.
        m.MediaPlay.SetCaption(gOpenMode == OpenSeekable && gPlayState == PlayPlaying
                                   ? QStringLiteral("暂停(&P)        Ctrl + P")
                                   : QStringLiteral("播放(&P)        Ctrl + P"));
    });
    Guarded([&] { m.MediaLoop.SetChecked(gLoopPlay == 1); });
    Guarded([&] {
        m.MediaPart.SetChecked(gPartPlay == 1);
        // Setting the part is only offered while part play is on.
        m.MediaSetPart.SetEnabled(gPartPlay == 1);
    });
    Guarded([&] {
        // No level matching: the marks stay as the last match left them.
        const int level = MatchingSpeedLevel();
        if (level < 0) return;
        // The array is in level order, slowest first. For example, level 3 checks SpeedMK alone
        // and clears the other six.
        Menu* speeds[] = {&m.SpeedM3, &m.SpeedM2, &m.SpeedM1, &m.SpeedMK, &m.SpeedK1, &m.SpeedK2, &m.SpeedK3};
        for (int i = 0; i < 7; ++i) speeds[i]->SetChecked(i == level);
    });
    Guarded([&] {
        m.VideoFull.SetEnabled(gVideoShown == 1);
        m.VideoFull.SetChecked(gFullScreen == 1);
    });
    Guarded([&] { m.VideoHide.SetChecked(gVideoHide == 1); });
    Guarded([&] {
        // Segment preview needs a seekable file with visible video. When it is not available, the
        // item is both disabled and unchecked.
        const bool segments = gMediaKind == MediaFile && gOpenMode == OpenSeekable && gVideoShown == 1;
        m.VideoView.SetEnabled(segments);
        m.VideoView.SetChecked(segments && gViewMode == ViewSegments);
    });
    Guarded([&] { m.VideoBitmap.SetEnabled(PictureSavingAllowed()); });
    Guarded([&] { m.VideoTop.SetChecked(gTopmost == 1); });
    Guarded([&] {
        // A channel mode outside ChannelModeLeft..ChannelModeStereo leaves all three marks as they
        // were.
        if (gChannelMode < ChannelModeLeft || gChannelMode > ChannelModeStereo) return;
        m.ChannelLeft.SetChecked(gChannelMode == ChannelModeLeft);
        m.ChannelRight.SetChecked(gChannelMode == ChannelModeRight);
        m.ChannelStereo.SetChecked(gChannelMode == ChannelModeStereo);
    });
    Guarded([&] { m.VolumeMute.SetChecked(gMuted == 1); });
}

void RForm::zqMenu_Click() {
    PreparePopupMenu(PopupItems());
}

// Pops up without preparing, relying on zqMenu_Click having run at the button press.
void RForm::zqControlMenu() {
    PopupMenu(PopupItems().zqMenu);
}

}  // namespace tolvanix
