// The DVD engine on GStreamer behind the DVD control interface.
#pragma once

#include "platform/dvd/vid_control.h"

namespace tolvanix::platform {

// A control of the GStreamer DVD engine whose window is a child of host;
// nullptr when the engine cannot make one.
VidControlPtr CreateGstVidControl(QWidget* host);

// GStreamer has what the DVD engine is made of.
bool GstDvdEngineWorks();

}  // namespace tolvanix::platform
