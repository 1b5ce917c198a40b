// Our SWF engine behind the Flash control interface.
#pragma once

#include "platform/flash/shockwave_flash.h"

namespace tolvanix::platform {

// A control of our SWF engine whose player window is a child of host;
// nullptr when the engine cannot make one.
FlashControlPtr CreateSwfControl(QWidget* host);

// The engine can make controls in this process.
bool SwfEngineWorks();

}  // namespace tolvanix::platform
