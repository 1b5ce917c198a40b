// The hidden host form of Flash movies, fForm, with its one control zqSWF.
//
// The form is never shown: it is made and loaded by the first use of its
// control (an open setting the movie) and unloaded when the movie's window
// goes back (CloseFlashWindow). The control's player window is made as a
// child of the form; its load finds that window by its class, keeps it in
// gFlashWnd and subclasses it with FlashWndProc; its unload gives the old
// procedure back. While a movie shows, the player window sits in the video
// window's PicVideo and the form is kept at PicVideo's size, so that the
// form's resize, which sizes the control, sizes the player window there.
//
// The control behaves as the player sets it up: a windowed player that
// starts a loaded movie by itself, does not loop, scales the whole stage
// into its window keeping the aspect (on black), shows no menu and never
// goes full screen by itself. Our engine has no network access at all, so
// a local movie can never reach the network.
//
// UI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

#include "platform/flash/shockwave_flash.h"
#include "platform/forms/form.h"

namespace tolvanix {

// An error of the Flash control, raised as the control's own errors are:
// a call it refused or a control that could not be made.
class FlashControlError : public std::runtime_error {
  public:
    explicit FlashControlError(const char* what) : std::runtime_error(what) {}
};

// The Shockwave Flash control on its form. Every member raises
// FlashControlError when the control refuses or was never made; positions
// and sizes are in the form's scale units (pixels).
class ShockwaveFlashControl {
  public:
    explicit ShockwaveFlashControl(platform::forms::Form* form);
    ShockwaveFlashControl(const ShockwaveFlashControl&) = delete;
    ShockwaveFlashControl& operator=(const ShockwaveFlashControl&) = delete;

    // Loads the movie at once; " " drops it.
    void SetMovie(const QString& path);
    QString Movie() const;
    std::int32_t ReadyState();
    std::int32_t TotalFrames();
    double FrameRate();
    bool Playing();
    bool IsPlaying();
    std::int32_t FrameNum();
    void Play();
    void Stop();
    void GotoFrame(std::int32_t frame);

    // The player window; 0 when the control has none.
    platform::Hwnd PlayerWindow() const;

    float Left() const { return left_; }
    float Top() const { return top_; }
    float Width() const { return width_; }
    float Height() const { return height_; }
    void Move(float left, float top, float width, float height);
    void SetWidth(float width);
    void SetHeight(float height);

  private:
    platform::IShockwaveFlash& Engine() const;
    void ApplyGeometry();

    platform::FlashControlPtr control_;
    float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

class FForm : public platform::forms::Form {
  public:
    FForm();

    ShockwaveFlashControl zqSWF{this};

  private:
    void Form_Load();
    void Form_Unload();
    void Form_Resize();
};

extern platform::forms::FormHolder<FForm> fForm;

}  // namespace tolvanix
