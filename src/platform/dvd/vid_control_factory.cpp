/*
 * Picks where new DVD controls come from. While a ScopedDvdEngineMissing lives, nothing is made
 * and the engine reads as not ready. Otherwise an installed factory is used, else the GStreamer
 * engine. Each scoped class saves the earlier setting and restores it when destroyed.
 */
#include "platform/dvd/gst_dvd.h"
#include "platform/dvd/vid_control.h"

namespace tolvanix::platform {

namespace {
VidControlFactory& InstalledFactory() {
    static VidControlFactory factory;
    return factory;
}
bool& EngineMissing() {
    static bool missing = false;
    return missing;
}
}  // namespace

VidControlPtr CreateVidControl(QWidget* host) {
    if (EngineMissing()) return nullptr;
    if (const auto& factory = InstalledFactory()) return factory(host);
    return CreateGstVidControl(host);
}

bool DvdEngineReady() {
    if (EngineMissing()) return false;
    if (InstalledFactory()) return true;
    return GstDvdEngineWorks();
}

void SetVidControlFactory(VidControlFactory factory) {
    InstalledFactory() = std::move(factory);
}

// previous_ copies the installed factory before the new one replaces it, so scopes undo correctly
// only when destroyed in reverse order.
ScopedVidControlFactory::ScopedVidControlFactory(VidControlFactory factory) : previous_(InstalledFactory()) {
    SetVidControlFactory(std::move(factory));
}

ScopedVidControlFactory::~ScopedVidControlFactory() {
    SetVidControlFactory(std::move(previous_));
}

ScopedDvdEngineMissing::ScopedDvdEngineMissing() : previous_(EngineMissing()) {
    EngineMissing() = true;
}

ScopedDvdEngineMissing::~ScopedDvdEngineMissing() {
    EngineMissing() = previous_;
}

}  // namespace tolvanix::platform
