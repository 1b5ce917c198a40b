// The DVD host form mForm: a borderless form, in pixels, that holds the DVD
// control zqDVD filling it. While a DVD is open the form sits inside the
// video window's picture host PicVideo as its child and is sized to it; it
// is never shown as a window of its own (the open places it first).
//
// Made and loaded on the first reference to the control; its load selects
// the control's DVD input and subclasses the form's window with DvdWndProc,
// which its unload takes back. The control's mouse and keys work as on the
// rest of the picture: the drag band, the control bar's band, double click,
// the pop-up menu and the key tables.
#pragma once

#include <cstdint>

#include "platform/dvd/vid_control.h"
#include "platform/forms/form.h"

namespace tolvanix {

class MForm : public platform::forms::Form {
  public:
    MForm();
    ~MForm() override;

    // The control. A reference to a control the engine could not make
    // fails (throws), as every use of a missing control does.
    platform::IMSVidCtl& zqDVD();

    // Sizes the control to the form, as the form's Resize does.
    void FitControl();

  private:
    void Form_Load();
    void Form_Unload();
    void zqDVD_DblClick();
    void zqDVD_KeyDown(std::int16_t keyCode, std::int16_t shift);
    void zqDVD_MouseDown(std::int16_t button, std::int16_t shift, float x, float y);
    void zqDVD_MouseMove(std::int16_t button, std::int16_t shift, float x, float y);
    void zqDVD_MouseUp(std::int16_t button, std::int16_t shift, float x, float y);

    platform::VidControlPtr control_;
};

extern platform::forms::FormHolder<MForm> mForm;

// The pointer's height in the video window (pixels), from the y of the
// control's mouse events (twips): PicVideo's top plus y in whole pixels.
float DvdPointerHeight(float y);

}  // namespace tolvanix
