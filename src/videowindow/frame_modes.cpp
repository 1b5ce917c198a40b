#include "videowindow/frame_modes.h"

#include <cstdint>
#include <exception>

#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/step_guard.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/main_form.h"
#include "platform/win/win.h"
#include "videowindow/video_form.h"

namespace tolvanix {

namespace {

namespace win = platform;

constexpr char kShowModeValue[] = "VideoShowModeFlag";
constexpr char kHideValue[] = "VideoHideFlag";

// Positions in the default system menu.
constexpr win::Uint kMenuSize = 2;
constexpr win::Uint kMenuMaximize = 4;

// The frame is redrawn for the new style without moving or sizing the window.
constexpr win::Uint kFrameRefresh =
    win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_FRAMECHANGED | win::SWP_NOOWNERZORDER;

// Read, change and write back, also when nothing changes.
void ChangeStyle(win::Hwnd h, std::int32_t set, std::int32_t clear) {
    const std::int32_t style = win::GetWindowLong(h, win::GWL_STYLE);
    win::SetWindowLong(h, win::GWL_STYLE, (style | set) & ~clear);
}

void RefreshFrame(win::Hwnd h) {
    win::SetWindowPos(h, 0, 0, 0, 0, 0, kFrameRefresh);
}

// The default system menu back, then the removals, Maximize before Size.
void ResetSystemMenu(win::Hwnd h, bool removeMaximize, bool removeSize) {
    win::GetSystemMenu(h, true);
    const win::Hmenu menu = win::GetSystemMenu(h, false);
    if (removeMaximize) win::RemoveMenu(menu, kMenuMaximize, win::MF_BYPOSITION);
    if (removeSize) win::RemoveMenu(menu, kMenuSize, win::MF_BYPOSITION);
}

bool ModeChangeAllowed() {
    return gVideoShown == 1 && gVideoHide == 0 && gFullScreen == 0;
}

// One changing row of a mode routine, in its order: the mode, the setting,
// the style, the caption (normal mode only), the menu, the frame.
void ChangeMode(const char* mode, std::int32_t set, std::int32_t clear, bool caption, bool removeMaximize,
                bool removeSize) {
    VForm& form = *vForm;
    const win::Hwnd h = form.hWnd();
    gVideoShowMode = QString::fromLatin1(mode);
    Guarded([&] { SaveMySetting(kSectionMySet, kShowModeValue, gVideoShowMode); });
    Guarded([&] { ChangeStyle(h, set, clear); });
    if (caption) Guarded([&] { form.SetCaption(gVideoCaption); });
    Guarded([&] { ResetSystemMenu(h, removeMaximize, removeSize); });
    Guarded([&] { RefreshFrame(h); });
}

// The main window's play-list rows stay out of the way while the video
// window changes its frame.
template <typename Restyle>
void WithPlayListHidden(Restyle restyle) {
    Guarded([] { kForm->ListJustFile.SetVisible(false); });
    Guarded(restyle);
    Guarded([] { kForm->ListJustFile.SetVisible(true); });
}

void RestyleForFullScreenFlag() {
    if (gFullScreen == 1)
        ApplyFullScreenStyle();
    else
        ApplyWindowedStyle();
}

}  // namespace

void ToggleFullScreen() {
    if (gVideoShown != 1) return;
    gFullScreen = gFullScreen == 0 ? 1 : 0;
    // A hidden window takes the frame that matches the flag when it shows.
    if (gVideoHide == 1) return;
    WithPlayListHidden(RestyleForFullScreenFlag);
}

void ApplyFullScreenStyle() {
    if (gFullScreen != 1) return;
    VForm& form = *vForm;
    const win::Hwnd h = form.hWnd();
    Guarded([&] { form.SetVisible(false); });
    Guarded([&] { ChangeStyle(h, 0, win::WS_CAPTION); });  // the sizing frame stays as the mode left it
    Guarded([&] { RefreshFrame(h); });
    // gFullScreen is 1 already, so the window procedure lets the maximized
    // window reach past the screen's edges and does not clamp its place.
    Guarded([&] { win::SendMessage(h, win::WM_SYSCOMMAND, win::SC_MAXIMIZE, 0); });
    Guarded([&] { form.SetVisible(true); });
}

void ApplyWindowedStyle() {
    if (gFullScreen != 0) return;
    VForm& form = *vForm;
    const win::Hwnd h = form.hWnd();
    const bool normal = gVideoShowMode == kShowNormal;
    Guarded([&] { form.SetVisible(false); });
    Guarded([&] { ChangeStyle(h, normal ? win::WS_CAPTION : 0, 0); });
    if (normal) Guarded([&] { form.SetCaption(gVideoCaption); });
    Guarded([&] { RefreshFrame(h); });
    Guarded([&] { form.SetWindowState(platform::forms::vbNormal); });
    Guarded([&] { form.SetVisible(true); });
}

void ApplyVideoShowMode() {
    // Frame edits only: the engines' first show makes the window visible.
    const bool minimum = gVideoShowMode == kShowMinimal;
    const bool simple = gVideoShowMode == kShowSimple;
    if (!minimum && !simple) return;
    const win::Hwnd h = vForm->hWnd();
    Guarded([&] { ChangeStyle(h, 0, minimum ? win::WS_CAPTION | win::WS_THICKFRAME : win::WS_CAPTION); });
    Guarded([&] { ResetSystemMenu(h, true, minimum); });
    Guarded([&] { RefreshFrame(h); });
}

void SetVideoModeNormal() {
    if (!ModeChangeAllowed()) return;
    if (gVideoShowMode == kShowSimple)
        ChangeMode(kShowNormal, win::WS_CAPTION, 0, true, false, false);
    else if (gVideoShowMode == kShowMinimal)
        ChangeMode(kShowNormal, win::WS_CAPTION | win::WS_THICKFRAME, 0, true, false, false);
}

void SetVideoModeSimple() {
    if (!ModeChangeAllowed()) return;
    if (gVideoShowMode == kShowNormal)
        ChangeMode(kShowSimple, 0, win::WS_CAPTION, false, true, false);
    else if (gVideoShowMode == kShowMinimal)
        ChangeMode(kShowSimple, win::WS_THICKFRAME, 0, false, true, false);
}

void SetVideoModeMinimum() {
    if (!ModeChangeAllowed()) return;
    if (gVideoShowMode == kShowNormal)
        ChangeMode(kShowMinimal, 0, win::WS_CAPTION | win::WS_THICKFRAME, false, true, true);
    else if (gVideoShowMode == kShowSimple)
        ChangeMode(kShowMinimal, 0, win::WS_THICKFRAME, false, true, true);
}

void ToggleVideoHide() {
    if (gVideoHide == 0) {
        gVideoHide = 1;
        Guarded([] { SaveMySetting(kSectionMySet, kHideValue, QStringLiteral("Y")); });
        if (gVideoShown == 1) Guarded([] { vForm->SetVisible(false); });
        return;
    }
    gVideoHide = 0;
    Guarded([] { SaveMySetting(kSectionMySet, kHideValue, QStringLiteral("N")); });
    if (gVideoShown != 1) return;
    Guarded([] { vForm->SetVisible(true); });
    WithPlayListHidden(RestyleForFullScreenFlag);
    Guarded([] {
        VForm& form = *vForm;
        form.Show(platform::forms::vbModeless);
        SetFormTopmost(form, gTopmost == 1 ? kTrue : kFalse);
    });
}

}  // namespace tolvanix
