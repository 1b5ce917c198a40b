/*
 * Picks what makes Flash controls: a factory kept in one function-local static, set by
 * SetFlashControlFactory, or otherwise the SWF engine. An empty factory counts as none, so
 * CreateShockwaveFlash and FlashEngineReady then go to the engine. ScopedFlashControlFactory saves
 * the installed factory when made and puts it back when destroyed.
 */
#include "platform/flash/shockwave_flash.h"
#include "platform/flash/swf_engine.h"

namespace tolvanix::platform {

namespace {
FlashControlFactory& InstalledFactory() {
    static FlashControlFactory factory;
    return factory;
}
}  // namespace

FlashControlPtr CreateShockwaveFlash(QWidget* host) {
    if (const auto& factory = InstalledFactory()) return factory(host);
    return CreateSwfControl(host);
}

bool FlashEngineReady() {
    if (InstalledFactory()) return true;
    return SwfEngineWorks();
}

void SetFlashControlFactory(FlashControlFactory factory) {
    InstalledFactory() = std::move(factory);
}

ScopedFlashControlFactory::ScopedFlashControlFactory(FlashControlFactory factory)
    : previous_(InstalledFactory()) {
    SetFlashControlFactory(std::move(factory));
}

ScopedFlashControlFactory::~ScopedFlashControlFactory() {
    SetFlashControlFactory(std::move(previous_));
}

}  // namespace tolvanix::platform
