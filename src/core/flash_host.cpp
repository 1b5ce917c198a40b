/*
 * Implements the Flash host: a wrapper whose members forward each call to the platform engine and
 * turn a failed result into FlashControlError, and the hidden form that owns one wrapper. The
 * wrapper keeps its own left, top, width and height and pushes them to the player window after
 * every change. The form's load finds and subclasses that window, its unload restores the old
 * procedure, and its resize refits the control to the form.
 */
#include "core/flash_host.h"

#include <QWidget>

#include <cmath>
#include <exception>

#include "core/playback_state.h"
#include "mainwindow/window_procs.h"
#include "platform/forms/units.h"
#include "platform/win/handle_table.h"
#include "platform/win/window_proc.h"
#include "platform/win/window_services.h"

namespace tolvanix {

platform::forms::FormHolder<FForm> fForm;

namespace {

using platform::Failed;

// An empty result raises an error named after the call; otherwise the value is moved out, so
// readers never return a made-up default.
template <class T>
T ValueOrRaise(platform::Result<T> result, const char* what) {
    if (!result) throw FlashControlError(what);
    return *std::move(result);
}

void Check(platform::HResult hr, const char* what) {
    if (Failed(hr)) throw FlashControlError(what);
}

}  // namespace

// --- the control ------------------------------------------------------------

ShockwaveFlashControl::ShockwaveFlashControl(platform::forms::Form* form)
    : control_(platform::CreateShockwaveFlash(form != nullptr ? form->ClientWidget() : nullptr)) {}

// Every member but PlayerWindow goes through here, so a control that could not be made raises on
// first use, not in the constructor.
platform::IShockwaveFlash& ShockwaveFlashControl::Engine() const {
    if (!control_) throw FlashControlError("the Flash control could not be made");
    return *control_;
}

void ShockwaveFlashControl::SetMovie(const QString& path) {
    Check(Engine().SetMovie(path), "Movie");
}

QString ShockwaveFlashControl::Movie() const {
    return Engine().Movie();
}

std::int32_t ShockwaveFlashControl::ReadyState() {
    return ValueOrRaise(Engine().ReadyState(), "ReadyState");
}

std::int32_t ShockwaveFlashControl::TotalFrames() {
    return ValueOrRaise(Engine().TotalFrames(), "TotalFrames");
}

double ShockwaveFlashControl::FrameRate() {
    return ValueOrRaise(Engine().FrameRate(), "FrameRate");
}

bool ShockwaveFlashControl::Playing() {
    return ValueOrRaise(Engine().Playing(), "Playing");
}

bool ShockwaveFlashControl::IsPlaying() {
    return ValueOrRaise(Engine().IsPlaying(), "IsPlaying");
}

std::int32_t ShockwaveFlashControl::FrameNum() {
    return ValueOrRaise(Engine().FrameNum(), "FrameNum");
}

void ShockwaveFlashControl::Play() {
    Check(Engine().Play(), "Play");
}

void ShockwaveFlashControl::Stop() {
    Check(Engine().Stop(), "Stop");
}

void ShockwaveFlashControl::GotoFrame(std::int32_t frame) {
    Check(Engine().GotoFrame(frame), "GotoFrame");
}

// Bypasses Engine, so this never raises; the 0 lets ApplyGeometry skip a missing window.
platform::Hwnd ShockwaveFlashControl::PlayerWindow() const {
    return control_ ? platform::HandleOf(control_->PlayerWindow()) : 0;
}

// All four values are stored, so a later SetWidth or SetHeight keeps this left and top.
void ShockwaveFlashControl::Move(float left, float top, float width, float height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    ApplyGeometry();
}

void ShockwaveFlashControl::SetWidth(float width) {
    width_ = width;
    ApplyGeometry();
}

void ShockwaveFlashControl::SetHeight(float height) {
    height_ = height;
    ApplyGeometry();
}

// The player window takes the control's place and size wherever it sits:
// in the form, or in PicVideo once it was moved there.
void ShockwaveFlashControl::ApplyGeometry() {
    const platform::Hwnd window = PlayerWindow();
    if (window == 0) return;
    // Rounds to the nearest pixel, e.g. 10.6 gives 11; a negative size such as -3.2 gives -3 and
    // is then clamped to 0.
    const auto px = [](float v) { return static_cast<int>(std::nearbyint(v)); };
    platform::MoveWindow(window, px(left_), px(top_), std::max(0, px(width_)), std::max(0, px(height_)),
                         true);
}

// --- the form ---------------------------------------------------------------

FForm::FForm() : Form(QStringLiteral("fForm")) {
    SetBorderStyle(platform::forms::vbBSNone);
    SetShowInTaskbar(false);
    SetBackColor(platform::forms::RGB(0, 0, 0));
    // Set before the Move below, so ScaleWidth and ScaleHeight are read in pixels, the control's
    // units.
    SetScaleMode(platform::forms::ScaleMode::kPixels);
    // At the form's top-left corner, filling it.
    zqSWF.Move(0, 0, ScaleWidth(), ScaleHeight());
    onLoad = [this] { Form_Load(); };
    onUnload = [this](std::int16_t&) { Form_Unload(); };
    onResize = [this] { Form_Resize(); };
}

void FForm::Form_Load() {
    // FindWindowEx gives 0 when the form has no child of the player class, and then nothing is
    // subclassed.
    gFlashWnd =
        platform::FindWindowEx(hWnd(), 0, QString::fromLatin1(platform::kFlashPlayerWindowClass), QString());
    if (gFlashWnd > 0) gFlashOldWndProc = platform::SetWindowProc(gFlashWnd, FlashWndProc);
}

void FForm::Form_Unload() {
    // Only a window found by the load was subclassed, so only that one gets its old procedure
    // back.
    if (gFlashWnd > 0) platform::SetWindowProcId(gFlashWnd, gFlashOldWndProc);
}

// Each setter calls ApplyGeometry, so one resize moves the player window twice.
void FForm::Form_Resize() {
    zqSWF.SetWidth(ScaleWidth());
    zqSWF.SetHeight(ScaleHeight());
}

}  // namespace tolvanix
