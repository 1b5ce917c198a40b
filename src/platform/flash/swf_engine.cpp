#include "platform/flash/swf_engine.h"

#include "platform/flash/swf_control.h"

namespace tolvanix::platform {

FlashControlPtr CreateSwfControl(QWidget* host) {
    return std::make_unique<swf::SwfControl>(host);
}

// The engine is part of the program: it needs nothing at run time that the
// program itself does not (Qt's own JPEG reader draws JPEG bitmaps).
bool SwfEngineWorks() {
    return true;
}

}  // namespace tolvanix::platform
