/*
 * Writes GStreamer failures to the lcMedia log: a bus error with the posting element's name, its
 * text and its debug string, or a GError with what was being done.
 */
#include "platform/media/gst_log.h"

namespace tolvanix::platform {

Q_LOGGING_CATEGORY(lcMedia, "tolvanix.media")

void LogBusError(GstMessage* message) {
    if (message == nullptr || GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return;
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    const char* source = GST_MESSAGE_SRC_NAME(message);
    qCWarning(lcMedia, "%s: %s (%s)", source != nullptr ? source : "pipeline",
              error != nullptr ? error->message : "stream error", debug != nullptr ? debug : "no details");
    // Both strings from the parse are owned here and freed.
    g_clear_error(&error);
    g_free(debug);
}

void LogGError(const char* doing, const GError* error) {
    if (error != nullptr) qCWarning(lcMedia, "%s: %s", doing, error->message);
}

}  // namespace tolvanix::platform
