// The video window vForm: the picture host, the control bar with its own
// position bar, the four preview screens and the capture boxes.
//
// Made on first reference and loaded hidden; only an engine's first show
// makes it visible. The form and its direct children measure in pixels; its
// own Left, Top, Width and Height stay twips. Closing it by the user closes
// the media; the program's own unloads (gVideoCloseStops 0) do not.
#pragma once

#include <array>
#include <cstdint>

#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/timer.h"
#include "platform/win/messages.h"
#include "platform/win/window_proc.h"

namespace tolvanix {

// Procedures the video window's windows had before its load subclassed
// them; given back at unload. Each preview screen keeps its own (1-based).
extern platform::WndProcId gVideoOldWndProc;
extern platform::WndProcId gPicVideoOldWndProc;
extern std::array<platform::WndProcId, 5> gScreenOldWndProcs;

// Registry values of the window's place (twips), section kSectionMain.
inline constexpr char kVideoLeftValue[] = "VideoLeft";
inline constexpr char kVideoTopValue[] = "VideoTop";

// Pixels at the top of the picture that move the window in the frame modes
// without a title bar.
inline constexpr int kDragBandPixels = 24;

class VForm : public platform::forms::Form {
  public:
    using CommandButton = platform::forms::CommandButton;
    using Label = platform::forms::Label;
    using Line = platform::forms::Line;
    using PictureBox = platform::forms::PictureBox;
    using Shape = platform::forms::Shape;
    using Timer = platform::forms::Timer;

    VForm();

    // Made back to front.
    PictureBox PicSave{this, "PicSave"};
    PictureBox PicCopy{this, "PicCopy"};
    CommandButton CommGetFocus{this, "CommGetFocus"};
    CommandButton CommNoFullScr{this, "CommNoFullScr"};   // the cancel button: Esc
    PictureBox PicVideo{this, "PicVideo"};                // hosts the picture
    platform::forms::ControlArray<PictureBox> PicScreen;  // the preview screens 1..4
    // The control bar at the bottom.
    PictureBox PicBoxCtlBar{this, "PicBoxCtlBar"};
    PictureBox PicBoxCtlPlay{&PicBoxCtlBar, "PicBoxCtlPlay"};
    Line LinePlayLeft{&PicBoxCtlPlay, "LinePlayLeft"};
    Label LabBackWay{&PicBoxCtlPlay, "LabBackWay"};
    Line LinePlayRight{&PicBoxCtlPlay, "LinePlayRight"};
    Shape ShapePlayWay{&PicBoxCtlPlay, "ShapePlayWay"};
    Shape ShapeScreenWay{&PicBoxCtlPlay, "ShapeScreenWay"};
    Label LabPlayPos{&PicBoxCtlPlay, "LabPlayPos"};
    PictureBox PicBoxCtlButton{&PicBoxCtlBar, "PicBoxCtlButton"};
    platform::forms::ControlArray<Label> LabCtlButton;  // 1..7
    Line LineCtlButtonTop{&PicBoxCtlButton, "LineCtlButtonTop"};
    Line LineCtlButtonBottom{&PicBoxCtlButton, "LineCtlButtonBottom"};
    Line LineCtlButtonLeft{&PicBoxCtlButton, "LineCtlButtonLeft"};
    Line LineCtlButtonRight{&PicBoxCtlButton, "LineCtlButtonRight"};
    Label LabPlayTime{&PicBoxCtlBar, "LabPlayTime"};
    Timer TimerShowButton{this, "TimerShowButton"};
    Timer TimerHidevFormCtlBar{this, "TimerHidevFormCtlBar"};

    // The control bar's band rule, shared by every surface that shows the
    // picture: with the pointer's height in the form (pixels) at or below the
    // top of the bar's band, the bar shows and its hide timer runs; above
    // it both stop.
    void ApplyCtlBarBand(float heightInForm);
    // The drag band's rule: in the frame modes without a title bar, a left
    // press within the top kDragBandPixels of the form moves the window as
    // its caption would (the system's move loop runs before this returns).
    void DragFromTopBand(float heightInForm);

    // "VideoLeft" and "VideoTop" from the place held in memory, in one
    // write; what the load writes back, what every unload writes, and what
    // an exit without the event loop writes for it.
    void SaveWindowPlace();

    // --- the control bar (video_bar.cpp) ---
    void VideoShowPressButton(std::int16_t index);
    void VideoDownPressButton();
    void VideoUpPressButton();
    void VideoHidePressButton();

  private:
    void Form_Load();
    void Form_QueryUnload();
    void Form_Unload();
    void Form_Resize();
    void Form_KeyDown(std::int16_t keyCode, std::int16_t shift);
    void PicVideo_Resize();
    void PicScreen_Resize(std::int16_t index);
    void CommNoFullScr_Click();

    // The bar's design values and handlers (video_bar.cpp).
    void DesignCtlBar();
    void LabCtlButton_MouseDown(std::int16_t index, std::int16_t button);
    void LabBackWay_MouseMove(float x);
    void LabBackWay_DblClick();
    void LabPlayPos_MouseDown(std::int16_t button, float x);
    void LabPlayPos_MouseMove(float x);
    void LabPlayPos_DblClick();
    void TimerHidevFormCtlBar_Timer();

    // Form-level values of the bar (twips, truncated toward zero): the
    // pointer's last x on the track, and its x inside the thumb when the
    // left button went down on it.
    std::int32_t mLastTrackX = 0;
    std::int32_t mGrabX = 0;
};

extern platform::forms::FormHolder<VForm> vForm;

// The picture's double click, wherever the picture is shown: restores and
// activates the main window when gDblClickActivatesMain is 1.
void ActivateMainOnDoubleClick();
// The picture's right button: the pop-up menu is prepared on the press and
// shown on the release. True when msg was one of the two; it is eaten then.
bool PopupMenuButton(platform::Uint msg);
// The pointer on the picture, at height y of the form's client area: a move
// shows or hides the control bar by its band, a press in the top band moves
// the window (the press is passed on), a double click activates the main
// window, the right button opens the pop-up menu. Sets *handled when the
// message is eaten.
void PictureMouseMessage(platform::Uint msg, float y, bool* handled);

// The window procedures of the form's window and of PicVideo.
platform::LResult VideoWndProc(platform::Hwnd h, platform::Uint msg, platform::WParam w, platform::LParam l);
platform::LResult PicVideoWndProc(platform::Hwnd h, platform::Uint msg, platform::WParam w,
                                  platform::LParam l);

}  // namespace tolvanix
