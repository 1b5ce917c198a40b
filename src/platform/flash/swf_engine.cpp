#include "platform/flash/swf_engine.h"

namespace tolvanix::platform {

// No SWF engine in this build yet: no control can be made.
FlashControlPtr CreateSwfControl(QWidget*) {
    return nullptr;
}

bool SwfEngineWorks() {
    return false;
}

}  // namespace tolvanix::platform
