/*
 * Adds the player's commands to the main window's Windows system menu, keeps their captions,
 * checks and grayed states in step with playback, and dispatches their command ids.
 * BuildSystemMenu trims the standard items, appends the commands, and stores the handles in
 * gSysMenu and gSpeedMenu. It must run before UpdateSystemMenu, which rewrites each item in place
 * by command id from the shared playback globals. RunSystemMenuCommand maps an id to the same
 * actions the pop-up menu uses. MatchingSpeedLevel is shared with the pop-up menu to pick the
 * checked speed item.
 */
#include "mainwindow/system_menu.h"

#include <exception>
#include <stdexcept>

#include "core/open_road.h"
#include "core/play_modes.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/step_guard.h"
#include "core/transport.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/key_tables.h"
#include "mainwindow/main_form.h"
#include "platform/win/win.h"
#include "videowindow/frame_modes.h"

namespace tolvanix {

// Set by BuildSystemMenu; every SetItem call modifies the menu through this handle.
platform::Hmenu gSysMenu = 0;
// Stays 0 if CreatePopupMenu fails, and in that case the speed submenu is left out of the system
// menu.
platform::Hmenu gSpeedMenu = 0;

namespace {

using platform::Uint;
using platform::WParam;

// One entry joins a command id, its caption and its action, so building, updating and dispatching
// all read the same table.
struct SpeedItem {
    WParam command;
    const char16_t* caption;
    void (*run)();
};

// The entries are in level order 0 to 6, slowest first. UpdateSystemMenu relies on this when it
// checks kSpeedItems[level].
constexpr SpeedItem kSpeedItems[] = {
    {20100032, u"慢三(&2)", SetSpeedM3}, {20100033, u"慢二(&3)", SetSpeedM2},
    {20100034, u"慢一(&4)", SetSpeedM1}, {20100035, u"正常(&5)", SetSpeedMK},
    {20100036, u"快一(&6)", SetSpeedK1}, {20100037, u"快二(&7)", SetSpeedK2},
    {20100038, u"快三(&8)", SetSpeedK3},
};

QString Text(const char16_t* s) {
    return QString::fromUtf16(s);
}

// ModifyMenu by command replaces the whole item, so the caption is passed again on every call, and
// any flag not set clears the check or the gray. For example, checked and not grayed gives
// MF_BYCOMMAND | MF_STRING | MF_CHECKED.
void SetItem(WParam command, const QString& caption, bool checked, bool grayed) {
    Uint flags = platform::MF_BYCOMMAND | platform::MF_STRING;
    if (checked) flags |= platform::MF_CHECKED;
    if (grayed) flags |= platform::MF_GRAYED;
    platform::ModifyMenu(gSysMenu, static_cast<Uint>(command), flags, command, caption);
}

}  // namespace

// Returns the first level whose factor equals gSpeed exactly, or -1 when gSpeed matches no level.
int MatchingSpeedLevel() {
    for (int level = 0; level < 7; ++level) {
        if (gSpeed == SpeedLevelFactor(static_cast<std::int16_t>(level))) return level;
    }
    return -1;
}

void BuildSystemMenu() {
    using namespace platform;
    const Hwnd h = kForm->hWnd();
    const bool built = Guarded([&] {
        // Adds the system-menu and minimize-box styles so that the window has a system menu to
        // change.
        SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) | WS_SYSMENU | WS_MINIMIZEBOX);
        gSysMenu = GetSystemMenu(h, false);
        // Throws so that the guarded block stops before anything is appended to a null handle.
        if (gSysMenu == 0) throw std::runtime_error("no system menu");
        // Close, the separator above it, Maximize and Size go; Restore, Move
        // and Minimize stay.
        for (Uint position : {6u, 5u, 4u, 2u}) RemoveMenu(gSysMenu, position, MF_BYPOSITION);
        // The removals above run from the highest position down, so each removal leaves the lower
        // positions unshifted. The appends then follow in display order.
        AppendMenu(gSysMenu, MF_SEPARATOR, 0, {});
        AppendMenu(gSysMenu, MF_STRING, kSysPlay, QStringLiteral("播放(&P)"));
        AppendMenu(gSysMenu, MF_SEPARATOR, 0, {});
        AppendMenu(gSysMenu, MF_STRING, kSysLoop, QStringLiteral("循环播放(&D)"));
        AppendMenu(gSysMenu, MF_SEPARATOR, 0, {});
        gSpeedMenu = CreatePopupMenu();
        if (gSpeedMenu != 0) {
            AppendMenu(gSysMenu, MF_POPUP, gSpeedMenu, QStringLiteral("播放速度(&S)"));
            for (const SpeedItem& item : kSpeedItems)
                AppendMenu(gSpeedMenu, MF_STRING, item.command, Text(item.caption));
        }
        AppendMenu(gSysMenu, MF_SEPARATOR, 0, {});
        AppendMenu(gSysMenu, MF_STRING, kSysFullScreen, QStringLiteral("全屏显示(&F)"));
        AppendMenu(gSysMenu, MF_STRING, kSysVideoHide, QStringLiteral("隐藏视频(&H)"));
        AppendMenu(gSysMenu, MF_STRING, kSysSegments, QStringLiteral("分段预览(&W)"));
        AppendMenu(gSysMenu, MF_STRING, kSysSavePicture, QStringLiteral("保存图像(&B)"));
        AppendMenu(gSysMenu, MF_SEPARATOR, 0, {});
        AppendMenu(gSysMenu, MF_STRING, kSysTopmost, QStringLiteral("最前显示(&T)"));
        AppendMenu(gSysMenu, MF_SEPARATOR, 0, {});
        AppendMenu(gSysMenu, MF_STRING, kSysExit, QStringLiteral("退出(&X)"));
        // The new style takes effect with the frame.
        SetWindowPos(h, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    });
    // If the block did not complete, GetSystemMenu with revert set puts back the window's default
    // system menu, and gSysMenu takes its return value.
    if (!built) gSysMenu = GetSystemMenu(h, true);
}

