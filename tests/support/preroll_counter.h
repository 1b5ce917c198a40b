// Counts the prerolls of GStreamer pipelines through GStreamer's own
// tracing hooks: every ASYNC_DONE a pipeline posts is one preroll (the
// first one, or the one after a flushing seek). Only pipelines that went on
// to play are reported, which leaves out the engine's parse-only seek
// trials.
#pragma once

#include <gst/gst.h>

#include <map>
#include <mutex>
#include <vector>

namespace tolvanix::test {

class PrerollCounter {
  public:
    // Installs the hooks once per process; Reset forgets what was seen.
    static PrerollCounter& Get() {
        static PrerollCounter* counter = [] {
            gst_init(nullptr, nullptr);
            auto* c = new PrerollCounter;
            GstTracer* tracer = GST_TRACER(g_object_new(CountingTracerType(), nullptr));
            gst_tracing_register_hook(tracer, "element-post-message-pre", G_CALLBACK(OnPostMessage));
            return c;
        }();
        return *counter;
    }

    void Reset() {
        std::lock_guard lock(mutex_);
        pipelines_.clear();
    }

    // For each pipeline that reached PLAYING since the reset: the prerolls
    // it made before it first played.
    std::vector<int> PrerollsBeforePlaying() {
        std::lock_guard lock(mutex_);
        std::vector<int> counts;
        for (const auto& [pipeline, seen] : pipelines_) {
            if (seen.played) counts.push_back(seen.prerollsBeforePlaying);
        }
        return counts;
    }

  private:
    struct Seen {
        int prerolls = 0;
        int prerollsBeforePlaying = 0;
        bool played = false;
    };

    static void OnPostMessage(GObject*, GstClockTime, GstElement* element, GstMessage* message) {
        if (!GST_IS_PIPELINE(element) || GST_MESSAGE_SRC(message) != GST_OBJECT(element)) return;
        PrerollCounter& self = Get();
        std::lock_guard lock(self.mutex_);
        Seen& seen = self.pipelines_[element];
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE) {
            ++seen.prerolls;
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STATE_CHANGED) {
            GstState newState = GST_STATE_VOID_PENDING;
            gst_message_parse_state_changed(message, nullptr, &newState, nullptr);
            if (newState == GST_STATE_PLAYING && !seen.played) {
                seen.played = true;
                seen.prerollsBeforePlaying = seen.prerolls;
            }
        }
    }

    // A tracer of no behaviour of its own: it only carries the hook.
    static GType CountingTracerType() {
        static const GType type = g_type_register_static_simple(
            GST_TYPE_TRACER, "TolvanixTestPrerollTracer", sizeof(GstTracerClass), nullptr, sizeof(GstTracer),
            nullptr, static_cast<GTypeFlags>(0));
        return type;
    }

    std::mutex mutex_;
    std::map<const GstElement*, Seen> pipelines_;
};

}  // namespace tolvanix::test
