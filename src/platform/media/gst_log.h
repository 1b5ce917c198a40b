// GStreamer's own account of a failure, kept in the log: the element that
// raised it, its text and its debug string.
#pragma once

#include <gst/gst.h>

#include <QLoggingCategory>

namespace tolvanix::platform {

// The category of the engines' lines ("tolvanix.media").
Q_DECLARE_LOGGING_CATEGORY(lcMedia)

// Writes an error message of a bus; any thread.
void LogBusError(GstMessage* error);

// Writes a GError of GStreamer with what was being done; nothing when there
// is none.
void LogGError(const char* doing, const GError* error);

}  // namespace tolvanix::platform
