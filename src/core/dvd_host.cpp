#include "core/dvd_host.h"

#include <QWidget>

#include <cmath>
#include <stdexcept>

#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/step_guard.h"
#include "dialogs/regist_form.h"
#include "mainwindow/key_tables.h"
#include "mainwindow/window_procs.h"
#include "platform/forms/units.h"
#include "platform/win/guard.h"
#include "platform/win/win.h"
#include "videowindow/video_form.h"

namespace tolvanix {

platform::forms::FormHolder<MForm> mForm;

namespace {

namespace win = platform;

constexpr std::int16_t kLeftButton = 1;
constexpr std::int16_t kRightButton = 2;

// The control's events arrive from the engine's window, outside the forms'
// own event barrier: each runs behind one of its own.
template <typename Handler>
auto Barrier(const char* where, Handler handler) {
    return [where, handler](auto... args) {
        win::RunGuarded(QString::fromLatin1(where), [&] { handler(args...); });
    };
}

}  // namespace

float DvdPointerHeight(float y) {
    // y is taken as twips: whole twips, then whole pixels of the screen's
    // 15 twips each, both truncated toward zero.
    const std::int32_t twips = static_cast<std::int32_t>(y);
    const std::int32_t perPixel = static_cast<std::int32_t>(std::nearbyint(platform::forms::kTwipsPerPixel));
    return vForm->PicVideo.Top() + static_cast<float>(twips / perPixel);
}

MForm::MForm() : Form("mForm") {
    SetBorderStyle(platform::forms::vbBSNone);
    SetShowInTaskbar(false);
    SetScaleMode(platform::forms::ScaleMode::kPixels);
    SetBackColor(platform::forms::RGB(0, 0, 0));
    Move(0, 0, 6600, 4800);

    control_ = platform::CreateVidControl(widget());
    if (control_) {
        FitControl();
        platform::VidControlEvents events;
        events.dblClick = Barrier("zqDVD DblClick", [this] { zqDVD_DblClick(); });
        events.keyDown = Barrier(
            "zqDVD KeyDown", [this](std::int16_t code, std::int16_t shift) { zqDVD_KeyDown(code, shift); });
        events.mouseDown = Barrier("zqDVD MouseDown", [this](std::int16_t b, std::int16_t s, float x,
                                                             float y) { zqDVD_MouseDown(b, s, x, y); });
        events.mouseMove = Barrier("zqDVD MouseMove", [this](std::int16_t b, std::int16_t s, float x,
                                                             float y) { zqDVD_MouseMove(b, s, x, y); });
        events.mouseUp = Barrier("zqDVD MouseUp", [this](std::int16_t b, std::int16_t s, float x, float y) {
            zqDVD_MouseUp(b, s, x, y);
        });
        control_->SetEvents(std::move(events));
    }

    onLoad = [this] { Form_Load(); };
    onResize = [this] { FitControl(); };
    onUnload = [this](std::int16_t&) { Form_Unload(); };
}

MForm::~MForm() {
    // The control and its window go before the form's own window.
    control_.reset();
}

platform::IMSVidCtl& MForm::zqDVD() {
    if (!control_) throw std::runtime_error("the DVD control could not be made");
    return *control_;
}

void MForm::FitControl() {
    Guarded([this] {
        QWidget* window = zqDVD().Window();
        if (window == nullptr) return;
        window->setGeometry(0, 0, static_cast<int>(ScaleWidth()), static_cast<int>(ScaleHeight()));
    });
}

void MForm::Form_Load() {
    // A failing step skips the rest of these three.
    Guarded([this] {
        platform::IMSVidCtl& dvd = zqDVD();
        if (platform::Failed(dvd.View(QStringLiteral("DVD:")))) return;
        if (platform::Failed(dvd.SetColorKey(0))) return;
        dvd.SetDisplaySize(0);
    });
    Guarded([this] {
        gDvdOldWndProc = win::SetWindowProc(hWnd(), DvdWndProc);
        win::DragAcceptFiles(hWnd(), true);
    });
}

void MForm::Form_Unload() {
    Guarded([this] {
        if (gDvdOldWndProc != 0) win::SetWindowProcId(hWnd(), gDvdOldWndProc);
        gDvdOldWndProc = 0;
    });
    // Out of PicVideo, hidden: the video window's own teardown must never
    // take the host and its control along.
    Guarded([this] {
        if (win::GetParent(hWnd()) != 0) {
            widget()->hide();
            win::SetParent(hWnd(), 0);
        }
    });
}

void MForm::zqDVD_DblClick() {
    if (gDblClickActivatesMain == 1)
        ActivateMainOnDoubleClick();
    else
        win::SetActiveWindow(vForm->hWnd());
}

void MForm::zqDVD_KeyDown(std::int16_t keyCode, std::int16_t shift) {
    // Nothing while a dialog is up; Ctrl, Alt and no shift to their tables.
    DispatchKeyDown(keyCode, shift);
}

void MForm::zqDVD_MouseDown(std::int16_t button, std::int16_t, float, float y) {
    if (button == kLeftButton)
        vForm->DragFromTopBand(DvdPointerHeight(y));
    else if (button == kRightButton)
        rForm->zqMenu_Click();
    win::SetActiveWindow(vForm->hWnd());
}

void MForm::zqDVD_MouseMove(std::int16_t, std::int16_t, float, float y) {
    if (gShowCtlBarOnHover != 1) return;
    vForm->ApplyCtlBarBand(DvdPointerHeight(y));
}

void MForm::zqDVD_MouseUp(std::int16_t button, std::int16_t, float, float) {
    if (button == kRightButton) rForm->zqControlMenu();
}

}  // namespace tolvanix
