#include "platform/dvd/gst_dvd.h"

namespace tolvanix::platform {

// No DVD engine in this build yet: no control can be made.
VidControlPtr CreateGstVidControl(QWidget*) {
    return nullptr;
}

bool GstDvdEngineWorks() {
    return false;
}

}  // namespace tolvanix::platform
