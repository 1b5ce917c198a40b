#include "videowindow/video_form.h"

namespace tolvanix {

platform::forms::FormHolder<VForm> vForm;

// The layout, the window procedures and the mouse rules come with the
// video window.
VForm::VForm() : Form("vForm") {
    for (std::int16_t i = 1; i <= 4; ++i) PicScreen.Design(i, this, QStringLiteral("PicScreen"));
    for (std::int16_t i = 1; i <= 7; ++i)
        LabCtlButton.Design(i, &PicBoxCtlButton, QStringLiteral("LabCtlButton"));
    TimerShowButton.SetEnabled(false);
    TimerShowButton.SetInterval(500);
    TimerHidevFormCtlBar.SetEnabled(false);
    TimerHidevFormCtlBar.SetInterval(500);
}

}  // namespace tolvanix
