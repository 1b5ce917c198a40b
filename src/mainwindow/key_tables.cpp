/*
 * Turns key presses into player commands. DispatchKeyDown drops keys while a dialog is up and
 * routes them by the exact shift state: Ctrl keys go to kCtrlTable, Alt keys to kAltTable, and
 * unmodified keys pick an entry of the disc's file list. Each table lookup runs the first entry
 * whose code matches. PictureSavingAllowed gates the Ctrl+B picture save.
 */
#include "mainwindow/key_tables.h"

#include "core/disc_playback.h"
#include "core/disc_recognition.h"
#include "core/open_road.h"
#include "core/play_modes.h"
#include "core/playback_state.h"
#include "core/prev_next.h"
#include "core/program_settings.h"
#include "core/sound_control.h"
#include "core/status_texts.h"
#include "core/transport.h"
#include "core/utilities.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/main_form.h"
#include "platform/win/key_codes.h"
#include "videowindow/frame_modes.h"
#include "videowindow/picture_saving.h"

namespace tolvanix {

bool PictureSavingAllowed() {
    const bool graph = (gMediaKind == MediaFile || gMediaKind == MediaDisc) &&
                       (gOpenMode == OpenSeekable || (gOpenMode == OpenStandalone && gGrabberReady == 1));
    const bool control = (gMediaKind == MediaFlash || gMediaKind == MediaDvd) && gOpenMode != OpenNone;
    // Both cases also need the video window shown and its picture not hidden.
    return (graph || control) && gVideoShown == 1 && gVideoHide == 0;
}

namespace {

// A key code as its character constant and a command with no arguments. Capture-free lambdas
// convert to this function pointer, which lets the tables be constexpr.
struct KeyEntry {
    std::int32_t code;
    void (*run)();
};

// Ctrl with a key. Every other key does nothing.
constexpr KeyEntry kCtrlTable[] = {
    {'2', SetSpeedM3},
    {'3', SetSpeedM2},
    {'4', SetSpeedM1},
    {'5', SetSpeedMK},
    {'6', SetSpeedK1},
    {'7', SetSpeedK2},
    {'8', SetSpeedK3},
    {'B',
     [] {
         if (PictureSavingAllowed()) SavePictureCommand();
     }},
    {'D', ToggleLoopPlay},
    {'E', TogglePartPlay},
    {'F', ToggleFullScreen},
    {'G', ShowGotoDialog},
    {'H', ToggleVideoHide},
    {'I', CloseMediaCommand},
    {'K', StepBackward},
    {'L', ShowSetPartDialog},
    {'M', ShowMediaProperties},
    {'N', StepForward},
    {'O', ShowOpenFileDialog},
    {'P', TogglePlayPause},
    {'S', JumpToEnd},
    {'T', ToggleTopmost},
    {'U', [] { kForm->TogglePlayListPanel(); }},
    {'W', ToggleSegmentPreview},
    {'Y', RestorePlayStart},
};

// Alt with a key. Every other key does nothing.
constexpr KeyEntry kAltTable[] = {
    {'5', SetSpeedMK},
    {'B',
     [] {
         // Unlike Ctrl+B, this does not ask PictureSavingAllowed. Any media kind counts once
         // something is open, but only when Alt capture is switched on.
         if (gAltGraphCapture == 1 && gMediaKind != MediaNone && gOpenMode != OpenNone && gVideoShown == 1 &&
             gVideoHide == 0)
             QuickSaveScreenPicture();
     }},
    {'D', StepVolumeDown},
    {'J',
     [] {
         // Minimizes only when the window is not minimized already.
         if (kForm->WindowState() != platform::forms::vbMinimized)
             kForm->SetWindowState(platform::forms::vbMinimized);
     }},
    {'K', PlayPrevious},
    {'L', SetChannelLeft},
    {'M', ToggleMute},
    {'N', PlayNext},
    {'R', SetChannelRight},
    {'U', StepVolumeUp},
    {'V', SetChannelStereo},
    {'X', ExitPlayer},
};

// A linear search. A code that is in no entry does nothing.
template <std::size_t N>
void RunEntry(const KeyEntry (&table)[N], std::int32_t code) {
    for (const KeyEntry& e : table) {
        if (e.code == code) {
            e.run();
            return;
        }
    }
}

}  // namespace

void CtrlKeyShortcut(std::int32_t keyCode) {
    RunEntry(kCtrlTable, keyCode);
}

void AltKeyShortcut(std::int32_t keyCode) {
    RunEntry(kAltTable, keyCode);
}

void DiscMenuKeyShortcut(std::int32_t keyCode) {
    // Only while an entry of the disc's menu list plays and the disc has a
    // list of disc files to choose from.
    if (gMediaKind != MediaDisc || gDiscFromMenuList != DiscListMenu || gDiscRoot.isEmpty() ||
        gDiscFilePattern.isEmpty())
        return;
    std::int32_t n = 0;
    // Keys '1'..'9' give 1..9 ('3' is 51, so 51 - 48 = 3). Keys 'A'..'U' give 10..30 ('A' is 65,
    // so 65 - 55 = 10).
    if (keyCode >= '1' && keyCode <= '9')
        n = keyCode - 48;
    else if (keyCode >= 'A' && keyCode <= 'U')
        n = keyCode - 55;
    else
        return;
    // Entries count from 1, so n equal to the list's size is the last entry; a larger n is
    // ignored.
    if (gDiscFileEntries.size() < n) return;
    // The disc file already playing is stopped before the chosen one starts.
    if (gOpenMode != OpenNone) StopDiscFile();
    const QString path = DiscEntryPath(DiscListFiles, static_cast<std::int16_t>(n));
    ShowLoading(path);
    PlayDiscFile(DiscListFiles, static_cast<std::int16_t>(n));
    gDiscFileIndex = static_cast<std::int16_t>(n);
    // Play now comes from the file list, so the guard above ignores further plain keys until the
    // menu list is current again.
    gDiscFromMenuList = DiscListFiles;
}

void DispatchKeyDown(std::int16_t keyCode, std::int16_t shift) {
    if (gDialogWnd != 0 || gCommonDialogWnd != 0) return;
    const std::int32_t code = KeyCodeToLong(keyCode);
    // The mask is compared exactly, so any combination falls to the default.
    switch (shift) {
        case platform::kCtrlMask:
            CtrlKeyShortcut(code);
            break;
        case platform::kAltMask:
            AltKeyShortcut(code);
            break;
        case 0:
            DiscMenuKeyShortcut(code);
            break;
        default:  // Shift, Ctrl+Shift, Ctrl+Alt ...: nothing
            break;
    }
}

}  // namespace tolvanix
