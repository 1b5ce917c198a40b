#include "videowindow/video_form.h"

#include <QWidget>

#include <cstdint>
#include <exception>
#include <stdexcept>

#include "core/dvd_playback.h"
#include "core/flash_playback.h"
#include "core/graph_playback.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/step_guard.h"
#include "core/utilities.h"
#include "dialogs/regist_form.h"
#include "mainwindow/app_icons.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/key_tables.h"
#include "mainwindow/main_form.h"
#include "platform/forms/units.h"
#include "platform/text/number_text.h"
#include "platform/text/val.h"
#include "platform/win/guard.h"
#include "platform/win/win.h"
#include "videowindow/frame_modes.h"
#include "videowindow/segment_preview.h"
#include "videowindow/video_bar.h"

namespace tolvanix {

platform::WndProcId gVideoOldWndProc = 0;
platform::WndProcId gPicVideoOldWndProc = 0;
std::array<platform::WndProcId, 5> gScreenOldWndProcs{};

platform::forms::FormHolder<VForm> vForm;

namespace {

using platform::forms::RGB;
namespace win = platform;

constexpr std::int32_t kBlack = RGB(0, 0, 0);

}  // namespace

VForm::VForm() : Form("vForm") {
    // The form and its direct children measure in pixels; its own place
    // and size stay twips. Designed at 6600 x 4800 twips (440 x 320).
    SetScaleMode(platform::forms::ScaleMode::kPixels);
    SetBackColor(kBlack);
    SetKeyPreview(true);
    Move(0, 0, 6600, 4800);

    PicSave.Move(0, 0, 120, 90);
    PicCopy.Move(0, 0, 120, 90);
    for (PictureBox* box : {&PicSave, &PicCopy}) {
        box->SetBackColor(kBlack);
        box->SetBorderStyle(0);
    }
    // Left of the client area: never seen, but Esc clicks the cancel button.
    CommGetFocus.Move(-180, 0, 81, 25);
    CommNoFullScr.Move(-180, 0, 81, 25);
    CommNoFullScr.SetCancel(true);
    CommNoFullScr.onClick = [this] { CommNoFullScr_Click(); };

    PicVideo.Move(0, 0, 440, 320);
    PicVideo.SetBackColor(kBlack);
    PicVideo.SetBorderStyle(0);
    PicVideo.SetAutoRedraw(true);
    PicVideo.SetScaleMode(platform::forms::ScaleMode::kPixels);
    // The picture's mouse rules need moves without a button held too.
    PicVideo.widget()->setMouseTracking(true);
    PicVideo.onResize = [this] { PicVideo_Resize(); };

    PicScreen.Wire([this](PictureBox& screen, std::int16_t i) {
        screen.SetVisible(false);
        screen.SetBackColor(kBlack);
        screen.SetBorderStyle(0);
        screen.SetScaleMode(platform::forms::ScaleMode::kPixels);
        // The screens' mouse rules need moves without a button held too.
        screen.widget()->setMouseTracking(true);
        screen.Move(i % 2 == 1 ? 0 : 220, i <= 2 ? 0 : 160, 220, 160);
        screen.onResize = [this, i] { PicScreen_Resize(i); };
    });
    for (std::int16_t i = 1; i <= 4; ++i) PicScreen.Design(i, this, QStringLiteral("PicScreen"));

    DesignCtlBar();

    // Front to back: the bar, the screens 4 to 1, the picture host. The
    // screens are made after the bar, so the stack is put right here.
    for (std::int16_t i = 1; i <= 4; ++i) PicScreen(i).ZOrder(0);
    PicBoxCtlBar.ZOrder(0);

    TimerShowButton.SetEnabled(false);
    TimerShowButton.SetInterval(500);
    TimerHidevFormCtlBar.SetEnabled(false);
    TimerHidevFormCtlBar.SetInterval(500);

    onLoad = [this] { Form_Load(); };
    onQueryUnload = [this](std::int16_t&, std::int16_t) { Form_QueryUnload(); };
    onUnload = [this](std::int16_t&) { Form_Unload(); };
    onResize = [this] { Form_Resize(); };
    onKeyDown = [this](std::int16_t& code, std::int16_t shift) { Form_KeyDown(code, shift); };
}

void VForm::Form_Load() {
    // A failing step ends the load; the steps after it do not run.
    Guarded([&] {
        SetCaption(gVideoCaption);
        SetIcon(AppIcon(kIconVideo));
        // Subclassed before the window is placed, so the place read below
        // passes through the move clamp.
        gVideoOldWndProc = win::SetWindowProc(hWnd(), VideoWndProc);
        gPicVideoOldWndProc = win::SetWindowProc(PicVideo.hWnd(), PicVideoWndProc);
        for (std::int16_t i = 1; i <= 4; ++i)
            gScreenOldWndProcs[i] = win::SetWindowProc(PicScreen(i).hWnd(), SegmentScreenWndProc);
        win::DragAcceptFiles(hWnd(), true);
        SetWidth(platform::forms::PixelsToTwips(gVideoInitWidth));
        SetHeight(platform::forms::PixelsToTwips(TruncToLong(gVideoInitWidth * 0.8)));
        SetLeft(static_cast<float>(platform::Val(GetMySetting(kSectionMain, kVideoLeftValue))));
        SetTop(static_cast<float>(platform::Val(GetMySetting(kSectionMain, kVideoTopValue))));
        SaveWindowPlace();
        if (gLoopPlay == 1) {
            ShapePlayWay.SetBackColor(RGB(255, 0, 0));
            ShapePlayWay.SetBorderColor(RGB(255, 0, 0));
        }
        LabPlayTime.SetToolTipText(gTotalTimeFlag == kTimeRemaining ? QStringLiteral("剩余时间")
                                                                    : QStringLiteral("总时间"));
    });
}

void VForm::Form_QueryUnload() {
    // Runs for every unload and never cancels it.
    Guarded([this] { SaveWindowPlace(); });
    // Only the user's closing closes the media; the program's own unloads
    // set gVideoCloseStops to 0 around them.
    Guarded([] {
        if (gVideoCloseStops == 1) CloseMedia(CloseIdle);
    });
}

void VForm::SaveWindowPlace() {
    SettingsBatch batch;  // the two in one write
    SaveMySetting(kSectionMain, kVideoLeftValue, platform::SingleToText(Left()));
    SaveMySetting(kSectionMain, kVideoTopValue, platform::SingleToText(Top()));
}

void VForm::Form_Unload() {
    // A failing restore ends the unload's steps.
    Guarded([&] {
        if (gVideoOldWndProc != 0) win::SetWindowProcId(hWnd(), gVideoOldWndProc);
        if (gPicVideoOldWndProc != 0) win::SetWindowProcId(PicVideo.hWnd(), gPicVideoOldWndProc);
        for (std::int16_t i = 1; i <= 4; ++i) {
            if (gScreenOldWndProcs[i] != 0) win::SetWindowProcId(PicScreen(i).hWnd(), gScreenOldWndProcs[i]);
            gScreenOldWndProcs[i] = 0;
        }
        gVideoOldWndProc = gPicVideoOldWndProc = 0;
    });
}

void VForm::Form_Resize() {
    // The picture host covers the whole client area and lies under the bar.
    PicVideo.Move(0, 0, ScaleWidth(), ScaleHeight());
    LayoutSegmentScreens();
    LayoutVideoCtlBar();
    PicBoxCtlBar.SetVisible(false);
}

void VForm::PicVideo_Resize() {
    switch (gMediaKind) {
        case MediaFile:
        case MediaDisc:
            if (gVideoWnd > 0) ResizeVideoWindow();
            break;
        case MediaFlash:
            if (gFlashWnd > 0) ResizeFlashWindow();
            break;
        case MediaDvd:
            if (gDvdWnd > 0) ResizeDvdWindow();
            break;
        default:
            break;
    }
}

void VForm::PicScreen_Resize(std::int16_t index) {
    if (index >= 1 && index <= 4 && gPreviewVideoWnds[index] > 0) ResizeSegmentVideo(index);
}

void VForm::CommNoFullScr_Click() {
    if (gFullScreen == 1) ToggleFullScreen();
}

void VForm::Form_KeyDown(std::int16_t keyCode, std::int16_t shift) {
    // The key is not consumed: the control with the focus still gets it.
    DispatchKeyDown(keyCode, shift);
}

void VForm::ApplyCtlBarBand(float heightInForm) {
    // Compared in single precision, as the band's edge is a fraction of a
    // pixel when the bar's height is.
    if (heightInForm >= ScaleHeight() - PicBoxCtlBar.Height()) {
        PicBoxCtlBar.SetVisible(true);
        TimerHidevFormCtlBar.SetEnabled(true);
    } else {
        PicBoxCtlBar.SetVisible(false);
        TimerHidevFormCtlBar.SetEnabled(false);
    }
}

void VForm::DragFromTopBand(float heightInForm) {
    if (heightInForm > kDragBandPixels || gVideoShowMode == kShowNormal) return;
    win::ReleaseCapture();
    win::SendMessage(hWnd(), win::WM_NCLBUTTONDOWN, win::HTCAPTION, 0);
}

// --- window procedures -----------------------------------------------------------

namespace {

// Keeps a move of the window on the screen: the whole screen counts, the
// panels too. Computed aside and written back only at the end, so a failure
// leaves the record as it came.
void ClampMove(win::WindowPos& wp) {
    const std::int32_t w =
        RoundToLong(platform::forms::ScreenWidth()) / RoundToLong(platform::forms::kTwipsPerPixel);
    const std::int32_t h =
        RoundToLong(platform::forms::ScreenHeight()) / RoundToLong(platform::forms::kTwipsPerPixel);
    std::int64_t x = wp.x, y = wp.y;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x > static_cast<std::int64_t>(w) - wp.cx) x = static_cast<std::int64_t>(w) - wp.cx;
    if (y > static_cast<std::int64_t>(h) - wp.cy) y = static_cast<std::int64_t>(h) - wp.cy;
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) throw std::overflow_error("clamp");
    wp.x = static_cast<std::int32_t>(x);
    wp.y = static_cast<std::int32_t>(y);
}