void UpdateSystemMenu() {
    const bool graphLike = gMediaKind == MediaFile || gMediaKind == MediaDisc;
    // Pause is offered while playing in seekable mode, or in standalone mode with file or disc
    // media. For example, standalone flash media that is playing still shows 播放.
    const bool pauses = (gOpenMode == OpenSeekable || (gOpenMode == OpenStandalone && graphLike)) &&
                        gPlayState == PlayPlaying;
    SetItem(kSysPlay, pauses ? QStringLiteral("暂停(&P)") : QStringLiteral("播放(&P)"), false, false);
    SetItem(kSysLoop, QStringLiteral("循环播放(&D)"), gLoopPlay == 1, false);
    // With no level matching, the speed items stay as they were.
    const int level = MatchingSpeedLevel();
    // With a match, all seven items are rewritten from the table, and only the matching one is
    // checked.
    if (level >= 0) {
        for (int i = 0; i < 7; ++i)
            SetItem(kSpeedItems[i].command, Text(kSpeedItems[i].caption), i == level, false);
    }
    // Grayed whenever video is not shown, even if full screen is still flagged.
    SetItem(kSysFullScreen, QStringLiteral("全屏显示(&F)"), gFullScreen == 1, gVideoShown != 1);
    SetItem(kSysVideoHide, QStringLiteral("隐藏视频(&H)"), gVideoHide == 1, false);
    const bool segments = gMediaKind == MediaFile && gOpenMode == OpenSeekable && gVideoShown == 1;
    // Grayed whenever segment preview is unavailable, and never checked in that case.
    SetItem(kSysSegments, QStringLiteral("分段预览(&Q)"), segments && gViewMode == ViewSegments, !segments);
    SetItem(kSysSavePicture, QStringLiteral("保存图像(&B)"), false, !PictureSavingAllowed());
    SetItem(kSysTopmost, QStringLiteral("最前显示(&W)"), gTopmost == 1, false);
}

// The speed table is searched first. The function returns true once an id is handled, and false
// for any id that belongs to neither the table nor the switch.
bool RunSystemMenuCommand(WParam command) {
    for (const SpeedItem& item : kSpeedItems) {
        if (item.command == command) {
            item.run();
            return true;
        }
    }
    switch (command) {
        case kSysPlay:
            TogglePlayPause();
            return true;
        case kSysLoop:
            ToggleLoopPlay();
            return true;
        case kSysFullScreen:
            ToggleFullScreen();
            return true;
        case kSysVideoHide:
            ToggleVideoHide();
            return true;
        case kSysSegments:
            ToggleSegmentPreview();
            return true;
        case kSysSavePicture:
            SavePictureCommand();
            return true;
        case kSysTopmost:
            ToggleTopmost();
            return true;
        case kSysExit:
            ExitPlayer();
            return true;
        default:
            return false;
    }
}

}  // namespace tolvanix
