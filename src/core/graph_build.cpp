#include "core/graph_build.h"

#include <gst/gst.h>

namespace tolvanix {

namespace {

// What every graph the player builds is made of: GStreamer's core and the
// base plugins that decode, convert and hand frames and sound over.
constexpr const char* kCoreElements[] = {"filesrc",      "typefind",     "queue",
                                         "decodebin",    "audioconvert", "audioresample",
                                         "videoconvert", "volume",       "appsink"};

}  // namespace

bool CheckDirectShow() {
    // What is installed does not change while the player runs.
    static const bool ready = [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            g_clear_error(&error);
            return false;
        }
        for (const char* name : kCoreElements) {
            GstElementFactory* factory = gst_element_factory_find(name);
            if (factory == nullptr) return false;
            gst_object_unref(factory);
        }
        return true;
    }();
    return ready;
}

// Our own still capture is always part of the build.
bool CheckCapStill() {
    return true;
}

// Our own filter removal is always part of the build.
bool CheckFSFWrap() {
    return true;
}

}  // namespace tolvanix