win::LResult HandleVideoMessage(win::Hwnd h, win::Uint msg, win::WParam w, win::LParam l, bool* handled) {
    *handled = false;
    switch (msg) {
        case win::WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<win::MinMaxInfo*>(l);
            win::MinMaxInfo out = *info;
            out.minTrackSize = win::Point{gVideoMinWidth, TruncToLong(gVideoMinWidth * 0.8)};
            // Full screen hides the sizing frame just past the screen's edges.
            if (gFullScreen == 1)
                out.maxTrackSize = win::Point{win::GetSystemMetrics(win::SM_CXSCREEN) + 8,
                                              win::GetSystemMetrics(win::SM_CYSCREEN) + 8};
            *info = out;
            *handled = true;
            return 0;
        }
        case win::WM_WINDOWPOSCHANGING:
            if (gFullScreen == 0) {
                auto* wp = reinterpret_cast<win::WindowPos*>(l);
                win::WindowPos clamped = *wp;
                ClampMove(clamped);
                *wp = clamped;
            }
            break;
        case win::WM_WINDOWPOSCHANGED:
            if ((gMediaKind == MediaFile || gMediaKind == MediaDisc) && gVideoWnd > 0)
                win::SendMessage(gVideoWnd, win::WM_PAINT, 0, 0);
            else if (gMediaKind == MediaDvd)
                RefreshDvdControl();
            break;
        case win::WM_SYSCOMMAND:
            if (w == win::SC_RESTORE && gTopmost == 1) SetFormTopmost(*vForm, kTrue);
            break;
        case win::WM_DROPFILES:
            kForm->DropFaceFiles(static_cast<win::Hdrop>(w));
            *handled = true;
            return 0;
        case win::WM_ACTIVATE_COMMON_DIALOG:
            if (gCommonDialogWnd != 0 && !win::IsIconic(h)) {
                win::SetActiveWindow(gCommonDialogWnd);
                *handled = true;
                return 0;
            }
            break;
        default:
            break;
    }
    return 0;
}

