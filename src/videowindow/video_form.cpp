#include "videowindow/video_form.h"

namespace tolvanix {

platform::forms::FormHolder<VForm> vForm;

// Will lay out the picture host, the control bar and the preview screens;
// comes with the video window. Nothing in this build loads it yet.
VForm::VForm() : Form("vForm") {}

}  // namespace tolvanix
