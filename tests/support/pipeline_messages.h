// What GStreamer pipelines post of their own, seen through GStreamer's
// tracing hooks: every ASYNC_DONE a pipeline posts is one preroll (the
// first one, or the one after a flushing seek), and its EOS the end of all
// its streams. Only pipelines that went on to play are reported, which
// leaves out the engine's parse-only seek trials.
#pragma once

#include <gst/gst.h>

#include <map>
#include <mutex>
#include <vector>

namespace tolvanix::test {

class PipelineMessages {
  public:
    // Installs the hooks once per process; Reset forgets what was seen.
    static PipelineMessages& Get() {
        static PipelineMessages* messages = [] {
            gst_init(nullptr, nullptr);
            auto* m = new PipelineMessages;
            GstTracer* tracer = GST_TRACER(g_object_new(CountingTracerType(), nullptr));
            gst_tracing_register_hook(tracer, "element-post-message-pre", G_CALLBACK(OnPostMessage));
            gst_tracing_register_hook(tracer, "element-post-message-post", G_CALLBACK(OnPostedMessage));
            return m;
        }();
        return *messages;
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

    // The pipelines that played since the reset and posted their end of
    // stream; the message has been through the pipeline's bus when it
    // counts here.
    int EndsOfStream() {
        std::lock_guard lock(mutex_);
        int ended = 0;
        for (const auto& [pipeline, seen] : pipelines_) ended += seen.played && seen.ended;
        return ended;
    }

  private:
    struct Seen {
        int prerolls = 0;
        int prerollsBeforePlaying = 0;
        bool played = false;
        bool ended = false;
    };

    static bool PostedByAPipeline(const GstElement* element, const GstMessage* message) {
        return GST_IS_PIPELINE(element) && GST_MESSAGE_SRC(message) == GST_OBJECT(element);
    }

    // The pipeline whose EOS this thread is posting: the hook after the
    // posting is not told the message.
    static const GstElement*& EndBeingPosted() {
        thread_local const GstElement* pipeline = nullptr;
        return pipeline;
    }

    static void OnPostMessage(GObject*, GstClockTime, GstElement* element, GstMessage* message) {
        if (!PostedByAPipeline(element, message)) return;
        PipelineMessages& self = Get();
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
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
            EndBeingPosted() = element;
        }
    }

    static void OnPostedMessage(GObject*, GstClockTime, GstElement* element, gboolean) {
        if (EndBeingPosted() != element) return;
        EndBeingPosted() = nullptr;
        PipelineMessages& self = Get();
        std::lock_guard lock(self.mutex_);
        self.pipelines_[element].ended = true;
    }

    // A tracer of no behaviour of its own: it only carries the hooks.
    static GType CountingTracerType() {
        static const GType type = g_type_register_static_simple(
            GST_TYPE_TRACER, "TolvanixTestPipelineTracer", sizeof(GstTracerClass), nullptr, sizeof(GstTracer),
            nullptr, static_cast<GTypeFlags>(0));
        return type;
    }

    std::mutex mutex_;
    std::map<const GstElement*, Seen> pipelines_;
};

}  // namespace tolvanix::test