win::LResult HandlePictureMessage(win::Uint msg, win::WParam, win::LParam l, bool* handled) {
    // The height in the form: PicVideo's top (0) plus the pointer's y.
    const float y = vForm->PicVideo.Top() + static_cast<float>(win::HiWordSigned(l));
    PictureMouseMessage(msg, y, handled);
    return 0;
}

}  // namespace

void PictureMouseMessage(win::Uint msg, float y, bool* handled) {
    *handled = false;
    VForm& form = *vForm;
    switch (msg) {
        case win::WM_MOUSEMOVE:
            if (gShowCtlBarOnHover == 1) form.ApplyCtlBarBand(y);
            break;
        case win::WM_LBUTTONDOWN:
            // The press is passed on after the move.
            form.DragFromTopBand(y);
            break;
        case win::WM_LBUTTONDBLCLK:
            ActivateMainOnDoubleClick();
            break;
        default:
            *handled = PopupMenuButton(msg);
            break;
    }
}

void ActivateMainOnDoubleClick() {
    if (gDblClickActivatesMain != 1) return;
    KForm& main = *kForm;
    if (main.WindowState() == platform::forms::vbMinimized)
        win::SendMessage(main.hWnd(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
    win::SetActiveWindow(main.hWnd());
}

bool PopupMenuButton(win::Uint msg) {
    if (msg == win::WM_RBUTTONDOWN) {
        rForm->zqMenu_Click();
        return true;
    }
    if (msg == win::WM_RBUTTONUP) {
        rForm->zqControlMenu();
        return true;
    }
    return false;
}

// A failure inside is CallWindowProc's to log, and the message goes on as
// it arrived.
win::LResult VideoWndProc(win::Hwnd h, win::Uint msg, win::WParam w, win::LParam l) {
    bool handled = false;
    const win::LResult r = HandleVideoMessage(h, msg, w, l, &handled);
    if (handled) return r;
    return win::CallWindowProc(gVideoOldWndProc, h, msg, w, l);
}

win::LResult PicVideoWndProc(win::Hwnd h, win::Uint msg, win::WParam w, win::LParam l) {
    bool handled = false;
    const win::LResult r = HandlePictureMessage(msg, w, l, &handled);
    if (handled) return r;
    return win::CallWindowProc(gPicVideoOldWndProc, h, msg, w, l);
}

}  // namespace tolvanix
